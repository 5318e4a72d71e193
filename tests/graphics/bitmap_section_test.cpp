// The bitmap section over a real project database and real image files in
// the device folder: payload lengths and kinds, the order of the records, the
// search folders, the messages, the colour mapping, dropping unused images.
#include "graphics/bitmap_section.h"
#include "encoded_images.h"
#include "graphics_test_support.h"
#include "plant/logid_table.h"
#include "platform/text.h"
#include "support/bmp_file.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>

namespace tarvik {
namespace {

// Builds the project text that the tests feed to GraphicsProject, one object per (id, file) pair
// in the order given, which is also the order of arrival in the list. The names are inserted
// without JSON escaping, so a quote or backslash in one would break the text. The default
// logicalIdOf of -1 matches none of the IDs used here, so no entry gets a logical ID unless a test
// asks for one.
std::string BitmapsJson(const std::vector<std::pair<int, std::string>>& entries, int logicalIdOf = -1) {
    std::string json = R"({"bitmaps": [)";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        json += fmt::format(R"({}{{"id": {}, "file": "{}"{}}})", i == 0 ? "" : ",", entries[i].first, entries[i].second,
                            entries[i].first == logicalIdOf ? R"(, "logicalId": 7)" : "");
    }
    return json + "]}";
}

// Describes an image whose samples are all 1. Up to 8 bits, `pixels` holds one index byte per
// pixel whatever the bit count, so 17 x 3 at 1 bit takes 51 entries; above that it holds bits / 8
// bytes per pixel, so 4 x 4 at 24 bits takes 48.
test::BmpSpec Solid(std::uint32_t width, std::uint32_t height, std::uint16_t bits) {
    test::BmpSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bitCount = bits;
    spec.pixels.assign(static_cast<std::size_t>(width) * height * (bits > 8 ? bits / 8u : 1), 1);
    spec.colours = {{0, 0, 0}, {255, 255, 255}};
    return spec;
}

// The fixed front of a written record, decoded: the first 12 bytes are the record header, and
// width, height, bits and kind are the first 6 bytes of the payload. Pixels or an external file
// name therefore start at nOffset + 18.
struct Record {
    std::uint32_t nId;
    // Counts the record header, the payload and the padding, so nOffset + nLength is where the
    // next record starts.
    std::uint32_t nLength;
    std::uint16_t nWidth;
    std::uint16_t nHeight;
    std::uint8_t nBits;
    std::uint8_t nKind;
    std::size_t nOffset;  // of the record in the section
};

// Splits a written section into its records by following the lengths stored in it, and checks the
// type code and the zero field after it on the way. A wrong length shows up as a wrong number of
// records or as nonsense in the next one, which is why tests compare the count before they index
// the result.
std::vector<Record> Records(const std::vector<std::uint8_t>& bytes) {
    std::vector<Record> out;
    const LeReader r{std::span<const std::uint8_t>(bytes)};
    for (std::size_t at = 0; at < bytes.size();) {
        Record rec{r.u32(at), r.u32(at + 8), r.u16(at + 12), r.u16(at + 14), r.u8(at + 16), r.u8(at + 17), at};
        EXPECT_EQ(r.u16(at + 4), 7);  // type code
        EXPECT_EQ(r.u16(at + 6), 0);
        out.push_back(rec);
        at += rec.nLength;
    }
    return out;
}

// Two payload shapes are covered. Embedded images take 6 bytes plus padded rows times height: 17
// pixels at 1 bit need 3 bytes, padded to 4, and 3 rows make 6 + 12 = 18. The 24 and 32 bit BMPs,
// the GIF and the JPEGs are external: 6 bytes plus a 64-byte name field, so 70 whatever the
// picture's size.
TEST(BitmapSectionTest, PayloadLengthsAndKindsOfEveryFileType) {
    test::GraphicsProject p(BitmapsJson({{1, "one.bmp"},
                                         {2, "four.bmp"},
                                         {3, "eight.bmp"},
                                         {4, "true.bmp"},
                                         {5, "thirtytwo.bmp"},
                                         {6, "rle4.bmp"},
                                         {7, "rle8.bmp"},
                                         {8, "topdown.bmp"},
                                         {9, "LOGO.GIF"},
                                         {10, "PHOTO.JPEG"},
                                         {11, "grey.jpg"}}),
                            4);                                  // no palette: the pixels stay as drawn
    p.Put("BITMAPS/one.bmp", test::MakeBmp(Solid(17, 3, 1)));    // row bytes 4
    p.Put("BITMAPS/four.bmp", test::MakeBmp(Solid(33, 10, 4)));  // row bytes 20: payload 206
    p.Put("BITMAPS/eight.bmp", test::MakeBmp(Solid(5, 2, 8)));   // row bytes 8
    p.Put("BITMAPS/true.bmp", test::MakeBmp(Solid(4, 4, 24)));
    p.Put("BITMAPS/thirtytwo.bmp", test::MakeBmp(Solid(4, 4, 32)));
    test::BmpSpec rle4 = Solid(5, 1, 4);
    rle4.compression = 2;
    rle4.rle = {5, 0x11, 0, 1};
    p.Put("BITMAPS/rle4.bmp", test::MakeBmp(rle4));
    // The packed stream is 8 bytes long, but two rows of 6 pixels padded to 8 make 16, so the
    // expected payload of 22 holds only if the length is taken from the unpacked rows. The 4-bit
    // case above cannot show this, as its stream and its single row are both 4 bytes.
    test::BmpSpec rle8 = Solid(6, 2, 8);
    rle8.compression = 1;
    rle8.rle = {6, 1, 0, 0, 6, 1, 0, 1};
    p.Put("BITMAPS/rle8.bmp", test::MakeBmp(rle8));
    test::BmpSpec topDown = Solid(3, 3, 8);
    topDown.pixels = {0, 0, 0, 0, 0, 0, 1, 1, 1};  // the bottom row 1, the others 0
    topDown.topDown = true;
    p.Put("BITMAPS/topdown.bmp", test::MakeBmp(topDown));
    p.Put("BITMAPS/LOGO.GIF", test::MakeGif(300, 200, std::vector<std::uint8_t>(300 * 200, 1), {{0, 0, 0}, {9, 9, 9}}));
    p.Put("BITMAPS/PHOTO.JPEG", test::MakeJpeg(8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 90), false));
    p.Put("BITMAPS/grey.jpg", test::MakeJpeg(8, 4, std::vector<std::uint8_t>(8 * 4, 90), true));

