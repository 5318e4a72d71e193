// The project database behind the project data services: enumeration orders
// and their first/next protocol, structures at their offsets, changes and
// transactions, refusal of foreign and newer databases.
#include "platform/text.h"
#include "services/project_catalogue.h"
#include "services/project_json.h"
#include "services/project_model.h"
#include "services/scoped_env.h"
#include "services/sqlite_cause.h"
#include "support/damaged_database.h"
#include "support/held_lock.h"
#include "support/project_fixture.h"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using test::ProjectFixture;

// Copies n bytes from offset into a vector, which gtest can compare with a literal list and print
// byte by byte when they differ. The range is not checked: offset + n must stay within the span,
// or the iterators run past its end.
std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> s, std::size_t offset, std::size_t n) {
    return std::vector<std::uint8_t>(s.begin() + static_cast<std::ptrdiff_t>(offset),
                                     s.begin() + static_cast<std::ptrdiff_t>(offset + n));
}

// The project names its entries out of order, so the ascending lists expected below come from the
// model's sorting and not from the order of entry. For the drivers the number decides and not the
// name: SER is 1 and comes before CAN, which is 3.
TEST(ProjectDbTest, EnumeratesDataPointsDriversDevicesByAscendingNumber) {
    ProjectFixture f(R"json({
      "drivers": [{"number": 3, "name": "CAN"}, {"number": 1, "name": "SER"}],
      "devices": [{"number": 5, "name": "B", "driver": 1}, {"number": 2, "name": "A", "driver": 3}],
      "dataPoints": [{"id": 30, "name": "c"}, {"id": 10, "name": "a"}, {"id": 20, "name": "b"}]
    })json");
    ProjectModel& m = f.model();
    std::vector<std::uint32_t> ids;
    DataPointRecord dp;
    // The enumeration protocol used throughout these tests: the first call passes 1 to start, the
    // loop step sets 0 to continue, and result 0 means a record was delivered. The loop stops at
    // whatever else comes back, a failed read included, which is why the whole list is compared
    // afterwards and not just its beginning.
    for (int first = 1; m.GetDataPoint(first, dp) == 0; first = 0)
        ids.push_back(dp.number());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{10, 20, 30}));
    EXPECT_NE(m.GetDataPoint(0, dp), 0);  // stays at the end
    EXPECT_EQ(m.GetDataPoint(1, dp), 0);  // first = 1 starts again
    EXPECT_EQ(dp.number(), 10u);

    DriverRecord dr;
    std::vector<int> drivers;
    for (int first = 1; m.GetDriver(first, dr) == 0; first = 0)
        drivers.push_back(dr.number());
    EXPECT_EQ(drivers, (std::vector<int>{1, 3}));

    DeviceRecord dev;
    std::array<std::uint8_t, 400> params{};
    std::vector<std::string> devices;
    // The device's parameter text does not travel in the record but in a buffer of its own, which
    // the caller supplies with 400 bytes.
    for (int first = 1; m.GetDevice(first, dev, params) == 0; first = 0)
        devices.push_back(dev.name());
    EXPECT_EQ(devices, (std::vector<std::string>{"A", "B"}));
}

TEST(ProjectDbTest, TextsComeDefaultLanguageFirstThenGroupedByLanguage) {
    // The default language is set to 1033 here, so the German texts count as another language.
    // Text 5 has no 1033 wording: the default enumeration has to leave it out, and it appears in
    // the second one alone.
    ProjectFixture f(R"json({
      "defaultLanguage": 1033,
      "texts": [
        {"id": 7, "texts": {"1033": "seven", "1031": "sieben", "1036": "sept"}},
        {"id": 2, "logicalId": 4, "texts": {"1036": "deux", "1033": "two"}},
        {"id": 5, "texts": {"1031": "fünf"}}
      ]})json");
    ProjectModel& m = f.model();
    LangTextRecord t;
    std::vector<std::pair<int, std::uint32_t>> seen;
    for (int first = 1; m.GetDefaultLangText(first, t) == 0; first = 0)
        seen.emplace_back(t.language(), t.textId());
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::uint32_t>>{{1033, 2}, {1033, 7}}));
    ASSERT_EQ(m.GetDefaultLangText(1, t), 0);
    // Text 2 is the one entry with a logical ID. It comes first although the project lists it
    // after text 7, so this also shows that the restart with 1 went back to the lowest ID.
    EXPECT_EQ(t.logicalId(), 4);
    EXPECT_EQ(t.text(), "two");
    seen.clear();
    for (int first = 1; m.GetLangText(first, t) == 0; first = 0)
        seen.emplace_back(t.language(), t.textId());
    // The other languages come by language first and ID second: 1031 gives texts 5 and 7, then
    // 1036 gives 2 and 7. The 1033 rows are absent, as the default enumeration has delivered them.
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::uint32_t>>{{1031, 5}, {1031, 7}, {1036, 2}, {1036, 7}}));
    ASSERT_EQ(m.GetLangText(1, t), 0);
    EXPECT_EQ(t.text(), "fünf");  // UTF-16 at offset 6
    // Four code units and the closing zero unit make 10 bytes, low byte first. The u-umlaut is
    // U+00FC and takes FC 00; had the text been copied as UTF-8, C3 BC would stand here.
    EXPECT_EQ(Bytes(t.bytes, 6, 10), (std::vector<std::uint8_t>{'f', 0, 0xFC, 0, 'n', 0, 'f', 0, 0, 0}));
}

TEST(ProjectDbTest, EnumerationsRunAcrossBatchesInOrder) {
    std::string json = R"({"texts": [)";
    // The texts are entered from 2999 down to 1, the reverse of the order expected, so rows read
    // in the order of entry would fail at once. The doubled braces are fmt's spelling of a single
    // one, and the last entry, i = 1, gets no comma after it.
    for (int i = 2999; i >= 1; --i)
        json += fmt::format(R"({{"id": {}, "texts": {{"1031": "t{}"}}}}{})", i, i, i > 1 ? "," : "");
    json += "]}";
    ProjectFixture f(json);
    LangTextRecord t;
    std::uint32_t expected = 1;
    // Counting along with the IDs checks order and completeness together: a text skipped or
    // delivered twice at a batch boundary breaks the equality there. After the last text, 2999,
    // the counter stands at 3000.
    for (int first = 1; f.model().GetDefaultLangText(first, t) == 0; first = 0) {
        ASSERT_EQ(t.textId(), expected) << "text out of order";
        ++expected;
    }
    EXPECT_EQ(expected, 3000u);
}

// The mask enumeration's batches continue after a (name, field) key; the names
// are long and differ only at the end, so a cut or a wrong key would show.
TEST(ProjectDbTest, MaskElementsRunAcrossBatchesInOrder) {
    // Masks and elements are both entered in descending order, against the key. Each mask lists
    // 700 elements but gives 701 rows, since its background counts as field 0.
    std::string json = R"({"masks": [)";
    for (int m = 2; m >= 0; --m) {
        json += fmt::format(R"({{"name": "A_LONG_MASK_NAME_{}", "id": {}, "elements": [)", m, 1000 + m);
        for (int e = 700; e >= 1; --e) {
            // The width repeats the field number, so a row can be checked by its content as well
            // as by its key. The IDs stay distinct across the masks: field 700 of mask 2 gets
            // 102700, while the masks themselves have 1000 to 1002.
            json += fmt::format(R"({{"field": {}, "id": {}, "type": "displayField", "fields": {{"width": {}}}}}{})", e,
                                100000 + m * 1000 + e, e, e > 1 ? "," : "");
        }
        json += m > 0 ? "]}," : "]}";
    }
    json += "]}";
    ProjectFixture f(json);
    MaskStructure s;
    int count = 0;
    for (int first = 1; f.model().GetMaskElement(first, s) == 0; first = 0) {
        // The running count gives the expected key: 700 is the last field of mask 0, 701 gives
        // mask 1 with field 0, and 1402 gives mask 2 with field 0.
        const int m = count / 701, e = count % 701;
        ASSERT_EQ(s.maskName(), fmt::format("A_LONG_MASK_NAME_{}", m)) << "element " << count;
        ASSERT_EQ(s.fieldNumber(), e) << "element " << count;
        // The background, field 0, was given no width in the project, so the content check applies
        // to the elements alone.
        if (e > 0) {
            ASSERT_EQ(s.u16(0x4c), e);  // width of the display field
        }
        ++count;
    }
    EXPECT_EQ(count, 3 * 701);

    // The elements of one type (the rows stored against the key's order) come in the same
    // order across batches, and the backgrounds alone by theirs.
    ASSERT_EQ(f.model().GetMaskElement(1, s), 0);
    // The restart with 1 delivers the first mask's background and this second call its field 1.
    // The element type is taken from that structure, which keeps the number of the display field
    // type out of the test.
    ASSERT_EQ(f.model().GetMaskElement(0, s), 0);
    const std::uint32_t fieldType = s.elementType();
    for (const std::uint32_t type : {fieldType, 0u}) {
        // Type 0 is the background, one row in each mask, so there the count is the mask's index
        // itself. For the display fields the field numbers start at 1: count 699 is field 700 of
        // mask 0, and count 700 is field 1 of mask 1.
        const int perMask = type == 0 ? 1 : 700;
        count = 0;
        for (int first = 1; f.model().GetMaskElementOfType(first, type, s) == 0; first = 0) {
            const int m = count / perMask, e = type == 0 ? 0 : count % perMask + 1;
            ASSERT_EQ(s.maskName(), fmt::format("A_LONG_MASK_NAME_{}", m)) << "type " << type << " row " << count;
            ASSERT_EQ(s.fieldNumber(), e) << "type " << type << " row " << count;
            ASSERT_EQ(s.elementType(), type);
            ++count;
        }
        EXPECT_EQ(count, 3 * perMask) << "type " << type;
    }
}

// A field text as another program may have written it (blanks, another order)
// is delivered exactly like the text this program writes (-2 and 4294967294
// are the same bytes of a u32 field).
TEST(ProjectDbTest, FieldTextsWithBlanksOrOtherOrderGiveTheSameStructure) {
    ProjectFixture f(R"json({"masks": [{"name": "M", "id": 5, "elements": [
        {"field": 1, "id": 51, "type": "displayField", "fields": {"width": 80, "dataPoint": 7,
         "exceptionDataPoints": [1, 4294967294, 3, 0, 5], "height": 16}}]}]})json");
    ProjectModel& m = f.model();
    MaskStructure canonical;
    // The reference is packed from the text the import wrote. Each variant below has to give these
    // same bytes, the parts of the structure that no field names included.
    ASSERT_EQ(m.GetMaskElementByIndex(1, "M", canonical), kDelivered);
    // The first text has blanks and another order, the second another order alone, and the third a
    // name the element type does not have: noSuch has to be passed over without failing the read
    // or changing a byte.
    for (const char* text :
         {R"( { "height" : 16 , "width":80,"exceptionDataPoints":[ 1,-2, 3,0,5 ],"dataPoint":7 } )",
          R"({"dataPoint":7,"width":80,"height":16,"exceptionDataPoints":[1,-2,3,0,5]})",
          R"({"width":80,"dataPoint":7,"exceptionDataPoints":[1,-2,3,0,5],"height":16,"noSuch":3})"}) {
        // The text is stored through a plain SQLite connection, as another program would do it.
        // Going through the model would have the text written in the model's own form, and there
        // would be nothing to compare.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(f.databaseFile().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE mask_fields SET fields = ?1 WHERE field_no = 1", -1, &st, nullptr),
                  SQLITE_OK);
        // SQLITE_STATIC leaves the text uncopied, which is allowed because the literal outlives
        // the step and the finalize.
        sqlite3_bind_text(st, 1, text, -1, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(db);
        MaskStructure s;
        // The count is 1 although the mask has two rows: the background, field 0, is not an
        // element. The model's connection stays open over the three rounds, so it must notice each
        // change made beside it.
        ASSERT_EQ(m.GetMaskElementCount("M"), 1);
        ASSERT_EQ(m.GetMaskElementByIndex(1, "M", s), kDelivered) << text;
        EXPECT_EQ(s.bytes, canonical.bytes) << text;
    }
}

