// A device folder with its project database, built from a JSON project text in
// a temporary folder: the ground of every test that reads a project.
//   ProjectFixture f(R"json({"dataPoints": [{"id": 1, "name": "Speed"}]})json");
//   f.model().GetDataPoint(1, record);
#pragma once

#include "services/project_model.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace tarvik::test {

class ProjectFixture {
public:
    // Builds <tmp>/Project/<deviceName>/ and imports `json` into its database;
    // throws std::runtime_error (with the JSON path) when the text is refused.
    explicit ProjectFixture(std::string_view json, std::string_view deviceName = "device");

    const std::filesystem::path& projectFolder() const { return m_project; }
    const std::filesystem::path& deviceFolder() const { return m_device; }
    std::filesystem::path databaseFile() const { return m_device / std::string(kProjectDatabaseFile); }
    // The model with the device selected.
    ProjectModel& model() { return *m_model; }
    // A second, independent connection to the same device.
    std::unique_ptr<ProjectModel> openAnother() const;
    TempDir& dir() { return m_dir; }

private:
    TempDir m_dir;
    std::filesystem::path m_project;
    std::filesystem::path m_device;
    std::unique_ptr<ProjectModel> m_model;
};

}  // namespace tarvik::test
