// tarvik-dump IMAGE [--json] [--debug] [--masks]: validates a resource image
// with the reader, lists every record and decodes the records it knows; with
// --masks one line per mask instead. Exit code 0 for a valid image, 1 for an
// invalid one, 2 when there is no image to look at.
#include "decoders.h"
#include "image/dump.h"
#include "image/res_debug.h"
#include "masks/mask_decoder.h"
#include "platform/fs.h"
#include "services/project_model.h"

#include <fmt/format.h>

#include <filesystem>
#include <memory>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "Usage: tarvik-dump IMAGE [--json] [--debug] [--masks]\n"
    "\n"
    "Checks a resource image (length, checksum, record walk, end marker, trailer) and\n"
    "prints every record and the decoded system info.\n"
    "\n"
    "Options:\n"
    "  --json    print the result as one JSON object\n"
    "  --debug   write the image reader's diagnostics to standard error\n"
    "  --masks   one line per mask: resource ID, name (from the device's project\n"
    "            database when the image lies in a folder of the device folder),\n"
    "            element records (background included), bytes\n"
    "  --help    show this text\n"
    "\n"
    "Exit codes: 0 valid image, 1 invalid image, 2 no image (bad arguments, unreadable file).\n";

// The mask names by resource ID, from the project database of the device
// folder that holds the image's folder; empty when there is none.
std::string MaskName(tarvik::ProjectModel* project, std::uint32_t nResId, std::uint32_t nMaskOffset) {
    tarvik::MaskStructure s;
    if (project == nullptr || nResId < nMaskOffset || project->GetMaskByID(nResId - nMaskOffset, s) != 0) {
        return "-";
    }
    return s.maskName();
}

void PrintMasks(const tarvik::ImageInspection& inspection, std::span<const std::uint8_t> file,
                const std::string& strFile) {
    std::unique_ptr<tarvik::ProjectModel> project;
    const std::filesystem::path device = std::filesystem::absolute(strFile).parent_path().parent_path();
    const std::filesystem::path database =
        tarvik::FileSystem::instance().resolvePartial(device / std::string(tarvik::kProjectDatabaseFile));
    if (std::filesystem::exists(database)) {
        project = tarvik::CreateProjectModel();
        if (project->SetDevicePath(device.string()) != 1) {
            project.reset();
        }
    }
    const std::uint32_t offset = tarvik::MaskOffsetOf(inspection);
    for (const tarvik::MaskSummary& m : tarvik::SummarizeMasks(inspection, file)) {
        std::cout << fmt::format("{:>10}  {:<30}  {:>5} elements  {:>6} bytes\n", m.nResId,
                                 MaskName(project.get(), m.nResId, offset), m.nElements, m.nBytes);
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool bJson = false;
    bool bDebug = false;
    bool bMasks = false;
    std::string strFile;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--json") {
            bJson = true;
        } else if (a == "--debug") {
            bDebug = true;
        } else if (a == "--masks") {
            bMasks = true;
        } else if (a == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (a.starts_with("--") || !strFile.empty()) {
            std::cerr << "tarvik-dump: unexpected argument '" << a << "'\n" << kUsage;
            return 2;
        } else {
            strFile = a;
        }
    }
    if (strFile.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    tarvik::ResDebugToStderr(bDebug);
    const std::optional<std::string> bytes = tarvik::FileSystem::instance().readFile(strFile);
    if (!bytes) {
        std::cerr << "tarvik-dump: cannot read '" << strFile << "'\n";
        return 2;
    }
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    const tarvik::ImageInspection inspection = tarvik::InspectImage(file, tarvik::DumpDecoders());
    if (bMasks) {
        PrintMasks(inspection, file, strFile);
    } else if (bJson) {
        std::cout << tarvik::InspectionJson(inspection, strFile)
                         .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                  << '\n';
    } else {
        std::cout << tarvik::FormatInspectionText(inspection, strFile);
    }
    std::cout.flush();
    return inspection.valid() ? 0 : 1;
}