// A language text longer than its record (written by another program) is cut
// to 260 UTF-16 code units; a pair the cut would split is left out whole.
TEST(ProjectDbTest, LanguageTextsAreCutToTheirCodeUnitsWithoutSplittingAPair) {
    ProjectFixture f(R"json({"texts": [{"id": 1, "texts": {"1031": "x"}}, {"id": 2, "texts": {"1031": "x"}},
        {"id": 3, "texts": {"1031": "x"}}]})json");
    // The three texts sit around the limit of 260 units. 259 letters and a surrogate pair would
    // end at unit 261, so the pair goes; 259 letters and one umlaut fill the 260 exactly and lose
    // just the b; 260 letters leave no room for the umlaut after them.
    const std::string a259(259, 'a'), a260(260, 'a');
    // The literals are split before the b because a hexadecimal escape takes in each hexadecimal
    // digit that follows: written in one piece, \x80b would be a single escape that does not fit a
    // char.
    const std::string texts[] = {a259 +
                                     "\xF0\x9F\x98\x80"
                                     "b",
                                 a259 +
                                     "\xC3\xA4"
                                     "b",
                                 a260 + "\xC3\xB6"};
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(f.databaseFile().c_str(), &db), SQLITE_OK);
    for (int id = 1; id <= 3; ++id) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE texts SET text = ?1 WHERE id = ?2", -1, &st, nullptr), SQLITE_OK);
        // The length is given in bytes of UTF-8 and not in characters, so the emoji counts four
        // and the umlaut two. Plain SQL is needed because the model's own entry refuses a text of
        // more than 260 units.
        sqlite3_bind_text(st, 1, texts[id - 1].data(), static_cast<int>(texts[id - 1].size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 2, id);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    LangTextRecord t;
    std::vector<std::u16string> seen;
    // The project names no default language, which makes it 1031, the language of these three
    // texts. The code units are compared and not UTF-8, since half a pair left at the end would be
    // visible there.
    for (int first = 1; f.model().GetDefaultLangText(first, t) == 0; first = 0)
        seen.push_back(t.textW());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::u16string(259, u'a'));  // the pair would be units 260 and 261
    EXPECT_EQ(seen[1], std::u16string(259, u'a') + u"\u00e4");
    EXPECT_EQ(seen[2], std::u16string(260, u'a'));
}

// Shared by the tests of the mask structures, of the look-ups and of msk_fld_*. MAIN stands before
// BASE and its field 2 before field 1, so the sorted order is not the order of entry. The
// background of MAIN refers to mask 41, BASE, and the unnamed entry puts two raw bytes at an
// offset that no field of the type describes.
constexpr const char* kMasks = R"json({
  "masks": [
    {"name": "MAIN", "id": 40, "fields": {"width": 320, "height": 240, "baseMask": 41},
     "elements": [
       {"field": 2, "id": 402, "type": "key", "kind": 1, "fields": {"keyCode": 17, "followUpMask": 41}},
       {"field": 1, "id": 401, "type": "displayField", "x": 10, "y": 20, "userType": 3,
        "fields": {"dataPoint": 5, "font": 2, "exceptionDataPoints": [1, 0, 0, 0, 9], "formatText": 32775},
        "unnamed": {"0x022": "abcd"}}]},
    {"name": "!DEFAULT_DESKTOP", "id": 2},
    {"name": "!DEFAULT_COMPONENTS", "id": 1, "elements": [{"field": 1, "id": 11, "type": "displayField"}]},
    {"name": "BASE", "id": 41, "logicalId": 7}
  ]})json";

// Four backgrounds and three elements make seven rows. The exclamation mark sorts before the
// letters, so the two default masks lead, and each background, as field 0, comes ahead of its
// mask's elements.
TEST(ProjectDbTest, MaskElementsComeByMaskNameThenFieldNumber) {
    ProjectFixture f(kMasks);
    ProjectModel& m = f.model();
    MaskStructure s;
    std::vector<std::pair<std::string, int>> seen;
    for (int first = 1; m.GetMaskElement(first, s) == 0; first = 0)
        seen.emplace_back(s.maskName(), s.fieldNumber());
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"!DEFAULT_COMPONENTS", 0},
                                                              {"!DEFAULT_COMPONENTS", 1},
                                                              {"!DEFAULT_DESKTOP", 0},
                                                              {"BASE", 0},
                                                              {"MAIN", 0},
                                                              {"MAIN", 1},
                                                              {"MAIN", 2}}));
    // Asking on after the end gives kNoElement again; the enumeration does not wrap round to the
    // first mask by itself.
    EXPECT_EQ(m.GetMaskElement(0, s), kNoElement);

    ASSERT_EQ(m.GetMaskCount(), 4);
    std::vector<std::string> masks;
    // Mask indexes run from 0 to count - 1 in the order of the names, so adding or renaming a mask
    // shifts the indexes behind it. The first index past the end, here 4, gives -1.
    for (int i = 0; i < m.GetMaskCount(); ++i) {
        ASSERT_EQ(m.GetMaskByIndex(i, s), 0);
        masks.push_back(s.maskName());
    }
    EXPECT_EQ(masks, (std::vector<std::string>{"!DEFAULT_COMPONENTS", "!DEFAULT_DESKTOP", "BASE", "MAIN"}));
    EXPECT_EQ(m.GetMaskByIndex(4, s), -1);
    ASSERT_EQ(m.GetMaskByID(41, s), 0);
    EXPECT_EQ(s.maskName(), "BASE");
    EXPECT_EQ(s.logicalId(), 7);
    EXPECT_LT(m.GetMaskByID(402, s), 0);  // an element ID is no mask
    EXPECT_LT(m.GetMaskByID(999, s), 0);

    // The count leaves out the background, and the indexes reach from 0 to the count inclusive: in
    // MAIN, index 0 is the background, 1 and 2 are the elements, and 3 is the first one refused. A
    // mask that does not exist has the count 0, the same as a mask without elements.
    EXPECT_EQ(m.GetMaskElementCount("MAIN"), 2);
    EXPECT_EQ(m.GetMaskElementCount("NONE"), 0);
    ASSERT_EQ(m.GetMaskElementByIndex(1, "MAIN", s), 0);
    EXPECT_EQ(s.projectId(), 401u);
    ASSERT_EQ(m.GetMaskElementByIndex(2, "MAIN", s), 0);
    EXPECT_EQ(s.projectId(), 402u);
    EXPECT_EQ(m.GetMaskElementByIndex(3, "MAIN", s), kNoElement);
}

TEST(ProjectDbTest, DeliversTheMaskStructureWithItsFieldsAtTheirOffsets) {
    ProjectFixture f(kMasks);
    ProjectModel& m = f.model();
    MaskStructure s;
    ASSERT_EQ(m.GetMaskElementByIndex(0, "MAIN", s), 0);
    std::string name = "MAIN                          ";  // blank-padded to 30, then two zero bytes
    // The two zero bytes are appended with a count because a string made from a plain literal ends
    // at its first zero byte.
    name.append(2, '\0');
    EXPECT_EQ(Bytes(s.bytes, 0x00, 32), std::vector<std::uint8_t>(name.begin(), name.end()));
    EXPECT_EQ(Bytes(s.bytes, 0x2c, 8), (std::vector<std::uint8_t>{40, 0, 0, 0, 0, 0, 0, 0}));  // mask ID, type 0
    // Width and height are 16-bit values side by side, low byte first: 320 is 0x0140 and gives 40
    // 01, 240 is 0x00F0 and gives F0 00.
    EXPECT_EQ(Bytes(s.bytes, 0x48, 4), (std::vector<std::uint8_t>{0x40, 0x01, 0xF0, 0x00}));   // 320 x 240
    EXPECT_EQ(Bytes(s.bytes, 0x94, 4), (std::vector<std::uint8_t>{41, 0, 0, 0}));              // base mask ID

    ASSERT_EQ(m.GetMaskElementByIndex(1, "MAIN", s), 0);
    struct Expect {
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    };
    // Numbers stand low byte first: 401 is 0x191 and gives 91 01, and 32775 is 0x8007 and gives 07
    // 80. The five exception data points take four bytes each from 0x7c on, so the fifth, 9, lies
    // at 0x7c + 16 = 0x8c.
    const Expect expected[] = {
        {0x20, {1, 0}},                                                        // field number
        {0x22, {0xab, 0xcd}},                                                  // unnamed bytes, kept
        {0x2c, {0x91, 0x01, 0, 0}},                                            // element ID 401
        {0x30, {2, 0, 0, 0}},                                                  // element type
        {0x34, {10, 0, 20, 0}},                                                // X, Y
        {0x38, {3}},                                                           // user type
        {0x54, {5, 0, 0, 0}},                                                  // data point
        {0x78, {2, 0, 0, 0}},                                                  // font
        {0x7c, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0}},  // exception data points
        {0xe0, {0x07, 0x80, 0, 0}},                                            // format text 32775
    };
    // Notes which bytes the table accounts for. The check after it wants zero in the others, so a
    // value that also lands at a second or wrong offset shows up even though the table has no row
    // for that place.
    std::vector<bool> covered(MaskStructure::kSize, false);
    // The 30 bytes of the name are filled with letters and blanks and have to be excused from the
    // zero check. The two bytes behind them, 0x1e and 0x1f, are left in it.
    for (std::size_t b = 0; b < 30; ++b)
        covered[b] = true;
    for (const Expect& e : expected) {
        EXPECT_EQ(Bytes(s.bytes, e.offset, e.bytes.size()), e.bytes) << "at 0x" << std::hex << e.offset;
        for (std::size_t b = 0; b < e.bytes.size(); ++b)
            covered[e.offset + b] = true;
    }
    for (std::size_t b = 0; b < MaskStructure::kSize; ++b) {
        if (!covered[b]) {
            EXPECT_EQ(s.bytes[b], 0) << "byte 0x" << std::hex << b;
        }
    }
}

TEST(ProjectDbTest, MskFldUpdateWritesTheStructureBackUnchangedAndChanged) {
    ProjectFixture f(kMasks);
    ProjectModel& m = f.model();
    DbHandle h;
    // The calls named after tables, such as db_open, msk_fld_select and dbank_open, give a
    // non-zero value for success, the reverse of the Get calls, where 0 means delivered. Mixing up
    // the two conventions turns a check round without any complaint from the compiler.
    ASSERT_NE(m.db_open("MSKFLD", h, 1, 0), 0);
    MaskStructure row;
    ASSERT_NE(m.msk_fld_select(h, row, 2, 0, "MSK_FLD", MskFldKey("MAIN", 1)), 0);
    const MaskStructure before = row;
    // The values the row holds: nothing is written (no page of the database or its log changes).
    auto files = [&] {
        std::vector<std::uintmax_t> sizes;
        // The file and both kinds of journal are looked at, as a write may go to either. A file
        // that does not exist counts as 0, so a journal that comes into being with content is
        // noticed too.
        for (const char* suffix : {"", "-wal", "-journal"}) {
            std::error_code ec;
            const std::uintmax_t size = std::filesystem::file_size(f.databaseFile().string() + suffix, ec);
            sizes.push_back(ec ? 0 : size);
        }
        // The time of the last write is compared along with the sizes, because a page rewritten in
        // place leaves the size of the database file as it was.
        return std::pair{sizes, std::filesystem::last_write_time(f.databaseFile())};
    };
    const auto unchanged = files();
    ASSERT_NE(m.msk_fld_update(h, row), 0);
    EXPECT_EQ(files(), unchanged);
    MaskStructure again;
    ASSERT_EQ(m.GetMaskElementByIndex(1, "MAIN", again), 0);
    EXPECT_EQ(again.bytes, before.bytes);

    // One change goes to a field the catalogue names and one to a byte outside the named fields.
    // Both have to survive the way through the stored row and back, as the comparison covers the
    // whole structure.
    row.setU32(0x58, 12345);  // text1
    row.setU8(0x1c0, 0x5A);   // a byte no field names
    ASSERT_NE(m.msk_fld_update(h, row), 0);
    ASSERT_EQ(m.GetMaskElementByIndex(1, "MAIN", again), 0);
    EXPECT_EQ(again.bytes, row.bytes);

    // The row to update is found by the name and field number inside the structure, not by the row
    // last selected on the handle. With 77 at offset 0x20 the key matches nothing in MAIN, and the
    // call gives 0 and does not add a row.
    MaskStructure missing = row;
    missing.setI16(0x20, 77);
    EXPECT_EQ(m.msk_fld_update(h, missing), 0);  // no such row
    EXPECT_NE(m.db_close(h), 0);
    EXPECT_EQ(m.msk_fld_update(h, row), 0);  // table closed
}

