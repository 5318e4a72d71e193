// The project model over the device's SQLite project database: schema and
// migrations, transactions (dbank_open/dbank_close brackets, otherwise one per
// change), the enumerations in keyset batches, and the record packing on
// delivery. Every value reaches SQLite as a bound parameter.
#include "services/project_model.h"

#include "platform/file_reads.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "services/project_catalogue.h"
#include "services/project_fields.h"
#include "services/project_json.h"
#include "services/sqlite_cause.h"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace tarvik {

// Keeps a device's project model in one SQLite file and hands its rows out as packed fixed-layout
// records. A read runs inside guard, which turns a thrown DbError into the caller's failure code;
// a write runs inside change, which creates the file when needed and wraps the work in a
// savepoint. Enumerations walk a table through a Cursor that next refills batch by batch from the
// last key seen. Prepared statements, cached rows and the read transaction belong to the single
// connection, so closing or changing has to drop or renew them. SetDevicePath comes first: without
// a selected device changes are refused.
std::string MskFldKey(std::string_view maskName, int fieldNumber) {
    return fmt::sprintf("%-30.30s%3d", std::string(maskName), fieldNumber);
}

namespace {

constexpr int kSchemaVersion = 1;
constexpr std::int32_t kApplicationId = 0x54505244;  // "TPRD": a project database of this system
constexpr int kBatch = 1024;
// Data points asked for by ID in one read transaction before all their rows are read at once.
constexpr int kDataPointQueriesBeforeRows = 16;
// Rows of the data point table per single look-up before all rows are read at once.
constexpr std::int64_t kDataPointRowsPerQuery = 64;

// The menu table: part of the schema, and made again by db_create_dbf when it is missing.
#define TARVIK_MENUS_TABLE                                                           \
    "CREATE TABLE IF NOT EXISTS menus (id INTEGER PRIMARY KEY, file TEXT NOT NULL, " \
    "logical_id INTEGER NOT NULL DEFAULT 0, unused INTEGER NOT NULL DEFAULT 0);"

// Schema steps: kMigrations[v] brings a database from version v to v + 1.
const char* const kMigrations[] = {
    // 0 -> 1: the first schema.
    R"sql(
CREATE TABLE project_info (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;
CREATE TABLE drivers (
  number INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT '', type TEXT NOT NULL DEFAULT '',
  second TEXT NOT NULL DEFAULT '', parameters TEXT NOT NULL DEFAULT '', dll TEXT NOT NULL DEFAULT '');
CREATE TABLE devices (
  number INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT '', type TEXT NOT NULL DEFAULT '',
  driver INTEGER NOT NULL DEFAULT -1, node TEXT NOT NULL DEFAULT '', parameters TEXT NOT NULL DEFAULT '');
CREATE TABLE data_points (
  id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, description TEXT NOT NULL DEFAULT '',
  self_defined INTEGER NOT NULL DEFAULT 0, definition TEXT NOT NULL DEFAULT '', type INTEGER NOT NULL DEFAULT 0,
  device INTEGER NOT NULL DEFAULT 0, e_value TEXT NOT NULL DEFAULT '', sig_min TEXT NOT NULL DEFAULT '',
  sig_max TEXT NOT NULL DEFAULT '', meas_min TEXT NOT NULL DEFAULT '', meas_max TEXT NOT NULL DEFAULT '',
  unit TEXT NOT NULL DEFAULT '', access_type INTEGER NOT NULL DEFAULT 0, element_count INTEGER NOT NULL DEFAULT 1,
  logical_id INTEGER NOT NULL DEFAULT 0, arg_a TEXT NOT NULL DEFAULT '', arg_b TEXT NOT NULL DEFAULT '',
  properties INTEGER NOT NULL DEFAULT 0);
CREATE TABLE texts (
  language INTEGER NOT NULL, id INTEGER NOT NULL, text TEXT NOT NULL, logical_id INTEGER NOT NULL DEFAULT 0,
  unused INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (language, id)) WITHOUT ROWID;
CREATE INDEX texts_by_id ON texts (id);
CREATE TABLE bitmaps (id INTEGER PRIMARY KEY, file TEXT NOT NULL, logical_id INTEGER NOT NULL DEFAULT 0,
  unused INTEGER NOT NULL DEFAULT 0);
CREATE TABLE fonts (id INTEGER PRIMARY KEY, file TEXT NOT NULL, logical_id INTEGER NOT NULL DEFAULT 0,
  unused INTEGER NOT NULL DEFAULT 0);
)sql" TARVIK_MENUS_TABLE R"sql(
CREATE TABLE calendars (id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT '', in_use INTEGER NOT NULL DEFAULT 1);
CREATE TABLE calendar_actions (
  calendar INTEGER NOT NULL, position INTEGER NOT NULL, kind INTEGER NOT NULL, table_no INTEGER NOT NULL,
  params BLOB NOT NULL, PRIMARY KEY (calendar, position)) WITHOUT ROWID;
CREATE TABLE calendar_tables (
  calendar INTEGER NOT NULL, table_no INTEGER NOT NULL, entries BLOB NOT NULL,
  PRIMARY KEY (calendar, table_no)) WITHOUT ROWID;
CREATE TABLE mask_fields (
  row INTEGER PRIMARY KEY, mask_name TEXT NOT NULL, field_no INTEGER NOT NULL, element_id INTEGER NOT NULL,
  element_type INTEGER NOT NULL, x INTEGER NOT NULL DEFAULT 0, y INTEGER NOT NULL DEFAULT 0,
  user_type INTEGER NOT NULL DEFAULT 0, logical_id INTEGER NOT NULL DEFAULT 0, kind INTEGER NOT NULL DEFAULT 0,
  fields TEXT NOT NULL DEFAULT '{}', unnamed BLOB, UNIQUE (mask_name, field_no));
CREATE UNIQUE INDEX masks_by_id ON mask_fields (element_id) WHERE field_no = 0;
)sql",
};
// The script at index v is run for a database at version v, so the number of scripts has to equal
// the version they lead to; otherwise migrate would read past the array or leave a script out.
static_assert(std::size(kMigrations) == kSchemaVersion);

// Every column that a read checks, with the range of the field it fills (a text
// column when min > max): what `Check` reports row by row.
struct StoredColumn {
    // Table, key and column are pasted into the SQL text by checkStoredValues, because SQLite
    // cannot bind identifiers. They must therefore stay compile-time constants and never come from
    // input.
    const char* pszTable;
    // May be an expression as well as a column name, which tables with a key of two columns need
    // to name a row in one value.
    const char* pszKey;  // SQL expression naming the row
    const char* pszColumn;
    // Both ends are inclusive. An entry with nMin greater than nMax has no range at all and is
    // tested for its storage type instead.
    std::int64_t nMin, nMax;
};
constexpr std::int64_t kI16Min = -32768, kI16Max = 32767, kU8Max = 255, kU16Max = 65535, kU32Max = 4294967295;
constexpr std::int64_t kText = 1, kNoNumber = 0;  // min > max: a text column
#define TARVIK_MASK_KEY "printf('mask ''%s'' field %s', mask_name, field_no)"

// The columns of a table of a record kind of the field tables, the row named by its key column.
template <typename P>
void AppendStoredColumns(std::vector<StoredColumn>& out, const char* table) {
    const char* key = std::get<0>(FieldTableOf<P>()).pszColumn;
    ForEachField<P>([&](const auto& f, std::size_t) {
        using M = typename std::remove_cvref_t<decltype(f)>::Member;
        out.push_back({table, key, f.pszColumn, FieldMin<M>(), FieldMax<M>()});
    });
}

constexpr StoredColumn kTextColumns[] = {
    {"texts", "printf('%s (language %s)', id, language)", "language", 0, kU16Max},
    {"texts", "printf('%s (language %s)', id, language)", "id", 0, kU32Max},
    {"texts", "printf('%s (language %s)', id, language)", "text", kText, kNoNumber},
    {"texts", "printf('%s (language %s)', id, language)", "logical_id", 0, kU16Max},
    {"texts", "printf('%s (language %s)', id, language)", "unused", 0, 1},
};
constexpr StoredColumn kCalendarAndMaskColumns[] = {
    {"calendars", "id", "id", 0, kU32Max},
    {"calendars", "id", "name", kText, kNoNumber},
    {"calendars", "id", "in_use", 0, 1},
    {"calendar_actions", "calendar", "calendar", 0, kU32Max},
    {"calendar_actions", "calendar", "kind", 0, kU8Max},
    {"calendar_actions", "calendar", "table_no", 0, 29},
    {"calendar_tables", "calendar", "calendar", 0, kU32Max},
    {"calendar_tables", "calendar", "table_no", 0, 29},
    {"mask_fields", TARVIK_MASK_KEY, "mask_name", kText, kNoNumber},
    {"mask_fields", TARVIK_MASK_KEY, "field_no", kI16Min, kI16Max},
    {"mask_fields", TARVIK_MASK_KEY, "element_id", 0, kU32Max},
    {"mask_fields", TARVIK_MASK_KEY, "element_type", 0, kU32Max},
    {"mask_fields", TARVIK_MASK_KEY, "x", 0, kU16Max},
    {"mask_fields", TARVIK_MASK_KEY, "y", 0, kU16Max},
    {"mask_fields", TARVIK_MASK_KEY, "user_type", 0, kU8Max},
    {"mask_fields", TARVIK_MASK_KEY, "logical_id", 0, kU16Max},
    {"mask_fields", TARVIK_MASK_KEY, "kind", 0, kU32Max},
    {"mask_fields", TARVIK_MASK_KEY, "fields", kText, kNoNumber},
};

// Every checked column in the order of the tables: the record kinds with a field table
// from their tables, the others written out above.
const std::vector<StoredColumn>& StoredColumns() {
    static const std::vector<StoredColumn> columns = [] {
        std::vector<StoredColumn> c;
        AppendStoredColumns<ProjectDriver>(c, "drivers");
        AppendStoredColumns<ProjectDevice>(c, "devices");
        AppendStoredColumns<ProjectDataPoint>(c, "data_points");
        c.insert(c.end(), std::begin(kTextColumns), std::end(kTextColumns));
        AppendStoredColumns<ProjectFileEntry>(c, "bitmaps");
        AppendStoredColumns<ProjectFileEntry>(c, "fonts");
        AppendStoredColumns<ProjectFileEntry>(c, "menus");
        c.insert(c.end(), std::begin(kCalendarAndMaskColumns), std::end(kCalendarAndMaskColumns));
        return c;
    }();
    return columns;
}
#undef TARVIK_MASK_KEY

// The tables of the schema a database must have; one missing is damage. The
// menu table alone may be missing: db_create_dbf makes it.
constexpr const char* kRequiredTables[] = {
    "project_info", "drivers",   "devices",          "data_points",     "texts",      "bitmaps",
    "fonts",        "calendars", "calendar_actions", "calendar_tables", "mask_fields"};

// The built-in formats: ID and text, entered into the default language.
struct BuiltinText {
    // The IDs are fixed numbers below, and insertText is called for them with the ignore option,
    // so a text that already exists under one of them in the default language keeps its wording.
    std::uint32_t nId;
    const char* pszText;
};
constexpr BuiltinText kDateFormats[] = {
    {32775, "DD.MM.YYYY"},  // 0x8007: default of a date data point (type 0x400)
    {32776, "DD.MM."},      // 0x8008: short list date (bit 5 of the column set)
    {32777, "DD.MM.YY"},    // 0x8009: list date
    {32778, "YYYY-MM-DD"},  // 0x800A
    {32779, "MM/DD/YYYY"},  // 0x800B
    {32780, "DD/MM/YYYY"},  // 0x800C
};
constexpr BuiltinText kTimeFormats[] = {
    {32785, "HH:MM:SS"},      // 0x8011: default of a time data point (type 0x200) and of the list
    {32786, "HH:MM"},         // 0x8012
    {32787, "HH:MM:SS.mmm"},  // 0x8013
    {32788, "hh:MM:SS AP"},   // 0x8014: 12-hour clock
};

// Carries every database fault raised in this code up to guard or change, which translate it into
// a result code. Methods that use neither of the two need a catch of their own.
struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One column value of a fetched row.
struct Value {
    // A NULL column is delivered as 0 with an empty text and isText false, so it cannot be told
    // from a stored 0. Queries that must know the difference ask for an extra IS NOT NULL column.
    std::int64_t i = 0;
    std::string s;  // text or blob bytes
    bool isText = false;
};
using Row = std::vector<Value>;

// A column value of a row of a RowSet: the text or blob bytes lie in the set's arena.
struct CellRef {
    // The text is a view into the arena of the set, so it is valid only until the set is appended
    // to or cleared. Keep a copy where a value has to outlive the batch.
    std::int64_t i = 0;
    std::string_view s;
    bool isText = false;
};

// Fetched rows with the same meaning as a vector of Row, but every text and
// blob byte in one arena: refilling a set of the same shape allocates nothing.
class RowSet {
public:
    // Names a row by the set and an index, not by a pointer to its cells, so it survives growth of
    // the vectors. After the set is refilled the same Ref shows whatever row now lies at that
    // index.
    class Ref {
    public:
        // A default Ref points to no set and must not be indexed. The callers declare one and use
        // it only after next has returned true and assigned it.
        Ref() = default;
        Ref(const RowSet* set, std::size_t base) : m_set(set), m_base(base) {}
        CellRef operator[](std::size_t c) const {
            // There is no bounds check: the column has to be below the number of columns the
            // statement selected, since a larger index would silently read cells of the following
            // row.
            const Cell& cell = m_set->m_cells[m_base + c];
            // The cell's bytes lie in the arena by construction (append).
            return {cell.i, std::string_view(m_set->m_arena.data() + cell.nOffset, cell.nLength), cell.isText};
        }

    private:
        const RowSet* m_set = nullptr;
        std::size_t m_base = 0;
    };

    // Clearing keeps the capacity of the vector and the string, which is what makes refilling a
    // batch cheap. It also invalidates the views handed out by earlier rows.
    void clear() {
        m_cells.clear();
        m_arena.clear();
        m_nRows = 0;
    }
    std::size_t size() const { return m_nRows; }
    bool empty() const { return m_nRows == 0; }
    // The cells of all rows lie in one flat vector. With 19 columns the row 2 begins at cell 38
    // and its column 5 is cell 43.
    Ref operator[](std::size_t r) const { return Ref(this, r * m_nColumns); }

