// tarvik-dump IMAGE [--json] [--debug] [--extract DIR]: validates a resource
// image with the reader, lists every record and decodes the records it knows;
// --extract writes the pictures the image holds into a folder. Exit code 0 for
// a valid image, 1 for an invalid one (or a picture that could not be written),
// 2 when there is no image to look at.
#include "decoders.h"
#include "graphics/font_sheet.h"
#include "graphics/graphics_decoders.h"
#include "image/dump.h"
#include "image/res_debug.h"
#include "platform/fs.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

constexpr std::uint64_t kMaxImageBytes = 0x7FFFFFFF;  // the largest image length

constexpr const char* kUsage =
    "Usage: tarvik-dump IMAGE [--json] [--debug] [--extract DIR]\n"
    "\n"
    "Checks a resource image (length, checksum, record walk, end marker, trailer) and\n"
    "prints every record and the decoded records.\n"
    "\n"
    "Options:\n"
    "  --json         print the result as one JSON object\n"
    "  --debug        write the image reader's diagnostics to standard error\n"
    "  --extract DIR  write the pictures of the image into DIR (created when missing):\n"
    "                 every embedded bitmap as <resource ID>.png, every raster font's\n"
    "                 glyphs as font_<resource ID>.png\n"
    "  --help         show this text\n"
    "\n"
    "Exit codes: 0 valid image, 1 invalid image or a picture not written, 2 no image\n"
    "(bad arguments, unreadable file).\n";

// What --extract writes, one row per kind of picture; each row writes its files into the folder.
struct Extractor {
    const char* pszWhat;
    tarvik::ExtractResult (*extract)(std::span<const std::uint8_t> image, const std::filesystem::path& folder);
};
// The raster fonts' glyph sheets, one PNG per font record.
tarvik::ExtractResult ExtractFonts(std::span<const std::uint8_t> image, const std::filesystem::path& folder) {
    tarvik::ExtractResult result;
    const tarvik::ImageInspection inspection = tarvik::InspectImage(image, tarvik::DumpDecoders());
    if (tarvik::ExtractFontSheets(inspection, image, folder) < 0) {
        result.astrProblems.push_back("cannot write the glyph sheets into '" + folder.string() + "'");
        return result;
    }
    for (const tarvik::InspectedRecord& record : inspection.records) {
        const std::filesystem::path sheet = folder / ("font_" + std::to_string(record.hdr.nResID) + ".png");
        if (record.hdr.nTyp == tarvik::RES_TYPE_FONT && std::filesystem::exists(sheet)) {
            result.files.push_back(sheet);
        }
    }
    return result;
}

constexpr Extractor kExtractors[] = {
    {"bitmaps", tarvik::ExtractBitmaps},
    {"fonts", ExtractFonts},
};

// Runs every extractor; false when a folder or a picture could not be written.
bool Extract(std::span<const std::uint8_t> image, const std::filesystem::path& folder, std::ostream& out) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder)) {
        std::cerr << "tarvik-dump: cannot create the folder '" << folder.string() << "'\n";
        return false;
    }
    bool ok = true;
    for (const Extractor& e : kExtractors) {
        const tarvik::ExtractResult result = e.extract(image, folder);
        for (const std::filesystem::path& file : result.files) {
            out << "extracted " << e.pszWhat << ": " << file.string() << '\n';
        }
        for (const std::string& problem : result.astrProblems) {
            std::cerr << "tarvik-dump: " << problem << '\n';
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bool bJson = false;
    bool bDebug = false;
    std::string strFile;
    std::string strExtract;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--extract") {
            if (i + 1 >= argc) {
                std::cerr << "tarvik-dump: --extract needs a folder\n" << kUsage;
                return 2;
            }
            strExtract = argv[++i];
        } else if (a == "--json") {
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
    // An image's length field is a signed 32-bit number: a larger file is no image,
    // and a FIFO or device is not read at all (it could block or never end).
    const std::optional<tarvik::FileSystem::Status> status = tarvik::FileSystem::instance().status(strFile);
    if (status && !status->bRegular) {
        std::cerr << "tarvik-dump: '" << strFile << "' is not a regular file\n";
        return 2;
    }
    if (status && status->nSize > kMaxImageBytes) {
        std::cerr << "tarvik-dump: '" << strFile << "' holds " << status->nSize << " bytes; an image holds at most "
                  << kMaxImageBytes << " bytes\n";
        return 2;
    }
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
    bool bExtracted = true;
    if (!strExtract.empty()) {
        // With --json, standard output holds the JSON object alone.
        std::ostringstream quiet;
        bExtracted = Extract(file, strExtract, bJson ? static_cast<std::ostream&>(quiet) : std::cout);
    }
    std::cout.flush();
    return inspection.valid() && bExtracted ? 0 : 1;
}