    CLogIDTableReader logIds{theApp()};
    CResBitmapList list(theApp(), logIds);
    EXPECT_EQ(list.Generate(p.Model()), 1);
    // GoogleTest evaluates the streamed part only when the check fails, so front() is reached only
    // when there is a message to show.
    EXPECT_TRUE(p.Log().Messages().empty()) << p.Log().Messages().front().second;

    // Payload length, kind, decoded width, height and bits of each image, by project ID.
    const struct {
        std::uint32_t nId;
        std::uint32_t nPayload;
        std::uint8_t nKind;
        std::uint16_t nWidth;
        std::uint16_t nHeight;
        std::uint8_t nBits;
    } expected[] = {
        {1, 6 + 4 * 3, 0x00, 17, 3, 1}, {2, 206, 0x00, 33, 10, 4},     {3, 6 + 8 * 2, 0x00, 5, 2, 8},
        {4, 70, 0x80, 4, 4, 24},        {5, 70, 0x80, 4, 4, 32},       {6, 6 + 4, 0x00, 5, 1, 4},
        {7, 6 + 8 * 2, 0x00, 6, 2, 8},  {8, 6 + 4 * 3, 0x00, 3, 3, 8}, {9, 70, 0x83, 300, 200, 8},
        {10, 70, 0x82, 8, 8, 24},       {11, 70, 0x82, 8, 4, 8},
    };
    const std::vector<std::uint8_t> bytes = test::WrittenBytes(list);
    const std::vector<Record> records = Records(bytes);
    ASSERT_EQ(records.size(), std::size(expected));
    for (const auto& e : expected) {
        SCOPED_TRACE(e.nId);
        // Looks the record up by ID because the section is ordered by length, not by the bitmap
        // table. The ID in the record is the project ID plus 1000000.
        const auto rec =
            std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.nId == 1000000 + e.nId; });
        ASSERT_NE(rec, records.end());
        // Integer division rounds up to a multiple of 4: payload 18 gives 12 + 18 = 30 and a
        // record of 32, and payload 70 gives 82 and a record of 84. PayloadLength itself stays
        // unrounded.
        EXPECT_EQ(rec->nLength, (12 + e.nPayload + 3) / 4 * 4);
        EXPECT_EQ(rec->nKind, e.nKind);
        EXPECT_EQ(rec->nWidth, e.nWidth);
        EXPECT_EQ(rec->nHeight, e.nHeight);
        EXPECT_EQ(rec->nBits, e.nBits);
    }
    // The external file name at payload offset 6, upper-cased as the path is.
    const auto gif = std::find_if(records.begin(), records.end(), [](const Record& r) { return r.nId == 1000009; });
    const LeReader r{std::span<const std::uint8_t>(bytes)};
    EXPECT_EQ(r.fixedText(gif->nOffset + 18, 64), "LOGO.GIF");
    // The last byte of the 64-byte name field is zero, which leaves at most 63 characters for the
    // name.
    EXPECT_EQ(r.u8(gif->nOffset + 18 + 63), 0);
    // The top-down picture's bottom row comes first; its row bytes are 4 (3 pixels + 1 padding).
    const auto top = std::find_if(records.begin(), records.end(), [](const Record& r) { return r.nId == 1000008; });
    EXPECT_EQ(r.u8(top->nOffset + 18), 1);
    EXPECT_EQ(r.u8(top->nOffset + 18 + 4), 0);
}

