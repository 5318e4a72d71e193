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
    std::size_t nMaxChars = 0;       // a text: the characters the record can carry
    std::size_t nOffset = kNoPlace;  // the place in the delivered record (kNoPlace: not in it)
    unsigned nScope = 0;             // data points: FieldScope
    bool bRequired = false;          // a missing key is refused (the record's key, a name that must be there)
    std::int64_t nDefault = 0;       // what import takes for a missing key (numbers, true / false; texts: "")
    char cTrue = 1;                  // a true / false field: the byte of true in the record
    std::size_t nWidth = 0;          // a text's bytes in the record, its end mark included (0: nMaxChars + 1)
    using Member = M;
};
// The row's types from its member (spelled out for compilers without the deduction of aggregates).
template <typename R, typename M, typename... Rest>
Field(const char*, const char*, M R::*, Rest...) -> Field<R, M>;

template <typename M>
inline constexpr bool kTextMember = std::is_same_v<M, std::string> || std::is_same_v<M, std::string_view>;

// The range a stored number of a member's type may have (a text: min > max).
template <typename M>
constexpr std::int64_t FieldMin() {
    if constexpr (kTextMember<M>)
        return 1;
    else
        return static_cast<std::int64_t>(std::numeric_limits<M>::min());
}
template <typename M>
constexpr std::int64_t FieldMax() {
    if constexpr (kTextMember<M>)
        return 0;
    else
        return static_cast<std::int64_t>(std::numeric_limits<M>::max());
}

// The bytes of a text field in its record.
template <typename F>
constexpr std::size_t TextWidth(const F& f) {
    return f.nWidth != 0 ? f.nWidth : f.nMaxChars + 1;
}

// Whether the field is written into its delivered record.
template <typename F>
constexpr bool InRecord(const F& f) {
    return f.nOffset != kNoPlace;
}

// --- the tables -------------------------------------------------------------------
// Rows in the order of the JSON keys and of the SQL columns; the first row is the
// record's key. A row: JSON key, SQL column, member, the limit of a text, its offset in
// the delivered record (kNoPlace: not in it), for a data point the structures that carry
// it (FieldScope); then, where they are not the usual, required, the default of a missing
// key, the byte of true and a text's width in the record (other than its limit + 1).

inline constexpr bool kRequired = true, kOptional = false;

// clang-format off
template <typename P = ProjectDriver>
constexpr auto DriverFieldTable() {
    using L = ProjectLimits;
    return std::tuple{
        Field{"number",     "number",     &P::nNumber,       0,                    320, 0, kRequired},
        Field{"name",       "name",       &P::strName,       L::kDriverName,       12},
        Field{"type",       "type",       &P::strType,       L::kDriverType,       43},
        Field{"secondText", "second",     &P::strSecond,     L::kDriverSecond,     52},
        Field{"parameters", "parameters", &P::strParameters, L::kDriverParameters, 63},
        Field{"dll",        "dll",        &P::strDll,        L::kDriverDll},  // in the data point information
    };
}

template <typename P = ProjectDevice>
constexpr auto DeviceFieldTable() {
    using L = ProjectLimits;
    return std::tuple{
        Field{"number",     "number",     &P::nNumber,       0,              12,  0, kRequired},
        Field{"name",       "name",       &P::strName,       L::kDeviceName, 14},
        Field{"type",       "type",       &P::strType,       L::kDeviceType, 63},
        Field{"driver",     "driver",     &P::nDriver,       0,              104, 0, kOptional, -1},
        Field{"node",       "node",       &P::strNode,       L::kDeviceNode, 106, 0, kOptional, 0, 1, 32},  // 32 bytes
        Field{"parameters", "parameters", &P::strParameters, L::kDeviceParameters},  // a buffer of its own
    };
}

