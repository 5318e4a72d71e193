// A calendar's stored structure on arbitrary bytes (a damaged project database
// can hold any): the calendar takes at most 50 actions and 30 tables, each
// action of its kind's length, each table numbered once, and its record is
// written exactly into the length it announces.
#include "sections/calendar.h"
#include "app/tarvik_app.h"
#include "fuzz_support.h"
#include "platform/le.h"
#include "services/project_records.h"
#include "ui/log_model.h"

#include <algorithm>
#include <set>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    LogCapture log;
    theApp().Reset();
    CalendarStructure s;
    std::copy_n(data, std::min(size, s.bytes.size()), s.bytes.begin());
    CResDiary diary;
    diary.m_strName = "FUZZ";
    diary.m_nId = 1;
    diary.Load(s);
    fuzz::Check(diary.m_aActions.size() <= CResDiary::kMaxActions, "at most 50 actions");
    fuzz::Check(diary.m_aTables.size() <= CResDiary::kMaxTables, "at most 30 tables");
    std::uint32_t nActionBytes = 0;
    for (const CResDiaryAction& a : diary.m_aActions) {
        fuzz::Check(a.Length() == 4 || a.Length() == 6 || a.Length() == 10, "an action of a known length");
        nActionBytes += a.Length();
    }
    fuzz::Check(nActionBytes == diary.ActionBytes(), "the action bytes");
    std::set<std::uint16_t> numbers;
    for (const CResDiarySchaltzeit& t : diary.m_aTables) {
        fuzz::Check(numbers.insert(t.m_nNumber).second, "each table once");
        fuzz::Check(t.m_nCount <= CResDiarySchaltzeit::kEntries, "at most 8 entries");
    }
    // Written in a buffer with room behind it: nothing lands past the announced length.
    std::vector<std::uint8_t> bytes(diary.RecordLength() + 64, 0xEE);
    LeWriter w(std::span<std::uint8_t>(bytes).first(diary.RecordLength()));
    diary.Write(w, 0);
    fuzz::Check(std::all_of(bytes.end() - 64, bytes.end(), [](std::uint8_t b) { return b == 0xEE; }),
                "nothing past the record");
    return 0;
}
