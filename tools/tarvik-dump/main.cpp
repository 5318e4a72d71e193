// tarvik-dump IMAGE [--json] [--hex] [--debug] [--masks] [--extract DIR]: validates
// a resource image with the reader, lists every record and decodes the records it
// knows; with --masks one line per mask instead; --extract writes the pictures
// the image holds into a folder. Exit code 0 for a valid image, 1 for an invalid
// one (or a picture that could not be written), 2 when there is no image to look at.
// tarvik-dump --render DIR IMAGE: every mask of the image drawn into DIR as
// mask_<ID>_<language>.png, with DIR/index.html showing them all (exit code 0
// written, 1 a file not written, 2 no image).
// tarvik-dump --diff OLD NEW [--json]: the records added, removed and changed
// between two images, with the changed fields. Exit code 0 for the same
// records, 1 for a difference, 2 when an image cannot be read.
#include "../cli_args.h"
#include "decoders.h"
#include "graphics/font_sheet.h"
#include "graphics/graphics_decoders.h"
#include "image/dump.h"
#include "image/image_diff.h"
#include "image/res_debug.h"
#include "masks/mask_decoder.h"
#include "platform/fs.h"
#include "platform/std_streams.h"
#include "render/mask_previews.h"
#include "services/project_model.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::uint64_t kMaxImageBytes = 0x7FFFFFFF;  // the largest image length

#ifndef TARVIK_VERSION
#define TARVIK_VERSION "0.0.0"
#endif

constexpr const char* kUsage =
    "Usage: tarvik-dump IMAGE [--json] [--hex] [--debug] [--masks] [--extract DIR]\n"
    "  or:  tarvik-dump --diff OLD NEW [--json]\n"
    "  or:  tarvik-dump --render DIR [--level N] IMAGE\n"
    "  or:  tarvik-dump -h | --help | -V | --version\n"
    "\n"
    "Checks a resource image (length field, checksum, the reader's verdict, record\n"
    "walk, end marker, trailer) and prints: the image's header facts; a table of\n"
    "every record (offset, resource ID, type code, type name, length); for every\n"
    "record type it knows, the record's fields one per line (record offset, name,\n"
    "value), texts as text, numbers in decimal, colours, checksums and flag words\n"
    "in hexadecimal (flags with the names of the set bits), character codes as\n"
    "characters; then the warnings, the problems and the result (valid, INVALID).\n"
    "Options and the image may come in any order.\n"
    "\n"
    "Options:\n"
    "  --json         print the result as one JSON object (field values stay numbers\n"
    "                 and texts; the readable form of a field is its \"text\")\n"
    "  --hex          show every text field also as its bytes in hexadecimal (UTF-16LE\n"
    "                 or the project code page, without the terminator)\n"
    "  --debug        write the image reader's diagnostics to standard error\n"
    "  --masks        one line per mask: resource ID, name (from the device's project\n"
    "                 database when the image lies in a folder of the device folder),\n"
    "                 element records (background included), bytes; with --json\n"
    "                 one JSON object with the list of the masks\n"
    "  --extract DIR  write the pictures of the image into DIR (created when missing):\n"
    "                 every embedded bitmap as <resource ID>.png, every raster font's\n"
    "                 glyphs as font_<resource ID>.png\n"
    "  --diff OLD NEW list the records added, removed and changed from OLD to NEW\n"
    "                 and the fields that differ (exit code 0 same, 1 different)\n"
    "  --render DIR IMAGE  draw every mask of IMAGE into DIR as mask_<ID>_<language>.png\n"
    "                 and an index page DIR/index.html\n"
    "  --level N      with --render: leave out the elements of a visibility password\n"
    "                 level above N (without it every element is drawn)\n"
    "  -h, --help     show this text (-h only as the only argument)\n"
    "  -V, --version  show the program's version (only as the only argument)\n"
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
    // The sheets need the records' places only: no decoded fields kept.
    const tarvik::ImageInspection inspection = tarvik::InspectImage(image, {});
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

// Runs every extractor, each file written named on `out` (nullptr: on none); false when a
// folder or a picture could not be written.
bool Extract(std::span<const std::uint8_t> image, const std::filesystem::path& folder, std::FILE* out) {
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
            if (out != nullptr) {
                tarvik::PrintTo(out, "extracted {}: {}\n", e.pszWhat, file.string());
            }
        }
        for (const std::string& problem : result.astrProblems) {
            std::cerr << "tarvik-dump: " << problem << '\n';
            ok = false;
        }
    }
    return ok;
}

// The mask names by resource ID, from the project database of the device
// folder that holds the image's folder; empty when there is none.
std::string MaskName(tarvik::ProjectModel* project, std::uint32_t nResId, std::uint32_t nMaskOffset) {
    tarvik::MaskStructure s;
    if (project == nullptr || nResId < nMaskOffset || project->GetMaskByID(nResId - nMaskOffset, s) != 0) {
        return "-";
    }
    return s.maskName();
}