    // Appends the statement's current row. The column's value is read through
    // sqlite3_column_value (one call a column, then the light sqlite3_value_*
    // calls): the connection is used by this one thread only.
    void append(sqlite3_stmt* st) {
        const int n = sqlite3_column_count(st);
        m_nColumns = static_cast<std::size_t>(n);
        for (int c = 0; c < n; ++c) {
            Cell& cell = m_cells.emplace_back();
            sqlite3_value* v = sqlite3_column_value(st, c);
            switch (sqlite3_value_type(v)) {
                case SQLITE_INTEGER:
                    cell.i = sqlite3_value_int64(v);
                    break;
                case SQLITE_NULL:
                    break;
                default: {
                    const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
                    const auto len = static_cast<std::size_t>(sqlite3_value_bytes(v));
                    cell.nOffset = m_arena.size();
                    cell.nLength = p ? len : 0;
                    if (p)
                        m_arena.append(p, len);
                    cell.isText = true;
                }
            }
        }
        ++m_nRows;
    }

private:
    struct Cell {
        std::int64_t i = 0;
        std::size_t nOffset = 0;
        std::size_t nLength = 0;
        bool isText = false;
    };
    std::vector<Cell> m_cells;
    std::string m_arena;
    std::size_t m_nRows = 0;
    std::size_t m_nColumns = 0;
};
using RowRef = RowSet::Ref;

// An enumeration: rows fetched in batches by their key, so that no statement
// stays open between two calls (changes made meanwhile never upset it).
struct Cursor {
    RowSet rows;  // the batch; its storage is reused from batch to batch
    // Index of the row delivered next, so the row delivered last lies at pos - 1.
    // lastDeliveredDataPoint relies on this.
    std::size_t pos = 0;
    // Starts as true, so asking a new or closed cursor for a following row without a first call
    // yields nothing instead of running a query without a key.
    bool bExhausted = true;
    std::uint64_t nReadTx = 0;  // the read transaction the batch was read in (0: none)
};

struct EnumSpec {
    std::string strFirst;  // with :limit (and :lang where needed)
    std::string strNext;   // with :k1 (:k2) for the key of the last row
    int nKeys;             // leading key columns
};

// The enumeration of a table of a record kind of the field tables: every column of the
// table, in key order. The data point structure takes the fields of its scope, and the
// information of the data point just delivered is packed from the same row.
template <typename P>
EnumSpec RecordEnumeration(const char* table) {
    const std::string& columns = FieldColumns<P>();
    const char* key = std::get<0>(FieldTableOf<P>()).pszColumn;
    return {fmt::format("SELECT {1} FROM {0} ORDER BY {2} LIMIT :limit", table, columns, key),
            fmt::format("SELECT {1} FROM {0} WHERE {2} > :k1 ORDER BY {2} LIMIT :limit", table, columns, key), 1};
}

const EnumSpec kDrivers = RecordEnumeration<ProjectDriver>("drivers");
const EnumSpec kDevices = RecordEnumeration<ProjectDevice>("devices");
const EnumSpec kDataPoints = RecordEnumeration<ProjectDataPoint>("data_points");
// The texts with their thinning marks (column 4, -1 for none), which the enumerations gather for the thinning.
const EnumSpec kDefaultTexts = {
    "SELECT id, language, text, logical_id, coalesce(unused, -1) FROM texts WHERE language = :lang ORDER BY id LIMIT "
    ":limit",
    "SELECT id, language, text, logical_id, coalesce(unused, -1) FROM texts WHERE language = :lang AND id > :k1 ORDER "
    "BY id "
    "LIMIT :limit",
    1};
const EnumSpec kOtherTexts = {
    "SELECT language, id, text, logical_id, coalesce(unused, -1) FROM texts WHERE language <> :lang ORDER BY language, "
    "id "
    "LIMIT :limit",
    "SELECT language, id, text, logical_id, coalesce(unused, -1) FROM texts WHERE language <> :lang AND (language, id) "
    "> (:k1, "
    ":k2) ORDER BY language, id LIMIT :limit",
    2};

// The thinning marks of the text rows that one of the two enumerations of the texts
// (the default language, the others) delivered, gathered on its way: the IDs of the
// rows marked 0 and of those marked 1. They stand for the table when the enumeration
// ran from its first row to its end in the state in which they are used.
struct TextMarks {
    std::vector<std::uint32_t> marked0;
    std::vector<std::uint32_t> marked1;
    bool bComplete = false;  // the enumeration reached its end
    bool bPlain = true;      // every row had an ID of 32 bits and a mark of 0 or 1
    // The state they were read in: other connections' commits, models replaced and
    // texts written through this connection, the default language.
    std::int64_t nDataVersion = -1;
    std::uint64_t nReplacements = 0;
    std::uint64_t nTextWrites = 0;
    std::uint16_t nLanguage = 0;

    void Start(std::int64_t dataVersion, std::uint64_t replacements, std::uint64_t textWrites, std::uint16_t language) {
        marked0.clear();
        marked1.clear();
        bComplete = false;
        bPlain = true;
        nDataVersion = dataVersion;
        nReplacements = replacements;
        nTextWrites = textWrites;
        nLanguage = language;
    }
    void Add(const CellRef& id, const CellRef& mark) {
        if (id.isText || id.i < 0 || id.i > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()) ||
            mark.isText || (mark.i != 0 && mark.i != 1)) {
            bPlain = false;
            return;
        }
        (mark.i == 0 ? marked0 : marked1).push_back(static_cast<std::uint32_t>(id.i));
    }
};
const EnumSpec kFonts = RecordEnumeration<ProjectFileEntry>("fonts");
const EnumSpec kBitmaps = RecordEnumeration<ProjectFileEntry>("bitmaps");
const EnumSpec kMenus = RecordEnumeration<ProjectFileEntry>("menus");
const EnumSpec kCalendars = {"SELECT id, name, in_use FROM calendars ORDER BY id LIMIT :limit",
                             "SELECT id, name, in_use FROM calendars WHERE id > :k1 ORDER BY id LIMIT :limit", 1};
#define TARVIK_MASK_COLUMNS \
    "mask_name, field_no, element_id, element_type, x, y, user_type, logical_id, kind, fields, unnamed, row"
// What the mask structure is packed from (TARVIK_MASK_COLUMNS without the row number).
#define TARVIK_MASK_PACK_COLUMNS \
    "mask_name, field_no, element_id, element_type, x, y, user_type, logical_id, kind, fields, unnamed"
const EnumSpec kMaskElements = {"SELECT " TARVIK_MASK_PACK_COLUMNS
                                " FROM mask_fields ORDER BY mask_name, field_no LIMIT :limit",
                                "SELECT " TARVIK_MASK_PACK_COLUMNS
                                " FROM mask_fields WHERE (mask_name, field_no) > (:k1, :k2) "
                                "ORDER BY mask_name, field_no LIMIT :limit",
                                2};
// No index serves the element type: the first batch reads the table in its own order and sorts
// what it keeps (not a look-up of every row through the key's index); the next ones go on from
// the key of the last row through that index.
const EnumSpec kMaskElementsOfType = {"SELECT " TARVIK_MASK_PACK_COLUMNS
                                      " FROM mask_fields NOT INDEXED WHERE element_type = :type "
                                      "ORDER BY mask_name, field_no LIMIT :limit",
                                      "SELECT " TARVIK_MASK_PACK_COLUMNS
                                      " FROM mask_fields WHERE element_type = :type AND (mask_name, field_no) > "
                                      "(:k1, :k2) ORDER BY mask_name, field_no LIMIT :limit",
                                      2};

// The columns of a row from `first` on, indexed from 0: one part of a joined row.
struct Columns {
    // Holds a reference, so the row has to outlive it. It lets deviceOf and driverOf, which count
    // their columns from 0, read their part of a joined row.
    const Row& row;
    std::size_t first;
    const Value& operator[](std::size_t c) const { return row[first + c]; }
};
// The joined row of GetDataPointInfoEx: the data point's columns, its device's,
// its driver's, then whether the device and the driver were found.
constexpr std::size_t kInfoDeviceColumn = kFieldCount<ProjectDataPoint>;
constexpr std::size_t kInfoDriverColumn = kInfoDeviceColumn + kFieldCount<ProjectDevice>;
constexpr std::size_t kInfoDeviceFound = kInfoDriverColumn + kFieldCount<ProjectDriver>;
constexpr std::size_t kInfoDriverFound = kInfoDeviceFound + 1;

// The table, with a given prefix, of the columns of a record kind: "v.number, v.name, ...".
template <typename P>
std::string PrefixedColumns(std::string_view prefix) {
    std::string s;
    ForEachField<P>([&](const auto& f, std::size_t) {
        if (!s.empty())
            s += ", ";
        s += prefix;
        s += f.pszColumn;
    });
    return s;
}

// What a caller that asks for a data point by its ID reads of it.
struct DataPointById {
    // Owns its name, so the result stays usable after the rows or the statement it came from are
    // gone.
    std::uint32_t nId = 0;
    std::string strName;
    std::uint16_t nType = 0;
    std::uint16_t nProperties = 0;
};

// The data points of one read transaction that asks for many by ID, read in one
// pass in ID order (an INTEGER PRIMARY KEY): per row only what a caller by ID
// reads, the names in one buffer. A row whose columns fail the checks of a read
// keeps only its ID and is read singly when it is asked for, so that its fault
// is reported exactly as a single query reports it.
struct DataPointRows {
    struct Entry {
        std::uint32_t nId = 0;
        std::uint16_t nType = 0;
        std::uint16_t nProperties = 0;
        std::uint32_t nNameOffset = 0;
        std::uint32_t nNameLength = 0;
        // Set for a row that failed a check; type, properties and name are then left at their
        // defaults and must not be used.
        bool bReadSingly = false;
    };
    std::vector<Entry> entries;  // ascending IDs
    std::string names;
    // The rows are the table's as long as no other connection committed (the data
    // version read with them) and this one replaced no model since.
    std::int64_t nDataVersion = 0;
    std::uint64_t nReplacements = 0;
    std::uint64_t nReadTx = 0;      // the read transaction in which they were last found current
    int nQueries = 0;               // single queries made in it so far
    std::int64_t nRowsBefore = -1;  // the single queries before the rows are read (-1: not counted yet)
    bool bFilled = false;
    bool bGathering = false;  // the enumeration of the data points gathers them, batch by batch

    // No rows any more (their memory given back).
    void Forget() {
        entries = {};
        names = {};
        // The rows are dropped, but the counters of the running read transaction stay. A new
        // attempt therefore goes on from the look-ups already counted.
        bFilled = false;
        bGathering = false;
    }
};

// Both parts are empty for a device number that does not exist, and the driver alone is empty when
// the device names a driver that does not exist.
struct InfoParts {
    std::optional<ProjectDevice> device;
    std::optional<ProjectDriver> driver;
};

class ProjectDb final : public ProjectModel {
public:
    // Goes through close, so an open bracket is committed and not thrown away when the object is
    // destroyed.
    ~ProjectDb() override { close(); }

    const std::string& lastError() const override { return m_strError; }
    const std::string& ReadFailure() const override { return m_strReadFailure; }
    const std::string& LockFailure() const override { return m_strLockFailure; }
    void SetLockWaitNotice(std::function<void(const std::string&)> notice) override {
        m_lockWaitNotice = std::move(notice);
    }
    bool HasDatabase() const override { return m_db != nullptr; }

    // --- set-up ------------------------------------------------------------
    int SetDevicePath(std::string_view deviceFolder) override {
        // The old project is closed before the new folder is looked at. If the folder turns out
        // not to exist, the model stays without a selected device and does not fall back to the
        // one before.
        close();
        m_strError.clear();
        FileSystem& fs = FileSystem::instance();
        const auto folder = fs.resolve(std::filesystem::path(std::string(deviceFolder)));
        if (!folder || !fs.isDirectory(*folder)) {
            return fail0(fmt::format("The device folder '{}' does not exist.", deviceFolder));
        }
        m_folder = *folder;
        const auto file = fs.resolve(m_folder / std::string(kProjectDatabaseFile));
        // A file that does not exist yet cannot be resolved, so its path is composed directly;
        // create uses this path with the first change.
        m_dbPath = file ? *file : m_folder / std::string(kProjectDatabaseFile);
        m_bSelected = true;
        std::error_code ec;
        // When the size cannot be read, file_size returns the largest possible number and not 0.
        // The code then goes on to openExisting, which reports the real problem instead of
        // treating the file as empty.
        if (!file || std::filesystem::file_size(*file, ec) == 0) {
            return 1;  // an empty model; the database comes with the first change
        }
        try {
            openExisting();
            return 1;
        } catch (const DbError& e) {
            // A failed opening may leave a connection handle and prepared statements behind. They
            // are released and the selection is withdrawn, so that later changes cannot write into
            // a file that was refused.
            closeDb();
            m_bSelected = false;
            return fail0(e.what());
        }
    }

    // --- masks ---------------------------------------------------------------
    int GetMaskCount() override {
        return guard(0, [&] { return static_cast<int>(masks().size()); });
    }

