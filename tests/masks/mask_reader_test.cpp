// The mask compiler over real projects: mask records with their heads, lengths
// and end elements, the base-mask chain and the background rule, a missing base
// mask and a cycle, the reference checks with their messages, the EEPROM pairs,
// the key availability test with the deletion in the database, the desktop size
// write-back, the unsupported element, the refused logical ID, a mask too large
// for its 16-bit length and one that just fits, the firmware gates of the
// background's operable data point, the list box and the graph data logger.
#include "mask_project.h"

#include "services/project_model.h"

#include <gtest/gtest.h>

#include <map>

#include <fmt/format.h>

namespace tarvik::test {
namespace {

constexpr std::uint32_t kMask = 4000000;

// A display field of kind 0 on data point 1 with font 0: Level0 ... Level3 differ from the defaults.
std::string Label(int field, int id, std::string_view extra = "") {
    return fmt::format(
        R"({{"field": {}, "id": {}, "type": "displayField", "x": {}, "fields": {{"dataPoint": 1, "font": 3{}}}}})",
        field, id, field, extra);
}

std::vector<std::uint32_t> Ids(const MaskRecord& m) {
    std::vector<std::uint32_t> ids;
    for (const RecordBytes& e : m.elements) {
        ids.push_back(U32(e, 4));
    }
    return ids;
}

TEST(MaskReaderTest, ProjectWithoutMasks) {
    MaskProject p("{}");
    ASSERT_EQ(p.Compile(), 1);
    EXPECT_EQ(p.masks().Size(), 0u);
    EXPECT_EQ(p.ProgressLines().back(), "Generierte Masken :");
    EXPECT_TRUE(p.Messages().empty());
}

TEST(MaskReaderTest, MaskWithoutElementsAndTheDefaultComponentsMask) {
    MaskProject p(R"json({"masks": [
        {"name": "!DEFAULT_COMPONENTS", "id": 1, "fields": {"width": 200, "height": 100}},
        {"name": "EMPTY", "id": 7, "logicalId": 3, "x": 2, "y": 3, "fields": {"width": 200, "height": 100}}]})json");
    ASSERT_EQ(p.Compile(), 1);
    const std::vector<MaskRecord> masks = p.MaskRecords();
    ASSERT_EQ(masks.size(), 1u);  // "!DEFAULT_COMPONENTS" is no mask record
    EXPECT_EQ(masks[0].nResId, kMask + 7);
    EXPECT_EQ(masks[0].nLength, 12u + 24u + 16u);
    ASSERT_EQ(masks[0].elements.size(), 2u);
    // The background: kind 0 (0x1000), selector other (0x100000), Level0 only.
    EXPECT_EQ(masks[0].elements[0], ExpectedRecord(24, {{0, 1, 1},
                                                        {4, 4, kMask + 7},
                                                        {8, 4, 0x101000},
                                                        {12, 4, 24},
                                                        {16, 2, 2},
                                                        {18, 2, 3},
                                                        {20, 2, 200},
                                                        {22, 2, 100}}));
    EXPECT_EQ(masks[0].elements[1], RecordBytes(16, 0xFF));
    EXPECT_EQ(p.ProgressLines().back(), "  ... (4000007) 'EMPTY'");
    EXPECT_EQ(p.masks().Size(), 52u);
}