// Images 1 and 3 tie at 502 bytes, so the order between them holds only if sorting by length keeps
// equal elements in place. The progress lines at the end follow the bitmap table, 1, 2, 3,
// although image 2 is first in the sorted list; hence the mixed indices into Bitmaps() there.
TEST(BitmapSectionTest, LargestFirstAndEqualLengthsInOrderOfArrival) {
    // Payloads 502, 902, 502 (8 bits: 6 + 124 x 4 and 6 + 112 x 8).
    test::GraphicsProject p(BitmapsJson({{1, "a.bmp"}, {2, "b.bmp"}, {3, "c.bmp"}}));
    p.Put("BITMAPS/a.bmp", test::MakeBmp(Solid(124, 4, 8)));
    p.Put("BITMAPS/b.bmp", test::MakeBmp(Solid(112, 8, 8)));
    p.Put("BITMAPS/c.bmp", test::MakeBmp(Solid(124, 4, 8)));
    CLogIDTableReader logIds{theApp()};
    CResBitmapList list(theApp(), logIds);
    list.Generate(p.Model());
    EXPECT_EQ(list.BitmapIds(), (std::vector<std::uint32_t>{1000002, 1000001, 1000003}));
    EXPECT_EQ(list.Size(), 916u + 516 + 516);  // 12 + payload, rounded up to a multiple of 4
    const std::vector<Record> records = Records(test::WrittenBytes(list));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].nLength, 916u);
    EXPECT_EQ(records[1].nId, 1000001u);
    EXPECT_EQ(records[2].nId, 1000003u);
    // The progress lines: the heading and one line per image, without "... OK".
    EXPECT_EQ(p.Log().Progress(), (std::vector<std::string>{
                                      "Generierte Bitmaps :",
                                      " ...  (1000001) " + list.Bitmaps()[1].m_strPath,
                                      " ...  (1000002) " + list.Bitmaps()[0].m_strPath,
                                      " ...  (1000003) " + list.Bitmaps()[2].m_strPath,
                                  }));
}

TEST(BitmapSectionTest, TheThreeSearchFoldersInOrderIgnoringCase) {
    test::GraphicsProject p(BitmapsJson({{1, "Key.bmp"}, {2, "both.bmp"}, {3, "nowhere.bmp"}}));
    p.Put("keypads/KEY.BMP", test::MakeBmp(Solid(8, 1, 8)));
    p.Put("Bitmaps/both.bmp", test::MakeBmp(Solid(4, 1, 8)));
    // This copy is ten times as wide as the one in Bitmaps, so picking it would give a payload of
    // 46 instead of 10 and would also move it ahead of KEY.BMP, whose payload is 14.
    p.Put("HARDWARE/both.bmp", test::MakeBmp(Solid(40, 1, 8)));
    CLogIDTableReader logIds{theApp()};
    CResBitmapList list(theApp(), logIds);
    list.Generate(p.Model());
    ASSERT_EQ(list.Bitmaps().size(), 2u);  // nowhere.bmp is skipped without a message
    EXPECT_TRUE(p.Log().Messages().empty());
    // Paths are reported wholly in upper case, the device folder included, whatever the case on
    // disk. Expected paths in these tests must go through toUpperText as well.
    const std::string device = toUpperText(p.Device().string());
    EXPECT_EQ(list.Bitmaps()[0].m_strPath, device + "/KEYPADS/KEY.BMP");
    EXPECT_EQ(list.Bitmaps()[0].m_strName, "KEY");
    EXPECT_EQ(list.Bitmaps()[1].m_strPath, device + "/BITMAPS/BOTH.BMP");
    EXPECT_EQ(list.Bitmaps()[1].PayloadLength(), 6u + 4);  // the BITMAPS file, not the HARDWARE one
}