    int GetMaskByIndex(int index, MaskStructure& mask) override {
        return guard(-1, [&] {
            // The list holds the background rows sorted by mask name, and the index counts in that
            // order. It may shift when a mask is added or deleted, because masks reads the list
            // again after a change.
            const auto& list = masks();
            if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
                return -1;
            }
            packMaskRow(maskRowOf(list[static_cast<std::size_t>(index)]), mask);
            return 0;
        });
    }

    int GetMaskByID(std::uint32_t id, MaskStructure& mask) override {
        return guard(-1, [&] {
            if (!m_db)
                return -1;
            sqlite3_stmt* st = stmt("SELECT " TARVIK_MASK_COLUMNS
                                    " FROM mask_fields WHERE field_no = 0 AND "
                                    "element_id = :k1");
            bindInt(st, ":k1", id);
            Row row;
            if (!fetchOne(st, row))
                return -1;
            packMaskRow(maskRowOf(row), mask);
            return 0;
        });
    }

    int GetMaskElementCount(std::string_view maskName) override {
        return guard(0, [&] {
            m_maskCache.bValid = false;  // a new mask: read it afresh
            const auto& rows = maskRows(maskName);
            // The background is a row of the mask too but is not counted: a mask with a background
            // and four elements has five rows and gives 4. An unknown mask has no rows and gives
            // 0.
            return rows.empty() ? 0 : static_cast<int>(rows.size()) - 1;
        });
    }

    int GetMaskElementByIndex(int index, std::string_view maskName, MaskStructure& element) override {
        return guard(kReadFailed, [&] {
            // Served from the rows cached for the mask, so walking through a mask by index costs
            // one query. Index 0 is the background, and the elements follow from 1 in the order of
            // their field numbers.
            const auto& rows = maskRows(maskName);
            if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) {
                return kNoElement;
            }
            const RowRef row = rows[static_cast<std::size_t>(index)];
            if ((index == 0) != (row[1].i == 0)) {
                return kNoElement;  // a mask without background: nothing at index 0
            }
            packMaskRow(maskRowOf(row), element);
            return kDelivered;
        });
    }

    int GetMaskElement(int first, MaskStructure& element) override {
        return guard(kReadFailed, [&] {
            RowRef row;
            if (!next(m_curMask, kMaskElements, first != 0, row))
                return kNoElement;
            packMaskRow(maskRowOf(row), element);
            return kDelivered;
        });
    }

    int GetMaskElementOfType(int first, std::uint32_t elementType, MaskStructure& element) override {
        return guard(kReadFailed, [&] {
            if (first != 0)
                m_nEnumElementType = elementType;
            RowRef row;
            if (!next(m_curMaskOfType, kMaskElementsOfType, first != 0, row))
                return kNoElement;
            packMaskRow(maskRowOf(row), element);
            return kDelivered;
        });
    }

    // --- data points, devices, drivers ---------------------------------------
    int GetDataPoint(int first, DataPointRecord& record) override {
        DataPointView fields;
        const int result = GetDataPointFields(first, fields);
        if (result == kDelivered)
            PackDataPoint(fields, record);
        return result;
    }

    void ReleaseMemory() override {
        m_dataPointRows = DataPointRows{};
        m_defaultTextMarks = TextMarks{};
        m_otherTextMarks = TextMarks{};
        if (m_db)
            sqlite3_db_release_memory(m_db);
    }

    int GetDataPointFields(int first, DataPointView& fields) override {
        return guard(kReadFailed, [&] {
            RowRef row;
            if (!next(m_curDataPoints, kDataPoints, first != 0, row))
                return kNoMore;
            // What the structure and the information carry (the property bits only GetDPFields reads).
            fields = DataPointView{};
            recordOf(row, fields, kInRecord | kInInfo);
            return kDelivered;
        });
    }

    int GetDataPointInfoEx(std::string_view name, DataPointInfo& info) override {
        return guard(1, [&] {
            if (info.size() != DataPointInfo::kExpectedSize || !m_db)
                return 1;
            // Inside a read bracket, the data point the enumeration has just delivered
            // comes from its row, its device and driver from what this transaction read.
            if (const auto row = lastDeliveredDataPoint(name)) {
                DataPointView p;
                recordOf(*row, p);  // every column checked, as the query below checks them
                const InfoParts& parts = infoParts(p.nDevice);
                PackDataPointInfo(p, parts.device ? &*parts.device : nullptr, parts.driver ? &*parts.driver : nullptr,
                                  info);
                return 0;
            }
            // The data point with its device and that device's driver in one statement.
            static const std::string sql = fmt::format(
                "SELECT p.*, v.*, r.*, v.number IS NOT NULL, r.number IS NOT NULL FROM (SELECT {} FROM data_points "
                "WHERE name = :k1) AS p LEFT JOIN (SELECT {} FROM devices) AS v ON v.number = p.device "
                "LEFT JOIN (SELECT {} FROM drivers) AS r ON r.number = v.driver",
                FieldColumns<ProjectDataPoint>(), FieldColumns<ProjectDevice>(), FieldColumns<ProjectDriver>());
            sqlite3_stmt* st = stmt(sql.c_str());
            bindText(st, ":k1", name);
            Row row;
            if (!fetchOne(st, row))
                return 1;
            const auto p = recordOf<ProjectDataPoint>(row);
            std::optional<ProjectDevice> device;
            std::optional<ProjectDriver> driver;
            if (row[kInfoDeviceFound].i != 0)
                device = recordOf<ProjectDevice>(Columns{row, kInfoDeviceColumn});
            if (row[kInfoDriverFound].i != 0)
                driver = recordOf<ProjectDriver>(Columns{row, kInfoDriverColumn});
            PackDataPointInfo(p, device ? &*device : nullptr, driver ? &*driver : nullptr, info);
            return 0;
        });
    }

    std::uint16_t GetDataPointType(std::uint32_t dataPointId) override {
        return static_cast<std::uint16_t>(guard(0, [&] {
            const auto p = dataPointById(dataPointId);
            // An unknown ID gives 0, and so does a failed read; ReadFailure tells the two apart.
            return p ? static_cast<int>(p->nType) : 0;
        }));
    }

    int GetDPFields(std::uint32_t dataPointId, DPFields& fields) override {
        return guard(0, [&] {
            const auto p = dataPointById(dataPointId);
            if (!p)
                return 0;
            ProjectDataPoint packed;  // the fields the record carries
            packed.nId = p->nId;
            packed.strName = p->strName;
            packed.nType = p->nType;
            packed.nProperties = p->nProperties;
            PackDPFields(packed, fields);
            return 1;
        });
    }

    int GetDevice(int first, DeviceRecord& device, std::span<std::uint8_t> parameters) override {
        return guard(kReadFailed, [&] {
            RowRef row;
            if (!next(m_curDevices, kDevices, first != 0, row))
                return kNoMore;
            const auto d = recordOf<ProjectDevice>(row);
            PackDevice(d, device);
            if (!parameters.empty()) {
                LeWriter w(parameters);
                PutFixedText(w, 0, parameters.size(), d.strParameters);
            }
            return kDelivered;
        });
    }

    int GetDriver(int first, DriverRecord& driver) override {
        return guard(kReadFailed, [&] {
            RowRef row;
            if (!next(m_curDrivers, kDrivers, first != 0, row))
                return kNoMore;
            PackDriver(recordOf<ProjectDriver>(row), driver);
            return kDelivered;
        });
    }

    // --- texts -------------------------------------------------------------
    int GetDataPointCount() override { return countRows("SELECT count(*) FROM data_points"); }
    int GetLangTextCount() override { return countRows("SELECT count(*) FROM texts"); }

    int GetDefaultLangText(int first, LangTextRecord& text) override {
        return guard(kReadFailed, [&] {
            RowRef row;
            if (first != 0)
                startTextMarks(m_defaultTextMarks);
            if (!next(m_curDefaultTexts, kDefaultTexts, first != 0, row)) {
                m_defaultTextMarks.bComplete = true;
                return kNoMore;
            }
            m_defaultTextMarks.Add(row[0], row[4]);
            const auto id = stored<std::uint32_t>(row[0], "text", "id", row[0].i);
            PackLangText(id, stored<std::uint16_t>(row[1], "text", "language", id), row[2].s,
                         stored<std::uint16_t>(row[3], "text", "logical_id", id), text);
            return kDelivered;
        });
    }

    int GetLangText(int first, LangTextRecord& text) override {
        return guard(kReadFailed, [&] {
            RowRef row;
            if (first != 0)
                startTextMarks(m_otherTextMarks);
            if (!next(m_curOtherTexts, kOtherTexts, first != 0, row)) {
                m_otherTextMarks.bComplete = true;
                return kNoMore;
            }
            m_otherTextMarks.Add(row[1], row[4]);
            const auto id = stored<std::uint32_t>(row[1], "text", "id", row[1].i);
            PackLangText(id, stored<std::uint16_t>(row[0], "text", "language", id), row[2].s,
                         stored<std::uint16_t>(row[3], "text", "logical_id", id), text);
            return kDelivered;
        });
    }

    // --- fonts, bitmaps, menus, calendars ------------------------------------
    int UsrGetFont(int first, FontRecord& font) override { return nextFile(m_curFonts, kFonts, first, font); }
    int GetBitmapStruktur(int first, BitmapRecord& bitmap) override {
        return nextFile(m_curBitmaps, kBitmaps, first, bitmap);
    }
    int GetMenuStructure(int first, MenuRecord& menu) override { return nextFile(m_curMenus, kMenus, first, menu); }

    int IsTrueTypeFont(std::uint32_t fontId) override {
        return guard(0, [&] {
            if (!m_db)
                return 0;
            sqlite3_stmt* st = stmt("SELECT file FROM fonts WHERE id = :k1");
            bindInt(st, ":k1", fontId);
            Row row;
            if (!fetchOne(st, row))
                return 0;
            const std::string_view file = trim(row[0].s);
            const bool raster = file.size() >= 4 && equalsIgnoreCase(file.substr(file.size() - 4), ".fnt");
            return raster ? 0 : 1;
        });
    }

    int GetKalenderStruktur(int first, std::uint32_t& id, std::span<std::uint8_t> name,
                            CalendarStructure& calendar) override {
        return guard(kReadFailed, [&] {
            RowRef row;
            if (!next(m_curCalendars, kCalendars, first != 0, row))
                return kNoMore;
            const ProjectCalendar c = calendarOf(row);
            id = c.nId;
            if (!name.empty()) {
                LeWriter w(name);
                PutFixedText(w, 0, name.size(), c.strName);
            }
            PackCalendar(c, calendar);
            return kDelivered;
        });
    }

    // --- thinning marks ---------------------------------------------------------
    int UpdateBitmapDBF(std::span<const std::uint32_t> ids) override { return mark("bitmaps", ids); }
    int UpdateFontDBF(std::span<const std::uint32_t> ids) override { return mark("fonts", ids); }
    int UpdateTextDBF(std::span<const std::uint32_t> ids) override { return mark("texts", ids); }
    int UpdateMenuDBF(std::span<const std::uint32_t> ids) override { return mark("menus", ids); }

    int default_dateformats_add() override { return addBuiltins(kDateFormats); }
    int default_timeformats_add() override { return addBuiltins(kTimeFormats); }

    // --- direct table access ------------------------------------------------------
    int dbank_open() override {
        if (!m_bSelected)
            return fail0("No device is selected.");
        ++m_nBracket;
        return 1;
    }

    int dbank_close() override {
        if (m_nBracket == 0)
            return fail0("dbank_close without dbank_open.");
        if (--m_nBracket > 0 || !m_bInTx)
            return 1;
        m_bInTx = false;
        try {
            exec("COMMIT");
            placeNew();
            resumeRead();
            return 1;
        } catch (const DbError& e) {
            rollbackQuietly();
            discardNew();
            resumeRead();
            return fail0(e.what());
        }
    }

    int db_open(std::string_view table, DbHandle& handle, int, int) override {
        handle = DbHandle{};
        if (!m_bSelected)
            return fail0("No device is selected.");
        if (equalsIgnoreCase(table, "MSKFLD")) {
            handle.table = DbHandle::Table::MaskFields;
        } else if (equalsIgnoreCase(table, "BITMAP")) {
            handle.table = DbHandle::Table::Bitmaps;
        } else {
            return fail0(fmt::format("There is no table '{}'.", table));
        }
        return 1;
    }

    int db_close(DbHandle& handle) override {
        // Closing twice does no harm: the second call finds the handle without a table and returns
        // 0.
        const bool wasOpen = handle.table != DbHandle::Table::None;
        handle = DbHandle{};
        return wasOpen ? 1 : 0;
    }

    int msk_fld_select(DbHandle& handle, MaskStructure& row, int mode, int, std::string_view index,
                       std::string_view key) override {
        return guard(0, [&] {
            handle.nCurrentRow = -1;
            if (handle.table != DbHandle::Table::MaskFields || mode != 2 || !m_db)
                return 0;
            Row found;
            if (equalsIgnoreCase(index, "MSK_ID")) {
                std::uint32_t id = 0;
                if (!parseUnsigned(trim(key), id))
                    return 0;
                sqlite3_stmt* st = stmt("SELECT " TARVIK_MASK_COLUMNS
                                        " FROM mask_fields WHERE field_no = 0 AND "
                                        "element_id = :k1");
                bindInt(st, ":k1", id);
                if (!fetchOne(st, found))
                    return 0;
            } else if (equalsIgnoreCase(index, "MSK_FLD")) {
                if (!selectByFieldKey(key, found))
                    return 0;
            } else {
                return 0;
            }
            handle.nCurrentRow = found[11].i;
            packMaskRow(maskRowOf(found), row);
            return 1;
        });
    }

    int msk_fld_update(DbHandle& handle, const MaskStructure& element) override {
        if (handle.table != DbHandle::Table::MaskFields)
            return fail0("MSKFLD is not open.");
        const ProjectMaskElement e = UnpackMaskStructure(element);
        return change([&] {
            sqlite3_stmt* st = stmt(
                "UPDATE mask_fields SET element_id = :id, element_type = :type, x = :x, y = :y, user_type = :ut, "
                "logical_id = :lid, kind = :kind, fields = :fields, unnamed = :unnamed "
                "WHERE mask_name = :name AND field_no = :field AND (element_id IS NOT :id OR element_type IS NOT "
                ":type OR x IS NOT :x OR y IS NOT :y OR user_type IS NOT :ut OR logical_id IS NOT :lid OR kind IS "
                "NOT :kind OR fields IS NOT :fields OR unnamed IS NOT :unnamed)");
            bindMaskElement(st, e);
            stepDone(st);
            if (sqlite3_changes(m_db) == 1) {
                return true;
            }
            // A row that holds these values already is not written again (the file stays as it is).
            sqlite3_stmt* same = stmt("SELECT 1 FROM mask_fields WHERE mask_name = :name AND field_no = :field");
            bindMaskElement(same, e);
            Row found;
            return fetchOne(same, found);
        });
    }

    int msk_fld_delete(DbHandle& handle, int, int, std::string_view) override {
        if (handle.table != DbHandle::Table::MaskFields || handle.nCurrentRow < 0) {
            return fail0("No current MSKFLD row to delete.");
        }
        const std::int64_t row = handle.nCurrentRow;
        // A deleted row must not stay current. A second delete without a new select is refused
        // above, also when the first one failed.
        handle.nCurrentRow = -1;
        return change([&] {
            sqlite3_stmt* st = stmt("DELETE FROM mask_fields WHERE row = :k1");
            bindInt(st, ":k1", row);
            stepDone(st);
            return sqlite3_changes(m_db) == 1;
        });
    }

    int datpkt_open(DatPktContext& context) override {
        // The context only notes that a device was selected at this moment; datpkt_select tests
        // this note as well as the database.
        context.bOpen = m_bSelected;
        return m_bSelected ? 1 : fail0("No device is selected.");
    }

    int datpkt_select(DatPktContext& context, int mode, int, std::string_view index) override {
        return guard(0, [&] {
            context.record.clear();
            std::uint32_t id = 0;
            if (!context.bOpen || mode != 2 || !equalsIgnoreCase(index, "ID") || !m_db)
                return 0;
            if (!parseUnsigned(trim(context.key), id))
                return 0;
            const auto p = dataPointById(id);
            if (!p)
                return 0;
            LeWriter w = context.record.writer();
            w.u32(0, p->nId);                     // project data point ID
            PutFixedText(w, 96, 32, p->strName);  // name
            return 1;
        });
    }

    int bitmap_select(DbHandle& handle, BitmapRecord& row, int mode, int, std::string_view index,
                      std::string_view key) override {
        return guard(0, [&] {
            handle.nCurrentRow = -1;
            if (handle.table != DbHandle::Table::Bitmaps || !m_db)
                return 0;
            if (!equalsIgnoreCase(index, "-ID") && !equalsIgnoreCase(index, "ID"))
                return 0;
            std::uint32_t id = 0;
            if (!parseUnsigned(trim(key), id))
                return 0;
            sqlite3_stmt* st = nullptr;
            if (mode == 2) {
                static const std::string sql =
                    fmt::format("SELECT {} FROM bitmaps WHERE id = :k1", FieldColumns<ProjectFileEntry>());
                st = stmt(sql.c_str());
            } else if (mode == 5) {
                static const std::string sql = fmt::format("SELECT {} FROM bitmaps WHERE id >= :k1 ORDER BY id LIMIT 1",
                                                           FieldColumns<ProjectFileEntry>());
                st = stmt(sql.c_str());
            } else {
                return 0;
            }
            bindInt(st, ":k1", id);
            Row found;
            if (!fetchOne(st, found))
                return 0;
            handle.nCurrentRow = found[0].i;
            handle.nCurrentId = static_cast<std::uint32_t>(found[0].i);
            PackFileRecord(recordOf<ProjectFileEntry>(found), row);
            return 1;
        });
    }

    int bitmap_delete_current(DbHandle& handle) override {
        if (handle.table != DbHandle::Table::Bitmaps || handle.nCurrentRow < 0) {
            return fail0("No current BITMAP row to delete.");
        }
        const std::int64_t id = handle.nCurrentRow;
        handle.nCurrentRow = -1;
        return change([&] {
            sqlite3_stmt* st = stmt("DELETE FROM bitmaps WHERE id = :k1");
            bindInt(st, ":k1", id);
            stepDone(st);
            return sqlite3_changes(m_db) == 1;
        });
    }

    int bitmap_add2(std::uint32_t id, std::string_view fileName) override {
        // The length is counted in characters and not in bytes, so a name with umlauts may take
        // more bytes than the limit. A name of blanks only is refused as well.
        if (utf8Length(fileName) > ProjectLimits::kFileName || trim(fileName).empty()) {
            return fail0(fmt::format("Bad bitmap file name '{}'.", fileName));
        }
        return change([&] {
            sqlite3_stmt* st = stmt("INSERT OR IGNORE INTO bitmaps (id, file) VALUES (:k1, :file)");
            bindInt(st, ":k1", id);
            bindText(st, ":file", fileName);
            stepDone(st);
            // An ID that already exists is ignored by the insert, which leaves 0 changed rows: the
            // call then returns 0, and the stored file name stays as it was.
            return sqlite3_changes(m_db) == 1;
        });
    }

    std::int32_t font_add(std::string_view fileName) override {
        if (utf8Length(fileName) > ProjectLimits::kFileName || trim(fileName).empty()) {
            fail0(fmt::format("Bad font file name '{}'.", fileName));
            return -1;
        }
        std::int64_t result = -1;
        const int ok = change([&] {
            // An entry of the same file (ignoring case) keeps its ID.
            sqlite3_stmt* all = stmt("SELECT id, file FROM fonts ORDER BY id");
            Row row;
            std::vector<std::int64_t> taken;
            while (fetchNext(all, row)) {
                if (equalsIgnoreCase(trim(row[1].s), trim(fileName))) {
                    sqlite3_reset(all);
                    result = row[0].i;
                    return true;
                }
                taken.push_back(row[0].i);
            }
            std::int64_t id = kGeneratedFontFirst;
            for (std::int64_t t : taken) {
                if (t == id)
                    ++id;
            }
            if (id > kGeneratedFontLast)
                return false;
            sqlite3_stmt* st = stmt("INSERT INTO fonts (id, file) VALUES (:k1, :file)");
            bindInt(st, ":k1", id);
            bindText(st, ":file", fileName);
            stepDone(st);
            result = id;
            return true;
        });
        return ok ? static_cast<std::int32_t>(result) : -1;
    }

    int wtext_add_string2(std::uint32_t id, std::u16string_view text) override {
        if (text.size() > ProjectLimits::kTextUnits)
            return fail0("Text longer than 260 characters.");
        const std::string utf8 = utf16ToUtf8(text);
        return change([&] {
            insertText(id, utf8, /*orIgnore=*/true);
            return true;
        });
    }

    std::uint32_t wtext_add_string(std::u16string_view text) override {
        if (text.size() > ProjectLimits::kTextUnits) {
            fail0("Text longer than 260 characters.");
            return 0;
        }
        const std::string utf8 = utf16ToUtf8(text);
        std::int64_t id = 0;
        const int ok = change([&] {
            id = lowestFreeTextId();
            if (id > 0xFFFFFFFELL)
                return false;
            insertText(static_cast<std::uint32_t>(id), utf8, false);
            return true;
        });
        return ok ? static_cast<std::uint32_t>(id) : 0;
    }

    int db_create_dbf(std::string_view path) override {
        if (!m_bSelected)
            return fail0("No device is selected.");
        const std::string p(path);
        const std::size_t cut = p.find_last_of("/\\");
        const std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
        const std::string folder = cut == std::string::npos ? std::string() : p.substr(0, cut);
        static const char* const kKnown[] = {"MENU", "BITMAP", "FONT", "TEXT", "MSKFLD", "DATPKT"};
        const bool known =
            std::any_of(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return equalsIgnoreCase(name, k); });
        const auto resolved = FileSystem::instance().resolve(std::filesystem::path(folder));
        std::error_code ecTable;
        std::error_code ecDevice;  // a folder that cannot be looked at is no table of the device either
        if (!known || !resolved ||
            std::filesystem::weakly_canonical(*resolved, ecTable) !=
                std::filesystem::weakly_canonical(m_folder, ecDevice) ||
            ecTable || ecDevice) {
            return fail0(fmt::format("'{}' is no table of the device's project database.", path));
        }
        return change([&] {
            exec(TARVIK_MENUS_TABLE);  // the other tables come with the schema
            return true;
        });
    }

    // --- the whole model ------------------------------------------------------
    int ReplaceModel(const ProjectData& data) override {
        if (const auto fault = ValidateProject(data))
            return fail0(*fault);
        ++m_nReplacements;
        return change([&] {
            writeModel(data);
            return true;
        });
    }

    int ReplaceModelFrom(const std::function<bool(ProjectRecordSink&)>& produce) override {
        ++m_nReplacements;
        return change([&] {
            // Clearing and refilling share the savepoint of change. When produce returns false or
            // a record is refused by a key of its table, the old model comes back whole.
            clearModel();
            TableSink sink(*this);
            // The result of the callback decides: false rolls back all records it has added.
            // Records go in without ValidateProject, so what has to be checked is up to the
            // callback and the keys of the tables.
            return produce(sink);
        });
    }

    std::optional<ProjectData> ReadModel() override {
        ProjectDataReceiver records;
        if (!ReadModelTo(records))
            return std::nullopt;
        return std::move(records.data);
    }

    bool ReadModelTo(ProjectRecordReceiver& receiver) override {
        const ProjectReadScope scope(*this);
        // A statement left in the middle of its rows would hold on to the read transaction.
        const auto resetAll = [&] {
            for (const auto& [sql, st] : m_stmts)
                sqlite3_reset(st);
        };
        try {
            readModelTo(receiver);
            return true;
        } catch (const DbError& e) {
            resetAll();
            m_strError = e.what();
            return false;
        } catch (...) {
            resetAll();
            throw;
        }
    }

    std::optional<bool> GetUnusedMark(std::string_view table, std::uint32_t id) override {
        try {
            if (!m_db)
                return std::nullopt;
            const char* sql = nullptr;
            if (equalsIgnoreCase(table, "BITMAP"))
                sql = "SELECT unused FROM bitmaps WHERE id = :k1";
            if (equalsIgnoreCase(table, "FONT"))
                sql = "SELECT unused FROM fonts WHERE id = :k1";
            if (equalsIgnoreCase(table, "MENU"))
                sql = "SELECT unused FROM menus WHERE id = :k1";
            if (equalsIgnoreCase(table, "TEXT"))
                sql = "SELECT max(unused) FROM texts WHERE id = :k1 HAVING count(*) > 0";
            if (!sql)
                return std::nullopt;
            sqlite3_stmt* st = stmt(sql);
            bindInt(st, ":k1", id);
            Row row;
            if (!fetchOne(st, row))
                return std::nullopt;
            return row[0].i != 0;
        } catch (const DbError& e) {
            m_strError = e.what();
            return std::nullopt;
        }
    }

    int BeginRead() override {
        if (m_nReadScopes++ == 0)
            startRead();
        return 1;
    }

    int EndRead() override {
        if (m_nReadScopes == 0)
            return 0;
        if (--m_nReadScopes == 0)
            endRead();
        return 1;
    }

    std::vector<std::string> Check() override {
        std::vector<std::string> faults;
        if (!m_bSelected) {
            faults.push_back("No device is selected.");
            return faults;
        }
        if (!m_db)
            return faults;  // no database: an empty model
        try {
            sqlite3_stmt* st = stmt("PRAGMA integrity_check");
            Row row;
            while (fetchNext(st, row)) {
                if (row[0].s != "ok")
                    faults.push_back("integrity: " + row[0].s);
            }
            sqlite3_stmt* fields = stmt("SELECT mask_name, field_no, element_type, fields FROM mask_fields");
            while (fetchNext(fields, row)) {
                std::map<std::string, std::vector<std::int64_t>> decoded;
                std::string error;
                if (!DecodeFieldsText(row[3].s, decoded, &error)) {
                    faults.push_back(
                        fmt::format("mask '{}' field {}: damaged field text ({})", row[0].s, row[1].i, error));
                }
            }
            sqlite3_stmt* orphans = stmt(
                "SELECT DISTINCT mask_name FROM mask_fields m WHERE NOT EXISTS (SELECT 1 FROM mask_fields b "
                "WHERE b.mask_name = m.mask_name AND b.field_no = 0) ORDER BY mask_name");
            while (fetchNext(orphans, row)) {
                faults.push_back(fmt::format("mask '{}' has elements but no background", row[0].s));
            }
            // Element IDs are unique within their mask; a database written by
            // another program may break that, import never lets it in.
            sqlite3_stmt* sharedIds = stmt(
                "SELECT mask_name, element_id, group_concat(field_no, ', ') FROM (SELECT mask_name, element_id, "
                "field_no FROM mask_fields WHERE field_no <> 0 ORDER BY mask_name, element_id, field_no) "
                "GROUP BY mask_name, element_id HAVING count(*) > 1 ORDER BY mask_name, element_id");
            while (fetchNext(sharedIds, row)) {
                faults.push_back(fmt::format("mask '{}': the element ID {} is given to the fields {}", row[0].s,
                                             row[1].i, row[2].s));
            }
            // Values out of range would fail every read: report them all, row by row.
            if (checkStoredValues(faults))
                return faults;
            checkTextBounds(faults);
            checkReferences(faults);
            const ProjectData data = readModel();
            if (const auto fault = ValidateProject(data))
                faults.push_back(*fault);
        } catch (const DbError& e) {
            faults.push_back(e.what());
        }
        return faults;
    }

