// The fields of the flat record kinds of the project model (driver, device, data
// point, bitmap / font / menu entry), one table each: a row per field with its JSON
// key, its SQL column, its default, its limit and its place in the delivered record.
// The JSON mapping, the database's columns, reads and inserts and the record's pack
// all go through these tables; a new field is one row (docs/project-model.md).
#pragma once

#include "services/project_types.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace tarvik {

// The largest number of characters each stored text may have: what the
// delivered structures can carry (import refuses longer values).
struct ProjectLimits {
    static constexpr std::size_t kDriverName = 30, kDriverType = 8, kDriverSecond = 10, kDriverParameters = 256,
                                 kDriverDll = 8;
    static constexpr std::size_t kDeviceName = 48, kDeviceType = 40, kDeviceNode = 10, kDeviceParameters = 399;
    static constexpr std::size_t kDataPointName = 30, kDataPointDescription = 48, kDataPointDefinition = 47,
                                 kDataPointValue = 16, kDataPointUnit = 21, kDataPointArgA = 399, kDataPointArgB = 75;
    static constexpr std::size_t kTextUnits = 260;       // UTF-16 code units of a language text
    static constexpr std::size_t kPanelTextUnits = 255;  // what the panel keeps of a text (the run cuts the rest)
    static constexpr std::size_t kFileName = 271;
    static constexpr std::size_t kCalendarName = 259, kCalendarActions = 50, kCalendarTables = 30;
    static constexpr std::size_t kMaskName = 30;
};


// Which delivered structures of a data point carry a field.
enum FieldScope : unsigned {
    kInRecord = 1,    // the data point structure (GetDataPoint)
    kInInfo = 2,      // the data point information (GetDataPointInfoEx)
    kInDPFields = 4,  // the data point fields (GetDPFields)
};

inline constexpr std::size_t kNoPlace = static_cast<std::size_t>(-1);

// One field of a record kind R: a member of type M.
template <typename R, typename M>
struct Field {
    const char* pszKey;     // the JSON key
    const char* pszColumn;  // the SQL column
    M R::*member;
    std::int64_t nDefault = 0;  // what import takes for a missing key (numbers, true / false; texts: "")
    bool bRequired = false;     // a missing key is refused (the record's key, a name that must be there)
    std::size_t nMaxChars = 0;  // a text: the characters the record can carry
    std::size_t nOffset = kNoPlace;  // the place in the delivered record (kNoPlace: not in it) ...
    std::size_t nWidth = 0;          // ... and the width of a text there
    unsigned nScope = 0;        // data points: FieldScope
    char cTrue = 1;             // a true / false field: the byte of true in the record
    using Member = M;
};

template <typename M>
inline constexpr bool kTextMember = std::is_same_v<M, std::string> || std::is_same_v<M, std::string_view>;

// The range a stored number of a member's type may have (a text: min > max).
template <typename M>
constexpr std::int64_t FieldMin() {
    if constexpr (kTextMember<M>) return 1;
    else return static_cast<std::int64_t>(std::numeric_limits<M>::min());
}
template <typename M>
constexpr std::int64_t FieldMax() {
    if constexpr (kTextMember<M>) return 0;
    else return static_cast<std::int64_t>(std::numeric_limits<M>::max());
}

// Whether the field is written into its delivered record.
template <typename F>
constexpr bool InRecord(const F& f) {
    return f.nOffset != kNoPlace;
}

// --- the tables -------------------------------------------------------------------
// Rows in the order of the JSON keys and of the SQL columns; the first row is the record's key.

template <typename P = ProjectDriver>
constexpr auto DriverFieldTable() {
    using L = ProjectLimits;
    return std::tuple{
        Field{.pszKey = "number", .pszColumn = "number", .member = &P::nNumber, .bRequired = true, .nOffset = 320},
        Field{.pszKey = "name", .pszColumn = "name", .member = &P::strName, .nMaxChars = L::kDriverName, .nOffset = 12, .nWidth = 31},
        Field{.pszKey = "type", .pszColumn = "type", .member = &P::strType, .nMaxChars = L::kDriverType, .nOffset = 43, .nWidth = 9},
        Field{.pszKey = "secondText", .pszColumn = "second", .member = &P::strSecond, .nMaxChars = L::kDriverSecond, .nOffset = 52, .nWidth = 11},
        Field{.pszKey = "parameters", .pszColumn = "parameters", .member = &P::strParameters, .nMaxChars = L::kDriverParameters, .nOffset = 63, .nWidth = 257},
        Field{.pszKey = "dll", .pszColumn = "dll", .member = &P::strDll, .nMaxChars = L::kDriverDll},  // in the data point information
    };
}