// ProjectDataPoint, or DataPointView for a view of a fetched row.
template <typename P = ProjectDataPoint>
constexpr auto DataPointFieldTable() {
    using L = ProjectLimits;
    constexpr unsigned kRec = kInRecord, kAll = kInRecord | kInInfo | kInDPFields, kRecInfo = kInRecord | kInInfo;
    constexpr std::size_t kName = L::kDataPointName, kDescription = L::kDataPointDescription,
                          kDefinition = L::kDataPointDefinition, kValue = L::kDataPointValue, kUnit = L::kDataPointUnit,
                          kArgA = L::kDataPointArgA, kArgB = L::kDataPointArgB;
    return std::tuple{
        Field{"id",           "id",            &P::nId,            0,            12,       kAll,     kRequired},
        Field{"name",         "name",          &P::strName,        kName,        16,       kAll,     kRequired},
        Field{"description",  "description",   &P::strDescription, kDescription, 47,       kRec},
        Field{"selfDefined",  "self_defined",  &P::bSelfDefined,   0,            96,       kRec,     kOptional, 0, '8'},
        Field{"definition",   "definition",    &P::strDefinition,  kDefinition,  98,       kRec},
        Field{"type",         "type",          &P::nType,          0,            146,      kAll},
        Field{"device",       "device",        &P::nDevice,        0,            148,      kRecInfo},
        Field{"eValue",       "e_value",       &P::strEValue,      kValue,       167,      kRec},
        Field{"sigMin",       "sig_min",       &P::strSigMin,      kValue,       184,      kRec},
        Field{"sigMax",       "sig_max",       &P::strSigMax,      kValue,       201,      kRec},
        Field{"measMin",      "meas_min",      &P::strMeasMin,     kValue,       218,      kRec},
        Field{"measMax",      "meas_max",      &P::strMeasMax,     kValue,       235,      kRec},
        Field{"unit",         "unit",          &P::strUnit,        kUnit,        252,      kRec},
        Field{"accessType",   "access_type",   &P::nAccessType,    0,            274,      kRecInfo},
        Field{"elementCount", "element_count", &P::nElementCount,  0,            280,      kRecInfo, kOptional, 1},
        Field{"logicalId",    "logical_id",    &P::nLogicalId,     0,            484,      kRec},
        Field{"argA",         "arg_a",         &P::strArgA,        kArgA,        kNoPlace, kInInfo},
        Field{"argB",         "arg_b",         &P::strArgB,        kArgB,        kNoPlace, kInInfo},
        Field{"properties",   "properties",    &P::nProperties,    0,            kNoPlace, kInDPFields},
    };
}

// A bitmap, font or menu entry.
template <typename P = ProjectFileEntry>
constexpr auto FileEntryFieldTable() {
    using L = ProjectLimits;
    return std::tuple{
        Field{"id",        "id",         &P::nId,        0,            0, 0, kRequired},
        Field{"file",      "file",       &P::strFile,    L::kFileName, 4, 0, kRequired},
        Field{"logicalId", "logical_id", &P::nLogicalId, 0,            276},
        Field{"unused",    "unused",     &P::bUnused},  // the thinning mark, not in the record
    };
}
// clang-format on

// The record kinds that have a field table.
template <typename P>
concept FlatRecord = std::is_same_v<P, ProjectDriver> || std::is_same_v<P, ProjectDevice> ||
    std::is_same_v<P, ProjectFileEntry> || std::is_same_v<P, ProjectDataPoint> || std::is_same_v<P, DataPointView>;

// The table of a record kind.
template <FlatRecord P>
constexpr auto FieldTableOf() {
    if constexpr (std::is_same_v<P, ProjectDriver>)
        return DriverFieldTable<P>();
    else if constexpr (std::is_same_v<P, ProjectDevice>)
        return DeviceFieldTable<P>();
    else if constexpr (std::is_same_v<P, ProjectFileEntry>)
        return FileEntryFieldTable<P>();
    else
        return DataPointFieldTable<P>();
}

// The table as a constant of static storage: the loops over it read its rows in place
// (a table made in each call would be built on the stack call by call).
template <typename P>
inline constexpr auto kFieldTable = FieldTableOf<P>();

template <typename P>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<decltype(FieldTableOf<P>())>;

// Calls f(field, index) for every row of the table, in order.
template <typename P, typename F>
constexpr void ForEachField(F&& f) {
    constexpr const auto& table = kFieldTable<P>;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (f(std::get<I>(table), I), ...);
    }
    (std::make_index_sequence<kFieldCount<P>>{});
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
            if (field.member == Member)
                index = i;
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
            if (!s.empty())
                s += ", ";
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
        constexpr const auto& src = kFieldTable<From>;
        constexpr const auto& dst = kFieldTable<To>;
        ((scope == 0 || (std::get<I>(src).nScope & scope) != 0
              ? void(to.*(std::get<I>(dst).member) =
                         typename std::tuple_element_t<I, std::remove_cvref_t<decltype(dst)>>::Member(
                             from.*(std::get<I>(src).member)))
              : void()),
         ...);
    }
    (std::make_index_sequence<kFieldCount<From>>{});
}

inline DataPointView ViewOf(const ProjectDataPoint& p) {
    DataPointView v;
    AssignFields(p, v);
    return v;
}

}  // namespace tarvik
