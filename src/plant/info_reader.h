// The system info record (type 9, 600 bytes), the first record of every image:
// who made the image and when, the firmware class, the ID range of each kind of
// resource, the default masks and a compact description of the target device.
#pragma once

#include "image/container.h"
#include "image/section.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvik {

class DeviceConfig;

class CTarvikApp;

// The default masks the mask compiler found ("!DEFAULT_DESKTOP", "!DEFAULT_KESTAGRAPH"):
// their resource IDs, 0 for none; the result of the masks that completes the system info.
struct DefaultMaskIds {
    std::uint32_t nDesktopId = 0;
    std::uint32_t nGraphId = 0;
};

// The record reads the application object it is given and draws its system ID from it.
class CInfoReader : public CSectionGenerator {
public:
    static constexpr std::uint16_t kTypeCode = RES_TYPE_SYSTEM_INFO;
    static constexpr std::size_t kRecordLength = 600;
    static constexpr const char* kManufacturer = "Morvin Anlagensteuerungen GmbH";

    // Record offsets that others fill in: the image writer (length, checksum,
    // resource file, highest data point ID).
    static constexpr std::size_t kResourceFileOffset = 156;
    static constexpr std::size_t kResourceFileSize = 260;
    static constexpr std::size_t kLastDataPointIdOffset = 456;

    // Device flags (offset 588).
    static constexpr std::uint32_t kFlagDisplayProperty1 = 0x01;
    static constexpr std::uint32_t kFlagGraphics = 0x02;
    static constexpr std::uint32_t kFlagKeys = 0x04;
    static constexpr std::uint32_t kFlagCapability1 = 0x08;
    static constexpr std::uint32_t kFlagUnicode = 0x10;
    static constexpr std::uint32_t kFlagCapability2 = 0x20;

    explicit CInfoReader(CTarvikApp& app) : m_app(app) {}

    // Fills the record from the project environment, Device.Set and the device
    // configuration: everything but the four late fields. Always 1.
    int Generate() override;
    // The late fields, once every other section has been read: the counted ID
    // range (500, 504) and the default desktop and graph mask IDs (508, 512).
    void Complete(const DefaultMaskIds& defaultMasks);

    std::uint32_t Size() const override { return static_cast<std::uint32_t>(kRecordLength); }
    // Copies the 600 bytes; returns nOffset + 600.
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override;

    const std::array<std::uint8_t, kRecordLength>& Record() const { return m_abRecord; }

private:
    void GenerateDeviceArea(LeWriter& w);

    CTarvikApp& m_app;
    std::array<std::uint8_t, kRecordLength> m_abRecord{};
};

// The firmware class value of the record (offset 420) for a firmware version × 100.
std::uint32_t FirmwareClassValue(int nFWVersion);

}  // namespace tarvik
