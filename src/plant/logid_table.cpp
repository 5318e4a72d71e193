// The logical ID table: registration with its four rules, and the type 11
// section that maps each kind's logical IDs to project numbers.
#include "plant/logid_table.h"

#include "app/tarvik_app.h"
#include "image/container.h"
#include "platform/le.h"
#include "services/localisation.h"
#include "ui/log_model.h"

#include <algorithm>

namespace tarvik {

namespace {

constexpr int kLogicalIdUnset = 10064;  // "Die logische ID von %s %lu ist unbestimmt!"
constexpr int kLogicalIdTwice = 10067;  // "Die logische ID %u von %s %lu ist mehrmals vergeben!"

// An undetermined logical ID: reported, never stored.
constexpr std::uint16_t kUndeterminedLogID = 0xFFFF;

// Each kind's name in the message (a string of the catalog) and in its context.
struct KindName {
    std::uint8_t nKind;
    int nStringId;
    const char* pszContextKind;
};
constexpr KindName kKindNames[] = {
    {RES_TYPE_DATAPOINT_TABLE, 10132, "data point"},  // data points: "Datenpunkt"
    {RES_TYPE_FONT, 10145, "font"},                   // fonts: "Font"
    {RES_TYPE_TEXT_TABLE, 10024, "text"},             // texts: "Text"
    {RES_TYPE_BITMAP, 10070, "bitmap"},               // bitmaps: "Bitmap"
    {RES_TYPE_MASK, 10010, "mask"},                   // masks: "Maske"
};
const KindName* FindKind(std::uint8_t kind) {
    const auto it = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                 [kind](const KindName& n) { return n.nKind == kind; });
    return it == std::end(kKindNames) ? nullptr : &*it;
}

// Both messages point at the object whose logical ID it is: its kind and project number.
void Report(const std::string& text, int code, std::uint8_t kind, std::uint32_t projectNumber) {
    const KindName* name = FindKind(kind);
    AddMessage(text, code, ObjectContext(name != nullptr ? name->pszContextKind : "", projectNumber));
}

}  // namespace

std::string LogIDKindName(std::uint8_t kind) {
    const KindName* name = FindKind(kind);
    return name != nullptr ? LocalString(name->nStringId) : std::string();
}

int CLogIDTableReader::Add(std::uint8_t kind, std::uint32_t projectNumber, std::uint16_t logId) {
    if (projectNumber == 0 || logId == 0) {
        return 1;
    }
    if (logId == kUndeterminedLogID) {
        // "Die logische ID von %s %lu ist unbestimmt!"
        Report(LocalFormat(kLogicalIdUnset, LogIDKindName(kind), static_cast<unsigned long>(projectNumber)), 30, kind,
               projectNumber);
        return 1;
    }
    auto table =
        std::find_if(m_aTables.begin(), m_aTables.end(), [kind](const CLogIDTable& t) { return t.m_nKind == kind; });
    if (table == m_aTables.end()) {
        m_aTables.emplace_back(kind);
        m_aTables.back().Append(logId, projectNumber);
        return 1;
    }
    if (table->HasLogID(logId)) {
        // "Die logische ID %u von %s %lu ist mehrmals vergeben!"
        Report(LocalFormat(kLogicalIdTwice, static_cast<unsigned>(logId), LogIDKindName(kind),
                           static_cast<unsigned long>(projectNumber)),
               31, kind, projectNumber);
        return 0;
    }
    table->Append(logId, projectNumber);
    return 1;
}

std::uint32_t CLogIDTableReader::Size() const {
    if (m_aTables.empty()) {
        return 0;
    }
    std::size_t size = 16;  // the record header and the number of tables
    for (const CLogIDTable& t : m_aTables) {
        size += t.Length();
    }
    return static_cast<std::uint32_t>(size);
}

std::uint32_t CLogIDTableReader::Write(LeWriter& w, std::uint32_t nOffset) {
    const std::uint32_t size = Size();
    if (size == 0) {
        return nOffset;
    }
    RES_HEADER hdr;
    hdr.nResID = kRecordId;
    hdr.nTyp = kTypeCode;
    hdr.nLength = size;
    WriteResHeader(w, 0, hdr);                                // 0 record ID, 4 type code, 6 0, 8 record length
    w.u16(12, static_cast<std::uint16_t>(m_aTables.size()));  // number of tables
    w.u16(14, 0);                                             // reserved
    std::size_t t = 16;
    for (const CLogIDTable& table : m_aTables) {
        w.u16(t + 0, static_cast<std::uint16_t>(table.m_aEntries.size()));  // number of entries
        w.u8(t + 2, table.m_nKind);                                         // kind
        w.u8(t + 3, 0);                                                     // reserved
        w.u32(t + 4, m_app.GetTypeOffset(table.m_nKind));                   // ID offset of the kind
        w.u32(t + 8, static_cast<std::uint32_t>(table.Length()));           // table length
        std::size_t e = t + 12;
        for (const CLogIDTableEntry& entry : table.m_aEntries) {
            w.u16(e + 0, entry.m_nLogID);                                               // logical ID
            w.u16(e + 2, static_cast<std::uint16_t>(entry.m_nProjectNumber & 0xFFFF));  // project number, low 16 bits
            e += 4;
        }
        t += table.Length();
    }
    return nOffset + size;
}

}  // namespace tarvik