// MAIN (kind 0) on BASE (kind 1) on ROOT (kind 2): the deepest base mask's
// elements first, one background with MAIN's identity and MAIN's contents.
TEST(MaskReaderTest, BaseMaskChainOrderAndTheBackgroundRule) {
    for (const int kind : {0, 4, 5}) {
        SCOPED_TRACE(kind);
        MaskProject p(fmt::format(R"json({{"dataPoints": [{{"id": 1, "name": "P"}}], "masks": [
        {{"name": "MAIN", "id": 10, "x": 5, "y": 6, "logicalId": 4, "kind": {}, "fields": {{"width": 300, "baseMask": 20}},
          "elements": [{}]}},
        {{"name": "BASE", "id": 20, "kind": 1, "fields": {{"width": 222, "baseMask": 30}}, "elements": [{}, {}]}},
        {{"name": "ROOT", "id": 30, "kind": 2, "fields": {{"width": 111, "bitmap": 9}}, "elements": [{}]}}]}})json",
                                  kind, Label(1, 11), Label(1, 21), Label(2, 22), Label(1, 31)));
        theApp().m_mapDataPointIds.Assign("3000001", "P");
        ASSERT_EQ(p.Compile(), 1);
        const std::vector<MaskRecord> masks = p.MaskRecords();
        ASSERT_EQ(masks.size(), 3u);  // BASE, MAIN, ROOT in name order
        const MaskRecord& main = masks[1];
        EXPECT_EQ(main.nResId, kMask + 10);
        EXPECT_EQ(Ids(main),
                  (std::vector<std::uint32_t>{kMask + 10, kMask + 31, kMask + 21, kMask + 22, kMask + 11, 0xFFFFFFFF}));
        const RecordBytes& bg = main.elements[0];
        EXPECT_EQ(U16(bg, 16), 5u);  // MAIN's position
        EXPECT_EQ(U16(bg, 18), 6u);
        if (kind == 0) {
            EXPECT_EQ(U16(bg, 20), 300u);  // MAIN's contents
            EXPECT_EQ(U32(bg, 8) & 0xF000, 0x1000u);
        } else {
            EXPECT_EQ(U16(bg, 20), 111u);  // ROOT's contents: kind 2, its bitmap
            EXPECT_EQ(U32(bg, 8) & 0xF000, 0x3000u);
            EXPECT_EQ(U32(bg, 48), 1000009u);
        }
        // The record length is the sum of the element records and the head.
        std::uint32_t sum = 12;
        for (const RecordBytes& e : main.elements) {
            sum += static_cast<std::uint32_t>(e.size());
        }
        EXPECT_EQ(main.nLength, sum);
    }
}

TEST(MaskReaderTest, MissingBaseMaskAndACycle) {
    MaskProject p(R"json({"masks": [
        {"name": "A", "id": 1, "kind": 3, "fields": {"baseMask": 2}, "elements": [{"field": 1, "id": 11, "type": "ignored"}]},
        {"name": "B", "id": 2, "kind": 3, "fields": {"baseMask": 1}},
        {"name": "C", "id": 3, "kind": 3, "fields": {"baseMask": 99}}]})json");
    ASSERT_EQ(p.Compile(), 1);
    const std::vector<MaskRecord> masks = p.MaskRecords();
    ASSERT_EQ(masks.size(), 3u);  // the cycle A -> B -> A ends; C is compiled from itself
    EXPECT_EQ(Ids(masks[0]), (std::vector<std::uint32_t>{kMask + 1, 0xFFFFFFFF}));
    EXPECT_EQ(Ids(masks[2]), (std::vector<std::uint32_t>{kMask + 3, 0xFFFFFFFF}));
    EXPECT_EQ(p.Messages(), (std::vector<LoggedMessage>{{1999, "Maske oder Basismaske 'C' nicht gefunden.", "C", 99}}));
}

TEST(MaskReaderTest, ReferenceChecksNameMaskAndElement) {
    MaskProject p(R"json({"masks": [{"name": "MAIN", "id": 1, "kind": 3, "fields": {"caption": 5, "titleFont": 3},
        "elements": [
          {"field": 1, "id": 11, "type": "displayField", "kind": 2, "fields": {"dataPoint": 1, "font": 3,
            "text1": 5, "text2": 6, "exceptionDataPoints": [0, 4, 0, 0, 0]}},
          {"field": 2, "id": 12, "type": "inputField", "kind": 1, "fields": {"dataPoint": 0}},
          {"field": 3, "id": 13, "type": "key", "kind": 1, "fields": {"keyCode": 112, "followUpMask": 77}}]}]})json");
    theApp().m_mapDataPointIds.Assign("3000001", "P");
    const std::vector<std::uint32_t> texts = {2000005};
    ASSERT_EQ(p.Compile(texts, {}, kKnownFonts), 1);
    EXPECT_EQ(p.Messages(),
              (std::vector<LoggedMessage>{
                  {1999, "Maske 'MAIN', Element Anzeigefeld: Ausnahme-Datenpunkt unbekannt!", "MAIN", 11},
                  {1999, "Maske 'MAIN', Element Anzeigefeld: Text unbekannt!", "MAIN", 11},        // text2 6
                  {1999, "Maske 'MAIN', Element Eingabefeld: Datenpunkt unbekannt!", "MAIN", 12},  // 0 is tested
                  {1999, "Maske 'MAIN', Element Taster: Folgemaske existiert nicht!", "MAIN", 13},
              }));
}

