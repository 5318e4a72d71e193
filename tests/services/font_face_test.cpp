// Face names and the TrueType test on real font files from the system's fonts.
#include "services/font_face.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarvik {
namespace {

using test::TempDir;

const std::filesystem::path kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::filesystem::path kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

TEST(FontFace, DejaVuSansFamilyName) {
    ASSERT_TRUE(std::filesystem::exists(kDejaVu)) << "package fonts-dejavu-core";
    EXPECT_EQ(GetFontFaceName(kDejaVu), "DejaVu Sans");
    EXPECT_TRUE(IsTrueTypeFile(kDejaVu));
    if (std::filesystem::exists(kDejaVuBold)) {
        // the family, not the full name ("DejaVu Sans Bold")
        EXPECT_EQ(GetFontFaceName(kDejaVuBold), "DejaVu Sans");
    }
}

TEST(FontFace, ProjectPathFoundIgnoringCase) {
    TempDir dir;
    std::filesystem::create_directories(dir / "Fonts");
    std::filesystem::copy_file(kDejaVu, dir / "Fonts/Sans.TTF");
    EXPECT_EQ(GetFontFaceName(dir / "FONTS/sans.ttf"), "DejaVu Sans");
    EXPECT_TRUE(IsTrueTypeFile(dir / "fonts/SANS.ttf"));
}

TEST(FontFace, FilesThatAreNoTrueTypeFont) {
    TempDir dir;
    const std::string font = test::readBytes(kDejaVu);
    ASSERT_GT(font.size(), 1000u);
    dir.write("raster.fnt", std::string("\x00\x03", 2) + std::string(200, 'x'));  // a raster font's version 3.00
    dir.write("text.ttf", "not a font at all, just text with a font's extension");
    dir.write("empty.ttf", "");
    dir.write("cut.ttf", font.substr(0, 64));                   // the signature, then nothing
    dir.write("signature.ttf", std::string("true", 4) + std::string(60, '\0'));
    for (const char* name : {"raster.fnt", "text.ttf", "empty.ttf", "cut.ttf", "signature.ttf", "missing.ttf"}) {
        EXPECT_EQ(GetFontFaceName(dir / name), std::nullopt) << name;
        EXPECT_FALSE(IsTrueTypeFile(dir / name)) << name;
    }
}

TEST(FontFace, TrueTypeFileNames) {
    EXPECT_TRUE(IsTrueTypeFileName("ARIAL.TTF"));
    EXPECT_TRUE(IsTrueTypeFileName("fonts/x.otf"));
    EXPECT_TRUE(IsTrueTypeFileName("a.b.ttc"));
    EXPECT_FALSE(IsTrueTypeFileName("SYSTEM.FNT"));
    EXPECT_FALSE(IsTrueTypeFileName("ttf"));
    EXPECT_FALSE(IsTrueTypeFileName("x.ttf.bak"));
}

}  // namespace
}  // namespace tarvik