// The project database of the device folder that holds the image's folder; nullptr without one.
std::unique_ptr<tarvik::ProjectModel> ImageProject(const std::string& strFile) {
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
    return project;
}

// One line per mask, or with `bJson` one JSON object with the list of the masks.
void PrintMasks(const tarvik::ImageInspection& inspection, std::span<const std::uint8_t> file,
                const std::string& strFile, bool bJson) {
    const std::unique_ptr<tarvik::ProjectModel> project = ImageProject(strFile);
    const std::uint32_t offset = tarvik::MaskOffsetOf(inspection);
    nlohmann::ordered_json masks = nlohmann::ordered_json::array();
    for (const tarvik::MaskSummary& m : tarvik::SummarizeMasks(inspection, file)) {
        const std::string name = MaskName(project.get(), m.nResId, offset);
        if (bJson) {
            masks.push_back({{"id", m.nResId},
                             {"name", name == "-" ? nlohmann::ordered_json() : nlohmann::ordered_json(name)},
                             {"elements", m.nElements},
                             {"bytes", m.nBytes}});
        } else {
            tarvik::PrintTo(stdout, "{:>10}  {:<30}  {:>5} elements  {:>6} bytes\n", m.nResId, name, m.nElements,
                            m.nBytes);
        }
    }
    if (bJson) {
        const nlohmann::ordered_json document = {{"file", strFile}, {"masks", masks}};
        tarvik::WriteTo(stdout, document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n');
    }
}

// The inspection of the image on standard output in the form asked for; true for a valid image. The text
// and JSON forms are written as the walk goes, one record at a time.
bool PrintInspection(std::span<const std::uint8_t> file, const std::string& strFile, bool bJson, bool bMasks,
                     const tarvik::InspectionFormat& format) {
    if (bMasks) {
        // The summaries need the records' places only; the verdict counts every decoder's problems.
        PrintMasks(tarvik::InspectImage(file, {}), file, strFile, bJson);
        return tarvik::InspectImageFacts(file, tarvik::DumpDecoders()).valid();
    }
    const auto out = [](std::string_view text) { tarvik::WriteTo(stdout, text); };
    const tarvik::ImageInspection facts =
        bJson ? tarvik::WriteInspectionJson(file, tarvik::DumpDecoders(), strFile, format, out)
              : tarvik::WriteInspectionText(file, tarvik::DumpDecoders(), strFile, format, out);
    return facts.valid();
}

// The image file's bytes; nothing, after the reason on standard error, when it
// cannot be read or cannot be an image. An image's length field is a signed
// 32-bit number: a larger file is no image; a FIFO or device is not read at all
// (it could block or never end).
std::optional<std::string> ReadImage(const std::string& strFile) {
    const std::optional<tarvik::FileSystem::Status> status = tarvik::FileSystem::instance().status(strFile);
    if (status && !status->bRegular) {
        std::cerr << "tarvik-dump: '" << strFile << "' is not a regular file\n";
        return std::nullopt;
    }
    if (status && status->nSize > kMaxImageBytes) {
        std::cerr << "tarvik-dump: '" << strFile << "' holds " << status->nSize << " bytes; an image holds at most "
                  << kMaxImageBytes << " bytes\n";
        return std::nullopt;
    }
    errno = 0;
    std::optional<std::string> bytes = tarvik::FileSystem::instance().readFile(strFile);
    if (!bytes) {
        const int err = errno;
        const bool exists = tarvik::FileSystem::instance().exists(strFile);
        std::cerr << "tarvik-dump: cannot read '" << strFile
                  << "': " << std::strerror(exists ? (err != 0 ? err : EIO) : ENOENT) << '\n';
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
    const auto out = [](std::string_view piece) { tarvik::WriteTo(stdout, piece); };
    const bool same = bJson ? tarvik::WriteDiffJson(Bytes(*oldBytes), Bytes(*newBytes), tarvik::DumpDecoders(), strOld,
                                                    strNew, out)
                            : tarvik::WriteDiffText(Bytes(*oldBytes), Bytes(*newBytes), tarvik::DumpDecoders(), strOld,
                                                    strNew, out);
    return same ? 0 : 1;
}

int Render(const std::string& strFolder, const std::string& strFile, const tarvik::RenderOptions& options) {
    const std::optional<std::string> bytes = ReadImage(strFile);
    if (!bytes) {
        return 2;
    }
    const std::span<const std::uint8_t> file = Bytes(*bytes);
    // The renderer reads the mask records by their fields from the bytes: their decoding is left out, so the
    // memory stays that of the image whatever its number of masks.
    std::vector<tarvik::SectionDecoder> decoders;
    for (const tarvik::SectionDecoder& d : tarvik::DumpDecoders()) {
        if (d.nTyp != tarvik::RES_TYPE_MASK)
            decoders.push_back(d);
    }
    const tarvik::ImageInspection inspection = tarvik::InspectImage(file, decoders);
    const std::unique_ptr<tarvik::ProjectModel> project = ImageProject(strFile);
    const std::uint32_t offset = tarvik::MaskOffsetOf(inspection);
    std::string error;
    // A TrueType font's file beside the image, or in the FONTS folder of the device folder that holds it.
    const std::filesystem::path imageFolder = std::filesystem::absolute(strFile).parent_path();
    const std::vector<std::filesystem::path> fontFolders = {imageFolder, imageFolder.parent_path() / "FONTS"};
    // The progress on a terminal: one line, rewritten after each mask.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    tarvik::PreviewProgress progress;
    if (terminal) {
        progress = [](std::size_t done, std::size_t total) {
            tarvik::PrintTo(stderr, "\rtarvik-dump: mask {} of {}", done, total);
        };
    }
    const bool written = tarvik::RenderMaskPreviews(
        inspection, file, strFolder, fontFolders,
        [&](std::uint32_t id) {
            const std::string name = MaskName(project.get(), id, offset);
            return name == "-" ? std::string() : name;
        },
        &error, progress, options);
    if (terminal) {
        tarvik::WriteTo(stderr, "\n");
    }
    if (!written) {
        std::cerr << "tarvik-dump: " << error << '\n';
        return 1;
    }
    return 0;
}

// The inspection the arguments ask for; main adds the care for the standard streams.
int Main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "-h" || std::string_view(argv[1]) == "--help")) {
        tarvik::WriteTo(stdout, kUsage);
        return 0;
    }
    if (argc == 2 && (std::string_view(argv[1]) == "-V" || std::string_view(argv[1]) == "--version")) {
        tarvik::PrintTo(stdout, "tarvik-dump {}\n", TARVIK_VERSION);
        return 0;
    }
    tarvik::InspectionFormat format;
    bool bJson = false;
    bool bDebug = false;
    bool bMasks = false;
    std::string strFile;
    std::string strExtract;
    std::string strRender;
    std::vector<std::string> astrDiff;
    std::optional<std::uint32_t> level;
    CLI::App cli("tarvik-dump", "tarvik-dump");
    cli.set_help_flag();
    cli.add_flag("--json", bJson);
    cli.add_flag("--hex", format.bHex);
    cli.add_flag("--debug", bDebug);
    cli.add_flag("--masks", bMasks);
    cli.add_option("--extract", strExtract, "a folder")->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    cli.add_option("--render", strRender, "a folder")->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    cli.add_option("--diff", astrDiff, "two images")->expected(2);
    cli.add_option("--level", level, "a level");
    cli.add_option("IMAGE", strFile);
    bool bHelp = false;
    cli.add_flag("--help", bHelp);
    if (const std::optional<std::string> wrong = tarvik::tools::ParseArgs(cli, tarvik::tools::ArgsOf(argc, argv))) {
        std::cerr << "tarvik-dump: " << *wrong << '\n' << kUsage;
        return 2;
    }
    if (bHelp) {
        tarvik::WriteTo(stdout, kUsage);
        return 0;
    }
    if (level && strRender.empty()) {
        std::cerr << "tarvik-dump: --level goes with --render\n" << kUsage;
        return 2;
    }
    if (!strRender.empty()) {
        if (strFile.empty() || !astrDiff.empty() || !strExtract.empty()) {
            std::cerr << "tarvik-dump: --render takes a folder and an image\n" << kUsage;
            return 2;
        }
        return Render(strRender, strFile, tarvik::RenderOptions{level});
    }
    const bool bDiff = !astrDiff.empty();
    if (bDiff) {
        if (!strFile.empty() || !strExtract.empty()) {
            std::cerr << "tarvik-dump: --diff compares two images; give no other image or --extract\n" << kUsage;
            return 2;
        }
        tarvik::ResDebugToStderr(bDebug);
        return Diff(astrDiff[0], astrDiff[1], bJson);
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
    const bool bValid = PrintInspection(file, strFile, bJson, bMasks, format);
    bool bExtracted = true;
    if (!strExtract.empty()) {
        // With --json, standard output holds the JSON object alone.
        bExtracted = Extract(file, strExtract, bJson ? nullptr : stdout);
    }
    return bValid && bExtracted ? 0 : 1;
}

}  // namespace

// Standard output and error that cannot be written never abort the program
// (platform/std_streams.h); output lost on standard output gives exit code 1.
int main(int argc, char** argv) {
    return tarvik::RunProgramMain("tarvik-dump", [argc, argv] { return Main(argc, argv); });
}