// A file that is merely missing is skipped silently, so message 9999 is what tells a refused name
// from one that was looked for and not found.
TEST(BitmapSectionTest, AFileNameWithAFolderPartIsNotLookedForAndNamedInAMessage) {
    struct Case {
        std::string strName;  // the bitmap table's file name
        bool bPlain;
    };
    // The rule applies to the name as written, not to where it leads: ../BITMAPS/x.bmp would end
    // up at a file in a search folder and is still refused. The name \"..\" has no separator and
    // is refused too. The plain name at the end shows that the same image is accepted once the
    // folder part is gone.
    const std::vector<Case> cases = {
        {"../x.bmp", false}, {"/etc/x.bmp", false},       {"sub/x.bmp", false},
        {"..", false},       {"../BITMAPS/x.bmp", false}, {"x.bmp", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strName);
        test::GraphicsProject p(BitmapsJson({{1, c.strName}}));
        // A readable image wherever each name could lead: beside the search folders, below one, in one.
        const std::string image = test::MakeBmp(Solid(4, 1, 8));
        p.Put("x.bmp", image);
        p.Put("BITMAPS/sub/x.bmp", image);
        p.Put("BITMAPS/x.bmp", image);
        CLogIDTableReader logIds{theApp()};
        CResBitmapList list(theApp(), logIds);
        list.Generate(p.Model());
        if (c.bPlain) {
            EXPECT_EQ(list.BitmapIds(), std::vector<std::uint32_t>{1000001});
            EXPECT_TRUE(p.Log().Messages().empty());
            continue;
        }
        EXPECT_TRUE(list.Bitmaps().empty());
        EXPECT_EQ(p.Log().Messages(),
                  (std::vector<std::pair<int, std::string>>{
                      {9999, "'" + c.strName + "' ist kein Dateiname ohne Ordner: die Datei wird nicht gelesen!"}}));
    }
}

// A name present in two of the three folders is taken from the earlier one in the
// order BITMAPS, KEYPADS, HARDWARE; each file has a width of its own to tell them apart.
TEST(BitmapSectionTest, ANameInTwoFoldersIsTakenFromTheEarlierOne) {
    struct Case {
        const char* pszFile;
        // The folders are listed against the search order, so a result that depended on the order
        // in which the files were created would fail.
        std::vector<const char*> folders;  // where the file lies, each with a width of its own
        const char* pszTaken;
        // Width of the file expected to be taken, not of all the copies.
        std::uint16_t nWidth;
    };
    const Case cases[] = {
        {"bk.bmp", {"KEYPADS", "BITMAPS"}, "BITMAPS", 8},
        {"kh.bmp", {"HARDWARE", "KEYPADS"}, "KEYPADS", 12},
        {"bh.bmp", {"HARDWARE", "BITMAPS"}, "BITMAPS", 16},
        {"all.bmp", {"HARDWARE", "KEYPADS", "BITMAPS"}, "BITMAPS", 20},
    };
    // Each folder's file is wider by 4 pixels than the one of the folder before it.
    const std::map<std::string, std::uint16_t> extraWidth = {{"BITMAPS", 0}, {"KEYPADS", 4}, {"HARDWARE", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszFile);
        test::GraphicsProject p(BitmapsJson({{1, c.pszFile}}));
        for (const char* folder : c.folders) {
            // Shifts the widths so that the expected folder's file gets exactly nWidth. For
            // kh.bmp, taken from KEYPADS with width 12, the KEYPADS file is 12 + 4 - 4 = 12 wide
            // and the HARDWARE one 12 + 8 - 4 = 16.
            const std::uint32_t width = c.nWidth + extraWidth.at(folder) - extraWidth.at(c.pszTaken);
            p.Put(std::string(folder) + "/" + c.pszFile, test::MakeBmp(Solid(width, 1, 8)));
        }
        CLogIDTableReader logIds{theApp()};
        CResBitmapList list(theApp(), logIds);
        list.Generate(p.Model());
        ASSERT_EQ(list.Bitmaps().size(), 1u);
        EXPECT_EQ(list.Bitmaps()[0].m_strPath,
                  toUpperText(p.Device().string()) + "/" + c.pszTaken + "/" + toUpperText(c.pszFile));
        const std::vector<Record> records = Records(test::WrittenBytes(list));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].nWidth, c.nWidth);
    }
}