// The name of each structure is its own, read after another or the same name field
// and after a change of the code page (the last name read is kept for the next).
TEST(ProjectDbTest, AMaskNameIsReadFromItsOwnFieldInTheActiveCodePage) {
    struct Case {
        const char* pszField;
        const CodePage* pPage;
        const char* pszName;
    };
    const CodePage& cp1252 = CodePage::windows1252();
    const CodePage& latin9 = *CodePage::byName("latin9");
    // Byte A4 is the currency sign in Windows-1252 and the euro sign in Latin-9, so the same field
    // gives two names depending on the page. The order matters: each pair of neighbours repeats or
    // changes the field or the page, and the empty field after a filled one would reveal a name
    // kept too long.
    const Case cases[] = {
        {"MAIN      ", &cp1252, "MAIN"},
        {"MAIN      ", &cp1252, "MAIN"},
        {"MAIN2", &cp1252, "MAIN2"},
        {"PREIS\xA4  ", &cp1252, "PREIS\u00A4"},
        {"PREIS\xA4  ", &latin9, "PREIS\u20AC"},
        {"PREIS\xA4  ", &cp1252, "PREIS\u00A4"},
        {"", &cp1252, ""},
        {"MAIN", &cp1252, "MAIN"},
    };
    for (const Case& c : cases) {
        MaskStructure s;
        const std::string_view field = c.pszField;
        // Only the characters of the case are copied into a fresh structure. MAIN2 therefore ends
        // without padding blanks, and the name has to end there just as it does where blanks
        // follow.
        std::copy(field.begin(), field.end(), s.bytes.begin());
        CodePage::setActive(*c.pPage);
        EXPECT_EQ(s.maskName(), c.pszName) << "field '" << c.pszField << "' in page " << c.pPage->name();
    }
    // The active code page is set through a static call and outlives the test, so it is put back
    // to Windows-1252 whatever the last case used.
    CodePage::setActive(cp1252);
}

TEST(ProjectDbTest, MskFldSelectFindsMasksByIdAndRowsByKeyAndDeleteIsVisible) {
    ProjectFixture f(kMasks);
    ProjectModel& m = f.model();
    DbHandle h;
    // The table name is accepted in lower case here and in upper case elsewhere.
    ASSERT_NE(m.db_open("mskfld", h, 1, 0), 0);
    MaskStructure row;
    // The ID key is the number right-aligned in ten characters, so 41 becomes eight blanks and the
    // two digits. A look-up by MSK_ID finds backgrounds: 41 gives BASE, while 402, the ID of an
    // element, gives nothing.
    EXPECT_NE(m.msk_fld_select(h, row, 2, 0, "MSK_ID", fmt::sprintf("%10lu", 41ul)), 0);
    EXPECT_EQ(row.maskName(), "BASE");
    EXPECT_EQ(m.msk_fld_select(h, row, 2, 0, "MSK_ID", fmt::sprintf("%10lu", 402ul)), 0);  // an element, no mask
    EXPECT_EQ(m.msk_fld_select(h, row, 2, 0, "MSK_FLD", MskFldKey("MAIN", 9)), 0);
    // A successful select makes its row the handle's current one, and msk_fld_delete takes no key
    // but removes that row. This select therefore has to come right before the delete, after which
    // nothing is current until the next select.
    ASSERT_NE(m.msk_fld_select(h, row, 2, 0, "MSK_FLD", MskFldKey("MAIN", 2)), 0);
    ASSERT_NE(m.msk_fld_delete(h, 0, 8, "MSK_FLD"), 0);
    EXPECT_EQ(m.msk_fld_delete(h, 0, 8, "MSK_FLD"), 0);  // nothing current any more
    m.db_close(h);
    EXPECT_EQ(m.GetMaskElementCount("MAIN"), 1);
    // A second connection reads the count as well, which shows that the deletion was committed and
    // is not just known to the connection that made it. No dbank_open was needed for that.
    EXPECT_EQ(f.openAnother()->GetMaskElementCount("MAIN"), 1);
}

// The thinning marks of the text rows as stored, in the order of ID and language (SQL's quote of each).
std::string StoredTextMarks(const std::filesystem::path& databaseFile) {
    // Reads through a connection of its own, opened read-only, so the result is the committed
    // state on disk and nothing the model holds in memory. SQL's quote keeps the kinds apart: the
    // number 0 comes as 0 and the text x as 'x' in quotes.
    sqlite3* db = nullptr;
    std::string stored;
    // If the database cannot be opened or the query not prepared, the result is an empty string,
    // which callers have to tell from real marks. The close after the if is needed in that case
    // too, since SQLite hands out a handle even when opening fails.
    if (sqlite3_open_v2(databaseFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT quote(unused) FROM texts ORDER BY id, language", -1, &st, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                stored += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return stored;
}

// A marking that changes nothing writes nothing; one that changes a single row of a
// single language, or meets a mark stored as something other than 0 or 1, sets the
// marks of every row as a full marking does.
TEST(ProjectDbTest, ThinningMarksAgainFollowTheNewListAndRepairOddMarks) {
    ProjectFixture f(R"json({
      "bitmaps": [{"id": 1, "file": "a.bmp"}, {"id": 2, "file": "b.bmp"}, {"id": 3, "file": "c.bmp"}],
      "texts": [{"id": 1, "texts": {"1031": "a", "1033": "A"}}, {"id": 2, "texts": {"1031": "b", "1033": "B"}}]})json");
    ProjectModel& m = f.model();
    // Collects the marks of several IDs for one comparison. The values are optional because an ID
    // without a row has no mark at all, which is different from the mark false.
    const auto marks = [&](const char* table, std::initializer_list<std::uint32_t> ids) {
        std::vector<std::optional<bool>> got;
        for (const std::uint32_t id : ids)
            got.push_back(m.GetUnusedMark(table, id));
        return got;
    };
    const std::uint32_t first[] = {2, 0};
    // The list of used IDs needs neither order nor uniqueness: 3 comes twice and before 1. Only
    // bitmap 2 is not named, so after this marking it alone is unused, the exact reverse of the
    // marks before.
    const std::uint32_t second[] = {3, 1, 3, 0};
    m.UpdateBitmapDBF(first);
    m.UpdateTextDBF(first);
    m.UpdateBitmapDBF(first);  // the same list again
    m.UpdateTextDBF(first);
    EXPECT_EQ(marks("BITMAP", {1, 2, 3}), (std::vector<std::optional<bool>>{true, false, true}));
    m.UpdateBitmapDBF(second);
    EXPECT_EQ(marks("BITMAP", {1, 2, 3}), (std::vector<std::optional<bool>>{false, true, false}));

    // One language's row of text 1 marked used behind the back, one of text 2 holding a text.
    ASSERT_TRUE(test::ExecuteOn(f.databaseFile(), "UPDATE texts SET unused = 0 WHERE id = 1 AND language = 1033"));
    ASSERT_TRUE(test::ExecuteOn(f.databaseFile(), "UPDATE texts SET unused = 'x' WHERE id = 2 AND language = 1031"));
    m.UpdateTextDBF(first);
    // One digit for each row, by ID and then language: text 1 in 1031 and 1033, then text 2 in
    // both. The list names text 2 alone, so text 1 gives 1 1 and text 2 gives 0 0; neither the 0
    // slipped in for text 1 nor the x is left.
    EXPECT_EQ(StoredTextMarks(f.databaseFile()), "1100");
}

// The thinning of the texts after the texts were enumerated (as the text section reads
// them, marks and all) sets the marks exactly as without the enumeration, also when the
// table changed in between: behind the back through another connection, by a text added
// through this one, or with a mark stored as something other than 0 or 1.
TEST(ProjectDbTest, ThinningTheTextsAfterTheirEnumerationSetsTheSameMarks) {
    const char* project = R"json({"texts": [{"id": 1, "texts": {"1031": "a", "1033": "A"}},
      {"id": 2, "texts": {"1031": "b", "1033": "B"}}, {"id": 3, "texts": {"1031": "c"}}]})json";
    struct Case {
        const char* name;
        // An empty list here means that no marking is run at all, which leaves the marks as the
        // import stored them. It is not passed to UpdateTextDBF.
        std::vector<std::uint32_t> first;  // the marking before the enumeration (none: empty)
        const char* before;                // SQL through another connection before the enumeration
        const char* between;               // the same after the enumeration, before the thinning
        bool bAddText;                     // a text added through this connection before the thinning
        std::vector<std::uint32_t> used;   // the thinning's list
    };
    const Case cases[] = {
        {"unchanged marks", {2, 0}, nullptr, nullptr, false, {2, 0}},
        {"new marks", {2, 0}, nullptr, nullptr, false, {1, 3, 0}},
        {"all used", {}, nullptr, nullptr, false, {1, 2, 3, 0}},
        {"a mark set behind the back", {2, 0}, nullptr, "UPDATE texts SET unused = 0 WHERE id = 3", false, {2, 0}},
        {"an odd mark", {}, "UPDATE texts SET unused = 'x' WHERE id = 2", nullptr, false, {2, 0}},
        {"a text added through this connection", {1, 2, 3, 0}, nullptr, nullptr, true, {1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected;
        // The round without the enumeration comes first and supplies the expected marks; the
        // second round enumerates and is compared with them. Each round starts from a new fixture,
        // so nothing marked in the first reaches the second.
        for (const bool bEnumerated : {false, true}) {
            ProjectFixture f(project);
            ProjectModel& m = f.model();
            if (!c.first.empty()) {
                m.UpdateTextDBF(c.first);
            }
            if (c.before != nullptr) {
                ASSERT_TRUE(test::ExecuteOn(f.databaseFile(), c.before));
            }
            if (bEnumerated) {
                LangTextRecord text;
                // Both enumerations are run to their end, since the rows are split between them:
                // the default language's texts come from this one, the other languages' from the
                // next. The loop bodies are empty because reading is the whole purpose.
                for (int first = 1; m.GetDefaultLangText(first, text) == kDelivered; first = 0) {
                }
                for (int first = 1; m.GetLangText(first, text) == kDelivered; first = 0) {
                }
            }
            if (c.between != nullptr) {
                ASSERT_TRUE(test::ExecuteOn(f.databaseFile(), c.between));
            }
            if (c.bAddText) {
                // Adds texts under IDs such as 32775, which the list of used texts does not name.
                // They came into the table after the enumeration, so marks computed from the rows
                // read earlier would miss them.
                m.default_dateformats_add();
            }
            m.UpdateTextDBF(c.used);
            if (bEnumerated) {
                EXPECT_EQ(StoredTextMarks(f.databaseFile()), expected);
            } else {
                expected = StoredTextMarks(f.databaseFile());
            }
        }
        // Guards the comparison above: if the stored marks could not be read in either round, two
        // empty strings would agree and the case would pass without having tested anything.
        EXPECT_FALSE(expected.empty());
    }
}

TEST(ProjectDbTest, ThinningMarksUnusedEntriesAndDeletesNothing) {
    ProjectFixture f(R"json({
      "bitmaps": [{"id": 1, "file": "a.bmp"}, {"id": 2, "file": "b.bmp"}],
      "fonts": [{"id": 1, "file": "a.fnt"}, {"id": 2, "file": "B.TTF"}],
      "menus": [{"id": 4, "file": "m.mnu"}],
      "texts": [{"id": 1, "texts": {"1031": "a", "1033": "A"}}, {"id": 2, "texts": {"1031": "b"}}]})json");
    ProjectModel& m = f.model();
    const std::uint32_t used[] = {2, 0, 1};  // the list ends at the first 0
    m.UpdateBitmapDBF(used);
    m.UpdateFontDBF(used);
    m.UpdateTextDBF(used);
    m.UpdateMenuDBF(used);
    // ID 1 stands in the list, but behind the 0 that ends it, so bitmap 1 is still marked unused.
    // The same list serves four tables; menu 4 is not in it and gets its mark that way.
    EXPECT_EQ(m.GetUnusedMark("BITMAP", 1), true);
    EXPECT_EQ(m.GetUnusedMark("BITMAP", 2), false);
    EXPECT_EQ(m.GetUnusedMark("FONT", 1), true);
    EXPECT_EQ(m.GetUnusedMark("TEXT", 1), true);
    EXPECT_EQ(m.GetUnusedMark("TEXT", 2), false);
    EXPECT_EQ(m.GetUnusedMark("MENU", 4), true);
    // A menu without a row gives no value, not false, so a caller can tell an unknown ID from an
    // entry in use.
    EXPECT_EQ(m.GetUnusedMark("MENU", 5), std::nullopt);
    BitmapRecord b;
    int count = 0;
    for (int first = 1; m.GetBitmapStruktur(first, b) == 0; first = 0)
        ++count;
    EXPECT_EQ(count, 2);  // marks only
    // The marks are also read by another connection and through the whole model, where entry 0 is
    // the text or bitmap with ID 1.
    const auto model = f.openAnother()->ReadModel();
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->texts[0].bUnused);
    EXPECT_TRUE(model->bitmaps[0].bUnused);
    EXPECT_EQ(m.IsTrueTypeFont(1), 0);
    // Font 2 is recognised although its extension is in capitals. Result 0 has two meanings: font
    // 1 is another kind of font, and font 3 does not exist.
    EXPECT_NE(m.IsTrueTypeFont(2), 0);
    EXPECT_EQ(m.IsTrueTypeFont(3), 0);
}

