// The calendars: the action conversion, the used tables, the record layout,
// Generate, Size and Write.
#include "sections/calendar.h"

#include "app/tarvik_app.h"
#include "image/container.h"
#include "platform/text.h"
#include "services/localisation.h"
#include "services/project_model.h"
#include "ui/log_model.h"

#include <fmt/printf.h>

#include <algorithm>
#include <span>

namespace tarvik {

namespace {

constexpr int kGeneratedCalendars = 10101;   // "Generierte Kalender :"
constexpr int kOkLine = 10121;               // "... OK"
constexpr std::int32_t kRefusedCode = 9999;  // our own messages, no help topic
constexpr int kTooManyActions = 20007;       // "Kalender '%s': %u Aktionen, höchstens %u möglich! Die Aktione..."
constexpr int kBadTable = 20008;             // "Kalender '%s': Aktion %u nennt die Schaltzeittabelle %u, mögl..."

constexpr std::size_t kRecordHeaderEnd = 20;  // header, counts, reserved, table offset
constexpr std::uint16_t kYearBase = 1990;

// The action bytes s0 to s7 of the structure as the record's data bytes d0 to d9
// (d1, the table index, is set by the caller); false for a kind other than 1 to 6.
bool ConvertAction(std::span<const std::uint8_t> s, CResDiaryAction& a) {
    std::array<std::uint8_t, 10>& d = a.m_abData;
    LeWriter w{std::span<std::uint8_t>(d)};
    switch (s[0]) {
        case 1:
            d[2] = s[2];
            break;
        case 2: {
            const unsigned value = s[2] + 256u * s[3];
            d[2] = value >= 1 && value <= 14 ? static_cast<std::uint8_t>(value) : 0;
            break;
        }
        case 3:
        case 4:
            d[2] = s[2];
            d[3] = s[3];
            break;
        case 5:
            w.u16(2, static_cast<std::uint16_t>(s[2] + kYearBase));
            d[4] = s[3];
            d[5] = s[4];
            break;
        case 6:
            w.u16(2, static_cast<std::uint16_t>(s[2] + kYearBase));
            d[4] = s[3];
            d[5] = s[4];
            w.u16(6, static_cast<std::uint16_t>(s[5] + kYearBase));
            d[8] = s[6];
            d[9] = s[7];
            break;
        default:
            return false;
    }
    d[0] = s[0];
    return true;
}

// One switching-time table block: count, block size, the entries, then the first
// two bytes of the following entry (zero), reserved (0) for a table of eight entries.
void WriteSchaltzeitBlock(LeWriter& w, std::size_t o, const CResDiarySchaltzeit& t) {
    w.u8(o + 0, t.m_nCount);                                          // count
    w.u8(o + 1, static_cast<std::uint8_t>(t.BlockSize()));            // block size
    w.bytes(o + 2, std::span(t.m_abEntries).first(4u * t.m_nCount));  // the entries as delivered
    const std::size_t next = 4u * t.m_nCount;
    w.u8(o + 2 + next, next < t.m_abEntries.size() ? t.m_abEntries[next] : 0);
    w.u8(o + 3 + next, next + 1 < t.m_abEntries.size() ? t.m_abEntries[next + 1] : 0);
}

}  // namespace

std::uint32_t CResDiaryAction::Length() const {
    switch (m_abData[0]) {
        case 5:
            return 6;
        case 6:
            return 10;
        default:
            return 4;
    }
}

void CResDiary::Load(const CalendarStructure& s) {
    m_aActions.clear();
    m_aTables.clear();
    const LeReader r = s.reader();
    std::size_t nActions = s.actionCount();
    if (nActions > kMaxActions) {
        AddMessage(LocalFormat(kTooManyActions, m_strName, static_cast<unsigned>(nActions),
                               static_cast<unsigned>(kMaxActions), static_cast<unsigned>(kMaxActions) + 1),
                   kRefusedCode, ObjectContext("calendar", std::nullopt, m_strName));
        nActions = kMaxActions;
    }
    std::vector<bool> bRefused(nActions, false);
    // The used tables, in order of first use.
    for (std::size_t a = 0; a < nActions; ++a) {
        const std::uint8_t nTable = r.u8(s.actionOffset(a) + 1);
        if (nTable >= kMaxTables) {
            AddMessage(LocalFormat(kBadTable, m_strName, static_cast<unsigned>(a + 1), static_cast<unsigned>(nTable),
                                   static_cast<unsigned>(kMaxTables) - 1),
                       kRefusedCode, ObjectContext("calendar", std::nullopt, m_strName));
            bRefused[a] = true;
            continue;
        }
        const bool bSeen = std::any_of(m_aTables.begin(), m_aTables.end(),
                                       [&](const CResDiarySchaltzeit& t) { return t.m_nNumber == nTable; });
        if (bSeen || m_aTables.size() >= kMaxTables) {
            continue;
        }
        CResDiarySchaltzeit t;
        t.m_nNumber = nTable;
        const auto entries = r.bytes(s.tableOffset(nTable), t.m_abEntries.size());
        std::copy(entries.begin(), entries.end(), t.m_abEntries.begin());
        while (t.m_nCount < CResDiarySchaltzeit::kEntries &&
               std::any_of(entries.begin() + 4 * t.m_nCount, entries.begin() + 4 * (t.m_nCount + 1),
                           [](std::uint8_t b) { return b != 0; })) {
            ++t.m_nCount;
        }
        m_aTables.push_back(t);
    }
    // The actions, each with the index of its table in the used tables.
    for (std::size_t a = 0; a < nActions; ++a) {
        if (bRefused[a]) {
            continue;
        }
        const auto bytes = r.bytes(s.actionOffset(a), 8);
        CResDiaryAction action;
        if (!ConvertAction(bytes, action)) {
            continue;  // a kind other than 1 to 6 is dropped
        }
        const auto table = std::find_if(m_aTables.begin(), m_aTables.end(),
                                        [&](const CResDiarySchaltzeit& t) { return t.m_nNumber == bytes[1]; });
        if (table == m_aTables.end()) {
            continue;
        }
        action.m_abData[1] = static_cast<std::uint8_t>(table - m_aTables.begin());
        m_aActions.push_back(action);
    }
}

std::uint32_t CResDiary::ActionBytes() const {
    std::uint32_t n = 0;
    for (const CResDiaryAction& a : m_aActions) {
        n += a.Length();
    }
    return n;
}

std::uint32_t CResDiary::TableBytes() const {
    std::uint32_t n = 0;
    for (const CResDiarySchaltzeit& t : m_aTables) {
        n += t.BlockSize();
    }
    return n;
}

void CResDiary::Write(LeWriter& w, std::size_t o) const {
    RES_HEADER hdr;  // all fields set here, not from the header template
    hdr.nResID = m_nId;
    hdr.nTyp = CResDiaryReader::kTypeCode;
    hdr.nReserved = 0;
    hdr.nLength = RecordLength();
    WriteResHeader(w, o, hdr);
    w.u8(o + 12, static_cast<std::uint8_t>(m_aActions.size()));  // number of actions
    w.u8(o + 13, static_cast<std::uint8_t>(m_aTables.size()));   // number of switching-time tables
    w.u16(o + 14, 0);                                            // reserved
    w.u32(o + 16, 8 + ActionBytes());                            // offset of the first table from offset 12
    std::size_t p = o + kRecordHeaderEnd;
    for (const CResDiaryAction& a : m_aActions) {  // the actions, each with its written length
        w.bytes(p, std::span(a.m_abData).first(a.Length()));
        p += a.Length();
    }
    for (const CResDiarySchaltzeit& t : m_aTables) {  // the tables in list order
        WriteSchaltzeitBlock(w, p, t);
        p += t.BlockSize();
    }
}

int CResDiaryReader::Generate() {
    AddProgressLine(LocalString(kGeneratedCalendars));
    m_aCalendars.clear();
    const std::uint32_t nDiaryOffset = m_app.Offset(ResKind::Diary);
    std::uint32_t nId = 0;
    std::array<std::uint8_t, kNameBufferSize> name{};
    CalendarStructure s;
    for (int first = 1; m_project.GetKalenderStruktur(first, nId, name, s) == kDelivered; first = 0) {
        if (s.inUse() == 0) {
            continue;
        }
        CResDiary diary;
        diary.m_strName = toUpperText(trim(FixedTextToUtf8(name)));
        diary.m_nId = nId + nDiaryOffset;
        diary.Load(s);
        AddProgressLine(fmt::sprintf("...  (%d) %s", diary.m_nId, diary.m_strName));
        m_aCalendars.push_back(std::move(diary));
    }
    AddProgressLine(LocalString(kOkLine));
    return 1;
}

std::uint32_t CResDiaryReader::Size() const {
    std::uint32_t n = 0;
    for (const CResDiary& d : m_aCalendars) {
        n += d.RecordLength();
    }
    return n;
}

std::uint32_t CResDiaryReader::Write(LeWriter& w, std::uint32_t nOffset) {
    std::size_t pos = 0;
    for (const CResDiary& d : m_aCalendars) {
        d.Write(w, pos);
        pos += d.RecordLength();
    }
    return nOffset + static_cast<std::uint32_t>(pos);
}

}  // namespace tarvik