// One unreadable file must not stop the rest: the good image comes last in the table, after six
// failures, and is still accepted. The messages come in table order, which is what lets the loop
// at the end match them by index.
TEST(BitmapSectionTest, FilesWithoutAnImageGiveMessage10AndNoRecord) {
    test::GraphicsProject p(BitmapsJson({{1, "logo.png"},
                                         {2, "cut.bmp"},
                                         {3, "liar.bmp"},
                                         {4, "text.bmp"},
                                         {5, "broken.gif"},
                                         {6, "broken.jpg"},
                                         {7, "good.bmp"}}));
    p.Put("BITMAPS/logo.png", "\x89PNG\r\n\x1a\n");
    const std::string good = test::MakeBmp(Solid(16, 16, 8));
    p.Put("BITMAPS/cut.bmp", good.substr(0, good.size() / 2));
    std::string liar = good;
    // Offset 18 is the low byte of the little-endian width, so 16 becomes 255. Rows of 255 pixels
    // pad to 256 bytes, and 16 of them need 4096 bytes where the file holds 256.
    liar[18] = static_cast<char>(0xFF);  // biWidth 255: rows the file does not hold
    p.Put("BITMAPS/liar.bmp", liar);
    p.Put("BITMAPS/text.bmp", "this is no bitmap");
    const std::string gif = test::MakeGif(4, 4, std::vector<std::uint8_t>(16, 1), {{0, 0, 0}, {1, 1, 1}});
    p.Put("BITMAPS/broken.gif", gif.substr(0, gif.size() - 5));
    const std::string jpeg = test::MakeJpeg(16, 16, std::vector<std::uint8_t>(16 * 16 * 3, 7), false);
    p.Put("BITMAPS/broken.jpg", jpeg.substr(0, jpeg.size() - 40));
    p.Put("BITMAPS/good.bmp", good);
    CLogIDTableReader logIds{theApp()};
    CResBitmapList list(theApp(), logIds);
    list.Generate(p.Model());
    EXPECT_EQ(list.BitmapIds(), std::vector<std::uint32_t>{1000007});
    const auto messages = p.Log().Messages();
    ASSERT_EQ(messages.size(), 6u);
    const std::string folder = toUpperText(p.Device().string()) + "/BITMAPS/";
    const char* names[] = {"LOGO.PNG", "CUT.BMP", "LIAR.BMP", "TEXT.BMP", "BROKEN.GIF", "BROKEN.JPG"};
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].first, 10);
        EXPECT_EQ(messages[i].second, "Die Bitmap Datei " + folder + names[i] + " enthält kein Bild !");
    }
}

// The size message depends on the device's depth, not on the image, which has 8 bits in both
// rounds. It is a warning only: the image stays in the list and is written in full.
TEST(BitmapSectionTest, LargeImagesOnADeviceWithoutPaletteGiveTwoMessages11) {
    for (const std::uint32_t nDepth : {1u, 8u}) {
        SCOPED_TRACE(nDepth);
        test::GraphicsProject p(BitmapsJson({{1, "big.bmp"}}), nDepth);
        p.Put("BITMAPS/big.bmp", test::MakeBmp(test::GreyRampBmp(300, 300)));
        CLogIDTableReader logIds{theApp()};
        CResBitmapList list(theApp(), logIds);
        list.Generate(p.Model());
        ASSERT_EQ(list.Bitmaps().size(), 1u);  // written in both cases
        EXPECT_EQ(list.Bitmaps()[0].PayloadLength(), 90006u);
        const auto messages = p.Log().Messages();
        if (nDepth == 8) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        const std::string& path = list.Bitmaps()[0].m_strPath;
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0], (std::pair<int, std::string>{11, "Das Bitmap " + path + " ist größer als 64KB !"}));
        EXPECT_EQ(messages[1], (std::pair<int, std::string>{11, " ...  (1000001) " + path}));
        // 12 + 90006 = 90018 rounds up to 90020, so the record carries 2 bytes of padding.
        EXPECT_EQ(test::WrittenBytes(list).size(), 12u + 90008);
    }
}

