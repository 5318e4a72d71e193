// The inspector on the font sections of a real run of the font list and the
// language fonts: the decoded font and device font records, and the glyph
// sheets that tarvik-dump --extract writes, read back as PNG files.
#include "graphics/font_decoder.h"
#include "graphics/font_section.h"
#include "graphics/font_sheet.h"
#include "graphics/font_test_support.h"
#include "image/container.h"
#include "image/dump.h"
#include "image/image_fixture.h"
#include "plant/logid_table.h"
#include "platform/le.h"
#include "texts/lang_font.h"
#include "texts/lang_font_decoder.h"
#include "ui/log_model.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <random>

namespace tarvik {
namespace {

// The path is fixed at compile time from the build directory, so the first test needs tarvik-dump
// to be built there before it runs.
const std::string kTool = TARVIK_BINARY_DIR "/tools/tarvik-dump/tarvik-dump";

// All three tests hand this table to InspectImage. It pairs a record type with the function that
// decodes its payload, so a test on another record type needs its decoder added here.
constexpr SectionDecoder kDecoders[] = {
    {RES_TYPE_FONT, DecodeFont},
    {RES_TYPE_DEVICE_FONTS, DecodeDeviceFonts},
};

// The records of a written section, as the image fixture takes them.
void SplitRecords(const std::vector<std::uint8_t>& section, std::vector<test::TestRecord>& out) {
    const LeReader r{std::span<const std::uint8_t>(section)};
    for (std::size_t at = 0; at < section.size();) {
        // The length at offset 8 counts the 12 header bytes too: a record of length 20 has its
        // payload at 12 to 19, and the next record starts at 20. The section must consist of whole
        // records.
        const std::uint32_t length = r.u32(at + 8);
        out.push_back(
            {r.u32(at), r.u16(at + 4), test::Bytes(section.begin() + at + 12, section.begin() + at + length)});
        at += length;
    }
}

template <class Section>
std::vector<std::uint8_t> Written(Section& s) {
    // Filled with 0xFF rather than zeros, so a byte that Write leaves untouched stands out in the
    // record instead of passing for a zero.
    std::vector<std::uint8_t> b(s.Size(), 0xFF);
    LeWriter w(b);
    s.Write(w, 0);
    return b;
}

// The gray pixels of an 8-bit grayscale PNG file written by the sheet writer.
struct Png {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// Each char goes through uint8_t first. Where char is signed, a byte such as 0x90 would otherwise
// be sign-extended and overwrite the higher bytes of the sum.
std::uint32_t Be32(const std::string& s, std::size_t at) {
    return (std::uint32_t{static_cast<std::uint8_t>(s[at])} << 24) |
           (std::uint32_t{static_cast<std::uint8_t>(s[at + 1])} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(s[at + 2])} << 8) | static_cast<std::uint8_t>(s[at + 3]);
}

Png ReadPng(const std::string& file) {
    Png png;
    EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::string idat;
    // A chunk is a length, a type, the data and a CRC, so even one without data takes 12 bytes.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = Be32(file, at);
        const std::string type = file.substr(at + 4, 4);
        const std::string data = file.substr(at + 8, length);
        // The CRC covers the type and the data but not the length field.
        const std::string body = file.substr(at + 4, 4 + length);
        EXPECT_EQ(Be32(file, at + 8 + length),
                  crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())))
            << type;
        if (type == "IHDR") {
            png.width = Be32(data, 0);
            png.height = Be32(data, 4);
            EXPECT_EQ(data[8], 8);  // bit depth
            EXPECT_EQ(data[9], 0);  // grayscale
        } else if (type == "IDAT") {
            // The image data may be split over several IDAT chunks that form one zlib stream, so
            // they are joined before unpacking.
            idat += data;
        }
        at += 12 + length;
    }
    // Each row has one filter byte before its pixels: a sheet 209 wide and 273 high unpacks to 273
    // * 210 = 57330 bytes.
    std::vector<std::uint8_t> raw(std::size_t{png.height} * (png.width + 1));
    uLongf rawSize = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(idat.data()), idat.size()), Z_OK);
    for (std::uint32_t y = 0; y < png.height; ++y) {
        EXPECT_EQ(raw[y * (png.width + 1)], 0);  // filter None
        png.pixels.insert(png.pixels.end(), raw.begin() + y * (png.width + 1) + 1,
                          raw.begin() + (y + 1) * (png.width + 1));
    }
    return png;
}

