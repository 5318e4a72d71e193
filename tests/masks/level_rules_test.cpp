// The level rules of the element framework, with an element class that fills
// its levels straight from a table of (offset, width, value), written through its RecordOut:
// the key's own rule (20, 32, 48, 104 bytes), the thermometer code, and the
// firmware limits of the touch key and the list.
#include "mask_project.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvik::test {
namespace {

// An element of a record type whose level bytes come from a field table.
class TableElement final : public CMSKBase {
public:
    TableElement(std::uint8_t nTyp, std::vector<FieldValue> fields)
        : CMSKBase(theApp(), nTyp), m_fields(std::move(fields)) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override {
        for (const FieldValue& f : m_fields) {
            const ElementFieldWidth width = f.nWidth == 1   ? ElementFieldWidth::U8
                                            : f.nWidth == 2 ? ElementFieldWidth::U16
                                                            : ElementFieldWidth::U32;
            w.put(RecordSlot{static_cast<std::uint16_t>(f.nOffset), width}, f.nValue);
        }
        return CommonFill(s);
    }

private:
    std::vector<FieldValue> m_fields;
};

MaskStructure OfType(std::uint32_t type) {
    MaskStructure s;
    s.setU32(0x30, type);
    return s;
}

// The key's record (nTyp 8) at the default record of a fresh Tarvik.SET
// (Level0 nKeyCode 0x11, nTyp 11; Level1 nVirtKeyCode 0xA; Level2 and Level3 zero).
TEST(LevelRulesTest, KeySizes) {
    MaskProject p("{}");
    CMSKDefaultReader defaults(theApp());
    const struct {
        const char* pszCase;
        std::vector<FieldValue> fields;
        std::uint32_t nSize;
        std::uint32_t nLevelBits;
    } cases[] = {
        {"bit 0 set: Level0 only, whatever the levels hold", {{8, 4, 0x1}, {48, 4, 7}}, 20, 0x0},
        {"bit 0 clear, Level2 and Level3 at the defaults: Level1 all the same", {{16, 2, 0x11}}, 32, 0x1},
        {"Level2 differs", {{32, 2, 5}}, 48, 0x3},
        {"Level3 differs, Level2 not", {{48, 4, 3000001}}, 104, 0x7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        TableElement key(kTypButton, c.fields);
        ASSERT_EQ(key.Fill(OfType(4)), 1);
        EXPECT_EQ(key.Typ(), kTypButton);
        EXPECT_EQ(key.GetSize(), c.nSize);
        EXPECT_EQ(key.Flags() >> 28, c.nLevelBits);
        EXPECT_EQ(LeReader(key.RecordBytes()).u32(12), c.nSize);  // the header's size field set with it
    }
}

TEST(LevelRulesTest, ThermometerCodeOfTheHighestDifferingLevel) {
    MaskProject p("{}");
    CMSKDefaultReader defaults(theApp());
    // The bitmap record: L0 12, L1 80, L2 84, L3 8, L4 12 bytes; at the defaults but Level0.
    const std::vector<FieldValue> atDefaults = {{24, 1, 1}, {64, 4, 1000}};
    const struct {
        FieldValue change;
        int nLevels;
        std::uint32_t nSize;
    } cases[] = {
        {{16, 2, 5}, 0, 28},    // Level0 only
        {{60, 4, 9}, 1, 108},   // Level1
        {{108, 4, 9}, 2, 192},  // Level2
        {{192, 4, 9}, 3, 200},  // Level3
        {{200, 4, 9}, 4, 212},  // Level4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nLevels);
        std::vector<FieldValue> fields = atDefaults;
        fields.push_back(c.change);
        TableElement e(kTypBitmap, fields);
        e.SetFlags(0x0ABCDEF);  // the other 28 bits stay as they are
        ASSERT_EQ(e.Fill(OfType(1)), 1);
        EXPECT_EQ(e.GetLevelCount(), c.nLevels);
        EXPECT_EQ(e.GetSize(), c.nSize);
        EXPECT_EQ(e.Flags(), 0x0ABCDEFu | (((1u << c.nLevels) - 1) << 28));
    }
}

// The size, asked again, follows a change of the type's default record and of the flags made after it
// was last asked.
TEST(LevelRulesTest, TheSizeFollowsTheDefaultRecordAndTheFlags) {
    MaskProject p("{}");
    CMSKDefaultReader defaults(theApp());
    TableElement bitmap(kTypBitmap, {{24, 1, 1}, {64, 4, 1000}, {108, 4, 9}});  // Level2 differs
    ASSERT_EQ(bitmap.Fill(OfType(1)), 1);
    EXPECT_EQ(bitmap.GetSize(), 192u);
    const std::span<const std::uint8_t> before = DefaultRecord(kTypBitmap);
    const std::vector<std::uint8_t> saved(before.begin(), before.end());
    std::vector<std::uint8_t> changed = saved;
    LeWriter(std::span<std::uint8_t>(changed)).u32(108, 9);  // the default now holds the element's value
    SetDefaultRecord(kTypBitmap, changed);
    EXPECT_EQ(bitmap.GetSize(), 28u);
    EXPECT_EQ(bitmap.GetLevelCount(), 0);
    EXPECT_EQ(LeReader(bitmap.RecordBytes()).u32(12), 28u);
    SetDefaultRecord(kTypBitmap, saved);
    EXPECT_EQ(bitmap.GetSize(), 192u);
    EXPECT_EQ(LeReader(bitmap.RecordBytes()).u32(12), 192u);

    TableElement key(kTypButton, {{16, 2, 0x11}});  // Level1 all the same
    ASSERT_EQ(key.Fill(OfType(4)), 1);
    EXPECT_EQ(key.GetSize(), 32u);
    key.SetFlags(0x1);  // no levels beyond Level0
    EXPECT_EQ(key.GetSize(), 20u);
    key.ClearFlags(0x1);
    EXPECT_EQ(key.GetSize(), 32u);
    EXPECT_EQ(key.Flags() >> 28, 0x1u);
}

TEST(LevelRulesTest, FirmwareLimitsOfTheTouchKeyAndTheList) {
    {
        MaskProject p("{}", {.nFirmware = 153});
        CMSKDefaultReader defaults(theApp());
        TableElement touch(kTypTouchKey, {{56, 2, 1}, {100, 4, 9}});  // Level3 and Level4 differ
        EXPECT_EQ(touch.Levels()[4], 0u);
        ASSERT_EQ(touch.Fill(OfType(12)), 1);
        EXPECT_EQ(touch.GetSize(), 72u);
        // The default record keeps its full size.
        EXPECT_EQ(defaults.Record(kTypTouchKey).size(), 132u);
    }
    {
        MaskProject p("{}", {.nFirmware = 229});
        CMSKDefaultReader defaults(theApp());
        TableElement list(kTypList, {{100, 4, 9}, {136, 4, 9}});  // Level2 and Level3 differ
        EXPECT_EQ(list.Levels()[3], 0u);
        ASSERT_EQ(list.Fill(OfType(13)), 1);
        EXPECT_EQ(list.GetSize(), 128u);
    }
    {
        MaskProject p("{}", {.nFirmware = 230});
        CMSKDefaultReader defaults(theApp());
        TableElement list(kTypList, {{136, 4, 9}});
        ASSERT_EQ(list.Fill(OfType(13)), 1);
        EXPECT_EQ(list.GetSize(), 148u);
    }
}

}  // namespace
}  // namespace tarvik::test