TEST(ProjectDbTest, BitmapSelectModeFiveWalksTheKeypadRange) {
    ProjectFixture f(R"json({"bitmaps": [
      {"id": 5, "file": "logo.bmp"}, {"id": 32768, "file": "k0.bmp"}, {"id": 32770, "file": "k2.bmp"},
      {"id": 36863, "file": "klast.bmp"}, {"id": 36864, "file": "after.bmp"}]})json");
    ProjectModel& m = f.model();
    // The deletions and the two additions below run in one group, from here to dbank_close, and
    // see one another's effects before anything is committed.
    ASSERT_NE(m.dbank_open(), 0);
    DbHandle h;
    ASSERT_NE(m.db_open("BITMAP", h, 1, 0), 0);
    BitmapRecord row;
    const std::string key = fmt::sprintf("%10lu", 32768ul);
    std::vector<std::uint32_t> deleted;
    // Each turn selects with the same key again and gets the lowest ID at or above 32768. The loop
    // moves on only because the row found is deleted: 32768, then 32770, then 36863. Without the
    // delete the first row would come back without end. The next hit, 36864, lies outside the
    // range and ends the loop with its row kept.
    for (int found = m.bitmap_select(h, row, 5, 0, "-ID", key); found && row.id() <= 36863;
         found = m.bitmap_select(h, row, 5, 0, "-ID", key)) {
        ASSERT_GE(row.id(), 32768u);
        deleted.push_back(row.id());
        ASSERT_NE(m.bitmap_delete_current(h), 0);
    }
    m.db_close(h);
    // ID 32768 was deleted a moment ago in the same group and can be given out again before the
    // group is committed.
    EXPECT_NE(m.bitmap_add2(32768, "new.bmp"), 0);
    EXPECT_EQ(m.bitmap_add2(5, "clash.bmp"), 0);  // a taken ID stays as it is
    ASSERT_NE(m.dbank_close(), 0);
    EXPECT_EQ(deleted, (std::vector<std::uint32_t>{32768, 32770, 36863}));
    std::vector<std::string> left;
    for (int first = 1; m.GetBitmapStruktur(first, row) == 0; first = 0)
        left.push_back(row.fileName());
    EXPECT_EQ(left, (std::vector<std::string>{"logo.bmp", "new.bmp", "after.bmp"}));
}

TEST(ProjectDbTest, ASecondConnectionReadsTheLastCommittedStateWhileAGroupIsOpen) {
    ProjectFixture f(R"json({"texts": [{"id": 1, "texts": {"1031": "eins"}}]})json");
    ProjectModel& writer = f.model();
    const auto reader = f.openAnother();
    // Counts the default language's texts by enumerating them, so that the writer and the reader
    // are asked in the same way.
    auto count = [](ProjectModel& m) {
        LangTextRecord t;
        int n = 0;
        for (int first = 1; m.GetDefaultLangText(first, t) == 0; first = 0)
            ++n;
        return n;
    };
    ASSERT_NE(writer.dbank_open(), 0);
    // The two calls answer differently: wtext_add_string chooses an ID and returns it, with 0 for
    // a failure, while wtext_add_string2 is given the ID and returns whether it succeeded.
    EXPECT_NE(writer.wtext_add_string(u"neu"), 0u);
    EXPECT_NE(writer.wtext_add_string2(32774, u"Kennwort"), 0);
    EXPECT_EQ(count(writer), 3);   // the writer sees its own group
    EXPECT_EQ(count(*reader), 1);  // the reader the committed state
    ASSERT_NE(writer.dbank_close(), 0);
    // The reader stays the same connection and selects nothing anew; a fresh enumeration after the
    // commit is enough for it to see the one old and the two new texts.
    EXPECT_EQ(count(*reader), 3);
}

TEST(ProjectDbTest, NewTextAndFontIdsAreTheLowestFreeAboveTheProjectRange) {
    ProjectFixture f(R"json({
      "texts": [{"id": 33024, "texts": {"1031": "x"}}, {"id": 33026, "texts": {"1033": "y"}}],
      "fonts": [{"id": 1, "file": "Arial.ttf"}, {"id": 32768, "file": "a.fnt"}]})json");
    ProjectModel& m = f.model();
    // 33024 and 33026 are taken, so the first new text fills the gap at 33025 and the next one
    // goes to 33027. An ID is taken as soon as one language uses it, or the new German text would
    // become a translation of the existing entry.
    EXPECT_EQ(m.wtext_add_string(u"Datum"), 33025u);
    EXPECT_EQ(m.wtext_add_string(u"Zeit"), 33027u);  // 33026 is taken in another language
    // Fonts are numbered from 32768 on, which a.fnt holds, so b.ttf gets 32769. Font 1 lies below
    // that range and does not affect the choice.
    EXPECT_EQ(m.font_add("b.ttf"), 32769);
    EXPECT_EQ(m.font_add("ARIAL.TTF"), 1);  // the same file keeps its ID
    // font_add reports a failure with -1, while wtext_add_string does so with 0.
    EXPECT_EQ(m.font_add(""), -1);
    EXPECT_EQ(m.wtext_add_string(std::u16string(261, u'x')), 0u);  // longer than the record carries
}

TEST(ProjectDbTest, BuiltInFormatsAreEnteredOnceAndOwnWordingIsKept) {
    ProjectFixture f(R"json({"texts": [{"id": 32785, "texts": {"1031": "hh.mm"}}]})json");
    ProjectModel& m = f.model();
    // The date formats are added twice, with the time formats in between, and the repeated call
    // has to succeed too: finding its texts in place already is no failure.
    ASSERT_NE(m.default_dateformats_add(), 0);
    ASSERT_NE(m.default_timeformats_add(), 0);
    ASSERT_NE(m.default_dateformats_add(), 0);
    std::map<std::uint32_t, std::string> texts;
    LangTextRecord t;
    // The texts are gathered by ID and read with at(), which throws for an ID that is missing; a
    // format that was not entered fails the test instead of being compared as an empty string.
    for (int first = 1; m.GetDefaultLangText(first, t) == 0; first = 0)
        texts[t.textId()] = t.text();
    EXPECT_EQ(texts.at(32775), "DD.MM.YYYY");
    EXPECT_EQ(texts.at(32776), "DD.MM.");
    EXPECT_EQ(texts.at(32777), "DD.MM.YY");
    EXPECT_EQ(texts.at(32785), "hh.mm");  // the project's own text stays
    EXPECT_EQ(texts.at(32786), "HH:MM");
}

// The information of every data point, by name (the enumeration gives the names).
std::vector<std::vector<std::uint8_t>> InfoOfEach(ProjectModel& m) {
    std::vector<std::vector<std::uint8_t>> out;
    DataPointRecord dp;
    for (int first = 1; m.GetDataPoint(first, dp) == 0; first = 0) {
        // Each look-up gets a fresh structure with its size, 776, in the first four bytes. The
        // call refuses a structure whose size is not set, so this has to be done before it and not
        // once for the whole loop's results.
        DataPointInfo info;
        info.setU32(0, 776);
        // The look-up by name runs in the middle of the enumeration that supplies the names, and
        // must not move or end it.
        EXPECT_EQ(m.GetDataPointInfoEx(dp.name(), info), 0) << dp.name();
        out.emplace_back(info.bytes.begin(), info.bytes.end());
    }
    return out;
}

TEST(ProjectDbTest, InsideAReadBracketTheInformationIsTheSame) {
    // A device with its driver, one whose driver is missing, and a data point without a device.
    ProjectFixture f(R"json({
      "drivers": [{"number": 1, "name": "Bus", "dll": "KSERIAL"}],
      "devices": [{"number": 2, "driver": 1, "node": "N7"}, {"number": 3, "driver": 9, "node": "N9"}],
      "dataPoints": [{"id": 1, "name": "A", "device": 2, "argA": "a1", "argB": "b1", "elementCount": 4},
                     {"id": 2, "name": "B", "device": 3, "argA": "a2"},
                     {"id": 3, "name": "C", "device": 7, "argB": "b3", "type": 16},
                     {"id": 4, "name": "D", "device": 2}]})json");
    ProjectModel& m = f.model();
    // The answers outside a bracket are the reference. The size check after it makes sure that all
    // four data points were reached, as two enumerations that broke off early could otherwise
    // agree.
    const auto outside = InfoOfEach(m);
    ASSERT_EQ(outside.size(), 4u);
    ASSERT_EQ(m.BeginRead(), 1);
    EXPECT_EQ(InfoOfEach(m), outside);
    // Another name than the one just delivered, and an unknown one.
    DataPointInfo info;
    info.setU32(0, 776);
    // The enumeration has just ended with D, so asking for A cannot be answered from the record
    // delivered last. The unknown name after it must not be answered from that record either.
    ASSERT_EQ(m.GetDataPointInfoEx("A", info), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(info.bytes.begin(), info.bytes.end()), outside[0]);
    EXPECT_NE(m.GetDataPointInfoEx("Nothing", info), 0);
    EXPECT_EQ(m.EndRead(), 1);
    EXPECT_EQ(m.EndRead(), 0);  // no bracket open
    // Neither the unknown name nor the missing driver and device of the fixture counts as a read
    // failure; that text is kept for reads that did not work.
    EXPECT_TRUE(m.ReadFailure().empty());
}

