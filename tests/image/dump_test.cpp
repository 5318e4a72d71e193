// The inspection of image files: a valid image with its decoded system info,
// damaged images with the problem each one shows, and random and mutated bytes
// that must never make it read outside the file or fail.
#include "image/dump.h"
#include "image/link.h"
#include "image/res_debug.h"
#include "image/system_info_decoder.h"
#include "image_fixture.h"

#include <gtest/gtest.h>

#include <random>

namespace tarvik {
namespace {

using test::BuildImage;
using test::Bytes;
using test::Element;
using test::MaskPayload;
using test::SystemInfoRecord;

// Only the system info type has a decoder here, so records of other types are listed without
// decoded fields.
constexpr SectionDecoder kDecoders[] = {{RES_TYPE_SYSTEM_INFO, DecodeSystemInfo}};

// The tests below rely on this layout: records at 0, 600, 628 and 764, the mask's elements at 640
// and 700, the end marker at 816, 835 bytes in all. Changing a payload size here moves the offsets
// that they damage or expect.
Bytes ImageWithSomeRecords() {
    return BuildImage(
        {SystemInfoRecord(),
         {5000001, RES_TYPE_DRIVER, Bytes(13, 0x11)},
         {4000001, RES_TYPE_MASK, MaskPayload({Element(1, 0, 60), Element(8, 0x20000000, 48, {{24, 4000001}})})},
         {13000000, RES_TYPE_PALETTE, Bytes(40, 0x22)}},
        4);
}

// Needs an inspection whose first record was decoded, because neither the record nor its decoding
// is checked here. The result points into `in` and is valid only as long as that object; an
// unknown name gives null.
const DecodedField* Field(const ImageInspection& in, std::string_view name) {
    for (const DecodedField& f : in.records.front().decoding->fields) {
        if (f.strName == name) {
            return &f;
        }
    }
    return nullptr;
}

TEST(InspectTest, ValidImageListsEveryRecordAndDecodesTheSystemInfo) {
    const Bytes image = ImageWithSomeRecords();
    const ImageInspection in = InspectImage(image, kDecoders);
    EXPECT_TRUE(in.valid()) << testing::PrintToString(in.astrProblems);
    EXPECT_TRUE(in.bReaderAccepts);
    EXPECT_TRUE(in.bTrailer);
    ASSERT_EQ(in.records.size(), 4u);
    const std::size_t offsets[] = {0, 600, 628, 764};
    const std::uint16_t types[] = {9, 1, 8, 13};
    // A length counts the 12-byte header and the padding to a multiple of 4: the driver record has
    // 12 + 13 = 25 bytes, padded to 28. The mask has 12 + 60 + 48 + 16 = 136, the last 16 being
    // its end element.
    const std::uint32_t lengths[] = {600, 28, 136, 52};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(in.records[i].nOffset, offsets[i]);
        EXPECT_EQ(in.records[i].hdr.nTyp, types[i]);
        EXPECT_EQ(in.records[i].hdr.nLength, lengths[i]);
    }
    // The marker follows the last record: 764 + 52 = 816. After it come 12 marker bytes, 4 fill
    // bytes and the 3-byte trailer, which gives the image length of 835.
    EXPECT_EQ(in.nEndMarker, std::optional<std::size_t>(816));
    // Field() dereferences this decoding, so the test has to stop here if it is absent.
    ASSERT_TRUE(in.records[0].decoding);
    EXPECT_FALSE(in.records[1].decoding);

    struct Expect {
        std::string_view name;
        // A JSON value lets one table hold both numbers and strings.
        nlohmann::ordered_json value;
    };
    const Expect expected[] = {
        {"image length", 835},
        {"generation time: hour", 13},
        {"generation date: year", 2024},
        {"generation date: day", 31},
        {"manufacturer", "Morvin Anlagensteuerungen GmbH"},
        {"resource file", "/proj/dev/resource/resourc.res"},
        {"firmware class", 2810},
        {"last data point ID", 3000017},
        {"counted ID range end", 8000001},
        {"remote type", "REMOTE-7"},
        {"device flags", 6},
        {"display value 1", 320},
        {"display value 2", 240},
        {"colour depth (bits per pixel)", 16},
    };
    for (const Expect& e : expected) {
        const DecodedField* f = Field(in, e.name);
        ASSERT_NE(f, nullptr) << e.name;
        EXPECT_EQ(f->value, e.value) << e.name;
    }
    // The loop above has already asserted that both names exist, so the pointers can be used
    // unchecked. `value` holds the bare number, `strText` the form with its explanation.
    EXPECT_EQ(Field(in, "device flags")->strText, "0x00000006 (graphics, keys)");
    EXPECT_EQ(Field(in, "firmware class")->strText, "2810 (firmware 1.54 to 2.09)");
    EXPECT_EQ(in.records[0].decoding->fields.size(), 45u);

