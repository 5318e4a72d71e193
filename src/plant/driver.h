// The driver section: one 292-byte record (type 1) per driver of the project, in
// the order the project delivers them; devices refer to a driver by its resource ID.
#pragma once

#include "image/container.h"
#include "image/section.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

class CTarvikApp;
class ProjectModel;

// A driver as the project delivers it (the driver structure's fields).
struct DriverFields {
    std::string strName;        // 12
    std::string strType;        // 43
    std::string strSecond;      // 52
    std::string strParameters;  // 63
    std::int16_t nNumber = 0;   // 320
};

class CDriver {
public:
    static constexpr std::size_t kPayloadSize = 280;
    static constexpr std::uint32_t kRecordLength = 12 + kPayloadSize;

    std::string m_strName;  // at most 31 characters
    std::array<std::uint8_t, kPayloadSize> m_abPayload{};
    std::uint32_t m_nResourceId = 0;
};

// The section reads the record header template and the driver ID offset of the
// application object it is given, and collects from the project it is given.
class CDriverReader final : public CSectionGenerator {
public:
    static constexpr std::uint16_t kTypeCode = RES_TYPE_DRIVER;

    explicit CDriverReader(const CTarvikApp& app, ProjectModel* project = nullptr) : m_app(app), m_pProject(project) {}

    // Reads every driver of the project given at construction: 1 when at least one was read, else 0.
    int Generate() override;
    // The same over `project`.
    int Generate(ProjectModel& project);
    // Starts a generation: the progress line and an empty list.
    void Begin();
    // Adds one driver delivered by the project, with its progress line.
    void AddDriver(const DriverFields& driver);
    // 1 when at least one driver was read, else 0.
    int Result() const { return m_aDrivers.empty() ? 0 : 1; }

    std::uint32_t Size() const override {
        return static_cast<std::uint32_t>(CDriver::kRecordLength * m_aDrivers.size());
    }
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override;

    const std::vector<CDriver>& Drivers() const { return m_aDrivers; }

private:
    const CTarvikApp& m_app;
    ProjectModel* m_pProject;
    std::vector<CDriver> m_aDrivers;
};

}  // namespace tarvik