TEST(ProjectDbTest, AReadBracketSeesOneStateAndLetsChangesThrough) {
    ProjectFixture f(R"json({"dataPoints": [{"id": 1, "name": "A"}],
                             "bitmaps": [{"id": 1, "file": "a.bmp"}, {"id": 2, "file": "b.bmp"}]})json");
    ProjectModel& m = f.model();
    const auto other = f.openAnother();
    DataPointInfo info;
    info.setU32(0, 776);
    ASSERT_EQ(m.BeginRead(), 1);
    ASSERT_EQ(m.BeginRead(), 1);  // brackets nest
    // The bracket has read once before the other connection changes anything, so its state is
    // settled by then.
    ASSERT_EQ(m.GetDataPointInfoEx("A", info), 0);
    // What another connection changes meanwhile is not seen inside the bracket...
    ProjectData changed;
    // The replacement holds B alone: A and the bitmaps are gone from the committed state. Finding
    // A and not B therefore proves the old state, and finding B after the brackets proves the new
    // one.
    changed.dataPoints.push_back({});
    changed.dataPoints.back().nId = 2;
    changed.dataPoints.back().strName = "B";
    ASSERT_EQ(other->ReplaceModel(changed), 1) << other->lastError();
    EXPECT_EQ(m.GetDataPointInfoEx("A", info), 0);
    EXPECT_NE(m.GetDataPointInfoEx("B", info), 0);
    // Two brackets were opened, so the first EndRead closes just the inner one and succeeds
    // without letting go of the state being read. The new state shows after the second.
    EXPECT_EQ(m.EndRead(), 1);
    EXPECT_NE(m.GetDataPointInfoEx("B", info), 0);  // the outer bracket is still open
    EXPECT_EQ(m.EndRead(), 1);
    // ... and is seen after it.
    EXPECT_EQ(m.GetDataPointInfoEx("B", info), 0);

    // A change of the model itself inside a bracket is made, kept, and read back.
    ASSERT_EQ(other->ReplaceModel(*f.openAnother()->ReadModel()), 1);
    ASSERT_EQ(m.BeginRead(), 1);
    // A list that consists of the final 0 names nothing as used. The project has no menus at this
    // point, and a marking that finds no row still succeeds with 1.
    const std::uint32_t used[] = {0};
    EXPECT_EQ(m.UpdateMenuDBF(used), 1) << m.lastError();
    EXPECT_EQ(m.wtext_add_string2(40000, u"Neu"), 1) << m.lastError();
    LangTextRecord text;
    bool found = false;
    // The text added inside the bracket is visible to its own connection before the bracket ends.
    // The loop runs on to the end after the hit, so the enumeration is left finished.
    for (int first = 1; m.GetDefaultLangText(first, text) == 0; first = 0)
        found = found || text.textId() == 40000;
    EXPECT_TRUE(found);
    EXPECT_EQ(m.EndRead(), 1);
    bool foundByOther = false;
    // A connection opened after the bracket looks for the text as well, which shows that the
    // change was committed and not dropped when the bracket closed.
    const auto reader = f.openAnother();
    for (int first = 1; reader->GetDefaultLangText(first, text) == 0; first = 0) {
        foundByOther = foundByOther || text.textId() == 40000;
    }
    EXPECT_TRUE(foundByOther);
    EXPECT_TRUE(m.ReadFailure().empty());
}