    const std::string text = FormatInspectionText(in, "img.res");
    EXPECT_NE(text.find("         600     5000001     1  driver"), std::string::npos) << text;
    EXPECT_NE(text.find("result: valid\n"), std::string::npos);
    const auto json = InspectionJson(in, "img.res");
    EXPECT_EQ(json["valid"], true);
    EXPECT_EQ(json["records"][2]["type_name"], "mask");
    EXPECT_EQ(json["records"][0]["fields"][2]["name"], "generation time: hour");
}

// Each case damages a fresh image and leaves the stored checksum as it was, so further problems
// may be reported besides the expected one. That is why the test searches the whole list for a
// part of a message.
TEST(InspectTest, DamagedImagesNameTheirProblem) {
    struct Case {
        const char* pszWhat;
        std::function<void(Bytes&)> damage;
        std::string_view problem;
    };
    const Case cases[] = {
        {"truncated", [](Bytes& b) { b.resize(700); }, "the length field says 835 bytes, the file has 700"},
        {"truncated below an image", [](Bytes& b) { b.resize(300); },
         "the file has 300 bytes; an image has at least 615"},
        {"changed byte", [](Bytes& b) { b[650] ^= 4; },
         "the reader refuses the image: res_InitContext invalid checksum"},
        {"record length outside", [](Bytes& b) { LeWriter(b).u32(600 + 8, 0x10000); },
         "record at offset 600: reaches beyond the end of the file"},
        {"record length 0", [](Bytes& b) { LeWriter(b).u32(628 + 8, 0); }, "record at offset 628: length 0"},
        {"odd record length", [](Bytes& b) { LeWriter(b).u32(600 + 8, 30); },
         "record at offset 600: length 30 is not a multiple of 4"},
        {"no trailer", [](Bytes& b) { b.back() = 'X'; }, "the last three bytes are not the trailer \"EOR\""},
        {"first record not the system info", [](Bytes& b) { LeWriter(b).u16(4, 1); },
         "the first record has type 1, not the system info type 9"},
        {"empty file", [](Bytes& b) { b.clear(); }, "the file has 0 bytes"},
    };
    for (const Case& c : cases) {
        Bytes image = ImageWithSomeRecords();
        c.damage(image);
        const ImageInspection in = InspectImage(image, kDecoders);
        EXPECT_FALSE(in.valid()) << c.pszWhat;
        bool bFound = false;
        for (const std::string& p : in.astrProblems) {
            bFound = bFound || p.find(c.problem) != std::string::npos;
        }
        EXPECT_TRUE(bFound) << c.pszWhat << ": " << testing::PrintToString(in.astrProblems);
        EXPECT_NE(FormatInspectionText(in, "x").find("result: INVALID"), std::string::npos);
    }
}

// The second record is there for size: 100 + 612 + 15 = 727 bytes. Without it the image would have
// 115 bytes, below the minimum of 615, and would be refused for that instead.
TEST(InspectTest, ShortSystemInfoRecordIsAProblemNotARead) {
    // A system info record of 100 bytes: the decoder stops at the first field outside it.
    Bytes image = BuildImage({{8000001, RES_TYPE_SYSTEM_INFO, Bytes(88, 0)}, {1, 1, Bytes(600, 0)}});
    const ImageInspection in = InspectImage(image, kDecoders);
    EXPECT_FALSE(in.valid());
    const std::string all = testing::PrintToString(in.astrProblems);
    EXPECT_NE(all.find("system info record of 100 bytes, not 600"), std::string::npos) << all;
    EXPECT_NE(all.find("record too short for the field at record offset 28"), std::string::npos) << all;
}

// The forms written as the walk goes are the bytes of the in-memory forms, and their facts the inspection's.
void ExpectTheWrittenFormsAreTheInMemoryForms(const Bytes& image, const ImageInspection& in, InspectionFormat format,
                                              std::size_t* pieces = nullptr) {
    std::string text;
    std::string json;
    std::size_t written = 0;
    // The pieces are appended in the order in which they arrive; `written` counts those of the
    // text form only, not of the JSON form.
    const ImageInspection textFacts = WriteInspectionText(image, kDecoders, "img.res", format, [&](std::string_view t) {
        text += t;
        ++written;
    });
    const ImageInspection jsonFacts =
        WriteInspectionJson(image, kDecoders, "img.res", format, [&](std::string_view t) { json += t; });
    EXPECT_EQ(text, FormatInspectionText(in, "img.res", format));
    // The replace handler puts a substitute character for invalid UTF-8, where the default handler
    // would throw; damaged images can carry such bytes into the strings. The written form also
    // ends with a newline, which dump() does not add.
    EXPECT_EQ(json, InspectionJson(in, "img.res", format)
                            .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
                        "\n");
    // The written forms return their facts without the records, so the number of records has to
    // come from `nRecords`.
    for (const ImageInspection* facts : {&textFacts, &jsonFacts}) {
        EXPECT_TRUE(facts->records.empty());
        EXPECT_EQ(facts->nRecords, in.records.size());
        EXPECT_EQ(facts->astrProblems, in.astrProblems);
        EXPECT_EQ(facts->astrWarnings, in.astrWarnings);
    }
    if (pieces != nullptr) {
        *pieces = written;
    }
}

// An image of many records: both forms go out in several pieces, the same bytes as made at once.
TEST(InspectTest, TheFormsAreWrittenPieceByPieceAsTheWalkGoes) {
    std::vector<test::TestRecord> records{SystemInfoRecord()};
    for (std::uint32_t i = 0; i < 3000; ++i) {
        // Payloads of 13 to 19 bytes vary the padding: 13 + 12 = 25 becomes 28, while 17 + 12 = 29
        // becomes 32. A walk with a fixed step would lose its place.
        records.push_back({5000001 + i, RES_TYPE_DRIVER, Bytes(13 + i % 7, static_cast<std::uint8_t>(i))});
    }
    records.push_back({99, 77, Bytes(8, 0)});  // an unknown type: a warning
    const Bytes image = BuildImage(records, 4);
    const ImageInspection in = InspectImage(image, kDecoders);
    ASSERT_EQ(in.records.size(), 3002u);
    EXPECT_EQ(in.nRecords, 3002u);
    for (const bool hex : {false, true}) {
        std::size_t pieces = 0;
        ExpectTheWrittenFormsAreTheInMemoryForms(image, in, InspectionFormat{hex}, &pieces);
        // More than two pieces show that the text was not collected and handed over in one go.
        EXPECT_GT(pieces, 2u);
    }
}

// Random files and mutations of a valid one: the inspection, both output forms and
// the link pass complete without an exception (the sanitizer build checks every access).
TEST(InspectTest, RandomAndMutatedBytesNeverFail) {
    // The fixed seed lets a failing round be repeated with the same build. All rounds share the
    // generator, so one more or one fewer draw changes all rounds after it.
    std::mt19937 rng(20240531);
    auto byte = [&] { return static_cast<std::uint8_t>(rng() & 0xFF); };
    const Bytes valid = ImageWithSomeRecords();
    ResDebugCapture quiet;
    for (int round = 0; round < 2000; ++round) {
        Bytes b;
        switch (round % 4) {
            case 0: {  // random bytes of a random size
                // Sizes run from 0 to 1999, so empty files and files below the minimum image size
                // occur too.
                b.resize(rng() % 2000);
                for (auto& x : b) {
                    x = byte();
                }
                break;
            }
            case 1: {  // a few bytes of a valid image changed
                b = valid;
                // One to eight bytes change and the checksum is not repaired. A drawn byte can
                // equal the old one, so an image may also stay valid.
                for (int i = 0, n = 1 + static_cast<int>(rng() % 8); i < n; ++i) {
                    b[rng() % b.size()] = byte();
                }
                break;
            }
            case 2: {  // a header field of a record set to an extreme value, checksum repaired
                b = valid;
                // record headers, and the headers of the mask's two elements at 640 and 700
                const std::size_t offsets[] = {0, 600, 628, 640, 700, 764, 816};
                // Picks the 32-bit word at +0, +4 or +8 of a header. In a record these hold the
                // ID, the type and the length; in a mask element +8 holds the flags, and its
                // length at +12 is not touched. The highest write ends at 816 + 8 + 4 = 828,
                // inside the 835 bytes.
                const std::size_t at = offsets[rng() % 7] + (rng() % 3) * 4;
                // The values lie around the 12-byte header size and at the ends of the 32-bit
                // range. A length of 0xFFFFFFF0 at offset 628 would wrap to 612 in 32-bit
                // arithmetic and seem to lie inside the file.
                const std::uint32_t values[] = {0,          1,          11,         12,
                                                0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFF0, static_cast<std::uint32_t>(rng())};
                LeWriter(b).u32(at, values[rng() % 8]);
                // With a matching checksum the damage is no longer caught by that check, so the
                // walk itself has to cope with the bad field.
                StoreLengthAndChecksum(b);
                break;
            }
            default: {  // truncated or extended
                b = valid;
                // The new size is 0 to 898, up to 63 bytes more than the valid image; all bytes
                // added in one round have the same value.
                b.resize(rng() % (valid.size() + 64), byte());
                break;
            }
        }
        const ImageInspection in = InspectImage(b, kDecoders);
        // Linking works on a copy, because `b` has to stay as it was inspected for the comparison
        // of the output forms below.
        Bytes linked = b;
        EXPECT_NO_THROW(LinkImage(linked));
        EXPECT_EQ(linked.size(), b.size());
        EXPECT_NO_THROW({
            (void)FormatInspectionText(in, "fuzz");
            (void)InspectionJson(in, "fuzz").dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        });
        // Odd rounds use the hex format, so it goes with the changed and the resized images; the
        // other two kinds run without it.
        ExpectTheWrittenFormsAreTheInMemoryForms(b, in, InspectionFormat{round % 2 == 1});
        // A mutation can leave an image valid, so validity is not ruled out here; it must only
        // agree with the reader and with the length field.
        if (in.valid()) {
            EXPECT_TRUE(in.bReaderAccepts);
            EXPECT_EQ(in.nLengthField, std::optional<std::uint32_t>(static_cast<std::uint32_t>(b.size())));
        }
    }
}

}  // namespace
}  // namespace tarvik
