// ProjectFixture; see project_fixture.h.
#include "support/project_fixture.h"

#include "services/project_json.h"

#include <stdexcept>

namespace tarvik::test {

// Sets up a device folder and fills its database from JSON, throwing at the first step that fails.
// The text is parsed before a model is created, so refused JSON never reaches a database. Members
// are destroyed in reverse order, which releases the model before its folder is removed.
ProjectFixture::ProjectFixture(std::string_view json, std::string_view deviceName) {
    m_project = m_dir / "Project";
    m_device = m_project / std::string(deviceName);
    std::filesystem::create_directories(m_device);
    std::string error;
    const auto data = ProjectFromJson(json, &error);
    if (!data) {
        throw std::runtime_error("fixture JSON refused: " + error);
    }
    m_model = CreateProjectModel();
    if (!m_model->SetDevicePath(m_device.string()) || !m_model->ReplaceModel(*data)) {
        throw std::runtime_error("fixture database: " + m_model->lastError());
    }
}

std::unique_ptr<ProjectModel> ProjectFixture::openAnother() const {
    auto model = CreateProjectModel();
    // Selects the device without importing anything, so the existing database is not replaced.
    if (!model->SetDevicePath(m_device.string())) {
        throw std::runtime_error("second connection: " + model->lastError());
    }
    return model;
}

}  // namespace tarvik::test