TEST(ProjectDbTest, DataPointInformationCarriesDriverDllArgumentsAndNode) {
    ProjectFixture f(R"json({
      "drivers": [{"number": 1, "name": "Bus", "dll": "KSERIAL"}],
      "devices": [{"number": 2, "driver": 1, "node": "N7"}],
      "dataPoints": [{"id": 3, "name": "Level", "type": 1024, "device": 2, "argA": "A-text", "argB": "B-text",
                      "properties": 1}]})json");
    ProjectModel& m = f.model();
    DataPointInfo info;
    EXPECT_NE(m.GetDataPointInfoEx("Level", info), 0);  // the caller must set the size
    info.setU32(0, 776);
    ASSERT_EQ(m.GetDataPointInfoEx("Level", info), 0);
    EXPECT_EQ(info.dllName(), "KSERIAL");
    // The DLL name has seven letters from offset 280 on, followed by zeros. Comparing raw bytes
    // besides calling dllName() checks the position itself, which the accessor would hide if
    // writer and reader were wrong in the same way.
    EXPECT_EQ(Bytes(info.bytes, 280, 9), (std::vector<std::uint8_t>{'K', 'S', 'E', 'R', 'I', 'A', 'L', 0, 0}));
    EXPECT_EQ(info.argA(), "A-text");
    EXPECT_EQ(Bytes(info.bytes, 689, 3), (std::vector<std::uint8_t>{'N', '7', 0}));
    EXPECT_EQ(info.argB(), "B-text");
    EXPECT_NE(m.GetDataPointInfoEx("Nothing", info), 0);
    // An unknown ID gives the type 0. That cannot be told from a data point stored with type 0, so
    // a caller that needs the difference has GetDPFields, which returns 0 for a missing ID.
    EXPECT_EQ(m.GetDataPointType(3), 1024);
    EXPECT_EQ(m.GetDataPointType(4), 0);
    DPFields fields;
    ASSERT_NE(m.GetDPFields(3, fields), 0);
    // 1024 is 0x0400 and stands low byte first as 00 04 at the start; the properties follow at
    // offset 202.
    EXPECT_EQ(Bytes(fields.bytes, 0, 2), (std::vector<std::uint8_t>{0x00, 0x04}));
    EXPECT_EQ(Bytes(fields.bytes, 202, 2), (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(m.GetDPFields(4, fields), 0);

    DatPktContext ctx;
    ASSERT_NE(m.datpkt_open(ctx), 0);
    // For datpkt_select the key is put into the context before the call and is not an argument, in
    // the same ten-character form as for the other tables. The row found is read from the same
    // context.
    ctx.key = fmt::sprintf("%10lu", 3ul);
    ASSERT_NE(m.datpkt_select(ctx, 2, 0, "ID"), 0);
    EXPECT_EQ(ctx.name(), "Level");
    ctx.key = fmt::sprintf("%10lu", 4ul);
    EXPECT_EQ(m.datpkt_select(ctx, 2, 0, "ID"), 0);
}

// Inside a read bracket many look-ups by ID are answered from the rows read at once: the
// same answers as single queries, and a damaged row fails as it does outside a bracket.
TEST(ProjectDbTest, DataPointLookUpsInAReadBracketAnswerAsSingleQueries) {
    std::string points;
    for (int id = 1; id <= 40; ++id) {
        points += fmt::format(R"({}{{"id": {}, "name": "p{}", "type": {}, "properties": {}}})", id > 1 ? ", " : "", id,
                              id, 100 + id, id % 2);
    }
    ProjectFixture f(R"({"dataPoints": [)" + points + "]}");
    // 70000 does not fit the column's 16 bits and would turn into 70000 - 65536 = 4464 if it were
    // simply narrowed. It is set by SQL because the damage has to be in the file itself.
    ASSERT_TRUE(test::ExecuteOn(f.databaseFile(), "UPDATE data_points SET type = 70000 WHERE id = 30"));
    const std::string failure = "Project database '" + f.databaseFile().string() +
                                "': data point 30: the column 'type' holds 70000, outside 0 .. 65535";
    for (const bool bracket : {false, true}) {
        SCOPED_TRACE(bracket ? "in a read bracket" : "no bracket");
        // Each pass opens its own connection, so that a failure recorded without the bracket
        // cannot satisfy the checks of the pass within it.
        auto m = f.openAnother();
        if (bracket) {
            ASSERT_EQ(m->BeginRead(), 1);
        }
        for (int round = 0; round < 2; ++round) {  // the second round after the rows were read at once
            for (std::uint32_t id = 1; id <= 41; ++id) {
                SCOPED_TRACE(id);
                DPFields fields;
                // The damaged and the missing data point look alike to the caller: both give 0.
                // The difference shows in ReadFailure, which after all the look-ups names data
                // point 30 and says nothing of 41.
                if (id == 30 || id == 41) {  // damaged, missing
                    EXPECT_EQ(m->GetDataPointType(id), 0);
                    EXPECT_EQ(m->GetDPFields(id, fields), 0);
                    continue;
                }
                EXPECT_EQ(m->GetDataPointType(id), 100 + id);
                ASSERT_NE(m->GetDPFields(id, fields), 0);
                EXPECT_EQ(Bytes(fields.bytes, 202, 2),
                          (std::vector<std::uint8_t>{static_cast<std::uint8_t>(id % 2), 0}));
            }
        }
        EXPECT_EQ(m->ReadFailure(), failure);
        EXPECT_EQ(m->lastError(), failure);
        if (bracket) {
            EXPECT_EQ(m->EndRead(), 1);
        }
    }
}

// Another connection holds the write lock: a change waits for it (the notice when
// the wait begins) as long as TARVIK_DB_LOCK_TIMEOUT_MS says, then fails with the
// lock failure; later changes fail at once, reads go on (write-ahead log), and a
// lock given back during the wait lets the change through.
TEST(ProjectDbTest, AChangeWaitsForAnotherConnectionsLockAndThenFailsAsLocked) {
    ProjectFixture f(R"({"texts": [{"id": 1, "texts": {"1031": "eins"}}]})");
    // With 100 ms the wait that is meant to run out takes little time. The same number has to
    // appear in the message expected below, as it reports how long was waited.
    const test::ScopedEnv timeout("TARVIK_DB_LOCK_TIMEOUT_MS", "100");
    const std::string locked = "The project database '" + f.databaseFile().string() +
                               "' is locked by another process, which held its lock longer than the 100 ms waited "
                               "for it (database is locked)";
    // Both ways of taking the lock are tried. In write-ahead mode SQLite lets readers go on under
    // either, so the same expectations hold for the two.
    for (const char* begin : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
        SCOPED_TRACE(begin);
        auto m = f.openAnother();
        std::vector<std::string> notices;
        m->SetLockWaitNotice([&](const std::string& file) { notices.push_back(file); });
        // Counted before the lock is taken, to compare with a read made while it is held. The
        // number differs between the rounds, since the first one leaves text 2 behind.
        const int nTexts = m->GetLangTextCount();
        test::HeldWriteLock lock(f.databaseFile(), begin);
        ASSERT_TRUE(lock.Held());
        EXPECT_EQ(m->wtext_add_string2(2, u"zwei"), 0);
        EXPECT_EQ(m->LockFailure(), locked);
        EXPECT_EQ(m->lastError(), locked);
        EXPECT_EQ(notices, std::vector<std::string>{f.databaseFile().string()});
        EXPECT_EQ(m->UpdateTextDBF(std::vector<std::uint32_t>{1}), 0);  // at once: no second wait
        // The number of notices is how a second wait would be noticed: one is given when a wait
        // begins, so still having one means that the marking failed without waiting.
        EXPECT_EQ(notices.size(), 1u);
        EXPECT_EQ(m->GetLangTextCount(), nTexts);  // the reads are not kept from the database
        EXPECT_TRUE(m->ReadFailure().empty());
        lock.Release();
        EXPECT_EQ(m->wtext_add_string2(2, u"zwei"), 0) << "the lock failure stays until the device is selected again";
        // Selecting the device again, even the same one, clears the lock failure. Releasing the
        // lock alone did not, as the check before shows.
        ASSERT_EQ(m->SetDevicePath(f.deviceFolder().string()), 1);
        EXPECT_TRUE(m->LockFailure().empty());
        // In the second round text 2 is there already from the first, and entering the same
        // wording again still gives 1.
        EXPECT_EQ(m->wtext_add_string2(2, u"zwei"), 1) << m->lastError();
    }

    // Ten minutes is far longer than the test may take, so the change can only get through because
    // the lock is given back, not because the time runs out.
    const test::ScopedEnv longWait("TARVIK_DB_LOCK_TIMEOUT_MS", "600000");
    auto m = f.openAnother();
    test::HeldWriteLock lock(f.databaseFile());
    ASSERT_TRUE(lock.Held());
    int nNotices = 0;
    // The handler is called when the wait begins and releases the lock from there, so no second
    // thread or sleep is needed. The lock is captured by reference and has to outlive the change
    // made below.
    m->SetLockWaitNotice([&](const std::string&) {
        ++nNotices;
        lock.Release();  // given back during the wait
    });
    EXPECT_EQ(m->wtext_add_string2(3, u"drei"), 1) << m->lastError();
    EXPECT_EQ(nNotices, 1);
    EXPECT_TRUE(m->LockFailure().empty());
}

TEST(ProjectDbTest, TheLockTimeoutComesFromTheEnvironment) {
    // Whole numbers from 0 to 3600000 are taken as they are. Everything else listed gives the
    // default of 5000: unset, empty, negative, with a blank before or letters after the digits. A
    // value above the limit is not cut down to it: 3600001 gives 5000 and not 3600000.
    const std::vector<std::pair<std::optional<std::string>, long>> cases = {
        {std::nullopt, 5000}, {"", 5000},   {"250", 250},  {"0", 0},      {"3600000", 3600000},
        {"3600001", 5000},    {"-1", 5000}, {"12x", 5000}, {"abc", 5000}, {" 7", 5000},
    };
    for (const auto& [value, ms] : cases) {
        const test::ScopedEnv env("TARVIK_DB_LOCK_TIMEOUT_MS", value);
        EXPECT_EQ(ProjectLockTimeout().count(), ms) << value.value_or("(unset)");
    }
}

// A complete enumeration of the data points in a read bracket gathers what the look-ups by
// ID read; they answer from it in later brackets only while the table is unchanged: a
// change by another connection or a model replaced through this one is seen at once.
TEST(ProjectDbTest, DataPointLookUpsAfterTheEnumerationFollowEveryChangeOfTheTable) {
    std::string points;
    for (int id = 1; id <= 3000; ++id) {  // more than one batch of the enumeration
        points += fmt::format(R"({}{{"id": {}, "name": "p{}", "type": {}}})", id > 1 ? ", " : "", id, id, id % 7);
    }
    ProjectFixture f(R"({"dataPoints": [)" + points + "]}");
    ASSERT_TRUE(test::ExecuteOn(f.databaseFile(), "UPDATE data_points SET type = 70000 WHERE id = 2500"));
    auto m = f.openAnother();
    // Runs one complete enumeration in a bracket of its own and returns how many records came. It
    // captures m by reference, so it follows when m is replaced by a new connection below.
    const auto enumerate = [&] {
        EXPECT_EQ(m->BeginRead(), 1);
        DataPointRecord r;
        int n = 0;
        for (int first = 1; m->GetDataPoint(first, r) == kDelivered; first = 0)
            ++n;
        EXPECT_EQ(m->EndRead(), 1);
        return n;
    };
    // Asks for one type in a bracket of its own, so each call meets the table as it is at that
    // moment and has to decide again whether what was gathered earlier still holds.
    const auto typeIn = [&](std::uint32_t id) {
        EXPECT_EQ(m->BeginRead(), 1);
        const std::uint16_t type = m->GetDataPointType(id);
        EXPECT_EQ(m->EndRead(), 1);
        return type;
    };
    EXPECT_EQ(enumerate(), 2499);  // it stops at the damaged row: nothing gathered
    EXPECT_FALSE(m->ReadFailure().empty());
    EXPECT_EQ(typeIn(2499), 2499 % 7);
    ASSERT_TRUE(test::ExecuteOn(f.databaseFile(), "UPDATE data_points SET type = 3 WHERE id = 2500"));
    // The earlier connection has recorded the failure at data point 2500, so the complete
    // enumeration starts with a new one after the row was put right.
    m = f.openAnother();
    EXPECT_EQ(enumerate(), 3000);
    ASSERT_EQ(m->BeginRead(), 1);
    // The types follow id % 7, with two exceptions that show where the answer came from: 2500
    // would give 1 but holds the 3 set by SQL, and 3001 does not exist and gives 0. Data point 7
    // has a genuine 0.
    for (const auto& [id, type] : std::vector<std::pair<std::uint32_t, int>>{
             {1, 1}, {1024, 2}, {1025, 3}, {2500, 3}, {3000, 4}, {7, 0}, {3001, 0}}) {
        EXPECT_EQ(m->GetDataPointType(id), type) << id;
    }
    EXPECT_EQ(m->EndRead(), 1);
    EXPECT_EQ(typeIn(10), 3);

    // Another connection changes a type, then damages a row: the next brackets see both.
    ASSERT_TRUE(test::ExecuteOn(f.databaseFile(), "UPDATE data_points SET type = 6 WHERE id = 10"));
    EXPECT_EQ(typeIn(10), 6);
    ASSERT_TRUE(test::ExecuteOn(f.databaseFile(), "UPDATE data_points SET properties = -1 WHERE id = 11"));
    // The damage is in the properties and not in the type asked for, yet the answer is 0: a row
    // with one value out of range is refused as a whole.
    EXPECT_EQ(typeIn(11), 0);
    EXPECT_EQ(m->ReadFailure(), "Project database '" + f.databaseFile().string() +
                                    "': data point 11: the column 'properties' holds -1, outside 0 .. 65535");

    // A model replaced through this connection.
    ProjectData replaced;
    replaced.dataPoints.push_back(ProjectDataPoint{});
    replaced.dataPoints.back().nId = 10;
    replaced.dataPoints.back().strName = "ten";
    replaced.dataPoints.back().nType = 5;
    // The replacement goes through although this connection has a read failure recorded; unlike a
    // lock failure, that does not bar later changes.
    ASSERT_NE(m->ReplaceModel(replaced), 0) << m->lastError();
    EXPECT_EQ(typeIn(10), 5);
    // Data point 12 had the type 12 % 7 = 5 before the replacement removed it, so an answer from
    // rows gathered earlier would show as 5.
    EXPECT_EQ(typeIn(12), 0);
}

TEST(ProjectDbTest, RecordsCarryTheirFieldsAtTheDocumentedOffsets) {
    // The numbers 258 and 513 are chosen because their two low bytes differ: 258 is 0x0102 and
    // gives 02 01, 513 is 0x0201 and gives 01 02. A swapped byte order would go unnoticed with a
    // small number's neighbour bytes at zero.
    ProjectFixture f(R"json({
      "drivers": [{"number": 258, "name": "D", "type": "CANOPEN", "secondText": "S", "parameters": "P"}],
      "devices": [{"number": 2, "name": "Dev", "type": "PLC", "driver": -1, "node": "3",
                   "parameters": "x;folder;rest"}],
      "dataPoints": [{"id": 513, "name": "N", "description": "De", "selfDefined": true, "definition": "d|Long|0|0|1",
                      "type": 32, "device": 2, "eValue": "1", "unit": "m", "accessType": 2, "elementCount": 4,
                      "logicalId": 9}]})json");
    ProjectModel& m = f.model();
    DriverRecord dr;
    ASSERT_EQ(m.GetDriver(1, dr), 0);
    EXPECT_EQ(Bytes(dr.bytes, 12, 2), (std::vector<std::uint8_t>{'D', 0}));
    EXPECT_EQ(Bytes(dr.bytes, 43, 8), (std::vector<std::uint8_t>{'C', 'A', 'N', 'O', 'P', 'E', 'N', 0}));
    EXPECT_EQ(Bytes(dr.bytes, 52, 2), (std::vector<std::uint8_t>{'S', 0}));
    EXPECT_EQ(Bytes(dr.bytes, 63, 2), (std::vector<std::uint8_t>{'P', 0}));
    EXPECT_EQ(Bytes(dr.bytes, 320, 2), (std::vector<std::uint8_t>{0x02, 0x01}));

    DeviceRecord dev;
    std::array<std::uint8_t, 400> params;
    // Filled with a value that is not zero, so that the zero byte found after the text was written
    // by the call. The text has 13 characters, which puts its end at index 13.
    params.fill(0xEE);
    ASSERT_EQ(m.GetDevice(1, dev, params), 0);
    EXPECT_EQ(Bytes(dev.bytes, 12, 2), (std::vector<std::uint8_t>{2, 0}));
    EXPECT_EQ(Bytes(dev.bytes, 14, 4), (std::vector<std::uint8_t>{'D', 'e', 'v', 0}));
    EXPECT_EQ(Bytes(dev.bytes, 63, 4), (std::vector<std::uint8_t>{'P', 'L', 'C', 0}));
    // A device without a driver has the number -1, which as a 16-bit value is FF FF.
    EXPECT_EQ(Bytes(dev.bytes, 104, 2), (std::vector<std::uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(Bytes(dev.bytes, 106, 2), (std::vector<std::uint8_t>{'3', 0}));
    EXPECT_EQ(FixedTextToUtf8(params), "x;folder;rest");
    EXPECT_EQ(params[13], 0);

    DataPointRecord dp;
    ASSERT_EQ(m.GetDataPoint(1, dp), 0);
    EXPECT_EQ(Bytes(dp.bytes, 12, 4), (std::vector<std::uint8_t>{0x01, 0x02, 0, 0}));
    EXPECT_EQ(Bytes(dp.bytes, 16, 2), (std::vector<std::uint8_t>{'N', 0}));
    EXPECT_EQ(Bytes(dp.bytes, 47, 3), (std::vector<std::uint8_t>{'D', 'e', 0}));
    // The self-defined mark is stored as the character 8 and not as a number, so it has to be
    // compared with the character.
    EXPECT_EQ(dp.bytes[96], '8');
    EXPECT_EQ(dp.definitionText(), "d|Long|0|0|1");
    // Type and device number are neighbouring 16-bit values, 32 and 2, and are checked in one go.
    EXPECT_EQ(Bytes(dp.bytes, 146, 4), (std::vector<std::uint8_t>{32, 0, 2, 0}));
    EXPECT_EQ(Bytes(dp.bytes, 167, 2), (std::vector<std::uint8_t>{'1', 0}));
    EXPECT_EQ(Bytes(dp.bytes, 252, 2), (std::vector<std::uint8_t>{'m', 0}));
    EXPECT_EQ(Bytes(dp.bytes, 274, 2), (std::vector<std::uint8_t>{2, 0}));
    EXPECT_EQ(Bytes(dp.bytes, 280, 2), (std::vector<std::uint8_t>{4, 0}));
    EXPECT_EQ(Bytes(dp.bytes, 484, 2), (std::vector<std::uint8_t>{9, 0}));
}

TEST(ProjectDbTest, CalendarStructureHoldsActionsAndSwitchingTimes) {
    ProjectFixture f(R"json({"calendars": [{"id": 3, "name": "Week", "actions": [
        {"kind": 5, "table": 2, "params": [10, 6, 1, 0, 0, 0]}],
        "switchTimes": [{"table": 2, "entries": [[6, 30, 1, 0], [18, 0, 0, 0]]}]}]})json");
    std::uint32_t id = 0;
    std::array<std::uint8_t, 260> name{};
    CalendarStructure c;
    ASSERT_EQ(f.model().GetKalenderStruktur(1, id, name, c), 0);
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(FixedTextToUtf8(name), "Week");
    EXPECT_EQ(Bytes(c.bytes, 0, 4), (std::vector<std::uint8_t>{1, 0, 1, 0}));
    // An action takes eight bytes here: its kind, its table and the six parameters, one byte each,
    // in the order of the project file.
    EXPECT_EQ(Bytes(c.bytes, 4, 8), (std::vector<std::uint8_t>{5, 2, 10, 6, 1, 0, 0, 0}));
    // The switching times of table 2 start 64 bytes behind offset 404. An entry has four bytes, so
    // 6:30 is followed directly by 18:00.
    EXPECT_EQ(Bytes(c.bytes, 404 + 64, 8), (std::vector<std::uint8_t>{6, 30, 1, 0, 18, 0, 0, 0}));
    EXPECT_NE(f.model().GetKalenderStruktur(0, id, name, c), 0);
}

TEST(ProjectDbTest, AFolderWithoutDatabaseIsAnEmptyModelCreatedOnTheFirstChange) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "dev");
    auto m = CreateProjectModel();
    // Selecting a folder that has no database succeeds, and the reads below find an empty project
    // without making a file. A folder that does not exist is refused, as the last check shows.
    ASSERT_NE(m->SetDevicePath((dir / "dev").string()), 0);
    DataPointRecord dp;
    EXPECT_NE(m->GetDataPoint(1, dp), 0);
    EXPECT_EQ(m->GetMaskCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "dev" / "project.db"));
    const std::string menu = (dir / "dev" / "MENU").string();
    // db_create_dbf is given a path whose last part is the table and whose folder has to be the
    // selected device's. The same table name one folder up is refused.
    EXPECT_NE(m->db_create_dbf(menu), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "dev" / "project.db"));
    EXPECT_EQ(m->db_create_dbf((dir / "MENU").string()), 0);  // another folder
    EXPECT_EQ(m->SetDevicePath((dir / "missing").string()), 0);
}