template <typename P = ProjectDevice>
constexpr auto DeviceFieldTable() {
    using L = ProjectLimits;
    return std::tuple{
        Field{.pszKey = "number", .pszColumn = "number", .member = &P::nNumber, .bRequired = true, .nOffset = 12},
        Field{.pszKey = "name", .pszColumn = "name", .member = &P::strName, .nMaxChars = L::kDeviceName, .nOffset = 14, .nWidth = 49},
        Field{.pszKey = "type", .pszColumn = "type", .member = &P::strType, .nMaxChars = L::kDeviceType, .nOffset = 63, .nWidth = 41},
        Field{.pszKey = "driver", .pszColumn = "driver", .member = &P::nDriver, .nDefault = -1, .nOffset = 104},
        Field{.pszKey = "node", .pszColumn = "node", .member = &P::strNode, .nMaxChars = L::kDeviceNode, .nOffset = 106, .nWidth = 32},
        Field{.pszKey = "parameters", .pszColumn = "parameters", .member = &P::strParameters, .nMaxChars = L::kDeviceParameters},  // a buffer of its own
    };
}

// ProjectDataPoint, or DataPointView for a view of a fetched row.
template <typename P = ProjectDataPoint>
constexpr auto DataPointFieldTable() {
    using L = ProjectLimits;
    constexpr unsigned kAll = kInRecord | kInInfo | kInDPFields, kRecInfo = kInRecord | kInInfo;
    return std::tuple{
        Field{.pszKey = "id", .pszColumn = "id", .member = &P::nId, .bRequired = true, .nOffset = 12, .nScope = kAll},
        Field{.pszKey = "name", .pszColumn = "name", .member = &P::strName, .bRequired = true, .nMaxChars = L::kDataPointName, .nOffset = 16, .nWidth = 31, .nScope = kAll},
        Field{.pszKey = "description", .pszColumn = "description", .member = &P::strDescription, .nMaxChars = L::kDataPointDescription, .nOffset = 47, .nWidth = 49, .nScope = kInRecord},
        Field{.pszKey = "selfDefined", .pszColumn = "self_defined", .member = &P::bSelfDefined, .nOffset = 96, .nScope = kInRecord, .cTrue = '8'},
        Field{.pszKey = "definition", .pszColumn = "definition", .member = &P::strDefinition, .nMaxChars = L::kDataPointDefinition, .nOffset = 98, .nWidth = 48, .nScope = kInRecord},
        Field{.pszKey = "type", .pszColumn = "type", .member = &P::nType, .nOffset = 146, .nScope = kAll},
        Field{.pszKey = "device", .pszColumn = "device", .member = &P::nDevice, .nOffset = 148, .nScope = kRecInfo},
        Field{.pszKey = "eValue", .pszColumn = "e_value", .member = &P::strEValue, .nMaxChars = L::kDataPointValue, .nOffset = 167, .nWidth = 17, .nScope = kInRecord},
        Field{.pszKey = "sigMin", .pszColumn = "sig_min", .member = &P::strSigMin, .nMaxChars = L::kDataPointValue, .nOffset = 184, .nWidth = 17, .nScope = kInRecord},
        Field{.pszKey = "sigMax", .pszColumn = "sig_max", .member = &P::strSigMax, .nMaxChars = L::kDataPointValue, .nOffset = 201, .nWidth = 17, .nScope = kInRecord},
        Field{.pszKey = "measMin", .pszColumn = "meas_min", .member = &P::strMeasMin, .nMaxChars = L::kDataPointValue, .nOffset = 218, .nWidth = 17, .nScope = kInRecord},
        Field{.pszKey = "measMax", .pszColumn = "meas_max", .member = &P::strMeasMax, .nMaxChars = L::kDataPointValue, .nOffset = 235, .nWidth = 17, .nScope = kInRecord},
        Field{.pszKey = "unit", .pszColumn = "unit", .member = &P::strUnit, .nMaxChars = L::kDataPointUnit, .nOffset = 252, .nWidth = 22, .nScope = kInRecord},
        Field{.pszKey = "accessType", .pszColumn = "access_type", .member = &P::nAccessType, .nOffset = 274, .nScope = kRecInfo},
        Field{.pszKey = "elementCount", .pszColumn = "element_count", .member = &P::nElementCount, .nDefault = 1, .nOffset = 280, .nScope = kRecInfo},
        Field{.pszKey = "logicalId", .pszColumn = "logical_id", .member = &P::nLogicalId, .nOffset = 484, .nScope = kInRecord},
        Field{.pszKey = "argA", .pszColumn = "arg_a", .member = &P::strArgA, .nMaxChars = L::kDataPointArgA, .nScope = kInInfo},
        Field{.pszKey = "argB", .pszColumn = "arg_b", .member = &P::strArgB, .nMaxChars = L::kDataPointArgB, .nScope = kInInfo},
        Field{.pszKey = "properties", .pszColumn = "properties", .member = &P::nProperties, .nScope = kInDPFields},
    };
}