TEST(MaskReaderTest, BackgroundChecks) {
    MaskProject p(R"json({"masks": [{"name": "MAIN", "id": 1, "fields": {"caption": 5, "titleFont": 3,
        "offsetDataPoint": 8, "moduleDataPoint": 9, "operableDataPoint": 10, "bitmap": 4}}]})json");
    ASSERT_EQ(p.Compile(), 1);
    EXPECT_EQ(p.Messages(), (std::vector<LoggedMessage>{
                                {1999, "Maske 'MAIN', Hintergrund: Font unbekannt!", "MAIN", 1},
                                {1999, "Maske 'MAIN', Hintergrund: Datenpunkt Offset unbekannt!", "MAIN", 1},
                                {1999, "Maske 'MAIN', Hintergrund: Datenpunkt Modul unbekannt!", "MAIN", 1},
                                {1999, "Maske 'MAIN', Hintergrund: Datenpunkt Offset unbekannt!", "MAIN", 1},
                                {1999, "Maske 'MAIN', Hintergrund: Bitmap Datei unbekannt!", "MAIN", 1},
                                {1999, "Maske 'MAIN', Hintergrund: Text unbekannt!", "MAIN", 1},
                            }));
}

// The background's operable data point (0x84) is checked and written from firmware 1.54 on.
TEST(MaskReaderTest, TheBackgroundsOperableDataPointFromFirmware154) {
    for (const int firmware : {153, 154}) {
        SCOPED_TRACE(firmware);
        MaskProject p(R"json({"masks": [{"name": "MAIN", "id": 1, "kind": 1, "fields": {"width": 200, "height": 100,
            "operableDataPoint": 10}}]})json",
                      {.nFirmware = firmware});
        ASSERT_EQ(p.Compile(), 1);
        const std::vector<LoggedMessage> unknown = {
            {1999, "Maske 'MAIN', Hintergrund: Datenpunkt Offset unbekannt!", "MAIN", 1}};
        EXPECT_EQ(p.Messages(), firmware >= 154 ? unknown : std::vector<LoggedMessage>{});
        const std::vector<MaskRecord> masks = p.MaskRecords();
        ASSERT_EQ(masks.size(), 1u);
        const RecordBytes& bg = masks[0].elements[0];
        if (firmware >= 154) {
            ASSERT_EQ(bg.size(), 72u);  // Level3 differs: nBedienbarDataPointID
            EXPECT_EQ(U32(bg, 64), 3000010u);
        } else {
            EXPECT_LT(bg.size(), 72u);  // no Level3: nBedienbarDataPointID stays 0, as in the default
        }
    }
}

