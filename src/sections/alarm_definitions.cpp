// The alarm definitions: the entry layouts, the reading of Alarm.adf, Size and Write.
#include "sections/alarm_definitions.h"

#include "app/firmware.h"
#include "app/tarvik_app.h"
#include "app/xref.h"
#include "plant/plant_record.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "sections/text_lines.h"
#include "services/localisation.h"
#include "ui/log_model.h"

#include <fmt/printf.h>

#include <filesystem>

namespace tarvik {

namespace {

constexpr int kOkLine = 10121;             // "... OK"
constexpr int kInvalidDefinition = 10212;  // "Ungültige Alarmdefinition!"
constexpr std::int32_t kInvalidDefinitionCode = 10;
constexpr std::int32_t kLimitCode = 9999;  // our own message, no help topic
constexpr int kHeading = 20005;            // "Generierte Alarmdefinitionen :"
constexpr int kTooManyEntries = 20006;     // "Alarm.adf: mehr als %u Alarmdefinitionen! Die Zeilen ab Eintr..."
constexpr const char* kAlarmFile = "Alarm.adf";
constexpr const char* kAlarmMask = "!ALARM";  // the mask name of the text cross-reference

constexpr std::size_t kRecordHeaderEnd = 16;  // header, count, 2 reserved bytes

// The three line formats in the order they are tried, with the number of
// conversions that accepts a line.
struct LineFormat {
    std::string_view strFormat;
    int nConversions;
};
constexpr LineFormat kLineFormats[] = {
    {"%lu;%lu;%d;%[^;];%d;%lu;%d;%d;%d ;%d;%d;%d;%d;%d", 14},
    {"%u;%lu;%d;%[^;];%d;%lu;%d;%d;%d", 9},
    {"%u;%lu;%d;%[^;];%d;%lu;%d;%d", 8},
};

// One entry: RES_EVENT_ENTRY (40 bytes) or, without the extra data points, RES_EVENT_ENTRY_OLD (20 bytes).
void WriteEventEntry(LeWriter& w, std::size_t o, const RES_EVENT_ENTRY& e, bool bLong) {
    w.u32(o + 0, e.nDataPointId);  // data point ID
    w.u32(o + 4, e.nTextId);       // text ID, 0 = none
    w.bytes(o + 8, e.szCode);      // code: two characters and a NUL
    w.u8(o + 11, e.bSwitch);       // switch
    w.u16(o + 12, e.nValue);       // value
    w.u16(o + 14, e.nParameter);   // parameter
    w.u16(o + 16, e.nEntry);       // entry number
    w.u8(o + 18, e.nFlags);        // flags: bit 0 = field 9 not 0
    if (!bLong) {
        w.u8(o + 19, 0);  // reserved
        return;
    }
    for (std::size_t k = 0; k < e.anExtraDataPointIds.size(); ++k) {
        w.u32(o + 19 + 4 * k, e.anExtraDataPointIds[k]);  // extra data point IDs
    }
    w.u8(o + 39, 0);  // reserved
}

}  // namespace

std::optional<AlarmLine> ParseAlarmLine(std::string_view line) {
    std::vector<ScannedField> f;
    for (const LineFormat& format : kLineFormats) {
        if (ScanFields(line, format.strFormat, f) != format.nConversions) {
            continue;
        }
        const auto u32 = [&](std::size_t i) { return static_cast<std::uint32_t>(f[i].nValue); };
        const auto i32 = [&](std::size_t i) { return static_cast<std::int32_t>(f[i].nValue); };
        AlarmLine a;
        a.nEntry = u32(0);
        a.nDataPoint = u32(1);
        a.nSwitch = i32(2);
        a.strCode = fileTextToUtf8(f[3].strText);  // UTF-8 where it is valid, else the code page
        a.nValue = i32(4);
        a.nText = u32(5);
        a.nParamEnable = i32(6);
        a.nParam = i32(7);
        if (format.nConversions >= 9) {
            a.nFlag = i32(8);
        }
        if (format.nConversions == 14) {
            for (std::size_t k = 0; k < a.anExtraDataPoints.size(); ++k) {
                a.anExtraDataPoints[k] = i32(9 + k);
            }
        }
        return a;
    }
    return std::nullopt;
}

int CResAlarmDefReader::Generate() {
    AddProgressLine(LocalString(kHeading));
    m_aEntries.clear();
    const CTarvikApp& app = m_app;
    const std::filesystem::path file = std::filesystem::path(app.m_strDevicePath) / kAlarmFile;
    FileSystem& fs = FileSystem::instance();
    if (!fs.exists(file)) {
        AddProgressLine(LocalString(kOkLine));
        return 1;
    }
    const std::optional<std::string> text = fs.readFile(file);
    if (!text) {
        return 0;  // a file that cannot be opened: no record, no message
    }
    return ReadDefinitions(*text, PathAsOnDisk(file.string()));
}

int CResAlarmDefReader::ReadDefinitions(std::string_view text, const std::string& file) {
    m_aEntries.clear();
    m_bLongEntries = m_app.m_nFWVersion >= kFwLongAlarmEntries;
    bool bInvalid = false;
    bool bTooMany = false;
    std::uint32_t nLine = 0;
    std::uint32_t nFirstInvalid = 0;  // the lines of the first invalid entry and of the first one too many
    std::uint32_t nFirstTooMany = 0;
    for (const std::string_view line : TextLines(text)) {
        ++nLine;
        const std::optional<AlarmLine> parsed = ParseAlarmLine(line);
        if (!parsed) {
            nFirstInvalid = bInvalid ? nFirstInvalid : nLine;
            bInvalid = true;
            continue;
        }
        if (m_aEntries.size() == kMaxEntries) {
            nFirstTooMany = bTooMany ? nFirstTooMany : nLine;
            bTooMany = true;
            continue;
        }
        m_aEntries.push_back(BuildEntry(*parsed));
    }
    if (bTooMany) {
        AddMessage(
            LocalFormat(kTooManyEntries, static_cast<unsigned>(kMaxEntries), static_cast<unsigned>(kMaxEntries) + 1),
            kLimitCode, FileContext(file, file.empty() ? 0 : nFirstTooMany));
    }
    if (bInvalid) {
        AddMessage(LocalString(kInvalidDefinition), kInvalidDefinitionCode,
                   FileContext(file, file.empty() ? 0 : nFirstInvalid));
        return 0;
    }
    return 1;
}

RES_EVENT_ENTRY CResAlarmDefReader::BuildEntry(const AlarmLine& line) const {
    const CTarvikApp& app = m_app;
    const std::uint32_t nDataPointOffset = app.Offset(ResKind::DataPoint);
    RES_EVENT_ENTRY e;
    // The code: its first two characters in the project's code page, padded with blanks.
    std::string code = CodePage::active().fromUtf8(cutToChars(line.strCode, 2));
    code.resize(2, ' ');
    e.szCode = {static_cast<std::uint8_t>(code[0]), static_cast<std::uint8_t>(code[1]), 0};
    e.nDataPointId = line.nDataPoint + nDataPointOffset;
    e.nValue = static_cast<std::uint16_t>(line.nValue);
    if (line.nText != 0) {
        e.nTextId = line.nText + app.Offset(ResKind::Text);
        RecordTextUse(m_app, kAlarmMask, static_cast<int>(line.nEntry), line.nText);
    }
    e.nParameter = line.nParamEnable != 0 ? static_cast<std::uint16_t>(line.nParam) : 0;
    e.bSwitch = line.nSwitch == 1 ? 1 : 0;
    e.nEntry = static_cast<std::uint16_t>(line.nEntry);
    e.nFlags = line.nFlag != 0 ? 1 : 0;
    if (m_bLongEntries) {
        for (std::size_t k = 0; k < e.anExtraDataPointIds.size(); ++k) {
            e.anExtraDataPointIds[k] = static_cast<std::uint32_t>(line.anExtraDataPoints[k]) + nDataPointOffset;
        }
    }
    return e;
}

std::uint32_t CResAlarmDefReader::Size() const {
    if (m_aEntries.empty()) {
        return 0;
    }
    const std::uint32_t n = static_cast<std::uint32_t>(kRecordHeaderEnd + EntrySize() * m_aEntries.size());
    return (n + 3) & ~3u;
}

std::uint32_t CResAlarmDefReader::Write(LeWriter& w, std::uint32_t nOffset) {
    const std::uint32_t nLength = Size();
    if (nLength == 0) {
        return nOffset;
    }
    WriteRecordHeader(w, 0, m_app.m_HdrTemplate, m_app.Offset(ResKind::Event) + 1, kTypeCode, nLength);
    w.u16(12, static_cast<std::uint16_t>(m_aEntries.size()));  // number of entries
    w.u16(14, 0);                                              // reserved
    std::size_t o = kRecordHeaderEnd;
    for (const RES_EVENT_ENTRY& e : m_aEntries) {  // the entries in file order
        WriteEventEntry(w, o, e, m_bLongEntries);
        o += EntrySize();
    }
    return nOffset + nLength;
}

}  // namespace tarvik
