// tarvik-dump IMAGE [--json] [--debug] [--extract DIR]: validates a resource image with the
// reader, lists every record and decodes the records it knows. Exit code 0 for
// a valid image, 1 for an invalid one, 2 when there is no image to look at.
#include "decoders.h"
#include "graphics/font_sheet.h"
#include "image/dump.h"
#include "image/res_debug.h"
#include "platform/fs.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "Usage: tarvik-dump IMAGE [--json] [--debug] [--extract DIR]\n"
    "\n"
    "Checks a resource image (length, checksum, record walk, end marker, trailer) and\n"
    "prints every record and the decoded system info.\n"
    "\n"
    "Options:\n"
    "  --json    print the result as one JSON object\n"
    "  --debug   write the image reader's diagnostics to standard error\n"
    "  --extract DIR  also write each raster font's glyphs as DIR/font_<ID>.png\n"
    "  --help    show this text\n"
    "\n"
    "Exit codes: 0 valid image, 1 invalid image, 2 no image (bad arguments, unreadable file).\n";

}  // namespace

int main(int argc, char** argv) {
    bool bJson = false;
    bool bDebug = false;
    std::string strFile;
    std::string strExtract;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--json") {
            bJson = true;
        } else if (a == "--debug") {
            bDebug = true;
        } else if (a == "--extract" && i + 1 < argc) {
            strExtract = argv[++i];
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
    if (bJson) {
        std::cout << tarvik::InspectionJson(inspection, strFile)
                         .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                  << '\n';
    } else {
        std::cout << tarvik::FormatInspectionText(inspection, strFile);
    }
    std::cout.flush();
    if (!strExtract.empty() && tarvik::ExtractFontSheets(inspection, file, strExtract) < 0) {
        std::cerr << "tarvik-dump: cannot write into '" << strExtract << "'\n";
        return 2;
    }
    return inspection.valid() ? 0 : 1;
}