// A list box needs firmware 1.54: below it the element is left out without a message,
// its references unchecked; from 1.54 on its references are checked and it is compiled.
TEST(MaskReaderTest, AListBoxBeforeFirmware154IsLeftOutSilently) {
    constexpr const char* kListBox = R"json({"masks": [{"name": "LIST", "id": 1, "kind": 3, "elements": [
        {"field": 1, "id": 11, "type": "listBox", "kind": 9, "fields": {"font": 8}}]}]})json";
    for (const int firmware : {153, 154}) {
        SCOPED_TRACE(firmware);
        MaskProject p(kListBox, {.nFirmware = firmware});
        ASSERT_EQ(p.Compile(), 1);
        const std::vector<LoggedMessage> checked = {
            {1999, "Maske 'LIST', Element Listbox: Font unbekannt!", "LIST", 11},
            {1999, "Maske 'LIST', Element Listbox: Datenpunkt unbekannt!", "LIST", 11}};
        EXPECT_EQ(p.Messages(), firmware >= 154 ? checked : std::vector<LoggedMessage>{});
        const std::vector<MaskRecord> records = p.MaskRecords();
        ASSERT_EQ(records.size(), 1u);
        const std::vector<std::uint32_t> withListBox = {kMask + 1, kMask + 11, 0xFFFFFFFF};
        const std::vector<std::uint32_t> without = {kMask + 1, 0xFFFFFFFF};
        EXPECT_EQ(Ids(records[0]), firmware >= 154 ? withListBox : without);
    }
}

// A data logger shown as a graph (display kind 2) needs firmware 2.10: below it the
// element is dropped with its message; from 2.10 on it is compiled without one.
TEST(MaskReaderTest, AGraphDataLoggerBeforeFirmware210IsDropped) {
    constexpr const char* kLogger = R"json({"masks": [{"name": "TREND", "id": 1, "kind": 3, "elements": [
        {"field": 1, "id": 11, "type": "dataLogger", "kind": 1, "fields": {"displayKind": 2}}]}]})json";
    std::map<int, std::size_t> elementRecords;
    for (const int firmware : {200, 209, 210}) {
        SCOPED_TRACE(firmware);
        MaskProject p(kLogger, {.nFirmware = firmware});
        theApp().m_mapDataPointIds.Assign("3000001", "T");  // the logger's data point
        ASSERT_EQ(p.Compile(), 1);
        const std::vector<LoggedMessage> dropped = {
            {1999, "Maske 'TREND', Element Datenlogger: Element Graph erst ab FW 2.10 verfügbar!", "TREND", 11}};
        EXPECT_EQ(p.Messages(), firmware < 210 ? dropped : std::vector<LoggedMessage>{});
        const std::vector<MaskRecord> records = p.MaskRecords();
        ASSERT_EQ(records.size(), 1u);
        elementRecords[firmware] = records[0].elements.size();
    }
    EXPECT_EQ(elementRecords[200] + 1, elementRecords[210]);  // the logger's record only from 2.10 on
    EXPECT_EQ(elementRecords[209] + 1, elementRecords[210]);
}

TEST(MaskReaderTest, EepromAddressPairs) {
    // Input fields: the same address for another data point gives the code-26 pair, for the
    // same data point nothing, -1 is never registered. Soft keys: the code-27 pair even for
    // the same data point.
    MaskProject p(R"json({"dataPoints": [{"id": 1, "name": "A"}, {"id": 2, "name": "B"}], "masks": [
        {"name": "M1", "id": 1, "kind": 3, "elements": [
          {"field": 1, "id": 11, "type": "inputField", "fields": {"font": 3, "dataPoint": 1, "eepromSwitch": 1, "eepromAddress": 4096}},
          {"field": 2, "id": 12, "type": "inputField", "fields": {"font": 3, "dataPoint": 1, "eepromSwitch": 1, "eepromAddress": 4096}},
          {"field": 3, "id": 13, "type": "inputField", "fields": {"font": 3, "dataPoint": 1, "eepromSwitch": 1, "eepromAddress": -1}},
          {"field": 4, "id": 14, "type": "inputField", "fields": {"font": 3, "dataPoint": 2, "eepromSwitch": 1, "eepromAddress": -1}}]},
        {"name": "M2", "id": 2, "kind": 3, "elements": [
          {"field": 1, "id": 21, "type": "inputField", "fields": {"font": 3, "dataPoint": 2, "eepromSwitch": 1, "eepromAddress": 4096}},
          {"field": 2, "id": 22, "type": "softKey", "kind": 2, "fields": {"dataPoint": 1, "eepromSwitch": 1, "eepromAddress": 4096}}]}]})json");
    theApp().m_mapDataPointIds.Assign("3000001", "A");
    theApp().m_mapDataPointIds.Assign("3000002", "B");
    ASSERT_EQ(p.Compile({}, {}, kKnownFonts), 1);
    EXPECT_EQ(p.Messages(), (std::vector<LoggedMessage>{
                                {26, "Die EEprom Adresse 0x1000 für ein Eingabeelement in der Maske", "", 0},
                                {26, "'M2' wurde schon einmal für den Datenpunkt ID:'1' vergeben !", "", 0},
                                {27, "Die EEprom Adresse 0x1000 für ein Tasterelement in der Maske", "", 0},
                                {27, "'M2' wurde schon einmal für den Datenpunkt '1' vergeben !", "", 0},
                            }));
    // The elements are compiled in every case.
    EXPECT_EQ(p.MaskRecords()[1].elements.size(), 4u);  // background, input field, soft key, end
}

