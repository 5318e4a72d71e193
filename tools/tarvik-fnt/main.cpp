// tarvik-fnt [--widest] FONT PIXELS OUT [FIRST LAST]: renders the characters FIRST..LAST
// (Windows-1252 codes, default 32..126) of a TrueType font at PIXELS pixels per em, without
// smoothing, into a fixed-pitch raster font file (.FNT, version 3.00) whose
// cell is the font's advance by its ascender plus descender. The panel's raster
// fonts have one width for every character: a proportional font is warned about
// and each glyph centred in a cell of the average advance (--widest: of the
// widest). This is how the example project's raster fonts are made.
#include "../cli_args.h"
#include "graphics/font_file.h"
#include "platform/fs.h"
#include "platform/std_streams.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

#ifndef TARVIK_VERSION
#define TARVIK_VERSION "0.0.0"
#endif

constexpr const char* kUsage =
    "Usage: tarvik-fnt [--widest] FONT PIXELS OUT [FIRST LAST]\n"
    "       tarvik-fnt -h | --help | -V | --version\n"
    "\n"
    "Renders the characters FIRST..LAST (Windows-1252 codes, default 32..126)\n"
    "of the TrueType file FONT at PIXELS pixels per em (4..200) into the raster\n"
    "font file OUT. A raster font has one width for every character: the glyphs\n"
    "of a proportional font are centred in a cell of the average advance.\n"
    "\n"
    "Options:\n"
    "      --widest   the cell of a proportional font is its widest advance\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the program's version and exit\n"
    "\n"
    "Exit codes: 0 font written, 1 FONT cannot be read or OUT cannot be written,\n"
    "2 wrong call.\n";

// Why a font file cannot be read, as the system says it; empty when it can.
std::string UnreadableReason(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::strerror(errno);
    }
    ::close(fd);
    return {};
}

// The Unicode character of a Windows-1252 code (0x80..0x9F differ from Latin-1; 0 where undefined).
FT_ULong Cp1252(int code) {
    static constexpr FT_ULong kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // Code 0x80 takes entry 0, 0x20AC, while 0xE9 is returned unchanged.
    return code >= 0x80 && code < 0xA0 ? kHigh[code - 0x80] : static_cast<FT_ULong>(code);
}

// The whole text must be a number: "12px" fails because parsing stops before the end. out can be
// changed even when the result is false.
bool Number(std::string_view text, int low, int high, int& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= low && out <= high;
}

// The advances of the characters first..last that the font has, in whole pixels.
struct Advances {
    int nMin = 0;
    int nMax = 0;
    int nAverage = 0;  // rounded to the nearest pixel
    bool Proportional() const { return nMin != nMax; }
};

Advances MeasureAdvances(FT_Face face, int first, int last) {
    long count = 0;
    long sum = 0;
    int low = 0;
    int high = 0;
    for (int code = first; code <= last; ++code) {
        if (Cp1252(code) != 0 && FT_Load_Char(face, Cp1252(code), FT_LOAD_DEFAULT) == 0) {
            const int advance = static_cast<int>((face->glyph->advance.x + 63) >> 6);
            low = count == 0 ? advance : std::min(low, advance);
            high = count == 0 ? advance : std::max(high, advance);
            sum += advance;
            ++count;
        }
    }
    if (count == 0) {
        return {1, 1, 1};
    }
    return {std::max(1, low), std::max(1, high), std::max(1, static_cast<int>((sum + count / 2) / count))};
}

// Where a glyph's bitmap starts in its cell: at its bearing when the advance is
// the cell's (a fixed-pitch font); otherwise its advance centred in the cell, and,
// when its ink is wider than the cell, its ink centred (cut evenly on both sides).
int GlyphLeft(int cell, int advance, int bearing, int inkWidth) {
    if (advance == cell) {
        return bearing;
    }
    const int left = (cell - advance) / 2 + bearing;
    if (inkWidth > cell || left < 0 || left + inkWidth > cell) {
        return (cell - inkWidth) / 2;
    }
    return left;
}

