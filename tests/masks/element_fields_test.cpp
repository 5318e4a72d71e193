// The inspector's field tables of the graphic, value, key and list records:
// every byte a record can carry lies in a named field, and a mask record
// decodes element by element to the fields of the levels it carries.
#include "element_record_support.h"

#include "masks/mask_decoder.h"

#include <map>
#include <set>

namespace tarvik::test {
namespace {

using ElementFieldsTest = ElementRecordTest;

// Pairs the element type the structure holds at 0x30, from which the factory picks the class, with
// the nTyp that keys the field table and the full record size. The two number ranges differ, so
// neither can stand in for the other.
struct TypeOf {
    std::uint32_t nElementType;
    std::uint8_t nTyp;
};
constexpr TypeOf kTypes[] = {{1, kTypBitmap},     {4, kTypButton},      {5, kTypProgressbar}, {7, kTypColorautomation},
                             {9, kTypSoftButton}, {10, kTypDataLogger}, {11, kTypComboBox},   {12, kTypTouchKey},
                             {13, kTypList},      {14, kTypRectangle},  {15, kTypLine},       {16, kTypListBox}};

// The bytes a field of the table covers.
std::size_t FieldBytes(const ElementField& f) {
    // nCount counts elements, not bytes: a U16 field with nCount 3 covers 6 bytes, while a Text
    // field of 50 covers 50. A width without its own case counts as four bytes per element.
    switch (f.width) {
        case ElementFieldWidth::U8:
        case ElementFieldWidth::Text:
            return f.nCount;
        case ElementFieldWidth::U16:
            return 2u * f.nCount;
        default:
            return 4u * f.nCount;
    }
}

TEST_F(ElementFieldsTest, EveryByteARecordCarriesLiesInANamedField) {
    // The fixed seed makes a failure repeatable. The sequence runs on through all types and kinds,
    // so inserting a type changes the structures of those after it.
    std::uint32_t seed = 99;
    auto rnd = [&] { return seed = seed * 1103515245u + 12345u; };
    for (const TypeOf& t : kTypes) {
        std::vector<bool> named(FullRecordSize(t.nTyp), false);
        for (const ElementField& f : ElementFieldTable(t.nTyp)) {
            const std::size_t size = FieldBytes(f);
            for (std::size_t b = f.nOffset; b < f.nOffset + size; ++b) {
                // Stops the test, since the next lines would index past the end of the vector; an
                // overlap only marks a failure and goes on.
                ASSERT_LT(b, named.size()) << int(t.nTyp) << " " << f.pszName;
                EXPECT_FALSE(named[b]) << int(t.nTyp) << ": " << f.pszName << " overlaps at " << b;
                named[b] = true;
            }
        }
        // Structures of random bytes, every kind and function from 0 to 12, on the newest firmware.
        for (std::uint32_t kind = 0; kind <= 12; ++kind) {
            Fields in;
            // Starts behind the kind at 0x44, so type, ID and kind stay as Structure set them.
            for (std::size_t at = 0x48; at + 4 <= 0x1cc; at += 4)
                in.push_back({at, 4, rnd()});
            const std::vector<std::uint8_t> rec = Compile(Structure(t.nElementType, kind, in), 230);
            // The 16 header bytes are skipped. Compile fills its buffer with 0xEE beforehand, so a
            // byte that Write leaves out is non-zero too and fails here unless a field names it.
            for (std::size_t b = 16; b < rec.size(); ++b) {
                EXPECT_TRUE(rec[b] == 0 || named[b]) << "type " << int(t.nTyp) << " kind " << kind << ": byte " << b;
            }
        }
    }
}

TEST_F(ElementFieldsTest, AMaskRecordDecodesElementByElement) {
    const std::vector<std::uint8_t> line =
        Compile(Structure(15, 150 | (40u << 16), {{0x34, 2, 8}, {0x36, 2, 9}, {0x48, 4, 0xFF}, {0x84, 4, 250}}), 154);
    const std::vector<std::uint8_t> key = Compile(Structure(4, 5, {{0x4a, 2, 0x11}}), 154);
    std::vector<std::uint8_t> mask(12, 0);
    LeWriter(std::span<std::uint8_t>(mask)).u32(0, 4000001);
    mask.insert(mask.end(), line.begin(), line.end());
    mask.insert(mask.end(), key.begin(), key.end());
    mask.insert(mask.end(), 16, 0xFF);
    // The size is known only now: 12 + 44 + 20 + 16 = 92 bytes. A new writer is needed because the
    // inserts may have moved the vector's storage.
    LeWriter(std::span<std::uint8_t>(mask)).u32(8, static_cast<std::uint32_t>(mask.size()));

    RecordDecoding out;
    const LeReader r{std::span<const std::uint8_t>(mask)};
    RecordFields fields(r, out);
    DecodeMaskRecord(fields);
    EXPECT_TRUE(out.astrProblems.empty());
    std::map<std::string, nlohmann::ordered_json> byName;
    // A repeated name would overwrite the earlier value; the element index in the name keeps the
    // two records apart.
    for (const DecodedField& f : out.fields)
        byName[f.strName] = f.value;
    EXPECT_EQ(byName.at("element[0].nTyp"), kTypLine);
    EXPECT_EQ(byName.at("element[0].resource ID"), 4000007);
    EXPECT_EQ(byName.at("element[0].nX"), 8);
    EXPECT_EQ(byName.at("element[0].nY"), 9);
    EXPECT_EQ(byName.at("element[0].nX2"), 150);
    EXPECT_EQ(byName.at("element[0].nY2"), 40);
    // The structure's 0xFF comes out with red and blue swapped, and the decoder shows the record's
    // value.
    EXPECT_EQ(byName.at("element[0].nColor"), 0xFF0000);
    EXPECT_EQ(byName.at("element[0].nPollTime"), 250);
    EXPECT_EQ(byName.at("element[1].nTyp"), kTypButton);
    EXPECT_EQ(byName.at("element[1].nKeyCode"), 0x11);
    EXPECT_EQ(byName.count("element[1].nMaskID"), 0u);  // a 20-byte key carries Level0 only
    EXPECT_EQ(byName.count("element[2].end element"), 1u);
}

TEST_F(ElementFieldsTest, AnElementReachingPastItsMaskIsAProblemNotARead) {
    std::vector<std::uint8_t> mask(12 + 16, 0);
    LeWriter w{std::span<std::uint8_t>(mask)};
    w.u8(12, kTypLine);
    w.u32(12 + 12, 44);  // claims 44 bytes, 16 are there
    RecordDecoding out;
    const LeReader r{std::span<const std::uint8_t>(mask)};
    RecordFields fields(r, out);
    DecodeMaskRecord(fields);
    // Exactly one problem, and asserted, because the next line reads entry 0.
    ASSERT_EQ(out.astrProblems.size(), 1u);
    EXPECT_NE(out.astrProblems[0].find("does not fit the record"), std::string::npos) << out.astrProblems[0];
}

}  // namespace
}  // namespace tarvik::test