// A bitmap, font or menu entry.
template <typename P = ProjectFileEntry>
constexpr auto FileEntryFieldTable() {
    using L = ProjectLimits;
    return std::tuple{
        Field{.pszKey = "id", .pszColumn = "id", .member = &P::nId, .bRequired = true, .nOffset = 0},
        Field{.pszKey = "file", .pszColumn = "file", .member = &P::strFile, .bRequired = true, .nMaxChars = L::kFileName, .nOffset = 4, .nWidth = 272},
        Field{.pszKey = "logicalId", .pszColumn = "logical_id", .member = &P::nLogicalId, .nOffset = 276},
        Field{.pszKey = "unused", .pszColumn = "unused", .member = &P::bUnused},  // the thinning mark, not in the record
    };
}

// The record kinds that have a field table.
template <typename P>
concept FlatRecord = std::is_same_v<P, ProjectDriver> || std::is_same_v<P, ProjectDevice> ||
                     std::is_same_v<P, ProjectFileEntry> || std::is_same_v<P, ProjectDataPoint> ||
                     std::is_same_v<P, DataPointView>;

// The table of a record kind.
template <FlatRecord P>
constexpr auto FieldTableOf() {
    if constexpr (std::is_same_v<P, ProjectDriver>) return DriverFieldTable<P>();
    else if constexpr (std::is_same_v<P, ProjectDevice>) return DeviceFieldTable<P>();
    else if constexpr (std::is_same_v<P, ProjectFileEntry>) return FileEntryFieldTable<P>();
    else return DataPointFieldTable<P>();
}

template <typename P>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<decltype(FieldTableOf<P>())>;

// Calls f(field, index) for every row of the table, in order.
template <typename P, typename F>
constexpr void ForEachField(F&& f) {
    constexpr auto table = FieldTableOf<P>();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (f(std::get<I>(table), I), ...);
    }(std::make_index_sequence<std::tuple_size_v<decltype(table)>>{});
}

// Calls f(field, member) for every field of `value`, in order (`value` const or not).
template <typename P, typename V, typename F>
constexpr void ForEachMember(V& value, F&& f) {
    ForEachField<P>([&](const auto& field, std::size_t) { f(field, value.*(field.member)); });
}

// The row of the table whose member is `Member`.
template <typename P, auto Member>
constexpr std::size_t FieldIndexOf() {
    std::size_t index = kNoPlace;
    ForEachField<P>([&](const auto& field, std::size_t i) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field.member)>, decltype(Member)>) {
            if (field.member == Member) index = i;
        }
    });
    return index;
}

// The SQL columns of the table, comma-separated: "id, name, ...".
template <typename P>
const std::string& FieldColumns() {
    static const std::string columns = [] {
        std::string s;
        ForEachField<P>([&](const auto& field, std::size_t) {
            if (!s.empty()) s += ", ";
            s += field.pszColumn;
        });
        return s;
    }();
    return columns;
}

// Copies the fields of one data point shape into another (a value from a view, a
// view of a value), the rows of `scope` only (0: every row).
template <typename To, typename From>
void AssignFields(const From& from, To& to, unsigned scope = 0) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        constexpr auto src = DataPointFieldTable<From>();
        constexpr auto dst = DataPointFieldTable<To>();
        ((scope == 0 || (std::get<I>(src).nScope & scope) != 0
              ? void(to.*(std::get<I>(dst).member) = typename std::tuple_element_t<I, decltype(dst)>::Member(
                         from.*(std::get<I>(src).member)))
              : void()),
         ...);
    }(std::make_index_sequence<kFieldCount<From>>{});
}

inline DataPointView ViewOf(const ProjectDataPoint& p) {
    DataPointView v;
    AssignFields(p, v);
    return v;
}

}  // namespace tarvik
