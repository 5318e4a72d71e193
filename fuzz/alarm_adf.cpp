// Alarm.adf on arbitrary bytes, for old and new firmware: the reader takes one
// entry per line that a format accepts (at most the 16-bit count), reports
// success exactly when every line was accepted, and writes a record of the
// length it announces.
#include "app/tarvik_app.h"
#include "fuzz_support.h"
#include "platform/le.h"
#include "sections/alarm_definitions.h"
#include "sections/text_lines.h"
#include "ui/log_model.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const std::string_view text = fuzz::AsText(data, size);
    std::size_t nAccepted = 0;
    bool bAllAccepted = true;
    for (const std::string_view line : TextLines(text)) {
        if (ParseAlarmLine(line)) {
            ++nAccepted;
        } else {
            bAllAccepted = false;
        }
    }
    for (const std::int16_t firmware : {200, 220}) {
        LogCapture log;
        theApp().Reset();
        theApp().m_nFWVersion = firmware;
        CResAlarmDefReader reader(theApp());
        const int result = reader.ReadDefinitions(text);
        fuzz::Check((result == 1) == bAllAccepted, "success exactly when every line is accepted");
        fuzz::Check(reader.EntryCount() == std::min(nAccepted, CResAlarmDefReader::kMaxEntries),
                    "one entry per accepted line");
        fuzz::Check(reader.EntrySize() == (firmware >= 210 ? 40u : 20u), "the entry size of the firmware");
        std::vector<std::uint8_t> bytes(reader.Size(), 0xEE);
        LeWriter w(bytes);
        fuzz::Check(reader.Write(w, 0) == bytes.size(), "the record has the announced length");
        fuzz::Check(
            reader.EntryCount() == 0 ? bytes.empty() : bytes.size() >= 12 + reader.EntryCount() * reader.EntrySize(),
            "no record without entries, else room for every entry");
    }
    return 0;
}