// Message 11 from a payload above 0xFFFF bytes: embedded payloads are 6 + a multiple of 4,
// so 65 534 bytes (8 x 8191 pixels) is the largest without it and 65 538 (516 x 127) the
// smallest with it.
TEST(BitmapSectionTest, TheLimitOfMessage11IsAPayloadOf0xFFFFBytes) {
    struct Case {
        std::uint32_t nWidth, nHeight;
        std::uint32_t nPayload;
        // Also decides where the image's own line goes: to the messages after the size warning, or
        // otherwise to the progress log.
        bool bMessage;
    };
    const Case cases[] = {{8, 8191, 65534, false}, {516, 127, 65538, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nPayload);
        test::GraphicsProject p(BitmapsJson({{1, "edge.bmp"}}), 1);
        p.Put("BITMAPS/edge.bmp", test::MakeBmp(Solid(c.nWidth, c.nHeight, 8)));
        CLogIDTableReader logIds{theApp()};
        CResBitmapList list(theApp(), logIds);
        list.Generate(p.Model());
        ASSERT_EQ(list.Bitmaps().size(), 1u);
        EXPECT_EQ(list.Bitmaps()[0].PayloadLength(), c.nPayload);
        const std::string& path = list.Bitmaps()[0].m_strPath;
        using Messages = std::vector<std::pair<int, std::string>>;
        const Messages messages = {{11, "Das Bitmap " + path + " ist größer als 64KB !"},
                                   {11, " ...  (1000001) " + path}};
        EXPECT_EQ(p.Log().Messages(), c.bMessage ? messages : Messages{});
        // With the warning, the line naming the image is not repeated as progress, so only the
        // heading remains there.
        const std::vector<std::string> heading = {"Generierte Bitmaps :"};
        const std::vector<std::string> withLine = {"Generierte Bitmaps :", " ...  (1000001) " + path};
        EXPECT_EQ(p.Log().Progress(), c.bMessage ? heading : withLine);
    }
}

// The length found by Generate has to serve the later PayloadLength calls, Size and the writing of
// the section. Size is called here only for its effect on the counter, so its result is dropped.
TEST(BitmapSectionTest, TheHeaderIsReadOncePerImage) {
    test::GraphicsProject p(BitmapsJson({{1, "a.bmp"}}));
    p.Put("BITMAPS/a.bmp", test::MakeBmp(Solid(9, 9, 8)));
    CLogIDTableReader logIds{theApp()};
    CResBitmapList list(theApp(), logIds);
    list.Generate(p.Model());  // the length at acceptance
    ASSERT_EQ(list.Bitmaps().size(), 1u);
    const CResBitmap& b = list.Bitmaps()[0];
    for (int i = 0; i < 3; ++i) {
        // Rows of 9 pixels pad to 12 bytes, so the payload is 6 + 108 = 114.
        EXPECT_EQ(b.PayloadLength(), 6u + 12 * 9);
    }
    list.Size();
    test::WrittenBytes(list);
    EXPECT_EQ(b.HeaderReads(), 1u);
}

// An 8-bit image 4 x 1 whose pixels are 5, 9, 3, 6 in a device palette that holds
// the image's colour 5 at 9 and its colour 9 at 5, colour 3 at 3, and lacks colour 6.
struct MappingCase {
    std::uint32_t nDepth;
    // The four pixel bytes as written to the section, after any mapping. Tracing depth 8: pixel 5
    // has the colour (10, 20, 30), which the device holds at 9, so 9 is written.
    std::vector<std::uint8_t> expected;
};

