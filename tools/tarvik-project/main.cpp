// tarvik-project: the project database of one device from the command line:
//   init DEVICE_FOLDER, import JSON DEVICE_FOLDER, export DEVICE_FOLDER JSON, check DEVICE_FOLDER.
// Exit codes: 0 done, 1 refused (the reason on standard error), 2 wrong usage.
#include "platform/fs.h"
#include "services/project_json.h"
#include "services/project_model.h"

#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tarvik;

constexpr const char* kUsage =
    "usage: tarvik-project init DEVICE_FOLDER\n"
    "       tarvik-project import JSON DEVICE_FOLDER\n"
    "       tarvik-project export DEVICE_FOLDER JSON   (JSON \"-\" writes to standard output)\n"
    "       tarvik-project check DEVICE_FOLDER\n";

int refuse(std::string_view message) {
    fmt::print(stderr, "tarvik-project: {}\n", message);
    return 1;
}

std::unique_ptr<ProjectModel> open(const std::string& folder) {
    auto model = CreateProjectModel();
    if (!model->SetDevicePath(folder)) {
        refuse(model->lastError());
        return nullptr;
    }
    return model;
}

int init(const std::string& folder) {
    if (!FileSystem::instance().createDirectories(folder)) return refuse(fmt::format("cannot create '{}'", folder));
    auto model = open(folder);
    if (!model) return 1;
    // Creates the database when missing; an existing model stays as it is.
    if (!model->db_create_dbf((std::filesystem::path(folder) / "MENU").string())) return refuse(model->lastError());
    return 0;
}

int import(const std::string& jsonFile, const std::string& folder) {
    const auto text = FileSystem::instance().readFile(jsonFile);
    if (!text) return refuse(fmt::format("cannot read '{}'", jsonFile));
    std::string error;
    const auto data = ProjectFromJson(*text, &error, jsonFile);
    if (!data) {
        fmt::print(stderr, "{}\n", error);  // "FILE:LINE:COLUMN: error: ..." or "FILE: $.path: ..."
        return 1;
    }
    if (!FileSystem::instance().createDirectories(folder)) return refuse(fmt::format("cannot create '{}'", folder));
    auto model = open(folder);
    if (!model) return 1;
    if (!model->ReplaceModel(*data)) return refuse(model->lastError());
    return 0;
}

int exportTo(const std::string& folder, const std::string& jsonFile) {
    auto model = open(folder);
    if (!model) return 1;
    const auto data = model->ReadModel();
    if (!data) return refuse(model->lastError());
    const std::string json = ProjectToJson(*data);
    if (jsonFile == "-") {
        std::fwrite(json.data(), 1, json.size(), stdout);
        return 0;
    }
    std::string error;
    if (!FileSystem::instance().replaceFile(jsonFile, json, &error)) {
        return refuse(fmt::format("cannot write '{}': {}", jsonFile, error));
    }
    return 0;
}

int check(const std::string& folder) {
    auto model = open(folder);
    if (!model) return 1;
    const std::vector<std::string> faults = model->Check();
    for (const std::string& f : faults) fmt::print(stderr, "{}\n", f);
    if (faults.empty()) fmt::print("{}: the project database is sound\n", folder);
    return faults.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "init") return init(args[1]);
    if (args.size() == 3 && args[0] == "import") return import(args[1], args[2]);
    if (args.size() == 3 && args[0] == "export") return exportTo(args[1], args[2]);
    if (args.size() == 2 && args[0] == "check") return check(args[1]);
    std::fputs(kUsage, args.size() == 1 && (args[0] == "--help" || args[0] == "-h") ? stdout : stderr);
    return args.size() == 1 && (args[0] == "--help" || args[0] == "-h") ? 0 : 2;
}