TEST(ProjectDbTest, RefusesDamagedForeignAndNewerDatabases) {
    test::TempDir dir;
    auto m = CreateProjectModel();
    // 4096 letters x are a full block without SQLite's file header, so the refusal comes from the
    // content and not from a file that is too short.
    dir.write("damaged/project.db", std::string(4096, 'x'));
    EXPECT_EQ(m->SetDevicePath((dir / "damaged").string()), 0);
    EXPECT_NE(m->lastError().find("damaged or is not a project database"), std::string::npos) << m->lastError();

    // Makes a database by plain SQL in a folder of its own. The file is called Project.DB, so
    // these cases also depend on the name being found whatever its case. An ASSERT that fails in
    // here leaves the lambda and not the test.
    auto make = [&](const char* folder, const char* sql) {
        std::filesystem::create_directories(dir / folder);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / folder / "Project.DB").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    make("foreign", "CREATE TABLE t (x)");
    EXPECT_EQ(m->SetDevicePath((dir / "foreign").string()), 0);
    EXPECT_NE(m->lastError().find("not a project database of this system"), std::string::npos) << m->lastError();

    // The application ID is the accepted one, so the refusal rests on the schema version alone;
    // without the ID the file would be refused as foreign before its version counted.
    make("newer", "PRAGMA application_id = 1414550084; PRAGMA user_version = 99;");
    EXPECT_EQ(m->SetDevicePath((dir / "newer").string()), 0);
    EXPECT_NE(m->lastError().find("schema version 99"), std::string::npos) << m->lastError();
    EXPECT_EQ(test::readBytes(dir / "newer" / "Project.DB").size() > 0, true);  // left as it was

    // A SQLite file without the schema (what a stopped first import used to
    // leave) is refused, never initialised as an empty project, and left as it was.
    const struct {
        const char* folder;
        const char* sql;
        // The middle of the message: the check below puts the file's path before it and the advice
        // to make the database again after it.
        const char* expected;
    } unfinished[] = {
        {"fresh", "PRAGMA user_version = 0;", "is damaged: it holds no tables (schema version 0)"},
        {"app-id-only", "PRAGMA application_id = 1414550084;", "is damaged: it holds no tables (schema version 0)"},
        {"some-tables", "PRAGMA application_id = 1414550084; CREATE TABLE project_info (key TEXT PRIMARY KEY, value)",
         "is damaged: it holds none of the project's tables (schema version 0)"},
    };
    for (const auto& c : unfinished) {
        make(c.folder, c.sql);
        const std::filesystem::path file = dir / c.folder / "Project.DB";
        // The bytes are kept from before the selection and compared at the end, which would reveal
        // even a change that leaves the file's size alone.
        const std::string before = test::readBytes(file);
        ASSERT_FALSE(before.empty()) << c.folder;
        EXPECT_EQ(m->SetDevicePath((dir / c.folder).string()), 0) << c.folder;
        EXPECT_EQ(m->lastError(), "'" + file.string() + "' " + c.expected +
                                      ". Remove it and make the device's database again with 'tarvik-project import' "
                                      "or 'tarvik-project init'.");
        EXPECT_FALSE(m->HasDatabase()) << c.folder;
        EXPECT_EQ(m->wtext_add_string(u"x"), 0u) << c.folder;  // no device selected: nothing is made
        EXPECT_TRUE(test::readBytes(file) == before) << c.folder;
        // Exactly one entry may be left in the folder: neither a write-ahead log from opening the
        // file nor a new database under a temporary name.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / c.folder), {}), 1) << c.folder;
    }
}

// The names in a device folder, sorted.
std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    // A directory iterator gives the names in no particular order, so they are sorted to be
    // comparable with a fixed list.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A new database is made under a temporary name beside project.db and renamed
// into place only once its first change is committed, with its write-ahead log
// closed first; a first change that fails leaves nothing at all.
TEST(ProjectDbTest, ANewDatabaseComesIntoPlaceOnlyWithItsFirstCommittedChange) {
    test::TempDir dir;
    const std::filesystem::path device = dir / "dev";
    std::filesystem::create_directories(device);
    auto m = CreateProjectModel();
    ASSERT_NE(m->SetDevicePath(device.string()), 0) << m->lastError();

    std::vector<std::string> during;
    // The callback looks at the folder while the replacement is under way and then returns false,
    // which makes the first change fail after the temporary file exists.
    const auto refused = [&](ProjectRecordSink&) {
        during = FolderNames(device);
        return false;
    };
    EXPECT_EQ(m->ReplaceModelFrom(refused), 0);
    // Without this check the loop after it would pass on an empty list, for instance if the
    // callback had not been called.
    ASSERT_FALSE(during.empty());  // the file under its temporary name, with its -wal and -shm
    for (const std::string& name : during)
        EXPECT_TRUE(name.starts_with("project.db.new-")) << name;
    EXPECT_TRUE(FolderNames(device).empty());
    EXPECT_FALSE(m->HasDatabase());

    ProjectData data;
    data.texts.push_back({7, 0, false, {{1031, "Kessel"}}});
    ASSERT_NE(m->ReplaceModel(data), 0) << m->lastError();
    EXPECT_TRUE(m->HasDatabase());
    // While the connection is open, the log files that belong to project.db may stand beside it,
    // so only the beginning of the names is checked. The loop after it rules out a temporary name
    // that was left behind.
    for (const std::string& name : FolderNames(device))
        EXPECT_TRUE(name.starts_with("project.db")) << name;
    for (const std::string& name : FolderNames(device))
        EXPECT_EQ(name.find(".new-"), std::string::npos) << name;
    // Selecting another folder closes the current connection, after which the log files are gone.
    // The folder does not exist and the call's result is not looked at, since closing is all that
    // is wanted.
    m->SetDevicePath((dir / "elsewhere").string());  // the connection closes
    EXPECT_EQ(FolderNames(device), std::vector<std::string>{"project.db"});
    auto reader = CreateProjectModel();
    ASSERT_NE(reader->SetDevicePath(device.string()), 0) << reader->lastError();
    const auto back = reader->ReadModel();
    ASSERT_TRUE(back);
    ASSERT_EQ(back->texts.size(), 1u);
    EXPECT_EQ(back->texts[0].nId, 7u);

    // In a bracket the database comes into place when the bracket's transaction is committed.
    const std::filesystem::path bracketed = dir / "bracketed";
    std::filesystem::create_directories(bracketed);
    ASSERT_NE(m->SetDevicePath(bracketed.string()), 0);
    ASSERT_NE(m->dbank_open(), 0);
    ASSERT_NE(m->wtext_add_string(u"Pumpe"), 0u) << m->lastError();
    // Inside the group the first change has been made but not committed, so the file still has its
    // temporary name. It becomes project.db with dbank_close.
    for (const std::string& name : FolderNames(bracketed))
        EXPECT_TRUE(name.starts_with("project.db.new-")) << name;
    ASSERT_NE(m->dbank_close(), 0) << m->lastError();
    m->SetDevicePath((dir / "elsewhere").string());
    EXPECT_EQ(FolderNames(bracketed), std::vector<std::string>{"project.db"});
    ASSERT_NE(reader->SetDevicePath(bracketed.string()), 0) << reader->lastError();
    EXPECT_EQ(reader->GetLangTextCount(), 1);
}

// The cause of a failure named from SQLite's extended result code and the system's error.
TEST(ProjectDbTest, AFailureNamesItsCause) {
    struct Case {
        int nCode;
        int nErrno;
        const char* pszMessage;
        std::string strCause;
    };
    // The system's error goes first where it tells more than SQLite's code: a failed write with
    // ENOSPC is a full disk, although SQLite calls it an I/O error. With no system error, the
    // extended code names the operation, as for fsync. Codes that are not I/O errors keep SQLite's
    // own message.
    const Case cases[] = {
        {SQLITE_FULL, 0, "database or disk is full", "disk full"},
        {SQLITE_IOERR_WRITE, ENOSPC, "disk I/O error", "disk full"},
        {SQLITE_IOERR_SHMSIZE, ENOSPC, "disk I/O error", "disk full"},
        {SQLITE_IOERR_WRITE, EFBIG, "disk I/O error",
         "file too large: the file-size limit of the process (RLIMIT_FSIZE) was reached"},
        {SQLITE_IOERR_WRITE, EDQUOT, "disk I/O error", "disk quota exceeded"},
        {SQLITE_IOERR_READ, EIO, "disk I/O error",
         std::string("I/O error while reading the file: ") + std::strerror(EIO)},
        {SQLITE_IOERR_FSYNC, 0, "disk I/O error", "I/O error while syncing the file to disk"},
        {SQLITE_IOERR, 0, "disk I/O error", "I/O error"},
        {SQLITE_CORRUPT, 0, "database disk image is malformed", "database disk image is malformed"},
        {SQLITE_NOTADB, 0, "file is not a database", "file is not a database"},
        {SQLITE_CONSTRAINT_UNIQUE, 0, "UNIQUE constraint failed: texts.id", "UNIQUE constraint failed: texts.id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszMessage);
        EXPECT_EQ(SqliteFailureCause(c.nCode, c.nErrno, c.pszMessage), c.strCause);
    }
    // Just the two codes that speak about the content of the file count as damage here. A full
    // disk or a failed operation on the shared-memory file says nothing against the database.
    EXPECT_TRUE(IsDamage(SQLITE_CORRUPT));
    EXPECT_TRUE(IsDamage(SQLITE_NOTADB));
    EXPECT_FALSE(IsDamage(SQLITE_IOERR_SHMSIZE));
    EXPECT_FALSE(IsDamage(SQLITE_FULL));
}

// A sound database that cannot be opened because no file may grow (a file-size
// limit, as a full disk) is not called damaged: the message names the cause.
TEST(ProjectDbTest, ASoundDatabaseUnderAFileSizeLimitIsNotCalledDamaged) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "dev");
    {
        // The model lives in a block of its own so that its connection closes at the end. The -shm
        // file has to be gone, as checked below, because opening must need to make it anew and so
        // run into the limit.
        auto m = CreateProjectModel();
        ASSERT_NE(m->SetDevicePath((dir / "dev").string()), 0);
        ASSERT_NE(m->db_create_dbf((dir / "dev" / "MENU").string()), 0);
    }
    ASSERT_TRUE(std::filesystem::exists(dir / "dev" / "project.db"));
    ASSERT_FALSE(std::filesystem::exists(dir / "dev" / "project.db-shm"));
    auto m = CreateProjectModel();
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it leaves the
    // write to fail with EFBIG, which is what the message is to name.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit none = old;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again without special rights.
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    // The result is kept and checked later: with the limit in force the test's own output to a
    // file could fail, and an ASSERT here would leave the test before limit and handler are
    // restored.
    const int opened = m->SetDevicePath((dir / "dev").string());
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(m->lastError(), "Project database '" + (dir / "dev" / "project.db").string() +
                                  "': cannot be opened (file too large: the file-size limit of the process "
                                  "(RLIMIT_FSIZE) was reached)");
    const int again = m->SetDevicePath((dir / "dev").string());  // without the limit, the same file opens
    EXPECT_NE(again, 0) << m->lastError();
}

TEST(ProjectDbTest, AReadOfADamagedPageFailsAndNeverReadsAsTheEnd) {
    std::string json = R"json({"dataPoints": [)json";
    for (int i = 1; i <= 5000; ++i) {
        json += fmt::format(R"({}{{"id": {}, "name": "Punkt_{}", "description": "Beschreibung des Punktes {}"}})",
                            i == 1 ? "" : ",", i, i, i);
    }
    ProjectFixture f(json + "]}");
    // Selecting another folder closes the fixture's connection, so the page is damaged in a file
    // that no connection holds open and is read from disk afterwards.
    f.model().SetDevicePath(f.dir().path().string());  // the fixture's connection closes
    ASSERT_NE(test::DamageTablePage(f.databaseFile(), "data_points"), 0u);
    auto m = CreateProjectModel();
    ASSERT_NE(m->SetDevicePath(f.deviceFolder().string()), 0) << m->lastError();
    // Selecting the device succeeds and records no failure, since the damage is in a page of the
    // table that has not been read yet.
    EXPECT_EQ(m->ReadFailure(), "");
    DataPointRecord dp;
    int result = 0;
    int delivered = 0;
    // The result is kept from the loop's condition, as the loop ends in the same way for the end
    // of the data and for a failure. Only the value tells whether the records delivered are the
    // complete set.
    for (int first = 1; (result = m->GetDataPoint(first, dp)) == kDelivered; first = 0)
        ++delivered;
    EXPECT_EQ(result, kReadFailed);
    EXPECT_GT(delivered, 0);  // the batches before the damaged page
    EXPECT_LT(delivered, 5000);
    EXPECT_NE(m->ReadFailure().find(f.databaseFile().string()), std::string::npos) << m->ReadFailure();
    EXPECT_NE(m->ReadFailure().find("database disk image is malformed"), std::string::npos) << m->ReadFailure();
    // Selecting the device again starts without a failure.
    ASSERT_NE(m->SetDevicePath(f.deviceFolder().string()), 0);
    EXPECT_EQ(m->ReadFailure(), "");
}

