// The bundled example project (examples/Kesselhaus) in a test's own folder: the
// whole project copied, the JSON model of one of its devices imported.
#pragma once

#include "services/project_json.h"
#include "services/project_model.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvik::test {

// Copies the example into `dir` and imports the model of `device` ("Panel1"); its device folder.
inline std::filesystem::path CopyExampleDevice(const TempDir& dir, std::string_view device) {
    namespace fs = std::filesystem;
    fs::copy(fs::path(TARVIK_SOURCE_DIR) / "examples" / "Kesselhaus", dir / "Kesselhaus", fs::copy_options::recursive);
    const fs::path folder = dir / "Kesselhaus" / std::string(device);
    std::string error;
    const auto data = ProjectFromJson(readBytes(folder / "project.json"), &error);
    if (!data) {
        throw std::runtime_error("example JSON refused: " + error);
    }
    auto model = CreateProjectModel();
    if (!model->SetDevicePath(folder.string()) || !model->ReplaceModel(*data)) {
        throw std::runtime_error("example database: " + model->lastError());
    }
    return folder;
}

}  // namespace tarvik::test