// The address in both messages is upper-case hexadecimal: 0xF07B4, not 0xf07b4.
TEST(MaskReaderTest, EepromAddressesInUpperCaseHexadecimal) {
    MaskProject p(R"json({"dataPoints": [{"id": 1, "name": "A"}, {"id": 2, "name": "B"}], "masks": [
        {"name": "M1", "id": 1, "kind": 3, "elements": [
          {"field": 1, "id": 11, "type": "inputField", "fields": {"font": 3, "dataPoint": 1, "eepromSwitch": 1, "eepromAddress": 985012}},
          {"field": 2, "id": 12, "type": "inputField", "fields": {"font": 3, "dataPoint": 2, "eepromSwitch": 1, "eepromAddress": 985012}},
          {"field": 3, "id": 13, "type": "softKey", "kind": 2, "fields": {"dataPoint": 1, "eepromSwitch": 1, "eepromAddress": 2571}},
          {"field": 4, "id": 14, "type": "softKey", "kind": 2, "fields": {"dataPoint": 2, "eepromSwitch": 1, "eepromAddress": 2571}}]}]})json");
    theApp().m_mapDataPointIds.Assign("3000001", "A");
    theApp().m_mapDataPointIds.Assign("3000002", "B");
    ASSERT_EQ(p.Compile({}, {}, kKnownFonts), 1);
    EXPECT_EQ(p.Messages(), (std::vector<LoggedMessage>{
                                {26, "Die EEprom Adresse 0xF07B4 für ein Eingabeelement in der Maske", "", 0},
                                {26, "'M1' wurde schon einmal für den Datenpunkt ID:'1' vergeben !", "", 0},
                                {27, "Die EEprom Adresse 0xA0B für ein Tasterelement in der Maske", "", 0},
                                {27, "'M1' wurde schon einmal für den Datenpunkt '1' vergeben !", "", 0},
                            }));
}

TEST(MaskReaderTest, KeysTheDeviceLacksAreRemovedFromTheProject) {
    MaskProject p(R"json({"masks": [{"name": "MAIN", "id": 1, "elements": [
        {"field": 1, "id": 11, "type": "key", "fields": {"keyCode": 112}},
        {"field": 2, "id": 12, "type": "key", "fields": {"keyCode": 27}}]}]})json");
    ASSERT_EQ(p.Compile(), 1);
    EXPECT_NE(std::find(p.ProgressLines().begin(), p.ProgressLines().end(),
                        "  ... Maske 'MAIN', Element 2: Taste 0x1B gibt es am Gerät nicht, das Element wird aus der "
                        "Maske entfernt"),
              p.ProgressLines().end());
    // After the run: the row of the key 0x1B is gone, the key 0x70 (F1) is kept.
    std::unique_ptr<ProjectModel> db = CreateProjectModel();
    ASSERT_EQ(db->SetDevicePath(p.deviceFolder().string()), 1);
    EXPECT_EQ(db->GetMaskElementCount("MAIN"), 1);
    MaskStructure s;
    ASSERT_EQ(db->GetMaskElementByIndex(1, "MAIN", s), 0);
    EXPECT_EQ(s.projectId(), 11u);
}