TEST(ProjectDbTest, AMissingTableIsDamageExceptTheMenuTableThatIsMadeAgain) {
    ProjectFixture f(R"json({"menus": [{"id": 1, "file": "main.mnu"}]})json");
    f.model().SetDevicePath(f.dir().path().string());
    ASSERT_TRUE(test::ExecuteOn(f.databaseFile(), "DROP TABLE menus"));
    auto m = CreateProjectModel();
    // A missing menu table does not keep the device from being selected; the failure comes with
    // the first read of the menus. For the font table below, the selection itself is refused.
    ASSERT_NE(m->SetDevicePath(f.deviceFolder().string()), 0) << m->lastError();
    MenuRecord menu;
    EXPECT_EQ(m->GetMenuStructure(1, menu), kReadFailed);
    EXPECT_NE(m->ReadFailure().find("no such table: menus"), std::string::npos) << m->ReadFailure();
    EXPECT_NE(m->db_create_dbf((f.deviceFolder() / "MENU").string()), 0) << m->lastError();
    // The table made again is empty: the read now ends with kNoMore and no longer fails, but the
    // entry main.mnu does not come back.
    EXPECT_EQ(m->GetMenuStructure(1, menu), kNoMore);

    ASSERT_TRUE(test::ExecuteOn(f.databaseFile(), "DROP TABLE fonts"));
    EXPECT_EQ(m->SetDevicePath(f.deviceFolder().string()), 0);
    EXPECT_EQ(m->lastError(), "'" + f.databaseFile().string() + "' is damaged: its table 'fonts' is missing.");
}

TEST(ProjectDbTest, AnEmptyDatabaseFileIsNoDatabaseUntilTheFirstChange) {
    test::TempDir dir;
    dir.write("dev/project.db", "");
    auto m = CreateProjectModel();
    ASSERT_NE(m->SetDevicePath((dir / "dev").string()), 0) << m->lastError();
    EXPECT_FALSE(m->HasDatabase());
    // Selecting the device leaves the file at its zero bytes. It gets its content with the first
    // change, just as a missing file would be made then.
    EXPECT_EQ(std::filesystem::file_size(dir / "dev" / "project.db"), 0u);
    EXPECT_NE(m->db_create_dbf((dir / "dev" / "MENU").string()), 0) << m->lastError();
    EXPECT_TRUE(m->HasDatabase());
    EXPECT_TRUE(m->Check().empty());
}

TEST(ProjectDbTest, CheckReportsTextsOnlyOtherLanguagesHaveOutsideTheDefaultLanguagesTexts) {
    ProjectFixture f(R"json({"defaultLanguage": 1031, "texts": [
      {"id": 1, "texts": {"1033": "one"}},
      {"id": 3, "texts": {"1031": "drei", "1033": "three"}},
      {"id": 4, "texts": {"1036": "quatre"}},
      {"id": 5, "texts": {"1031": "fünf"}},
      {"id": 9, "texts": {"1036": "neuf", "1033": "nine"}}]})json");
    // The default language has texts 3 and 5, which sets the range. Text 4 has no German wording
    // either but lies inside it and is not reported, while 1 and 9 lie outside. The languages are
    // listed in ascending order, although text 9 names 1036 first.
    EXPECT_EQ(f.model().Check(),
              (std::vector<std::string>{
                  "text 1 (languages 1033) lies outside the default language's texts 3 to 5: the panel cannot find it",
                  "text 9 (languages 1033, 1036) lies outside the default language's texts 3 to 5: the panel cannot "
                  "find it"}));

    // With no text at all in the default language there is no range to compare with, so the report
    // has a wording of its own.
    ProjectFixture none(R"json({"texts": [{"id": 2, "texts": {"1033": "two"}}]})json");
    EXPECT_EQ(none.model().Check(),
              (std::vector<std::string>{"text 2 (languages 1033): the default language 1031 has no text at all, so "
                                        "the image holds no text"}));
}

TEST(ProjectDbTest, StoredValuesOutOfTheirRangeFailTheReadAndCheckNamesEveryOne) {
    ProjectFixture f(R"json({"dataPoints": [{"id": 1, "name": "a", "type": 16}, {"id": 2, "name": "b"}],
      "texts": [{"id": 7, "texts": {"1031": "x"}}], "masks": [{"name": "M", "id": 1}]})json");
    // The three faults are of different kinds: a number too large, a text in a number's column and
    // a negative number. SQLite stores a text that is no number as it is even in a numeric column,
    // so the reader has to check the kind as well as the range.
    ASSERT_TRUE(test::ExecuteOn(f.databaseFile(), "UPDATE data_points SET type = 9223372036854775807 WHERE id = 2"));
    ASSERT_TRUE(test::ExecuteOn(f.databaseFile(), "UPDATE texts SET logical_id = 'abc' WHERE id = 7"));
    ASSERT_TRUE(test::ExecuteOn(f.databaseFile(), "UPDATE mask_fields SET x = -1"));
    const std::string file = f.databaseFile().string();
    auto m = f.openAnother();
    DataPointRecord dp;
    // The sound row in front is still delivered; the failure comes with the row that holds the
    // value, not with the start of the enumeration.
    EXPECT_EQ(m->GetDataPoint(1, dp), kDelivered);
    EXPECT_EQ(dp.dataType(), 16);
    EXPECT_EQ(m->GetDataPoint(0, dp), kReadFailed);  // never narrowed to 65535
    EXPECT_EQ(m->ReadFailure(), "Project database '" + file +
                                    "': data point 2: the column 'type' holds 9223372036854775807, outside 0 .. 65535");
    LangTextRecord text;
    EXPECT_EQ(m->GetDefaultLangText(1, text), kReadFailed);  // never read as 0
    EXPECT_EQ(m->lastError(), "Project database '" + file +
                                  "': text 7: the column 'logical_id' holds the text 'abc' where a number belongs");
    MaskStructure mask;
    // GetMaskByIndex gives -1 for a failed read and for an index past the end alike, so
    // ReadFailure is needed to tell the two apart.
    EXPECT_EQ(m->GetMaskByIndex(0, mask), -1);
    EXPECT_FALSE(m->ReadModel());

    // Unlike the reads, the check does not stop at the first fault but goes through the tables and
    // gives one line for each. The mask's background is reported as field 0.
    EXPECT_EQ(m->Check(),
              (std::vector<std::string>{
                  "data_points 2: the column 'type' holds 9223372036854775807, not a number in 0 .. 65535",
                  "texts 7 (language 1031): the column 'logical_id' holds 'abc', not a number in 0 .. 65535",
                  "mask_fields mask 'M' field 0: the column 'x' holds -1, not a number in 0 .. 65535"}));
}

// A field text that cannot be packed would give a structure packed in part: the read fails.
TEST(ProjectDbTest, AFieldTextThatCannotBePackedFailsTheRead) {
    ProjectFixture f(R"json({"masks": [{"name": "M", "id": 1, "fields": {"width": 320}}]})json");
    // The text breaks off after the height's colon. The width before it could be read, which is
    // exactly the structure packed in part that must not be delivered.
    ASSERT_TRUE(
        test::ExecuteOn(f.databaseFile(), R"sql(UPDATE mask_fields SET fields = '{"width": 320, "height": ')sql"));
    auto m = f.openAnother();
    MaskStructure s;
    EXPECT_EQ(m->GetMaskByIndex(0, s), -1);
    EXPECT_NE(m->ReadFailure().find("mask 'M' field 0: damaged field text"), std::string::npos) << m->ReadFailure();
    EXPECT_NE(m->ReadFailure().find(f.databaseFile().string()), std::string::npos) << m->ReadFailure();
    // The other ways to the same row fail too, each with its own value: -1 for the look-ups by ID
    // and index, kReadFailed for the element calls and 0 for msk_fld_select, where it looks the
    // same as a row not found.
    EXPECT_EQ(m->GetMaskByID(1, s), -1);
    EXPECT_EQ(m->GetMaskElementByIndex(0, "M", s), kReadFailed);
    EXPECT_EQ(m->GetMaskElement(1, s), kReadFailed);
    DbHandle h;
    ASSERT_NE(m->db_open("MSKFLD", h, 1, 0), 0);
    EXPECT_EQ(m->msk_fld_select(h, s, 2, 0, "MSK_ID", fmt::sprintf("%10lu", 1ul)), 0);
}

TEST(ProjectDbTest, AFailedReplaceChangesNothing) {
    ProjectFixture f(R"json({"dataPoints": [{"id": 1, "name": "a"}]})json");
    const std::string before = ProjectToJson(*f.model().ReadModel());
    ProjectData bad = *f.model().ReadModel();
    // The copy is valid up to this entry, so the failure comes from the second data point and the
    // message names it by its index, 1. The first would be acceptable on its own and still must
    // not be stored.
    bad.dataPoints.push_back(bad.dataPoints[0]);  // the same ID twice
    EXPECT_EQ(f.model().ReplaceModel(bad), 0);
    EXPECT_NE(f.model().lastError().find("$.dataPoints[1].id"), std::string::npos) << f.model().lastError();
    // The whole project is compared as JSON text, so a table emptied or filled in part by the
    // failed replacement would show wherever it happened.
    EXPECT_EQ(ProjectToJson(*f.model().ReadModel()), before);
}

TEST(ProjectCatalogueTest, FieldsLieInsideTheStructureWithoutOverlap) {
    std::string error;
    EXPECT_TRUE(CheckCatalogue(&error)) << error;
}

TEST(ProjectCatalogueTest, UnpackAndPackGiveEveryStructureBack) {
    // A fixed seed with a simple generator gives the same bytes in each run, so a failure can be
    // repeated. The multiplication wraps in 32 bits, which is defined for unsigned numbers.
    std::uint32_t seed = 12345;
    auto rnd = [&] { return seed = seed * 1103515245u + 12345u; };
    for (std::uint32_t type = 0; type <= 18; ++type) {
        MaskStructure s;
        // Random bytes also fill the places that no field names, so the round trip has to carry
        // those along. The generator's upper bits are used, as the low bits of such a generator
        // repeat after a few steps.
        for (auto& b : s.bytes)
            b = static_cast<std::uint8_t>(rnd() >> 16);
        const std::string name = "MASK_" + std::to_string(type);
        // The name is padded with blanks to its 30 bytes because the way back writes it like that;
        // random characters or another padding could not be given back byte for byte. The two
        // bytes behind it stay random and have to return as well.
        std::string padded = name;
        padded.resize(30, ' ');
        std::copy(padded.begin(), padded.end(), s.bytes.begin());
        // The type is set after the random fill, which covered these four bytes too, as it decides
        // which fields the bytes are split into.
        s.setU32(0x30, type);
        const ProjectMaskElement e = UnpackMaskStructure(s);
        EXPECT_EQ(e.strMask, name);
        MaskStructure back;
        PackMaskStructure(e, back);
        EXPECT_EQ(back.bytes, s.bytes) << "type " << type;
        // The second half of the way to the database and back: the fields are turned into the text
        // stored in the row, and reading that text must give the same names and numbers.
        std::string text = EncodeFieldsText(type, e.fields);
        std::map<std::string, std::vector<std::int64_t>> decoded;
        ASSERT_TRUE(DecodeFieldsText(text, decoded, nullptr)) << text;
        EXPECT_EQ(decoded, e.fields);
    }
}

}  // namespace
}  // namespace tarvik