TEST(BitmapSectionTest, EightBitImagesAreMappedOntoTheDevicePalette) {
    const MappingCase cases[] = {
        {8, {9, 5, 3, 200}}, {16, {9, 5, 3, 200}}, {4, {5, 9, 3, 6}},  // no mapping below 8 bits
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.nDepth);
        test::GraphicsProject p(BitmapsJson({{1, "m.bmp"}}), c.nDepth);
        test::BmpSpec spec;
        spec.width = 4;
        spec.height = 1;
        spec.bitCount = 8;
        spec.clrUsed = 10;
        spec.colours.resize(10);
        spec.colours[3] = {30, 30, 30};
        spec.colours[5] = {10, 20, 30};
        spec.colours[6] = {251, 1, 3};
        spec.colours[9] = {70, 80, 90};
        spec.pixels = {5, 9, 3, 6};
        p.Put("BITMAPS/m.bmp", test::MakeBmp(spec));
        CTarvikApp& app = theApp();
        // Fills all 256 entries first, so that no leftover colour can match by chance. The filler
        // is far from the colour the device lacks: in squared differences, (251, 128, 128) is
        // 31754 away from (251, 1, 3), while entry 200 is 11 away. The palette has to be in place
        // before the section is written.
        for (int i = 0; i < 256; ++i) {
            app.m_aPalette[i] = PaletteEntry{static_cast<std::uint8_t>(i), 128, 128, 0};
        }
        app.m_aPalette[3] = PaletteEntry{30, 30, 30, 0};
        app.m_aPalette[9] = PaletteEntry{10, 20, 30, 0};
        app.m_aPalette[5] = PaletteEntry{70, 80, 90, 0};
        app.m_aPalette[200] = PaletteEntry{250, 0, 0, 0};  // nearest to (251, 1, 3)
        CLogIDTableReader logIds{theApp()};
        CResBitmapList list(theApp(), logIds);
        list.Generate(p.Model());
        const std::vector<std::uint8_t> bytes = test::WrittenBytes(list);
        ASSERT_EQ(bytes.size(), 24u);
        // Skips the 12-byte record header and the 6 bytes before the pixels. The record is 22
        // bytes padded to 24, and the last 2 are left out of the comparison.
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 18, bytes.begin() + 22), c.expected);
    }
}

// Neither condition drops the image. The record is written at its full 84 bytes in both rounds,
// and only the messages differ, with the one about the name's length ahead of the one about the
// firmware.
TEST(BitmapSectionTest, ExternalNamesAreCutTo63CharactersAndNeedFirmware210) {
    const std::string longName = std::string(65, 'p') + ".jpeg";  // 70 characters
    for (const std::int16_t nFirmware : {209, 210}) {
        SCOPED_TRACE(nFirmware);
        test::GraphicsProject p(BitmapsJson({{1, longName}}), 16, nFirmware);
        p.Put("BITMAPS/" + longName, test::MakeJpeg(8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 50), false));
        CLogIDTableReader logIds{theApp()};
        CResBitmapList list(theApp(), logIds);
        list.Generate(p.Model());
        const std::vector<std::uint8_t> bytes = test::WrittenBytes(list);
        ASSERT_EQ(bytes.size(), 84u);
        const LeReader r{std::span<const std::uint8_t>(bytes)};
        // The cut is a plain one from the right: the 65 letters alone exceed the limit, so the
        // stored name is 63 letters P and the extension is lost.
        EXPECT_EQ(r.fixedText(18, 64), toUpperText(longName).substr(0, 63));
        auto messages = p.Log().Messages();
        ASSERT_EQ(messages.size(), nFirmware == 209 ? 2u : 1u);
        EXPECT_EQ(messages[0], (std::pair<int, std::string>{
                                   30, "Bilddateiname '" + toUpperText(longName) +
                                           "' ist zu lang. Maximale Länge: 63 einschließen die Dateiendung."}));
        if (nFirmware == 209) {
            EXPECT_EQ(messages[1],
                      (std::pair<int, std::string>{30, "Ausgewählte FW Version unterstütz keine externe Bilder"}));
        }
    }
}