// The font drawn and written; main adds the care for the standard streams.
int Main(int argc, char** argv) {
    bool help = false;
    bool version = false;
    bool bWidest = false;
    std::vector<std::string> args;
    CLI::App cli("tarvik-fnt", "tarvik-fnt");
    cli.set_help_flag();
    cli.add_flag("-h,--help", help);
    cli.add_flag("-V,--version", version);
    cli.add_flag("--widest", bWidest);
    cli.add_option("args", args);
    if (const std::optional<std::string> wrong = tarvik::tools::ParseArgs(cli, tarvik::tools::ArgsOf(argc, argv))) {
        std::cerr << "tarvik-fnt: " << *wrong << "\n\n" << kUsage;
        return 2;
    }
    if (help) {
        tarvik::WriteTo(stdout, kUsage);
        return 0;
    }
    if (version) {
        tarvik::PrintTo(stdout, "tarvik-fnt {}\n", TARVIK_VERSION);
        return 0;
    }
    int pixels = 0;
    int first = 32;
    int last = 126;
    if ((args.size() != 3 && args.size() != 5) || !Number(args[1], 4, 200, pixels) ||
        (args.size() == 5 && (!Number(args[3], 0, 255, first) || !Number(args[4], first, 255, last)))) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string& fontFile = args[0];
    const std::string& outFile = args[2];
    if (const std::string reason = UnreadableReason(fontFile); !reason.empty()) {
        std::cerr << "tarvik-fnt: cannot read '" << fontFile << "': " << reason << '\n';
        return 1;
    }
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, fontFile.c_str(), 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
        std::cerr << "tarvik-fnt: cannot open '" << fontFile << "' as a scalable font\n";
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (lib != nullptr) {
            FT_Done_FreeType(lib);
        }
        return 1;
    }
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    const int height = ascent - static_cast<int>(face->size->metrics.descender >> 6);
    const Advances advances = MeasureAdvances(face, first, last);
    const int width = advances.Proportional() && !bWidest ? advances.nAverage : advances.nMax;
    tarvik::RasterFontDrawing d;
    d.nWidth = static_cast<std::uint16_t>(width);
    d.nHeight = static_cast<std::uint16_t>(height);
    d.nFirstChar = static_cast<std::uint8_t>(first);
    d.nLastChar = static_cast<std::uint8_t>(last);
    d.nAscent = static_cast<std::uint16_t>(ascent);
    d.nPoints = static_cast<std::uint16_t>(pixels * 72 / 96);
    d.strFace = face->family_name != nullptr ? face->family_name : "Tarvik";
    d.abPixels.assign(static_cast<std::size_t>(d.CharCount()) * height * width, 0);
    int nCut = 0;  // glyphs whose ink is wider than the cell
    for (int code = first; code <= last; ++code) {
        if (Cp1252(code) == 0 || FT_Load_Char(face, Cp1252(code), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
            continue;
        }
        const FT_Bitmap& b = face->glyph->bitmap;
        const int advance = static_cast<int>((face->glyph->advance.x + 63) >> 6);
        const int inkWidth = static_cast<int>(b.width);
        if (inkWidth > width) {
            ++nCut;
        }
        const int left = GlyphLeft(width, advance, face->glyph->bitmap_left, inkWidth);
        const int top = ascent - face->glyph->bitmap_top;
        for (unsigned y = 0; y < b.rows; ++y) {
            for (unsigned x = 0; x < b.width; ++x) {
                const int cx = left + static_cast<int>(x);
                const int cy = top + static_cast<int>(y);
                const bool ink = (b.buffer[y * b.pitch + x / 8] & (0x80 >> (x % 8))) != 0;
                if (ink && cx >= 0 && cx < width && cy >= 0 && cy < height) {
                    d.abPixels[(static_cast<std::size_t>(code - first) * height + cy) * width + cx] = 1;
                }
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    if (advances.Proportional()) {
        std::cerr << "tarvik-fnt: warning: '" << fontFile << "' is a proportional font (advances " << advances.nMin
                  << " to " << advances.nMax << " pixels), and a raster font has one width for every character: each "
                  << "glyph is centred in a cell of the " << (bWidest ? "widest" : "average") << " advance, " << width
                  << " pixels";
        if (nCut > 0) {
            std::cerr << "; " << nCut << " glyph(s) wider than the cell are cut on both sides";
        }
        std::cerr << (bWidest ? "" : " (--widest: a cell of the widest advance)") << "\n";
    }
    const std::vector<std::uint8_t> file = tarvik::WriteRasterFontFile(d);
    std::string error;
    if (!tarvik::FileSystem::instance().replaceFile(
            outFile, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), &error)) {
        std::cerr << "tarvik-fnt: " << error << '\n';
        return 1;
    }
    std::cout << outFile << ": " << width << "x" << height << ", characters " << first << ".." << last << '\n';
    return 0;
}

}  // namespace

// Standard output and error that cannot be written never abort the program
// (platform/std_streams.h); output lost on standard output gives exit code 1.
int main(int argc, char** argv) {
    return tarvik::RunProgramMain("tarvik-fnt", [argc, argv] { return Main(argc, argv); });
}