private:
    // Every stored value against the range of its field (StoredColumns()), at
    // most 20 rows a column; true when any is out of range.
    bool checkStoredValues(std::vector<std::string>& faults) {
        bool any = false;
        Row row;
        for (const StoredColumn& c : StoredColumns()) {
            const bool text = c.nMin > c.nMax;
            const std::string sql =
                text ? fmt::format("SELECT {1}, quote({2}) FROM {0} WHERE typeof({2}) <> 'text' LIMIT 20", c.pszTable,
                                   c.pszKey, c.pszColumn)
                     : fmt::format(
                           "SELECT {1}, quote({2}) FROM {0} WHERE typeof({2}) <> 'integer' OR {2} < {3} OR "
                           "{2} > {4} LIMIT 20",
                           c.pszTable, c.pszKey, c.pszColumn, c.nMin, c.nMax);
            sqlite3_stmt* st = stmt(sql.c_str());
            while (fetchNext(st, row)) {
                any = true;
                const std::string key = row[0].isText ? row[0].s : std::to_string(row[0].i);
                if (text) {
                    faults.push_back(fmt::format("{} {}: the column '{}' holds {}, not a text", c.pszTable, key,
                                                 c.pszColumn, row[1].s));
                } else {
                    faults.push_back(fmt::format("{} {}: the column '{}' holds {}, not a number in {} .. {}",
                                                 c.pszTable, key, c.pszColumn, row[1].s, c.nMin, c.nMax));
                }
            }
        }
        return any;
    }

    // The panel finds a text only between the first and the last text of the
    // default language: a text that only other languages have outside them is lost.
    // What the run would meet as a broken reference: a data point of a device
    // that does not exist, a device of a driver that does not exist, and data
    // type codes the data point section gives no size and limit width of their own.
    void checkReferences(std::vector<std::string>& faults) {
        Row row;
        sqlite3_stmt* points = stmt(
            "SELECT id, device FROM data_points d WHERE NOT EXISTS (SELECT 1 FROM devices WHERE number = d.device) "
            "ORDER BY id");
        while (fetchNext(points, row)) {
            faults.push_back(
                fmt::format("table data_points, row id {}: the device {} does not exist", row[0].i, row[1].i));
        }
        sqlite3_stmt* devices = stmt(
            "SELECT number, driver FROM devices d WHERE NOT EXISTS (SELECT 1 FROM drivers WHERE number = d.driver) "
            "ORDER BY number");
        while (fetchNext(devices, row)) {
            faults.push_back(
                fmt::format("table devices, row number {}: the driver {} does not exist", row[0].i, row[1].i));
        }
        sqlite3_stmt* types = stmt("SELECT id, type FROM data_points ORDER BY id");
        while (fetchNext(types, row)) {
            if (!IsKnownDataPointType(row[1].i)) {
                faults.push_back(
                    fmt::format("table data_points, row id {}: the data type code {} is not one the data point "
                                "section knows (1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 4096, 0x2000 and above)",
                                row[0].i, row[1].i));
            }
        }
    }

    void checkTextBounds(std::vector<std::string>& faults) {
        const std::uint16_t language = defaultLanguage();
        sqlite3_stmt* bounds = stmt("SELECT min(id), max(id), count(*) FROM texts WHERE language = :lang");
        bindInt(bounds, ":lang", language);
        Row row;
        fetchOne(bounds, row);
        const bool none = row[2].i == 0;
        const std::int64_t first = row[0].i, last = row[1].i;
        sqlite3_stmt* outside = stmt(
            "SELECT id, group_concat(language, ', ') FROM (SELECT id, language FROM texts WHERE language <> :lang "
            "AND (:none OR id < :first OR id > :last) ORDER BY id, language) GROUP BY id ORDER BY id");
        bindInt(outside, ":lang", language);
        bindInt(outside, ":none", none ? 1 : 0);
        bindInt(outside, ":first", first);
        bindInt(outside, ":last", last);
        while (fetchNext(outside, row)) {
            if (none) {
                faults.push_back(
                    fmt::format("text {} (languages {}): the default language {} has no text at all, "
                                "so the image holds no text",
                                row[0].i, row[1].s, language));
            } else {
                faults.push_back(
                    fmt::format("text {} (languages {}) lies outside the default language's texts {} to "
                                "{}: the panel cannot find it",
                                row[0].i, row[1].s, first, last));
            }
        }
    }

    // --- errors -----------------------------------------------------------------
    int fail0(std::string message) {
        // Returns 0 so that callers can set the message and leave with the failure code in one
        // statement.
        m_strError = std::move(message);
        return 0;
    }

    // A read: a failure is the caller's `failure` result and the model's read failure.
    template <typename F>
    int guard(int failure, F&& f) {
        try {
            // Statements are run inside the lambda, so their faults arrive here as exceptions.
            // Other exception types are not caught and go on to the caller.
            return f();
        } catch (const DbError& e) {
            return readFailed(e.what(), failure);
        } catch (const LeBoundsError& e) {
            return readFailed(e.what(), failure);
        }
    }

    int countRows(const char* sql) {
        if (!m_db)
            return 0;
        return guard(0, [&] {
            Row row;
            sqlite3_stmt* st = stmt(sql);
            const int n = fetchNext(st, row) ? static_cast<int>(row[0].i) : 0;
            sqlite3_reset(st);
            return n;
        });
    }

    int readFailed(std::string message, int failure) {
        if (m_strReadFailure.empty())
            m_strReadFailure = message;
        m_strError = std::move(message);
        return failure;
    }

    [[noreturn]] void throwDb(std::string_view what) {
        const int code = m_db ? (sqlite3_errcode(m_db) & 0xFF) : SQLITE_OK;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
            // The wait for the lock ran out: another connection holds it.
            std::string lock = fmt::format(
                "The project database '{}' is locked by another process, which held its lock longer than the "
                "{} ms waited for it ({})",
                m_dbPath.string(), m_lockTimeout.count(), sqlite3_errmsg(m_db));
            if (m_strLockFailure.empty())
                m_strLockFailure = lock;
            throw DbError(lock);
        }
        throw DbError(fmt::format("Project database '{}': {} ({})", m_dbPath.string(), what, SqliteFailureCause(m_db)));
    }

    // --- connection -----------------------------------------------------------
    void openExisting() {
        // What the connection reads: the database, and a write-ahead log another connection left.
        RecordFileRead(m_dbPath);
        if (std::error_code ec; std::filesystem::is_regular_file(m_dbPath.string() + "-wal", ec)) {
            RecordFileRead(m_dbPath.string() + "-wal");
        }
        if (sqlite3_open_v2(m_dbPath.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            throwDb("cannot be opened");
        }
        installLockWait();
        std::int64_t appId = 0, version = 0, tables = 0;
        try {
            appId = pragmaInt("PRAGMA application_id");
            version = pragmaInt("PRAGMA user_version");
            tables = pragmaInt("SELECT count(*) FROM sqlite_master");
        } catch (const DbError&) {
            if (!m_strLockFailure.empty())
                throw;  // locked, not damaged
            // Only a file SQLite finds damaged is called so; a full disk, a file-size limit or an
            // I/O error is named as what it is, and the database is not blamed.
            if (!IsDamage(sqlite3_extended_errcode(m_db))) {
                throwDb("cannot be opened");
            }
            throw DbError(fmt::format("'{}' is damaged or is not a project database ({}).", m_dbPath.string(),
                                      sqlite3_errmsg(m_db)));
        }
        const bool fresh = appId == 0 && version == 0 && tables == 0;
        if (appId != kApplicationId && !fresh) {
            throw DbError(fmt::format("'{}' is not a project database of this system.", m_dbPath.string()));
        }
        if (version > kSchemaVersion) {
            throw DbError(
                fmt::format("The project database '{}' has schema version {}; this program reads versions up to {}.",
                            m_dbPath.string(), version, kSchemaVersion));
        }
        if (version == 0) {
            // Only a database made by init or import has its tables, and those two
            // put a database in place only once it is complete: a file without the
            // schema is never taken as an empty project.
            throw DbError(fmt::format(
                "'{}' is damaged: {} (schema version 0). Remove it and make the device's "
                "database again with 'tarvik-project import' or 'tarvik-project init'.",
                m_dbPath.string(), tables == 0 ? "it holds no tables" : "it holds none of the project's tables"));
        }
        setUpConnection();
        if (version < kSchemaVersion)
            migrate(version);
        for (const char* table : kRequiredTables) {
            sqlite3_stmt* st = stmt("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = :k1");
            bindText(st, ":k1", table);
            Row row;
            if (!fetchOne(st, row)) {
                throw DbError(fmt::format("'{}' is damaged: its table '{}' is missing.", m_dbPath.string(), table));
            }
        }
    }

    // A new database is made under a temporary name beside the real one
    // (project.db.new-PID-N, made exclusively) and put in place by placeNew()
    // once its first change is committed: a stopped import leaves no project.db.
    void create() {
        FileSystem::instance().invalidate();
        static std::atomic<unsigned> s_nMade{0};
        for (int attempt = 0; m_newDbPath.empty(); ++attempt) {
            std::filesystem::path candidate = m_dbPath;
            candidate += fmt::format(".new-{}-{}", ::getpid(), s_nMade++);
            const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ::close(fd);
                m_newDbPath = candidate;
            } else if (errno != EEXIST || attempt >= 100) {
                throw DbError(fmt::format("Project database '{}': cannot be created ('{}': {})", m_dbPath.string(),
                                          candidate.string(), std::strerror(errno)));
            }
        }
        try {
            if (sqlite3_open_v2(m_newDbPath.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
                SQLITE_OK) {
                throwDb("cannot be created");
            }
            installLockWait();
            setUpConnection();
            migrate(pragmaInt("PRAGMA user_version"));
        } catch (...) {
            discardNew();
            throw;
        }
    }

    // After the commit of a new database's first change: its write-ahead log
    // checkpointed and closed (so no -wal or -shm file stays under the temporary
    // name), then the file renamed into place and opened there.
    void placeNew() {
        if (m_newDbPath.empty())
            return;
        if (pragmaText("PRAGMA journal_mode = DELETE") != "delete")
            throwDb("cannot close its write-ahead log");
        closeDb();
        std::error_code ec;
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            if (std::filesystem::exists(m_newDbPath.string() + suffix, ec)) {
                throw DbError(fmt::format("Project database '{}': '{}{}' is still there after the database was closed",
                                          m_dbPath.string(), m_newDbPath.string(), suffix));
            }
        }
        // A database another program put there meanwhile is kept; only an empty file is replaced.
        if (std::filesystem::exists(m_dbPath, ec) && std::filesystem::file_size(m_dbPath, ec) != 0) {
            throw DbError(
                fmt::format("'{}' was made by another program meanwhile; it is kept, and this change is not in it.",
                            m_dbPath.string()));
        }
        if (::rename(m_newDbPath.c_str(), m_dbPath.c_str()) != 0) {
            throw DbError(fmt::format("Project database '{}': '{}' cannot be renamed into place ({})",
                                      m_dbPath.string(), m_newDbPath.string(), std::strerror(errno)));
        }
        m_newDbPath.clear();
        // The rename made durable as the database's commits are (synchronous = FULL).
        if (const int dir = ::open(m_dbPath.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        FileSystem::instance().invalidate();
        openExisting();
    }

    // A new database that did not get its first change: closed and removed with
    // whatever SQLite made beside it.
    void discardNew() {
        if (m_newDbPath.empty())
            return;
        closeDb();
        std::error_code ec;
        for (const char* suffix : {"-wal", "-shm", "-journal", ""}) {
            std::filesystem::remove(m_newDbPath.string() + suffix, ec);
        }
        m_newDbPath.clear();
        FileSystem::instance().invalidate();
    }

    // Waits on a lock another connection holds go through WaitForLock, up to ProjectLockTimeout().
    void installLockWait() {
        m_lockTimeout = ProjectLockTimeout();
        sqlite3_busy_handler(m_db, &ProjectDb::WaitForLock, this);
    }

    // The busy handler: the notice when a wait begins, then short sleeps (1 ms,
    // growing to 50 ms) until SQLite finds the lock free or the time is up.
    static int WaitForLock(void* self, int count) {
        auto& db = *static_cast<ProjectDb*>(self);
        const auto now = std::chrono::steady_clock::now();
        if (count == 0) {
            db.m_lockWaitStart = now;
            if (db.m_lockWaitNotice)
                db.m_lockWaitNotice(db.m_dbPath.string());
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - db.m_lockWaitStart);
        if (waited >= db.m_lockTimeout)
            return 0;
        const auto pause = std::min<std::int64_t>({count + 1, 50, (db.m_lockTimeout - waited).count()});
        sqlite3_sleep(static_cast<int>(pause));
        return 1;
    }

    void setUpConnection() {
        // With a write-ahead log readers keep their snapshot while another connection writes, so a
        // long delivery and a change do not block each other.
        exec("PRAGMA journal_mode = WAL");
        // Each commit is forced to the disk before it returns, at the price of slower changes.
        exec("PRAGMA synchronous = FULL");
    }

    void migrate(std::int64_t from) {
        // Takes the write lock at once. All steps and both numbers are committed together, so a
        // break in the middle leaves the old version with the old number and never a schema
        // halfway between.
        exec("BEGIN IMMEDIATE");
        try {
            for (std::int64_t v = from; v < kSchemaVersion; ++v) {
                exec(kMigrations[v]);
            }
            // Written inside the same transaction as the tables: openExisting refuses a file that
            // has tables but not this number.
            exec(fmt::format("PRAGMA application_id = {}", kApplicationId));
            exec(fmt::format("PRAGMA user_version = {}", kSchemaVersion));
            exec("COMMIT");
        } catch (...) {
            rollbackQuietly();
            // Passed on after the rollback, so that opening fails as a whole and does not continue
            // with an old schema.
            throw;
        }
    }

    void ensureDb() {
        if (!m_bSelected)
            throw DbError("No device is selected.");
        if (!m_db)
            create();
    }

    void closeDb() {
        m_dataPointRows = DataPointRows{};  // the rows of this database only
        for (auto& [sql, st] : m_stmts)
            sqlite3_finalize(st);
        m_stmts.clear();
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
    }

    void close() {
        endRead();
        m_nReadScopes = 0;
        if (m_bInTx) {
            try {
                exec("COMMIT");  // an unclosed bracket: what it changed is kept
                placeNew();
            } catch (const DbError&) {
                rollbackQuietly();
            }
        }
        m_bInTx = false;
        m_nBracket = 0;
        m_strReadFailure.clear();
        m_strLockFailure.clear();
        discardNew();
        closeDb();
        m_bSelected = false;
        m_masks.bValid = false;
        m_maskCache.bValid = false;
        for (Cursor* c :
             {&m_curMask, &m_curMaskOfType, &m_curDataPoints, &m_curDevices, &m_curDrivers, &m_curDefaultTexts,
              &m_curOtherTexts, &m_curFonts, &m_curBitmaps, &m_curMenus, &m_curCalendars}) {
            *c = Cursor{};
        }
    }

    // The read transaction of the read brackets: deferred, so it takes its snapshot
    // with the first read. Neither throws: without it every read takes its own.
    void startRead() {
        if (m_db && !m_bReadTx && sqlite3_get_autocommit(m_db) &&
            sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) {
            m_bReadTx = true;
            ++m_nReadTx;
            m_infoParts.clear();
        }
    }
    void endRead() {
        if (!m_bReadTx)
            return;
        m_bReadTx = false;
        m_infoParts.clear();
        if (m_db && !sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Inside a read bracket, the read transaction again once no change is open.
    void resumeRead() {
        if (m_nReadScopes > 0 && !m_bInTx)
            startRead();
    }

    void rollbackQuietly() {
        if (m_db && !sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // One change: atomic by itself, inside the bracket's transaction when one is open.
    template <typename F>
    int change(F&& f) {
        if (!m_strLockFailure.empty())
            return fail0(m_strLockFailure);  // no second wait on the same lock
        struct Resume {
            ProjectDb& db;
            ~Resume() { db.resumeRead(); }
        } resume{*this};
        try {
            ensureDb();
            endRead();  // a change is made in a write transaction of its own (or the bracket's)
            bool own = false;
            if (m_nBracket > 0) {
                if (!m_bInTx) {
                    exec("BEGIN IMMEDIATE");
                    m_bInTx = true;
                }
            } else {
                exec("BEGIN IMMEDIATE");
                own = true;
            }
            exec("SAVEPOINT change");
            bool ok = false;
            try {
                ok = f();
            } catch (...) {
                exec("ROLLBACK TO change");
                exec("RELEASE change");
                if (own) {
                    rollbackQuietly();
                    discardNew();
                }
                ++m_nChanges;
                throw;
            }
            if (!ok)
                exec("ROLLBACK TO change");
            exec("RELEASE change");
            if (own) {
                if (ok) {
                    exec("COMMIT");
                    placeNew();
                } else {
                    exec("ROLLBACK");
                    discardNew();
                }
            }
            ++m_nChanges;
            if (!ok && m_strError.empty())
                m_strError = "The change was refused.";
            return ok ? 1 : 0;
        } catch (const DbError& e) {
            if (m_nBracket == 0) {
                rollbackQuietly();
                discardNew();
            }
            return fail0(e.what());
        } catch (const LeBoundsError& e) {
            if (m_nBracket == 0) {
                rollbackQuietly();
                discardNew();
            }
            return fail0(e.what());
        }
    }

    // --- statements -------------------------------------------------------------
    void exec(const std::string& sql) {
        char* msg = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
            const std::string text = msg ? msg : "error";
            sqlite3_free(msg);
            // SQLite's text of a full disk or an I/O error is only its code's name; the cause says more.
            const int primary = sqlite3_extended_errcode(m_db) & 0xFF;
            throwDb(primary == SQLITE_IOERR || primary == SQLITE_FULL ? std::string("cannot write") : text);
        }
    }

    std::int64_t pragmaInt(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            throwDb("cannot read");
        const int rc = sqlite3_step(st);
        const std::int64_t v = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throwDb("cannot read");
        return v;
    }

    std::string pragmaText(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            throwDb("cannot read");
        const int rc = sqlite3_step(st);
        const unsigned char* text = rc == SQLITE_ROW ? sqlite3_column_text(st, 0) : nullptr;
        std::string v = text ? reinterpret_cast<const char*>(text) : "";
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throwDb("cannot read");
        return v;
    }

    sqlite3_stmt* stmt(const char* sql) {
        if (!m_db)
            throw DbError("no database");
        auto it = m_stmts.find(sql);
        if (it != m_stmts.end()) {
            sqlite3_reset(it->second);
            sqlite3_clear_bindings(it->second);
            return it->second;
        }
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
            throwDb("cannot prepare a statement");
        }
        m_stmts.emplace(sql, st);
        return st;
    }

    void bindInt(sqlite3_stmt* st, const char* name, std::int64_t v) {
        const int i = sqlite3_bind_parameter_index(st, name);
        if (i > 0)
            sqlite3_bind_int64(st, i, v);
    }
    void bindText(sqlite3_stmt* st, const char* name, std::string_view v) {
        const int i = sqlite3_bind_parameter_index(st, name);
        if (i > 0)
            sqlite3_bind_text(st, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void bindBlob(sqlite3_stmt* st, const char* name, std::span<const std::uint8_t> v) {
        const int i = sqlite3_bind_parameter_index(st, name);
        if (i <= 0)
            return;
        if (v.empty()) {
            sqlite3_bind_null(st, i);
        } else {
            sqlite3_bind_blob(st, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        }
    }
    void bindValue(sqlite3_stmt* st, const char* name, const CellRef& v) {
        const int i = sqlite3_bind_parameter_index(st, name);
        if (i <= 0)
            return;
        if (v.isText) {
            sqlite3_bind_text(st, i, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(st, i, v.i);
        }
    }

    void stepDone(sqlite3_stmt* st) {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            throwDb("cannot write");
    }

    static void readRow(sqlite3_stmt* st, Row& row) {
        const int n = sqlite3_column_count(st);
        // The row is reused from call to call: its size is set by each statement, and the strings
        // keep their memory. Each branch below has to set all three members, or a value of the row
        // before would show through.
        row.resize(static_cast<std::size_t>(n));
        for (int c = 0; c < n; ++c) {
            Value& v = row[static_cast<std::size_t>(c)];
            switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    v.i = sqlite3_column_int64(st, c);
                    v.s.clear();
                    v.isText = false;
                    break;
                case SQLITE_NULL:
                    v.i = 0;
                    v.s.clear();
                    v.isText = false;
                    break;
                default: {
                    // The bytes are fetched before their count, since asking for them may convert
                    // the value. The type was asked for first for the same reason.
                    const auto* p = static_cast<const char*>(sqlite3_column_blob(st, c));
                    v.s.assign(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
                    v.i = 0;
                    v.isText = true;
                }
            }
        }
    }

    bool fetchNext(sqlite3_stmt* st, Row& row) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            readRow(st, row);
            return true;
        }
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            throwDb("cannot read");
        return false;
    }

    bool fetchOne(sqlite3_stmt* st, Row& row) {
        const bool got = fetchNext(st, row);
        // For queries with one row of interest: releases the statement after the first row,
        // whether or not more would follow.
        sqlite3_reset(st);
        return got;
    }

    // Steps through the rows of a statement (bound, not yet stepped): `onRow` is
    // called while the statement stands on each row and returns false to stop
    // early; the statement is reset at the end.
    template <typename F>
    void forEachRow(sqlite3_stmt* st, F&& onRow) {
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                if (onRow())
                    continue;
                sqlite3_reset(st);
                return;
            }
            sqlite3_reset(st);
            if (rc != SQLITE_DONE)
                throwDb("cannot read");
            return;
        }
    }

    // Reads the rows of a statement (bound, not yet stepped) into `rows`.
    void fetchAll(sqlite3_stmt* st, RowSet& rows) {
        forEachRow(st, [&] {
            rows.append(st);
            return true;
        });
    }

    void fillBatch(Cursor& c, const EnumSpec& spec, bool first) {
        sqlite3_stmt* st = stmt(first ? spec.strFirst.c_str() : spec.strNext.c_str());
        bindInt(st, ":limit", kBatch);
        bindInt(st, ":lang", m_nDefaultLanguage);
        bindInt(st, ":type", m_nEnumElementType);
        if (!first) {
            // The key of the batch's last row (bound as a copy before the batch is refilled).
            const RowRef last = c.rows[c.rows.size() - 1];
            bindValue(st, ":k1", last[0]);
            if (spec.nKeys > 1)
                bindValue(st, ":k2", last[1]);
        }
        c.pos = 0;
        c.rows.clear();
        c.nReadTx = m_bReadTx ? m_nReadTx : 0;
        fetchAll(st, c.rows);
        c.bExhausted = c.rows.size() < static_cast<std::size_t>(kBatch);
        if (&spec == &kDataPoints)
            gatherDataPoints(c, first);
    }

    bool next(Cursor& c, const EnumSpec& spec, bool first, RowRef& row) {
        if (first) {
            c.pos = 0;
            c.rows.clear();
            c.bExhausted = true;
            if (!m_db)
                return false;
            m_nDefaultLanguage = defaultLanguage();
            fillBatch(c, spec, true);
        } else if (c.pos >= c.rows.size()) {
            if (c.bExhausted || !m_db)
                return false;
            fillBatch(c, spec, false);
        }
        if (c.pos >= c.rows.size()) {
            c.bExhausted = true;
            return false;
        }
        row = c.rows[c.pos++];
        return true;
    }

    template <typename Record>
    int nextFile(Cursor& c, const EnumSpec& spec, int first, Record& out) {
        return guard(kReadFailed, [&] {
            RowRef row;
            if (!next(c, spec, first != 0, row))
                return kNoMore;
            PackFileRecord(recordOf<ProjectFileEntry>(row), out);
            return kDelivered;
        });
    }

    static bool parseUnsigned(std::string_view s, std::uint32_t& v) {
        const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // The whole text has to be consumed, so "12a" fails and so does an empty text. The value
        // may already be overwritten when false is returned; callers use it only after true.
        return ec == std::errc() && ptr == s.data() + s.size() && !s.empty();
    }

    // --- rows to values ---------------------------------------------------------
    // An integer column's value in the range of the field it fills, as import
    // checks it: a value outside, or a text where a number belongs, is damage
    // of the database and fails the read; it is never narrowed.
    template <typename T, typename C>
    T stored(const C& cell, const char* what, const char* column, std::int64_t key,
             std::int64_t min = std::numeric_limits<T>::min(), std::int64_t max = std::numeric_limits<T>::max()) const {
        if (cell.isText) {
            throw DbError(
                fmt::format("Project database '{}': {} {}: the column '{}' holds the text '{}' where a "
                            "number belongs",
                            m_dbPath.string(), what, key, column, cell.s));
        }
        if (cell.i < min || cell.i > max) {
            throw DbError(fmt::format("Project database '{}': {} {}: the column '{}' holds {}, outside {} .. {}",
                                      m_dbPath.string(), what, key, column, cell.i, min, max));
        }
        return static_cast<T>(cell.i);
    }

    std::uint16_t defaultLanguage() {
        if (!m_db)
            return 1031;
        sqlite3_stmt* st = stmt("SELECT value FROM project_info WHERE key = 'defaultLanguage'");
        Row row;
        if (!fetchOne(st, row))
            return 1031;
        return stored<std::uint16_t>(row[0], "project setting", "defaultLanguage", 0);
    }

    // What the read of a record kind names in its messages.
    template <typename P>
    static constexpr const char* RecordWhat() {
        if constexpr (std::is_same_v<P, ProjectDriver>)
            return "driver";
        else if constexpr (std::is_same_v<P, ProjectDevice>)
            return "device";
        else if constexpr (std::is_same_v<P, ProjectFileEntry>)
            return "file entry";
        else
            return "data point";
    }

    // A row of the columns of a record kind (FieldColumns, in the order of its field
    // table) into `out`: the fields of `scope` (0: all). A number column is checked
    // against its field's range (stored), the key first; texts are taken as stored
    // (a view stays valid as long as the row).
    template <typename P, typename R>
    void recordOf(const R& r, P& out, unsigned scope = 0) const {
        std::int64_t key = 0;
        ForEachField<P>([&](const auto& f, std::size_t i) {
            using M = typename std::remove_cvref_t<decltype(f)>::Member;
            if (scope != 0 && (f.nScope & scope) == 0)
                return;
            const auto& cell = r[i];
            if constexpr (kTextMember<M>) {
                out.*(f.member) = M(cell.s);
            } else {
                if (i == 0)
                    key = cell.i;
                out.*(f.member) = stored<M>(cell, RecordWhat<P>(), f.pszColumn, key);
            }
        });
    }
    template <typename P, typename R>
    P recordOf(const R& r) const {
        P out;
        recordOf(r, out);
        return out;
    }

    template <typename R>
    ProjectCalendar calendarOf(const R& r) {
        ProjectCalendar c;
        c.nId = stored<std::uint32_t>(r[0], "calendar", "id", r[0].i);
        c.strName = r[1].s;
        c.bInUse = stored<bool>(r[2], "calendar", "in_use", c.nId);
        sqlite3_stmt* st = stmt(
            "SELECT kind, table_no, params FROM calendar_actions WHERE calendar = :k1 "
            "ORDER BY position");
        bindInt(st, ":k1", c.nId);
        Row row;
        while (fetchNext(st, row)) {
            ProjectCalendarAction a;
            a.nKind = stored<std::uint8_t>(row[0], "calendar", "kind", c.nId);
            a.nTable =
                stored<std::uint8_t>(row[1], "calendar", "table_no", c.nId, 0, ProjectLimits::kCalendarTables - 1);
            std::copy_n(row[2].s.begin(), std::min(row[2].s.size(), a.abParams.size()), a.abParams.begin());
            c.actions.push_back(a);
        }
        st = stmt("SELECT table_no, entries FROM calendar_tables WHERE calendar = :k1 ORDER BY table_no");
        bindInt(st, ":k1", c.nId);
        while (fetchNext(st, row)) {
            ProjectSwitchTimes t;
            t.nTable =
                stored<std::uint8_t>(row[0], "calendar", "table_no", c.nId, 0, ProjectLimits::kCalendarTables - 1);
            for (std::size_t b = 0; b < row[1].s.size() && b < 32; ++b) {
                t.aEntries[b / 4][b % 4] = static_cast<std::uint8_t>(row[1].s[b]);
            }
            c.tables.push_back(t);
        }
        return c;
    }

    // Where each field of a data point lies in a fetched row (kNoPlace: not in it).
    using DataPointPlaces = std::array<std::size_t, kFieldCount<ProjectDataPoint>>;

    // The columns a look-up by ID reads: the ID, the name, and every number column
    // (what the checks of a read test), in the order of the field table.
    static const std::string& BriefColumns() {
        static const std::string columns = [] {
            std::string s;
            ForEachField<ProjectDataPoint>([&](const auto& f, std::size_t i) {
                using M = typename std::remove_cvref_t<decltype(f)>::Member;
                if (kTextMember<M> && i != FieldIndexOf<ProjectDataPoint, &ProjectDataPoint::strName>())
                    return;
                if (!s.empty())
                    s += ", ";
                s += f.pszColumn;
            });
            return s;
        }();
        return columns;
    }
    // The places in a row of BriefColumns(), resolved from the column names.
    static const DataPointPlaces& BriefPlaces() {
        static const DataPointPlaces places = [] {
            DataPointPlaces at;
            at.fill(kNoPlace);
            std::size_t column = 0;
            std::string_view rest = BriefColumns();
            while (!rest.empty()) {
                const std::size_t comma = std::min(rest.find(", "), rest.size());
                const std::string_view name = rest.substr(0, comma);
                ForEachField<ProjectDataPoint>([&](const auto& f, std::size_t i) {
                    if (name == f.pszColumn)
                        at[i] = column;
                });
                ++column;
                rest.remove_prefix(std::min(rest.size(), comma + 2));
            }
            return at;
        }();
        return places;
    }
    // The places in a row of the enumeration (every column, in table order).
    static const DataPointPlaces& EnumerationPlaces() {
        static const DataPointPlaces places = [] {
            DataPointPlaces at;
            for (std::size_t i = 0; i < at.size(); ++i)
                at[i] = i;
            return at;
        }();
        return places;
    }

    // A data point row as a look-up by ID reads it, the name appended to `names`;
    // false when the ID is none a caller can ask for. A row with a number column
    // outside its field's range (or a name beyond what the buffer can hold) is marked
    // to be read singly, so that the full read reports its fault exactly as it always does.
    static bool briefOf(const RowRef& row, const DataPointPlaces& at, DataPointRows::Entry& e, std::string& names) {
        using P = ProjectDataPoint;
        constexpr std::size_t kId = FieldIndexOf<P, &P::nId>(), kName = FieldIndexOf<P, &P::strName>(),
                              kType = FieldIndexOf<P, &P::nType>(), kProperties = FieldIndexOf<P, &P::nProperties>();
        // A number column as the checks of a read take it (nothing reads as 0).
        const auto fits = [&row, &at](std::size_t field, std::int64_t min, std::int64_t max) {
            const CellRef cell = row[at[field]];
            return !cell.isText && cell.i >= min && cell.i <= max;
        };
        if (!fits(kId, 0, kU32Max))
            return false;
        e = DataPointRows::Entry{};
        e.nId = static_cast<std::uint32_t>(row[at[kId]].i);
        bool bSound = true;
        ForEachField<P>([&](const auto& f, std::size_t i) {
            using M = typename std::remove_cvref_t<decltype(f)>::Member;
            if constexpr (!kTextMember<M>)
                bSound = bSound && fits(i, FieldMin<M>(), FieldMax<M>());
        });
        const CellRef name = row[at[kName]];
        if (!bSound || names.size() + name.s.size() > kU32Max) {
            e.bReadSingly = true;
            return true;
        }
        e.nType = static_cast<std::uint16_t>(row[at[kType]].i);
        e.nProperties = static_cast<std::uint16_t>(row[at[kProperties]].i);
        e.nNameOffset = static_cast<std::uint32_t>(names.size());
        e.nNameLength = static_cast<std::uint32_t>(name.s.size());
        names += name.s;
        return true;
    }

    std::optional<DataPointById> dataPointById(std::uint32_t id) {
        if (!m_db)
            return std::nullopt;
        if (const DataPointRows* rows = dataPointRows()) {
            const auto it = std::lower_bound(rows->entries.begin(), rows->entries.end(), id,
                                             [](const DataPointRows::Entry& e, std::uint32_t k) { return e.nId < k; });
            if (it == rows->entries.end() || it->nId != id)
                return std::nullopt;
            if (!it->bReadSingly) {
                return DataPointById{it->nId, rows->names.substr(it->nNameOffset, it->nNameLength), it->nType,
                                     it->nProperties};
            }
        } else {
            static const std::string sql = fmt::format("SELECT {} FROM data_points WHERE id = :k1", BriefColumns());
            sqlite3_stmt* st = stmt(sql.c_str());
            bindInt(st, ":k1", id);
            m_oneRow.clear();
            fetchAll(st, m_oneRow);
            if (m_oneRow.empty())
                return std::nullopt;
            DataPointRows::Entry e;
            std::string name;
            if (briefOf(m_oneRow[0], BriefPlaces(), e, name) && !e.bReadSingly) {
                return DataPointById{e.nId, std::move(name), e.nType, e.nProperties};
            }
        }
        static const std::string sql =
            fmt::format("SELECT {} FROM data_points WHERE id = :k1", FieldColumns<ProjectDataPoint>());
        sqlite3_stmt* st = stmt(sql.c_str());
        bindInt(st, ":k1", id);
        Row row;
        if (!fetchOne(st, row))
            return std::nullopt;
        const auto p = recordOf<ProjectDataPoint>(row);
        return DataPointById{p.nId, p.strName, p.nType, p.nProperties};
    }

    // Inside a read transaction that asks for many data points by ID, all data points
    // read in one pass; nullptr while single queries are the cheaper way: until the
    // look-ups pass a 64th of the table's rows (and at least 16). Rows gathered by a
    // complete enumeration of the data points, or read at once before, serve as long
    // as they are the table's.
    const DataPointRows* dataPointRows() {
        DataPointRows& d = m_dataPointRows;
        if (!m_bReadTx)
            return nullptr;
        if (d.nReadTx != m_nReadTx) {
            d.nReadTx = m_nReadTx;
            d.nQueries = 0;
            d.nRowsBefore = -1;
            if (d.bFilled && !rowsCurrent(d))
                d.Forget();
        }
        if (d.bFilled)
            return &d;
        if (++d.nQueries <= kDataPointQueriesBeforeRows)
            return nullptr;
        if (d.nRowsBefore < 0) {
            sqlite3_stmt* count = stmt("SELECT count(*) FROM data_points");
            Row row;
            d.nRowsBefore = fetchOne(count, row) ? row[0].i / kDataPointRowsPerQuery : 0;
        }
        if (d.nQueries <= d.nRowsBefore)
            return nullptr;
        static const std::string sql = fmt::format("SELECT {} FROM data_points ORDER BY id", BriefColumns());
        sqlite3_stmt* st = stmt(sql.c_str());
        d.Forget();
        d.nDataVersion = pragmaInt("PRAGMA data_version");
        d.nReplacements = m_nReplacements;
        forEachRow(st, [&] {
            m_oneRow.clear();
            m_oneRow.append(st);
            DataPointRows::Entry e;
            if (briefOf(m_oneRow[0], BriefPlaces(), e, d.names))
                d.entries.push_back(e);
            return true;
        });
        d.entries.shrink_to_fit();
        d.bFilled = true;
        return &d;
    }

    // Whether the rows read before are still the table's.
    bool rowsCurrent(const DataPointRows& d) {
        // Two tests are needed because the data version of SQLite only moves for commits of other
        // connections. Replacements made through this one are counted separately.
        return d.nReplacements == m_nReplacements && d.nDataVersion == pragmaInt("PRAGMA data_version");
    }

    // The enumeration of the data points gathers what the look-ups by ID read of each
    // row while it runs inside read transactions of one state of the table: from its
    // first batch to its last, the rows are then the whole table.
    void gatherDataPoints(const Cursor& c, bool first) {
        DataPointRows& d = m_dataPointRows;
        if (first) {
            d.Forget();
            d.bGathering = c.nReadTx != 0;
            if (!d.bGathering)
                return;
            d.nDataVersion = pragmaInt("PRAGMA data_version");
            d.nReplacements = m_nReplacements;
        } else if (!d.bGathering) {
            return;
        } else if (c.nReadTx == 0 || !rowsCurrent(d)) {
            d.Forget();
            return;
        }
        if (!d.entries.empty() && !c.rows.empty() && c.rows[0][0].i <= d.entries.back().nId) {
            d.bGathering = false;  // not in ascending order: leave it to a read at once
            return;
        }
        for (std::size_t r = 0; r < c.rows.size(); ++r) {
            DataPointRows::Entry e;
            if (briefOf(c.rows[r], EnumerationPlaces(), e, d.names))
                d.entries.push_back(e);
        }
        if (c.bExhausted) {
            d.bGathering = false;
            d.bFilled = true;
            d.nReadTx = m_nReadTx;
            d.nQueries = 0;
        }
    }

    // The row of the data point the enumeration delivered last, when it has `name`
    // and was read in the open read transaction (so it is what a query would give).
    std::optional<RowRef> lastDeliveredDataPoint(std::string_view name) const {
        const Cursor& c = m_curDataPoints;
        if (!m_bReadTx || c.nReadTx != m_nReadTx || c.pos == 0 || c.pos > c.rows.size())
            return std::nullopt;
        const RowRef row = c.rows[c.pos - 1];
        if (!row[1].isText || row[1].s != name)
            return std::nullopt;
        return row;
    }

    // A device with its driver, read once per read transaction.
    const InfoParts& infoParts(std::int16_t deviceNumber) {
        if (const auto it = m_infoParts.find(deviceNumber); it != m_infoParts.end())
            return it->second;
        static const std::string sql = fmt::format(
            "SELECT {}, {}, r.number IS NOT NULL FROM devices AS v LEFT JOIN drivers AS r ON r.number = v.driver "
            "WHERE v.number = :k1",
            PrefixedColumns<ProjectDevice>("v."), PrefixedColumns<ProjectDriver>("r."));
        sqlite3_stmt* st = stmt(sql.c_str());
        bindInt(st, ":k1", deviceNumber);
        Row row;
        InfoParts parts;
        constexpr std::size_t kDriverColumn = kFieldCount<ProjectDevice>;
        if (fetchOne(st, row)) {
            parts.device = recordOf<ProjectDevice>(row);
            if (row[kDriverColumn + kFieldCount<ProjectDriver>].i != 0) {
                parts.driver = recordOf<ProjectDriver>(Columns{row, kDriverColumn});
            }
        }
        return m_infoParts.emplace(deviceNumber, std::move(parts)).first->second;
    }

    // --- mask rows --------------------------------------------------------------
    // A fetched mask field row (columns TARVIK_MASK_COLUMNS); the views stay valid as long as the row.
    struct MaskRow {
        // The numbers are 64 bits wide but have been checked by maskRowOf against the widths they
        // are packed into, so the later casts lose nothing.
        std::string_view name;
        std::int64_t field = 0, id = 0, type = 0, x = 0, y = 0, userType = 0, logicalId = 0, kind = 0;
        std::string_view fields, unnamed;
    };

    template <typename R>
    MaskRow maskRowOf(const R& r) const {
        MaskRow m;
        m.name = r[0].s;
        // Read ahead of the field number, although it comes later in the row, because the messages
        // of all the other checks name the element by its ID.
        m.id = stored<std::uint32_t>(r[2], "mask element", "element_id", r[2].i);
        m.field = stored<std::int16_t>(r[1], "mask element", "field_no", m.id);
        m.type = stored<std::uint32_t>(r[3], "mask element", "element_type", m.id);
        m.x = stored<std::uint16_t>(r[4], "mask element", "x", m.id);
        m.y = stored<std::uint16_t>(r[5], "mask element", "y", m.id);
        m.userType = stored<std::uint8_t>(r[6], "mask element", "user_type", m.id);
        m.logicalId = stored<std::uint16_t>(r[7], "mask element", "logical_id", m.id);
        m.kind = stored<std::uint32_t>(r[8], "mask element", "kind", m.id);
        m.fields = r[9].s;
        // Empty for NULL, in which case packMaskRow leaves those bytes at zero.
        m.unnamed = r[10].s;
        return m;
    }

    // The mask name blank-padded to its 30 bytes; an ASCII name is the same in every code page.
    static void putMaskName(LeWriter& w, std::string_view utf8) {
        const std::size_t n = ProjectLimits::kMaskName;
        // The short way for the common case: in ASCII one character is one byte in UTF-8 and in
        // the code page, so cutting by bytes cannot split a character.
        if (isAscii(utf8)) {
            const std::string_view cut = utf8.substr(0, std::min(utf8.size(), n));
            w.bytes(0x00, cut);
            w.fill(cut.size(), n - cut.size(), ' ');
            return;
        }
        // Cut by characters before the conversion and then brought to exactly 30 bytes. Cutting
        // the UTF-8 bytes instead could leave half a character at the end.
        std::string name = CodePage::active().fromUtf8(cutToChars(utf8, n));
        name.resize(n, ' ');
        w.bytes(0x00, name);
    }

    void packMaskRow(const MaskRow& r, MaskStructure& out) {
        out.clear();
        LeWriter w = out.writer();
        if (r.unnamed.size() == MaskStructure::kSize) {
            w.bytes(0, r.unnamed);  // bytes no field names, as they were
        }
        putMaskName(w, r.name);                                // mask name, blank-padded (0x00, 30 bytes)
        w.i16(0x20, static_cast<std::int16_t>(r.field));       // field number
        w.u32(0x2c, static_cast<std::uint32_t>(r.id));         // project ID
        w.u32(0x30, static_cast<std::uint32_t>(r.type));       // element type
        w.u16(0x34, static_cast<std::uint16_t>(r.x));          // X position
        w.u16(0x36, static_cast<std::uint16_t>(r.y));          // Y position
        w.u8(0x38, static_cast<std::uint8_t>(r.userType));     // user type
        w.u16(0x3a, static_cast<std::uint16_t>(r.logicalId));  // logical ID
        w.u32(0x44, static_cast<std::uint32_t>(r.kind));       // kind or function
        std::string error;
        if (!PackFieldsText(r.fields, static_cast<std::uint32_t>(r.type), w, nullptr, &error)) {
            // A structure packed in part is no structure: the read fails.
            throw DbError(fmt::format("Project database '{}': mask '{}' field {}: damaged field text ({})",
                                      m_dbPath.string(), r.name, r.field, error));
        }
    }

    static std::vector<std::uint8_t> unnamedBlob(const ProjectMaskElement& e) {
        if (e.unnamed.empty())
            return {};
        std::vector<std::uint8_t> blob(MaskStructure::kSize, 0);
        for (const auto& [offset, bytes] : e.unnamed) {
            for (std::size_t i = 0; i < bytes.size() && offset + i < blob.size(); ++i)
                blob[offset + i] = bytes[i];
        }
        return blob;
    }

    static std::map<std::uint16_t, std::vector<std::uint8_t>> unnamedRuns(const std::string& blob) {
        std::map<std::uint16_t, std::vector<std::uint8_t>> runs;
        for (std::size_t b = 0; b < blob.size();) {
            if (blob[b] == 0) {
                ++b;
                continue;
            }
            const std::size_t start = b;
            while (b < blob.size() && blob[b] != 0)
                ++b;
            runs.emplace(static_cast<std::uint16_t>(start),
                         std::vector<std::uint8_t>(blob.begin() + static_cast<std::ptrdiff_t>(start),
                                                   blob.begin() + static_cast<std::ptrdiff_t>(b)));
        }
        return runs;
    }

    void bindMaskElement(sqlite3_stmt* st, const ProjectMaskElement& e) {
        // Shared by the insert and by msk_fld_update, so both statements have to use these
        // parameter names. A name missing in one of them would be skipped without a message.
        bindText(st, ":name", e.strMask);
        bindInt(st, ":field", e.nField);
        bindInt(st, ":id", e.nId);
        bindInt(st, ":type", e.nType);
        bindInt(st, ":x", e.nX);
        bindInt(st, ":y", e.nY);
        bindInt(st, ":ut", e.nUserType);
        bindInt(st, ":lid", e.nLogicalId);
        bindInt(st, ":kind", e.nKind);
        // Encoded by the element's type in catalogue order, so equal fields always give an equal
        // text.
        bindText(st, ":fields", EncodeFieldsText(e.nType, e.fields));
        bindBlob(st, ":unnamed", unnamedBlob(e));
    }

    bool stale(std::uint64_t changes, std::int64_t dataVersion) {
        // The counter covers changes made through this connection, the data version those
        // committed by others. Neither alone would notice both.
        return changes != m_nChanges || dataVersion != pragmaInt("PRAGMA data_version");
    }

    struct MaskList {
        // Set only after the rows were read completely; a failed read leaves the list to be read
        // again.
        bool bValid = false;
        std::uint64_t nChanges = 0;
        std::int64_t nDataVersion = 0;
        RowSet rows;
    };

    const RowSet& masks() {
        if (!m_db) {
            m_masks = MaskList{};
            return m_masks.rows;
        }
        if (m_masks.bValid && !stale(m_masks.nChanges, m_masks.nDataVersion))
            return m_masks.rows;
        m_masks = MaskList{};
        m_masks.nChanges = m_nChanges;
        m_masks.nDataVersion = pragmaInt("PRAGMA data_version");
        sqlite3_stmt* st =
            stmt("SELECT " TARVIK_MASK_PACK_COLUMNS " FROM mask_fields WHERE field_no = 0 ORDER BY mask_name");
        fetchAll(st, m_masks.rows);
        m_masks.bValid = true;
        return m_masks.rows;
    }

    struct MaskCache {
        bool bValid = false;
        std::string strName;
        std::uint64_t nChanges = 0;
        RowSet rows;
    };

    // The cache keeps its storage from mask to mask.
    const RowSet& maskRows(std::string_view maskName) {
        // Callers may pass the name blank-padded as it stands in a structure, while the table
        // holds it without the padding.
        const std::string_view name = trimRight(maskName);
        // Tests only the changes of this connection, which saves a query for each element. Changes
        // by others are picked up because GetMaskElementCount drops the cache when a caller starts
        // on a mask.
        if (m_maskCache.bValid && m_maskCache.strName == name && m_maskCache.nChanges == m_nChanges) {
            return m_maskCache.rows;
        }
        m_maskCache.bValid = false;
        // The name is copied, since the argument may be a view of a buffer that the caller reuses.
        m_maskCache.strName = name;
        m_maskCache.nChanges = m_nChanges;
        m_maskCache.rows.clear();
        if (m_db) {
            sqlite3_stmt* st =
                stmt("SELECT " TARVIK_MASK_PACK_COLUMNS " FROM mask_fields WHERE mask_name = :k1 ORDER BY field_no");
            bindText(st, ":k1", name);
            fetchAll(st, m_maskCache.rows);
        }
        m_maskCache.bValid = true;
        return m_maskCache.rows;
    }

    // "%-30.30s%3d": the first 30 bytes are the (cut, blank-padded) name, the rest the field number.
    bool selectByFieldKey(std::string_view key, Row& found) {
        if (key.size() < 4)
            return false;
        const std::size_t split = key.size() >= 33 ? 30 : key.size() - 3;
        const std::string_view namePart = trimRight(key.substr(0, split));
        const std::string_view numberPart = trim(key.substr(split));
        int field = 0;
        const auto [ptr, ec] = std::from_chars(numberPart.data(), numberPart.data() + numberPart.size(), field);
        if (ec != std::errc() || ptr != numberPart.data() + numberPart.size())
            return false;
        sqlite3_stmt* st = stmt("SELECT " TARVIK_MASK_COLUMNS
                                " FROM mask_fields WHERE mask_name = :k1 AND "
                                "field_no = :k2");
        bindText(st, ":k1", namePart);
        bindInt(st, ":k2", field);
        if (fetchOne(st, found))
            return true;
        if (split != 30)
            return false;
        // A name of more than 30 bytes was cut by the key: compare the cut names.
        sqlite3_stmt* all = stmt("SELECT " TARVIK_MASK_COLUMNS
                                 " FROM mask_fields WHERE field_no = :k2 "
                                 "ORDER BY mask_name");
        bindInt(all, ":k2", field);
        Row row;
        while (fetchNext(all, row)) {
            if (trimRight(std::string_view(row[0].s).substr(0, std::min<std::size_t>(30, row[0].s.size()))) ==
                namePart) {
                sqlite3_reset(all);
                found = row;
                return true;
            }
        }
        return false;
    }

    // --- changes ------------------------------------------------------------------
    // Afterwards the rows of the IDs the list (ending with 0) holds are 0, all others 1.
    // Only rows whose mark changes are written: the table is read first, and when no
    // mark changes nothing is written (a run over an unchanged project writes nothing).
    int mark(const char* table, std::span<const std::uint32_t> ids) {
        return change([&] {
            std::vector<std::uint32_t> used;
            for (std::uint32_t id : ids) {
                if (id == 0)
                    break;  // the list ends with 0
                used.push_back(id);
            }
            std::sort(used.begin(), used.end());
            used.erase(std::unique(used.begin(), used.end()), used.end());
            if (!marksChange(table, used))
                return true;
            if (std::string_view(table) == "texts")
                ++m_nTextWrites;
            std::string list = "[";
            for (std::uint32_t id : used) {
                if (list.size() > 1)
                    list += ',';
                list += std::to_string(id);
            }
            list += ']';
            const std::string setUnused = fmt::format(
                "UPDATE {} SET unused = 1 WHERE unused IS NOT 1 AND id NOT IN (SELECT value FROM json_each(:k1))",
                table);
            const std::string setUsed = fmt::format(
                "UPDATE {} SET unused = 0 WHERE unused IS NOT 0 AND id IN (SELECT value FROM json_each(:k1))", table);
            for (const std::string& sql : {setUnused, setUsed}) {
                sqlite3_stmt* st = stmt(sql.c_str());
                bindText(st, ":k1", list);
                stepDone(st);
            }
            return true;
        });
    }

    // Whether a row of `table` has a mark other than the one the sorted list `used`
    // gives it: 0 for an ID in the list, 1 for any other (a stored mark that is not
    // that integer counts as other, as the comparisons of the updates take it).
    bool marksChange(const char* table, const std::vector<std::uint32_t>& used) {
        if (std::string_view(table) == "texts") {
            if (const std::optional<bool> gathered = textMarksChange(used))
                return *gathered;
        }
        sqlite3_stmt* st = stmt(fmt::format("SELECT id, unused FROM {}", table).c_str());
        bool bChanges = false;
        forEachRow(st, [&] {
            const bool bIntegerId = sqlite3_column_type(st, 0) == SQLITE_INTEGER;
            const std::int64_t id = sqlite3_column_int64(st, 0);
            const bool bUsed = bIntegerId && id >= 0 && id <= kU32Max &&
                               std::binary_search(used.begin(), used.end(), static_cast<std::uint32_t>(id));
            bChanges = sqlite3_column_type(st, 1) != SQLITE_INTEGER || sqlite3_column_int64(st, 1) != (bUsed ? 0 : 1);
            return !bChanges;
        });
        return bChanges;
    }

    void startTextMarks(TextMarks& marks) {
        marks.Start(m_db ? pragmaInt("PRAGMA data_version") : -1, m_nReplacements, m_nTextWrites, defaultLanguage());
    }

    // What marksChange finds for the texts, from the marks the two enumerations of the
    // texts gathered; nothing when they do not stand for the table as it is now.
    std::optional<bool> textMarksChange(const std::vector<std::uint32_t>& used) {
        const TextMarks& a = m_defaultTextMarks;
        const TextMarks& b = m_otherTextMarks;
        if (!a.bComplete || !b.bComplete || !a.bPlain || !b.bPlain)
            return std::nullopt;
        const std::int64_t dataVersion = pragmaInt("PRAGMA data_version");
        for (const TextMarks* m : {&a, &b}) {
            if (m->nDataVersion != dataVersion || m->nReplacements != m_nReplacements ||
                m->nTextWrites != m_nTextWrites || m->nLanguage != a.nLanguage)
                return std::nullopt;
        }
        const auto isUsed = [&](std::uint32_t id) { return std::binary_search(used.begin(), used.end(), id); };
        for (const TextMarks* m : {&a, &b}) {
            if (!std::all_of(m->marked0.begin(), m->marked0.end(), isUsed) ||
                std::any_of(m->marked1.begin(), m->marked1.end(), isUsed))
                return true;
        }
        return false;
    }

    template <std::size_t N>
    int addBuiltins(const BuiltinText (&texts)[N]) {
        return change([&] {
            for (const BuiltinText& t : texts)
                insertText(t.nId, t.pszText, true);
            return true;
        });
    }

    void insertText(std::uint32_t id, std::string_view utf8, bool orIgnore) {
        ++m_nTextWrites;
        sqlite3_stmt* st = stmt(orIgnore ? "INSERT OR IGNORE INTO texts (language, id, text) VALUES (:lang, :k1, :t)"
                                         : "INSERT INTO texts (language, id, text) VALUES (:lang, :k1, :t)");
        bindInt(st, ":lang", defaultLanguage());
        bindInt(st, ":k1", id);
        bindText(st, ":t", utf8);
        stepDone(st);
    }

    std::int64_t lowestFreeTextId() {
        sqlite3_stmt* st = stmt("SELECT DISTINCT id FROM texts WHERE id >= :k1 ORDER BY id");
        bindInt(st, ":k1", kGeneratedTextFirst);
        // Walks up from the first generated ID as long as the rows follow without a gap: with G,
        // G+1 and G+3 in use the third row differs from the expected G+2, which is returned.
        // Without a gap the result is one above the highest.
        std::int64_t id = kGeneratedTextFirst;
        Row row;
        while (fetchNext(st, row)) {
            if (row[0].i != id) {
                // The search ended early, so the statement is released before the insert writes to
                // the same table.
                sqlite3_reset(st);
                break;
            }
            ++id;
        }
        return id;
    }

    // --- the whole model, record by record (ReplaceModel, ReplaceModelFrom) --------

    static constexpr const char* kModelTables[] = {
        "project_info", "drivers", "devices",   "data_points",      "texts",           "bitmaps",
        "fonts",        "menus",   "calendars", "calendar_actions", "calendar_tables", "mask_fields"};

    void clearModel() {
        for (const char* t : kModelTables)
            exec(fmt::format("DELETE FROM {}", t));
    }

    void writeModel(const ProjectData& d) {
        clearModel();
        for (const ProjectDriver& x : d.drivers)
            insert(x);
        for (const ProjectDevice& x : d.devices)
            insert(x);
        for (const ProjectDataPoint& x : d.dataPoints)
            insert(x);
        for (const ProjectText& x : d.texts)
            insert(x);
        for (const ProjectFileEntry& x : d.bitmaps)
            insert(ProjectSection::Bitmaps, x);
        for (const ProjectFileEntry& x : d.fonts)
            insert(ProjectSection::Fonts, x);
        for (const ProjectFileEntry& x : d.menus)
            insert(ProjectSection::Menus, x);
        for (const ProjectCalendar& x : d.calendars)
            insert(x);
        for (const ProjectMaskElement& x : d.maskElements)
            insert(x);
        insertDefaultLanguage(d.nDefaultLanguage);
    }

    void insertDefaultLanguage(std::uint16_t language) {
        // Replaces an existing value, so the setting may be given more than once during an import
        // and the last one holds.
        sqlite3_stmt* st = stmt("INSERT OR REPLACE INTO project_info (key, value) VALUES ('defaultLanguage', :k1)");
        bindInt(st, ":k1", language);
        stepDone(st);
    }

    // The insert of a record kind of the field tables: every column, bound by its place.
    template <typename P>
    static std::string InsertSql(const char* table) {
        std::string values;
        ForEachField<P>([&](const auto&, std::size_t i) { values += fmt::format("{}?{}", i ? ", " : "", i + 1); });
        return fmt::format("INSERT INTO {} ({}) VALUES ({})", table, FieldColumns<P>(), values);
    }

    template <typename P>
    void insertRecord(const std::string& sql, const P& x) {
        sqlite3_stmt* st = stmt(sql.c_str());
        ForEachField<P>([&](const auto& f, std::size_t i) {
            const auto& value = x.*(f.member);
            const int at = static_cast<int>(i + 1);
            if constexpr (kTextMember<std::remove_cvref_t<decltype(value)>>) {
                sqlite3_bind_text(st, at, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(st, at, static_cast<std::int64_t>(value));
            }
        });
        stepDone(st);
    }

    void insert(const ProjectDriver& x) {
        static const std::string sql = InsertSql<ProjectDriver>("drivers");
        insertRecord(sql, x);
    }

    void insert(const ProjectDevice& x) {
        static const std::string sql = InsertSql<ProjectDevice>("devices");
        insertRecord(sql, x);
    }

    void insert(const ProjectDataPoint& p) {
        static const std::string sql = InsertSql<ProjectDataPoint>("data_points");
        insertRecord(sql, p);
    }

    void insert(const ProjectText& t) {
        for (const auto& [language, text] : t.mapTexts) {
            sqlite3_stmt* st = stmt(
                "INSERT INTO texts (language, id, text, logical_id, unused) VALUES "
                "(:lang2, :id, :t, :lid, :unused)");
            bindInt(st, ":lang2", language);
            bindInt(st, ":id", t.nId);
            bindText(st, ":t", text);
            bindInt(st, ":lid", t.nLogicalId);
            bindInt(st, ":unused", t.bUnused ? 1 : 0);
            stepDone(st);
        }
    }

    void insert(ProjectSection files, const ProjectFileEntry& e) {
        static const std::string bitmaps = InsertSql<ProjectFileEntry>("bitmaps");
        static const std::string fonts = InsertSql<ProjectFileEntry>("fonts");
        static const std::string menus = InsertSql<ProjectFileEntry>("menus");
        insertRecord(files == ProjectSection::Bitmaps ? bitmaps : files == ProjectSection::Fonts ? fonts : menus, e);
    }

    void insert(const ProjectCalendar& c) {
        sqlite3_stmt* st = stmt("INSERT INTO calendars (id, name, in_use) VALUES (:id, :name, :use)");
        bindInt(st, ":id", c.nId);
        bindText(st, ":name", c.strName);
        bindInt(st, ":use", c.bInUse ? 1 : 0);
        stepDone(st);
        for (std::size_t i = 0; i < c.actions.size(); ++i) {
            const ProjectCalendarAction& a = c.actions[i];
            st = stmt(
                "INSERT INTO calendar_actions (calendar, position, kind, table_no, params) VALUES "
                "(:id, :pos, :kind, :table, :params)");
            bindInt(st, ":id", c.nId);
            bindInt(st, ":pos", static_cast<std::int64_t>(i));
            bindInt(st, ":kind", a.nKind);
            bindInt(st, ":table", a.nTable);
            const int idx = sqlite3_bind_parameter_index(st, ":params");
            sqlite3_bind_blob(st, idx, a.abParams.data(), static_cast<int>(a.abParams.size()), SQLITE_TRANSIENT);
            stepDone(st);
        }
        for (const ProjectSwitchTimes& t : c.tables) {
            std::array<std::uint8_t, 32> entries{};
            for (std::size_t e = 0; e < 8; ++e)
                std::copy_n(t.aEntries[e].begin(), 4, entries.begin() + 4 * e);
            st = stmt("INSERT INTO calendar_tables (calendar, table_no, entries) VALUES (:id, :table, :entries)");
            bindInt(st, ":id", c.nId);
            bindInt(st, ":table", t.nTable);
            const int idx = sqlite3_bind_parameter_index(st, ":entries");
            sqlite3_bind_blob(st, idx, entries.data(), static_cast<int>(entries.size()), SQLITE_TRANSIENT);
            stepDone(st);
        }
    }

    void insert(const ProjectMaskElement& e) {
        sqlite3_stmt* st = stmt(
            "INSERT INTO mask_fields (mask_name, field_no, element_id, element_type, x, y, "
            "user_type, logical_id, kind, fields, unnamed) VALUES (:name, :field, :id, :type, :x, "
            ":y, :ut, :lid, :kind, :fields, :unnamed)");
        bindMaskElement(st, e);
        stepDone(st);
    }

    // True when the statement, bound to `number` (:n) and `name` (:s), finds a row.
    bool finds(const char* sql, std::int64_t number, std::string_view name = {}) {
        sqlite3_stmt* st = stmt(sql);
        bindInt(st, ":n", number);
        bindText(st, ":s", name);
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throwDb("cannot be read");
        return rc == SQLITE_ROW;
    }

    // The records of a streaming import go straight into the tables; the keys
    // of the records before are asked of the tables' keys and indexes.
    class TableSink final : public ProjectRecordSink {
    public:
        explicit TableSink(ProjectDb& db) : m_db(db) {}
        void add(const ProjectDriver& x) override { m_db.insert(x); }
        void add(const ProjectDevice& x) override { m_db.insert(x); }
        void add(const ProjectDataPoint& x) override { m_db.insert(x); }
        void add(const ProjectText& x) override { m_db.insert(x); }
        void add(ProjectSection files, const ProjectFileEntry& x) override { m_db.insert(files, x); }
        void add(const ProjectCalendar& x) override { m_db.insert(x); }
        void add(const ProjectMaskElement& x) override { m_db.insert(x); }
        void setDefaultLanguage(std::uint16_t language) override { m_db.insertDefaultLanguage(language); }
        void clear(ProjectSection section) override {
            static constexpr const char* kTables[][3] = {
                {"drivers"},    {"devices"}, {"data_points"}, {"texts"},
                {"bitmaps"},    {"fonts"},   {"menus"},       {"calendars", "calendar_actions", "calendar_tables"},
                {"mask_fields"}};
            for (const char* t : kTables[static_cast<std::size_t>(section)]) {
                if (t)
                    m_db.exec(fmt::format("DELETE FROM {}", t));
            }
        }
        bool holds(ProjectKey key, std::int64_t n, std::string_view name) override {
            switch (key) {
                case ProjectKey::Driver:
                    return m_db.finds("SELECT 1 FROM drivers WHERE number = :n", n);
                case ProjectKey::Device:
                    return m_db.finds("SELECT 1 FROM devices WHERE number = :n", n);
                case ProjectKey::DataPointId:
                    return m_db.finds("SELECT 1 FROM data_points WHERE id = :n", n);
                case ProjectKey::DataPointName:
                    return m_db.finds("SELECT 1 FROM data_points WHERE name = :s", 0, name);
                case ProjectKey::Text:
                    return m_db.finds("SELECT 1 FROM texts WHERE id = :n LIMIT 1", n);
                case ProjectKey::Bitmap:
                    return m_db.finds("SELECT 1 FROM bitmaps WHERE id = :n", n);
                case ProjectKey::Font:
                    return m_db.finds("SELECT 1 FROM fonts WHERE id = :n", n);
                case ProjectKey::Menu:
                    return m_db.finds("SELECT 1 FROM menus WHERE id = :n", n);
                case ProjectKey::Calendar:
                    return m_db.finds("SELECT 1 FROM calendars WHERE id = :n", n);
                case ProjectKey::MaskId:
                    return m_db.finds("SELECT 1 FROM mask_fields WHERE field_no = 0 AND element_id = :n", n);
                case ProjectKey::MaskField:
                    return m_db.finds("SELECT 1 FROM mask_fields WHERE mask_name = :s AND field_no = :n", n, name);
            }
            return false;
        }
        std::optional<std::size_t> maskPosition(std::string_view name) override {
            if (!holds(ProjectKey::MaskField, 0, name))
                return std::nullopt;
            // Masks come background first, in the order of their rows.
            sqlite3_stmt* st = m_db.stmt(
                "SELECT count(*) FROM mask_fields WHERE field_no = 0 AND row < (SELECT row FROM mask_fields "
                "WHERE mask_name = :s AND field_no = 0)");
            m_db.bindText(st, ":s", name);
            Row row;
            if (!m_db.fetchOne(st, row))
                return std::nullopt;
            return static_cast<std::size_t>(row[0].i);
        }

    private:
        ProjectDb& m_db;
    };

    ProjectData readModel() {
        ProjectDataReceiver records;
        readModelTo(records);
        return std::move(records.data);
    }

    // Every record of the model in the order of the JSON file; throws DbError.
    void readModelTo(ProjectRecordReceiver& out) {
        out.setDefaultLanguage(defaultLanguage());
        if (!m_db)
            return;
        Row row;
        static const std::string drivers =
            fmt::format("SELECT {} FROM drivers ORDER BY number", FieldColumns<ProjectDriver>());
        static const std::string devices =
            fmt::format("SELECT {} FROM devices ORDER BY number", FieldColumns<ProjectDevice>());
        static const std::string dataPoints =
            fmt::format("SELECT {} FROM data_points ORDER BY id", FieldColumns<ProjectDataPoint>());
        sqlite3_stmt* st = stmt(drivers.c_str());
        while (fetchNext(st, row))
            out.add(recordOf<ProjectDriver>(row));
        st = stmt(devices.c_str());
        while (fetchNext(st, row))
            out.add(recordOf<ProjectDevice>(row));
        st = stmt(dataPoints.c_str());
        while (fetchNext(st, row))
            out.add(recordOf<ProjectDataPoint>(row));
        st = stmt("SELECT id, language, text, logical_id, unused FROM texts ORDER BY id, language");
        std::optional<ProjectText> text;  // the ID whose languages are read
        while (fetchNext(st, row)) {
            const auto id = stored<std::uint32_t>(row[0], "text", "id", row[0].i);
            if (text && text->nId != id) {
                out.add(*text);
                text.reset();
            }
            if (!text) {
                text.emplace();
                text->nId = id;
                text->nLogicalId = stored<std::uint16_t>(row[3], "text", "logical_id", id);
            }
            text->mapTexts[stored<std::uint16_t>(row[1], "text", "language", id)] = row[2].s;
            text->bUnused = stored<bool>(row[4], "text", "unused", id) || text->bUnused;
        }
        if (text)
            out.add(*text);
        for (const auto& [section, table] :
             {std::pair{ProjectSection::Bitmaps, "bitmaps"}, std::pair{ProjectSection::Fonts, "fonts"},
              std::pair{ProjectSection::Menus, "menus"}}) {
            st = stmt(fmt::format("SELECT {} FROM {} ORDER BY id", FieldColumns<ProjectFileEntry>(), table).c_str());
            while (fetchNext(st, row))
                out.add(section, recordOf<ProjectFileEntry>(row));
        }
        st = stmt("SELECT id, name, in_use FROM calendars ORDER BY id");
        while (fetchNext(st, row))
            out.add(calendarOf(row));
        st = stmt("SELECT " TARVIK_MASK_COLUMNS " FROM mask_fields ORDER BY mask_name, field_no");
        while (fetchNext(st, row)) {
            const MaskRow m = maskRowOf(row);
            ProjectMaskElement e;
            e.strMask = row[0].s;
            e.nField = static_cast<std::int16_t>(m.field);
            e.nId = static_cast<std::uint32_t>(m.id);
            e.nType = static_cast<std::uint32_t>(m.type);
            e.nX = static_cast<std::uint16_t>(m.x);
            e.nY = static_cast<std::uint16_t>(m.y);
            e.nUserType = static_cast<std::uint8_t>(m.userType);
            e.nLogicalId = static_cast<std::uint16_t>(m.logicalId);
            e.nKind = static_cast<std::uint32_t>(m.kind);
            std::string error;
            if (!DecodeFieldsText(row[9].s, e.fields, &error)) {
                throw DbError(fmt::format("mask '{}' field {}: damaged field text ({})", e.strMask, e.nField, error));
            }
            e.unnamed = unnamedRuns(row[10].s);
            out.add(e);
        }
    }

    // --- state ----------------------------------------------------------------------
    std::string m_strError;
    std::string m_strReadFailure;
    std::string m_strLockFailure;
    std::function<void(const std::string&)> m_lockWaitNotice;
    std::chrono::milliseconds m_lockTimeout = kDefaultLockTimeout;
    std::chrono::steady_clock::time_point m_lockWaitStart;
    bool m_bSelected = false;
    std::filesystem::path m_folder;
    std::filesystem::path m_dbPath;
    std::filesystem::path m_newDbPath;  // a new database under its temporary name, until placeNew()
    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> m_stmts;
    int m_nBracket = 0;
    bool m_bInTx = false;
    int m_nReadScopes = 0;                                    // open read brackets
    bool m_bReadTx = false;                                   // the read transaction of the brackets is open
    std::uint64_t m_nReadTx = 0;                              // counts the read transactions
    std::uint64_t m_nReplacements = 0;                        // models replaced through this connection
    RowSet m_oneRow;                                          // a single row read, its storage reused
    std::unordered_map<std::int16_t, InfoParts> m_infoParts;  // of the open read transaction
    DataPointRows m_dataPointRows;                            // of the open read transaction
    std::uint64_t m_nChanges = 0;
    std::uint64_t m_nTextWrites = 0;  // writes of the texts table through this connection (not by replacement)
    TextMarks m_defaultTextMarks, m_otherTextMarks;  // gathered by the enumerations of the texts
    std::uint16_t m_nDefaultLanguage = 1031;
    std::uint32_t m_nEnumElementType = 0;  // of the enumeration of the elements of one type
    MaskList m_masks;
    MaskCache m_maskCache;
    Cursor m_curMask, m_curMaskOfType, m_curDataPoints, m_curDevices, m_curDrivers, m_curDefaultTexts, m_curOtherTexts,
        m_curFonts, m_curBitmaps, m_curMenus, m_curCalendars;
};

}  // namespace

std::unique_ptr<ProjectModel> CreateProjectModel() {
    return std::make_unique<ProjectDb>();
}

std::chrono::milliseconds ProjectLockTimeout() {
    constexpr std::int64_t kLongest = 3600000;  // an hour
    const char* value = std::getenv("TARVIK_DB_LOCK_TIMEOUT_MS");
    std::int64_t ms = 0;
    if (value == nullptr || *value == '\0')
        return kDefaultLockTimeout;
    const char* end = value + std::strlen(value);
    const auto [ptr, ec] = std::from_chars(value, end, ms);
    if (ec != std::errc() || ptr != end || ms < 0 || ms > kLongest)
        return kDefaultLockTimeout;
    return std::chrono::milliseconds(ms);
}

}  // namespace tarvik