TEST(FontDumpTest, FontRecordsDecodedAndRasterGlyphsExtractedAsSheets) {
    test::FontProject p(R"({"fonts": [{"id": 1, "file": "Grid.fnt"}, {"id": 2, "file": "Sans.ttf"}]})");
    const RasterFontDrawing drawing = test::PatternDrawing(12, 16, 32, 127);
    p.Write("Fonts/Grid.fnt", test::FileBytes(WriteRasterFontFile(drawing)));
    p.Write("Fonts/Sans.ttf", test::readBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    p.Write("Device.Set", "[Fonts]\n1031-GRID=SANS\n");
    p.WriteProjectSet("[Languages/Fonts]\n1031=1\n");
    LogCapture log;
    CLogIDTableReader logIds{theApp()};
    CResFontList fonts(theApp(), logIds, p.model());
    // The order matters: the font list is generated before the language fonts read it, and both
    // are complete before they are written out.
    fonts.Generate();
    CLangFontReader langFonts(theApp());
    langFonts.Read(fonts);
    std::vector<test::TestRecord> records{test::SystemInfoRecord()};
    SplitRecords(Written(fonts), records);
    SplitRecords(Written(langFonts), records);
    // The system information, two fonts and one language font record. The checks below address
    // them by index, hence the assertion.
    ASSERT_EQ(records.size(), 4u);
    const test::Bytes image = test::BuildImage(records);

    const ImageInspection inspection = InspectImage(image, kDecoders);
    EXPECT_TRUE(inspection.valid());
    ASSERT_EQ(inspection.records.size(), 4u);
    // A missing field gives a JSON null, which fails the comparison instead of ending the test.
    // The record must have a decoding, since it is dereferenced unchecked.
    const auto field = [&](std::size_t record, std::string_view name) {
        for (const DecodedField& f : inspection.records[record].decoding->fields) {
            if (f.strName == name) {
                return f.value;
            }
        }
        return nlohmann::ordered_json();
    };
    EXPECT_EQ(field(1, "width"), 12);
    EXPECT_EQ(field(1, "last character"), 127);
    // A row of 12 pixels takes 2 bytes, and 16 rows make 32.
    EXPECT_EQ(field(1, "bytes per glyph"), 32);
    EXPECT_EQ(field(2, "kind"), 0x11);
    EXPECT_EQ(field(2, "face name"), "DejaVu Sans");
    EXPECT_EQ(field(2, "file name"), "SANS.TTF");
    EXPECT_EQ(field(3, "entries"), 1);
    EXPECT_EQ(field(3, "entry[0].font ID"), 7000001);
    EXPECT_EQ(field(3, "entry[0].language ID"), 1031);
    EXPECT_EQ(field(3, "entry[0].device font ID"), 7000002);

    const std::filesystem::path file = p.fixture().dir().write("image.res", test::FileBytes(image));
    const std::filesystem::path out = p.fixture().dir() / "sheets";
    // The quotes keep paths with spaces in one piece for the shell. Only the standard output is
    // dropped, so error messages stay visible.
    const std::string cmd = "'" + kTool + "' '" + file.string() + "' --extract '" + out.string() + "' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(out / "font_7000002.png"));  // TrueType: no glyphs
    const Png png = ReadPng(test::readBytes(out / "font_7000001.png"));
    // Sixteen cells of 12 pixels, each with a separating line, and one closing line: 209. The
    // height is 273 likewise. The pixel indexes below rely on both.
    ASSERT_EQ(png.width, 16u * 13 + 1);
    ASSERT_EQ(png.height, 16u * 17 + 1);
    for (std::uint32_t code = 0; code < 256; ++code) {
        // Code 65 is in column 1, row 4, so its glyph starts at x 14, y 69.
        const std::uint32_t x0 = (code % 16) * 13 + 1;
        const std::uint32_t y0 = (code / 16) * 17 + 1;
        for (std::uint32_t y = 0; y < 16; ++y) {
            for (std::uint32_t x = 0; x < 12; ++x) {
                // Codes outside 32 to 127 are tested first, so code - 32 cannot wrap below zero
                // when the drawing is asked for a pixel.
                const std::uint8_t expected = code < 32 || code > 127 ? 224 : drawing.Pixel(code - 32, y, x) ? 0 : 255;
                ASSERT_EQ(png.pixels[(y0 + y) * png.width + x0 + x], expected) << code << " " << x << "," << y;
            }
        }
    }
}

TEST(FontDumpTest, DamagedFontRecordsAreProblemsNotCrashes) {
    // Glyphs of 8 by 8 pixels take 8 bytes each, so 26 of them need 208 bytes where only 4 follow
    // the first eight.
    test::Bytes raster(8 + 4, 0);
    raster[0] = 8, raster[1] = 8, raster[2] = 65, raster[3] = 90, raster[4] = 8,
    raster[5] = 0xFF;  // 26 glyphs, no bytes
    test::Bytes reversed = raster;
    // With the first character after the last, the glyph count 65 - 90 + 1 is -24, which would be
    // huge if taken as unsigned.
    reversed[2] = 90, reversed[3] = 65;
    test::Bytes devices(4, 0);
    devices[0] = 3;  // three entries announced, none there
    const test::Bytes image = test::BuildImage({test::SystemInfoRecord(),
                                                {7000001, RES_TYPE_FONT, raster},
                                                {7000002, RES_TYPE_FONT, reversed},
                                                {14000000, RES_TYPE_DEVICE_FONTS, devices}});
    const ImageInspection inspection = InspectImage(image, kDecoders);
    EXPECT_FALSE(inspection.valid());
    for (std::size_t i = 1; i < 4; ++i) {
        // Even a damaged record must have a decoding, which carries its problem.
        ASSERT_TRUE(inspection.records[i].decoding);
        EXPECT_EQ(inspection.records[i].decoding->astrProblems.size(), 1u) << i;
    }
    // The sheet is drawn from the whole record: 12 header bytes and 12 of payload.
    EXPECT_FALSE(DrawFontSheet(std::span<const std::uint8_t>(image).subspan(inspection.records[1].nOffset, 24)));
}

TEST(FontDumpTest, RandomFontRecordsNeverReadOutsideTheRecord) {
    // The fixed seed gives the same payloads on every run, so a reported round can be repeated.
    std::mt19937 random(4711);
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 119, so empty and cut-off payloads occur too.
        test::Bytes payload(random() % 120, 0);
        for (std::uint8_t& b : payload) {
            b = static_cast<std::uint8_t>(random());
        }
        // The size check protects index 5. It also comes before the draw, so a short payload uses
        // up no random number; swapping the two would change all later rounds.
        if (payload.size() > 5 && random() % 2 == 0) {
            payload[5] = 0xFF;  // mostly raster records
        }
        const test::Bytes image = test::BuildImage(
            {test::SystemInfoRecord(), {7000001, RES_TYPE_FONT, payload}, {14000000, RES_TYPE_DEVICE_FONTS, payload}});
        const ImageInspection inspection = InspectImage(image, kDecoders);
        ASSERT_EQ(inspection.records.size(), 3u) << round;
        // The span ends exactly with the record, so the next record's bytes are not part of what
        // the drawing gets.
        const std::size_t length = inspection.records[1].hdr.nLength;
        const std::optional<GraySheet> sheet =
            DrawFontSheet(std::span<const std::uint8_t>(image).subspan(inspection.records[1].nOffset, length));
        if (sheet) {
            // No sheet is a valid answer for random bytes, but a sheet must have one byte per
            // pixel.
            EXPECT_EQ(sheet->abPixels.size(), std::size_t{sheet->nWidth} * sheet->nHeight);
        }
    }
}

}  // namespace
}  // namespace tarvik