TEST(MaskReaderTest, DesktopTakesTheDisplaySizeAndWritesItBack) {
    MaskProject p(R"json({"masks": [{"name": "!DEFAULT_DESKTOP", "id": 3, "fields": {"width": 100, "height": 50,
        "wholeHeight": 50, "caption": 5}}]})json");
    ASSERT_EQ(p.Compile(std::vector<std::uint32_t>{2000005}), 1);
    const std::vector<MaskRecord> masks = p.MaskRecords();
    ASSERT_EQ(masks.size(), 1u);
    const RecordBytes& bg = masks[0].elements[0];
    EXPECT_EQ(U16(bg, 20), 320u);  // nWidth
    EXPECT_EQ(U16(bg, 22), 240u);  // nHeight
    ASSERT_GE(bg.size(), 48u);
    EXPECT_EQ(U32(bg, 24), 0u);    // nCaptionID: none on the desktop
    EXPECT_EQ(U16(bg, 28), 240u);  // nWholeHeigth
    EXPECT_EQ(p.masks().DefaultMasks().nDesktopId, kMask + 3);
    // The row in the database after the run carries the display size.
    std::unique_ptr<ProjectModel> db = CreateProjectModel();
    ASSERT_EQ(db->SetDevicePath(p.deviceFolder().string()), 1);
    MaskStructure s;
    ASSERT_EQ(db->GetMaskByID(3, s), 0);
    EXPECT_EQ(s.u16(0x48), 320u);
    EXPECT_EQ(s.u16(0x4a), 240u);
    EXPECT_EQ(s.u16(0x4c), 240u);
}

TEST(MaskReaderTest, UnsupportedElementStopsTheCompile) {
    for (const std::string_view type : {"\"unsupported\"", "17"}) {
        SCOPED_TRACE(type);
        MaskProject p(fmt::format(R"json({{"masks": [{{"name": "MAIN", "id": 1, "kind": 3, "elements": [
            {{"field": 1, "id": 11, "type": "ignored"}}, {{"field": 2, "id": 12, "type": {}}}]}},
            {{"name": "NEXT", "id": 2}}]}})json",
                                  type));
        EXPECT_EQ(p.Compile(), 0);
        EXPECT_EQ(p.Messages(), (std::vector<LoggedMessage>{
                                    {1999, "Maske 'MAIN', Nicht unterstütztes Maskenelement", "MAIN", 12},
                                    {1999, "Das Erzeugen der Ressource wird abgebrochen!", "", 0},
                                }));
        // NEXT is never reached.
        EXPECT_EQ(std::count(p.ProgressLines().begin(), p.ProgressLines().end(), "  ... (4000002) 'NEXT'"), 0);
    }
}

TEST(MaskReaderTest, RefusedLogicalIdSkipsTheWholeMask) {
    MaskProject p(R"json({"dataPoints": [{"id": 1, "name": "P"}], "masks": [
        {"name": "A", "id": 1, "kind": 3, "logicalId": 9, "elements": [)json" +
                  Label(1, 11) + R"json(]},
        {"name": "B", "id": 2, "kind": 3, "logicalId": 9, "elements": [)json" +
                  Label(1, 21) + R"json(]}]})json");
    theApp().m_mapDataPointIds.Assign("3000001", "P");
    ASSERT_EQ(p.Compile({}, {}, kKnownFonts), 1);
    const std::vector<MaskRecord> masks = p.MaskRecords();
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(Ids(masks[0]), (std::vector<std::uint32_t>{kMask + 1, kMask + 11, 0xFFFFFFFF}));
    ASSERT_EQ(p.Messages().size(), 1u);
    EXPECT_NE(p.Messages()[0].strText.find("mehrmals vergeben"), std::string::npos);
}

TEST(MaskReaderTest, MaskTooLargeForItsLengthIsReportedAndLeftOut) {
    std::string elements;
    for (int i = 1; i <= 400; ++i) {
        elements += (i > 1 ? "," : "") + fmt::format(R"({{"field": {}, "id": {}, "type": "displayField", "kind": 3,
            "fields": {{"dataPoint": 1, "font": 3}}}})",
                                                     i, 1000 + i);
    }
    MaskProject p(R"json({"dataPoints": [{"id": 1, "name": "P"}], "masks": [
        {"name": "BIG", "id": 1, "kind": 3, "elements": [)json" +
                  elements + R"json(]},
        {"name": "SMALL", "id": 2, "kind": 3}]})json");
    theApp().m_mapDataPointIds.Assign("3000001", "P");
    ASSERT_EQ(p.Compile({}, {}, kKnownFonts), 1);
    const std::vector<MaskRecord> masks = p.MaskRecords();
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(masks[0].nResId, kMask + 2);
    // 12 + 64 (the background, its bitmap field at the offset) + 400 * 188 + 16 bytes.
    EXPECT_EQ(p.Messages(), (std::vector<LoggedMessage>{
                                {1999,
                                 "Maske 'BIG': der Maskenrecord wäre 75292 Byte groß, mehr als 65535 Byte; die Maske "
                                 "wird nicht geschrieben!",
                                 "BIG", 1}}));
}

