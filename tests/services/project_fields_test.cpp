// The field tables of the flat record kinds (driver, device, data point, file
// entry): their rows agree with the database's tables column by column, their
// record places lie inside the record without overlap, and every field (and every
// field of a text) goes through the JSON format, the database and the record and
// comes back.
#include "services/project_fields.h"
#include "services/project_json.h"
#include "services/project_model.h"
#include "services/project_records.h"
#include "support/project_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

using test::ProjectFixture;

// The columns of a table of the database, in their order.
std::vector<std::string> TableColumns(const std::filesystem::path& file, const std::string& table) {
    sqlite3* db = nullptr;
    std::vector<std::string> columns;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1) ORDER BY cid", -1, &st, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW) {
                columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return columns;
}

template <typename P>
std::vector<std::string> TableOf() {
    std::vector<std::string> columns;
    ForEachField<P>([&](const auto& f, std::size_t) { columns.emplace_back(f.pszColumn); });
    return columns;
}

TEST(ProjectFieldsTest, TheTablesAreTheDatabaseColumnsInTheirOrder) {
    ProjectFixture f(R"json({})json");
    f.model().default_dateformats_add();  // the database comes with the first change
    const auto file = f.databaseFile();
    EXPECT_EQ(TableColumns(file, "drivers"), TableOf<ProjectDriver>());
    EXPECT_EQ(TableColumns(file, "devices"), TableOf<ProjectDevice>());
    EXPECT_EQ(TableColumns(file, "data_points"), TableOf<ProjectDataPoint>());
    for (const char* files : {"bitmaps", "fonts", "menus"}) {
        EXPECT_EQ(TableColumns(file, files), TableOf<ProjectFileEntry>()) << files;
    }
}

// Fields in the record: inside it, no two sharing a byte, a text with room for its
// characters and the end mark.
template <typename P>
std::string RecordPlacesFault(std::size_t recordSize) {
    std::vector<int> owner(recordSize, -1);
    std::string fault;
    ForEachField<P>([&](const auto& f, std::size_t i) {
        using M = typename std::remove_cvref_t<decltype(f)>::Member;
        if (!InRecord(f) || !fault.empty())
            return;
        std::size_t width = TextWidth(f);
        if constexpr (!kTextMember<M>)
            width = std::is_same_v<M, bool> ? 1 : sizeof(M);
        if constexpr (kTextMember<M>) {
            if (width < f.nMaxChars + 1)
                fault = std::string(f.pszKey) + ": no room for its characters";
        }
        if (f.nOffset + width > recordSize)
            fault = std::string(f.pszKey) + ": beyond the record";
        for (std::size_t b = f.nOffset; fault.empty() && b < f.nOffset + width; ++b) {
            if (owner[b] >= 0)
                fault = std::string(f.pszKey) + ": shares byte " + std::to_string(b);
            owner[b] = static_cast<int>(i);
        }
    });
    return fault;
}

TEST(ProjectFieldsTest, RecordPlacesLieInsideTheRecordWithoutOverlap) {
    EXPECT_EQ(RecordPlacesFault<ProjectDriver>(DriverRecord::kSize), "");
    EXPECT_EQ(RecordPlacesFault<ProjectDevice>(DeviceRecord::kSize), "");
    EXPECT_EQ(RecordPlacesFault<ProjectDataPoint>(DataPointRecord::kSize), "");
    EXPECT_EQ(RecordPlacesFault<ProjectFileEntry>(FileRecord::kSize), "");
}

// A record with every field away from its default (texts of their row's full length,
// numbers at the top of their range), so that a field the mapping, the columns or the
// reads left out would come back as its default.
template <typename P>
P EveryFieldSet() {
    P x;
    ForEachField<P>([&](const auto& f, std::size_t i) {
        using M = typename std::remove_cvref_t<decltype(f)>::Member;
        if constexpr (kTextMember<M>) {
            std::string text(f.nMaxChars, static_cast<char>('a' + i % 26));
            x.*(f.member) = text;
        } else if constexpr (std::is_same_v<M, bool>) {
            x.*(f.member) = f.nDefault == 0;
        } else {
            x.*(f.member) = static_cast<M>(std::numeric_limits<M>::max() - static_cast<M>(i));
        }
    });
    return x;
}

TEST(ProjectFieldsTest, EveryFieldGoesThroughJsonAndTheDatabaseAndBack) {
    ProjectData data;
    data.drivers = {EveryFieldSet<ProjectDriver>()};
    data.devices = {EveryFieldSet<ProjectDevice>()};
    data.dataPoints = {EveryFieldSet<ProjectDataPoint>()};
    data.bitmaps = {EveryFieldSet<ProjectFileEntry>()};
    data.fonts = data.bitmaps;
    data.menus = data.bitmaps;
    data.texts = {ProjectText{.nId = 9, .nLogicalId = 3, .bUnused = true, .mapTexts = {{1031, "Ein"}, {1033, "On"}}}};
    // Without the defaults, the JSON text still names every field: none holds its default.
    const std::string json = ProjectToJson(data, JsonDefaults::Omit);
    const auto doc = nlohmann::ordered_json::parse(json);
    const auto keysOf = [&](const char* section) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : doc[section][0].items())
            keys.push_back(key);
        return keys;
    };
    const auto tableKeys = [](auto tag) {
        std::vector<std::string> keys;
        ForEachField<decltype(tag)>([&](const auto& f, std::size_t) { keys.emplace_back(f.pszKey); });
        return keys;
    };
    EXPECT_EQ(keysOf("drivers"), tableKeys(ProjectDriver{}));
    EXPECT_EQ(keysOf("devices"), tableKeys(ProjectDevice{}));
    EXPECT_EQ(keysOf("dataPoints"), tableKeys(ProjectDataPoint{}));
    EXPECT_EQ(keysOf("menus"), tableKeys(ProjectFileEntry{}));
    EXPECT_EQ(keysOf("texts"), (std::vector<std::string>{"id", "logicalId", "unused", "texts"}));

    ProjectFixture f(json);
    const std::optional<ProjectData> back = f.model().ReadModel();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->drivers, data.drivers);
    EXPECT_EQ(back->devices, data.devices);
    EXPECT_EQ(back->dataPoints, data.dataPoints);
    EXPECT_EQ(back->bitmaps, data.bitmaps);
    EXPECT_EQ(back->fonts, data.fonts);
    EXPECT_EQ(back->menus, data.menus);
    EXPECT_EQ(back->texts, data.texts);
}

TEST(ProjectFieldsTest, TheDataPointRecordGivesBackEveryFieldItCarries) {
    const ProjectDataPoint p = EveryFieldSet<ProjectDataPoint>();
    DataPointRecord record;
    PackDataPoint(ViewOf(p), record);
    ProjectDataPoint back;
    UnpackDataPoint(record, back);
    // What the record carries comes back; the rest keeps its default.
    ProjectDataPoint expected;
    AssignFields(p, expected, kInRecord);
    EXPECT_EQ(back, expected);
    EXPECT_EQ(record.selfDefinedMarker(), '8');
    EXPECT_EQ(record.name(), p.strName);
    EXPECT_EQ(record.unit(), p.strUnit);
    EXPECT_EQ(record.elementCount(), p.nElementCount);
    // The value and its view pack to the same bytes.
    DataPointRecord fromValue;
    PackDataPoint(p, fromValue);
    EXPECT_EQ(fromValue.bytes, record.bytes);
}

}  // namespace
}  // namespace tarvik