// Two numberings meet here: the used-bitmap map, HasBitmap and the logical ID table work with
// project numbers such as 2, while BitmapIds and the log lines show 1000002.
TEST(BitmapSectionTest, UnusedImagesAreDroppedAndImagesWithALogicalIdKept) {
    test::GraphicsProject p(BitmapsJson({{1, "a.bmp"}, {2, "b.bmp"}, {3, "c.bmp"}}, 2));
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        p.Put(std::string("BITMAPS/") + name, test::MakeBmp(Solid(4, 1, 8)));
    }
    CLogIDTableReader logIds{theApp()};
    CResBitmapList list(theApp(), logIds);
    list.Generate(p.Model());
    CTarvikApp& app = theApp();
    EXPECT_TRUE(app.m_mapUsedBitmaps.Contains(2));  // the logical ID marks it used
    ASSERT_EQ(logIds.Tables().size(), 1u);
    EXPECT_EQ(logIds.Tables()[0].m_aEntries[0].m_nProjectNumber, 2u);
    app.m_mapUsedBitmaps.Add(3);  // as a mask would
    // Removes the lines logged by Generate, so that the progress compared below comes from
    // DropUnusedBitmaps alone.
    p.Log().Clear();
    list.DropUnusedBitmaps(app.m_mapUsedBitmaps);
    EXPECT_EQ(list.BitmapIds(), (std::vector<std::uint32_t>{1000002, 1000003}));
    EXPECT_TRUE(list.HasBitmap(3));
    EXPECT_FALSE(list.HasBitmap(1));
    const std::string pathA = toUpperText(p.Device().string()) + "/BITMAPS/A.BMP";
    EXPECT_EQ(p.Log().Progress(),
              (std::vector<std::string>{
                  "Ausdünnen der Bitmaps :", " ...  (1000001) " + pathA + " wird nicht mehr benötigt", "... OK"}));
    EXPECT_EQ(Records(test::WrittenBytes(list)).size(), 2u);
}

// Builds a CResBitmap directly from a path and a record ID, without a list, to control the size of
// the target buffer. Depth 4 keeps the palette mapping out, so the pixel values can be compared as
// drawn.
TEST(BitmapSectionTest, ThePixelCopyKeepsToTheCapacity) {
    test::GraphicsProject p("{}", 4);
    test::BmpSpec spec = test::GreyRampBmp(4, 4);  // payload 6 + 4 x 4; the bottom row is 3 4 5 6
    const CResBitmap bitmap(p.Put("BITMAPS/r.bmp", test::MakeBmp(spec)).string(), 1000001);
    ASSERT_EQ(bitmap.PayloadLength(), 22u);
    // The filler 0xEE is none of the expected values, so a byte that FillPayload leaves untouched
    // shows up in the comparison.
    std::vector<std::uint8_t> exact(22, 0xEE);
    LeWriter w(exact);
    EXPECT_EQ(bitmap.FillPayload(w, theApp()), 1);
    EXPECT_EQ(exact, (std::vector<std::uint8_t>{4, 0, 4, 0, 8, 0, 3, 4, 5, 6, 2, 3, 4, 5, 1, 2, 3, 4, 0, 1, 2, 3}));
    // A smaller capacity: capacity - 6 pixel bytes are copied, the result is 0.
    std::vector<std::uint8_t> small(12, 0xEE);
    LeWriter ws(small);
    EXPECT_EQ(bitmap.FillPayload(ws, theApp()), 0);
    // The 6 leading bytes still state the full 4 x 4 size; the 6 bytes left take the bottom row
    // and half of the next. A caller learns of the cut only from the result 0.
    EXPECT_EQ(small, (std::vector<std::uint8_t>{4, 0, 4, 0, 8, 0, 3, 4, 5, 6, 2, 3}));
}

// An empty table counts as success: Generate returns 1, and \"... OK\" follows the heading where a
// project with images gets its image lines. The section has no header of its own, so its size is
// 0.
TEST(BitmapSectionTest, AProjectWithoutImages) {
    test::GraphicsProject p("{}");
    CLogIDTableReader logIds{theApp()};
    CResBitmapList list(theApp(), logIds);
    EXPECT_EQ(list.Generate(p.Model()), 1);
    EXPECT_EQ(p.Log().Progress(), (std::vector<std::string>{"Generierte Bitmaps :", "... OK"}));
    EXPECT_EQ(list.Size(), 0u);
}

}  // namespace
}  // namespace tarvik