// A mask record of 65 532 bytes still fits its 16-bit length and is written; one of
// 65 536 bytes is reported and left out. The record: the head (12), the background (64:
// kind 3, Level2 holds the bitmap field at the offset), display fields of kind 3 (188: Level4 holds the
// data point text) and of kind 0 (124: Level4 equals the default), the end element (16).
TEST(MaskReaderTest, AMaskOf65532BytesIsWrittenOneOf65536IsNot) {
    struct Case {
        int nNameFields;   // kind 3, 188 bytes each
        int nValueFields;  // kind 0, 124 bytes each
        std::uint32_t nLength;
    };
    const Case cases[] = {{325, 35, 65532}, {327, 32, 65536}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nLength);
        ASSERT_EQ(12u + 64 + 188u * c.nNameFields + 124u * c.nValueFields + 16, c.nLength);
        std::string elements;
        for (int i = 1; i <= c.nNameFields + c.nValueFields; ++i) {
            elements += fmt::format(R"({}{{"field": {}, "id": {}, "type": "displayField", "kind": {}, "x": {},
                "fields": {{"dataPoint": 1, "font": 3}}}})",
                                    i > 1 ? "," : "", i, 1000 + i, i <= c.nNameFields ? 3 : 0, i);
        }
        MaskProject p(R"json({"dataPoints": [{"id": 1, "name": "P"}], "masks": [
            {"name": "FULL", "id": 1, "kind": 3, "fields": {"width": 200, "height": 100}, "elements": [)json" +
                      elements + R"json(]}]})json");
        theApp().m_mapDataPointIds.Assign("3000001", "P");
        ASSERT_EQ(p.Compile({}, {}, kKnownFonts), 1);
        if (c.nLength <= 65535) {
            const std::vector<MaskRecord> masks = p.MaskRecords();
            EXPECT_EQ(p.Messages(), std::vector<LoggedMessage>{});
            ASSERT_EQ(masks.size(), 1u);
            EXPECT_EQ(masks[0].nLength, c.nLength);
            ASSERT_EQ(masks[0].elements.size(), static_cast<std::size_t>(c.nNameFields + c.nValueFields + 2));
            EXPECT_EQ(masks[0].elements[0].size(), 64u);
            EXPECT_EQ(masks[0].elements[1].size(), 188u);
            EXPECT_EQ(masks[0].elements[static_cast<std::size_t>(c.nNameFields) + 1].size(), 124u);
            EXPECT_EQ(p.masks().Size(), c.nLength);
        } else {
            EXPECT_EQ(p.masks().Size(), 0u);
            EXPECT_EQ(p.Messages(), (std::vector<LoggedMessage>{
                                        {1999,
                                         "Maske 'FULL': der Maskenrecord wäre 65536 Byte groß, mehr als 65535 Byte; "
                                         "die Maske wird nicht geschrieben!",
                                         "FULL", 1}}));
        }
    }
}

}  // namespace
}  // namespace tarvik::test
