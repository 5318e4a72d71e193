// tarvik-dump IMAGE [--json] [--debug] [--extract DIR]: validates a resource image with the
// reader, lists every record and decodes the records it knows. Exit code 0 for
// a valid image, 1 for an invalid one, 2 when there is no image to look at.
// tarvik-dump --diff OLD NEW [--json]: the records added, removed and changed
// between two images, with the changed fields. Exit code 0 for the same
// records, 1 for a difference, 2 when an image cannot be read.
#include "decoders.h"
#include "graphics/font_sheet.h"
#include "image/dump.h"
#include "image/image_diff.h"
#include "image/res_debug.h"
#include "platform/fs.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "Usage: tarvik-dump IMAGE [--json] [--debug] [--extract DIR]\n"
    "       tarvik-dump --diff OLD NEW [--json]\n"
    "\n"
    "Checks a resource image (length, checksum, record walk, end marker, trailer) and\n"
    "prints every record and the decoded system info.\n"
    "\n"
    "Options:\n"
    "  --json    print the result as one JSON object\n"
    "  --debug   write the image reader's diagnostics to standard error\n"
    "  --extract DIR  also write each raster font's glyphs as DIR/font_<ID>.png\n"
    "  --diff OLD NEW list the records added, removed and changed from OLD to NEW\n"
    "                 and the fields that differ (exit code 0 same, 1 different)\n"
    "  --help    show this text\n"
    "\n"
    "Exit codes: 0 valid image, 1 invalid image, 2 no image (bad arguments, unreadable file).\n";

std::optional<std::string> ReadImage(const std::string& strFile) {
    std::optional<std::string> bytes = tarvik::FileSystem::instance().readFile(strFile);
    if (!bytes) {
        std::cerr << "tarvik-dump: cannot read '" << strFile << "'\n";
    }
    return bytes;
}

std::span<const std::uint8_t> Bytes(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

int Diff(const std::string& strOld, const std::string& strNew, bool bJson) {
    const std::optional<std::string> oldBytes = ReadImage(strOld);
    const std::optional<std::string> newBytes = ReadImage(strNew);
    if (!oldBytes || !newBytes) {
        return 2;
    }
    const tarvik::ImageInspection oldImage = tarvik::InspectImage(Bytes(*oldBytes), tarvik::DumpDecoders());
    const tarvik::ImageInspection newImage = tarvik::InspectImage(Bytes(*newBytes), tarvik::DumpDecoders());
    const tarvik::ImageDiff diff = tarvik::DiffImages(oldImage, Bytes(*oldBytes), newImage, Bytes(*newBytes));
    if (bJson) {
        std::cout << tarvik::DiffJson(diff, strOld, strNew)
                         .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                  << '\n';
    } else {
        std::cout << tarvik::FormatDiffText(diff, strOld, strNew);
    }
    std::cout.flush();
    return diff.same() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool bJson = false;
    bool bDebug = false;
    std::string strFile;
    std::string strExtract;
    std::string strDiffOld;
    std::string strDiffNew;
    bool bDiff = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--json") {
            bJson = true;
        } else if (a == "--debug") {
            bDebug = true;
        } else if (a == "--extract" && i + 1 < argc) {
            strExtract = argv[++i];
        } else if (a == "--diff" && i + 2 < argc) {
            bDiff = true;
            strDiffOld = argv[++i];
            strDiffNew = argv[++i];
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
    if (bDiff) {
        if (!strFile.empty() || !strExtract.empty()) {
            std::cerr << "tarvik-dump: --diff compares two images; give no other image or --extract\n" << kUsage;
            return 2;
        }
        tarvik::ResDebugToStderr(bDebug);
        return Diff(strDiffOld, strDiffNew, bJson);
    }
    if (strFile.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    tarvik::ResDebugToStderr(bDebug);
    const std::optional<std::string> bytes = ReadImage(strFile);
    if (!bytes) {
        return 2;
    }
    const std::span<const std::uint8_t> file = Bytes(*bytes);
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
