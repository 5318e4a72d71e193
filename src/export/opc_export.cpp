// The OPC server configuration export: the file's sections as data, the item
// names, the locale-independent numbers, Generate (network, devices, data items,
// conversions) and the copy to the OPC server's configuration file.
#include "export/opc_export.h"

#include "app/tarvik_app.h"
#include "plant/datapoint.h"
#include "plant/plant_settings.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "services/localisation.h"
#include "services/project_model.h"
#include "services/registry.h"
#include "ui/log_model.h"

#include <fmt/compile.h>
#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

namespace tarvik {

namespace {

// String IDs of the export's messages.
constexpr int kNoQrb7Network = 10223;       // "OPC: Kein QRB7-Unternetzwerk definiert!"
constexpr int kInconsistentDevice = 10227;  // "  ... OPC-Datei: Netzwerk zu Gerät %s inkonsistent!"
constexpr int kInvalidDataPoint = 10146;    // "ungültiger Datenpunkt '%s' !"
constexpr int kCannotCreateFile = 10076;    // "Konnte Datei %s nicht erzeugen"

// Compared ignoring case after trailing blanks are trimmed, so a driver typed "can_qrb7  " counts
// as well.
constexpr std::string_view kNetworkDriverType = "CAN_QRB7";
// The longest item name in characters; OpcItemName cuts whatever goes beyond it.
constexpr std::size_t kItemNameChars = 259;
// The letters of an item name that are spelt out.
constexpr std::pair<char32_t, const char*> kSpeltOut[] = {
    {U'ä', "ae"}, {U'ö', "oe"}, {U'ü', "ue"}, {U'Ä', "Ae"}, {U'Ö', "Oe"}, {U'Ü', "Ue"}, {U'ß', "ss"},
};
// Bytes offered to GetDevice for a device's parameter text. Collect overwrites the last one with
// 0, which leaves at most 399 for the text.
constexpr std::size_t kDeviceParameterBuffer = 400;

// The OPC server's configuration file: the embedded server (on the panel) or the PC server.
constexpr std::string_view kEmbeddedServerKey =
    "SOFTWARE\\morvin anlagensteuerungen GmbH\\KestaCANOPCDACE and KestaCANOPCAECE\\Configuration";
// Used when the project does not call for the embedded server; CopyToServerConfiguration makes the
// choice.
constexpr std::string_view kPcServerKey = "SOFTWARE\\morvin anlagensteuerungen GmbH\\KestaCANOPCDA\\Configuration";

// A header line: every column in double quotes, separated by commas.
template <std::size_t N>
std::string HeaderLine(const std::array<std::string_view, N>& columns) {
    std::string line;
    for (std::string_view column : columns) {
        // The line is empty before the first column alone, because even a column without a name
        // adds its two quotes. {"ID", "", "Name"} gives "ID","","Name".
        line += line.empty() ? "\"" : ",\"";
        line += column;
        line += '"';
    }
    return line;
}

// The order of the 41 columns has to match kDataItemRow, which writes one value or an empty place
// for each of them. A column added or moved here needs the same change in the row format and in
// the arguments Collect passes to it.
const std::string kDataItemHeader = HeaderLine(std::array<std::string_view, 41>{"ID",
                                                                                "ParentID",
                                                                                "Name",
                                                                                "",
                                                                                "Monitor",
                                                                                "Simulate",
                                                                                "SimulationSignal",
                                                                                "Manual",
                                                                                "ManualValue",
                                                                                "UseConversion",
                                                                                "Conversion",
                                                                                "EUUnits",
                                                                                "Description",
                                                                                "CloseLabel",
                                                                                "OpenLabel",
                                                                                "DefDisplay",
                                                                                "FgColor",
                                                                                "BkColor",
                                                                                "Blink",
                                                                                "BMPFile",
                                                                                "SoundFile",
                                                                                "HTMLFile",
                                                                                "AVIFile",
                                                                                "GenerateAlarms",
                                                                                "MessagePrefix",
                                                                                "DigitalAlarmDefinition",
                                                                                "LimitAlarmDefinition",
                                                                                "eValue",
                                                                                "SigMin",
                                                                                "SigMax",
                                                                                "MeasMin",
                                                                                "MeasMax",
                                                                                "Unit",
                                                                                "AccessType",
                                                                                "Length",
                                                                                "PhysAddress",
                                                                                "OnlineType",
                                                                                "TargetType",
                                                                                "IDConvertRead",
                                                                                "IDConvertWrite",
                                                                                "AddressMode"});

const std::string kLimitAlarmHeader = HeaderLine(std::array<std::string_view, 28>{"ID",
                                                                                  "ParentID",
                                                                                  "Name",
                                                                                  "",
                                                                                  "UpdateRate",
                                                                                  "ReturnToNormalEnable",
                                                                                  "ReturnToNormalMessageBody",
                                                                                  "DeadBand",
                                                                                  "LoLoEnable",
                                                                                  "LoLoValue",
                                                                                  "LoLoMessageBody",
                                                                                  "LoLoSeverity",
                                                                                  "LoLoAckRequired",
                                                                                  "LoEnable",
                                                                                  "LoValue",
                                                                                  "LoMessageBody",
                                                                                  "LoSeverity",
                                                                                  "LoAckRequired",
                                                                                  "HiEnable",
                                                                                  "HiValue",
                                                                                  "HiMessageBody",
                                                                                  "HiSeverity",
                                                                                  "HiAckRequired",
                                                                                  "HiHiEnable",
                                                                                  "HiHiValue",
                                                                                  "HiHiMessageBody",
                                                                                  "HiHiSeverity",
                                                                                  "HiHiAckRequired"});

// The eleven sections in file order: section line, header line, fixed row (empty for none).
struct OpcSection {
    // The members are views and own nothing: the texts behind them must live as long as the table
    // does.
    std::string_view strSection;
    std::string_view strHeader;
    std::string_view strFixedRow;
};
// Two entries view the header strings built above. Those strings have to stay defined before this
// table in the same source file, because dynamic initialisation follows the order of definition
// and the views would otherwise refer to strings not yet constructed.
const std::array<OpcSection, 11> kSections{{
    {"#ADDRESSSPACEROOT", "\"ID\",\"\",\"Name\"", "1,,\"Address Space\""},
    {"#NETWORKS", "\"ID\",\"ParentID\",\"Name\",\"\",\"Simulate\",\"Driver\",\"Slot\",\"Parameter\"", ""},
    {"#DEVICES", "\"ID\",\"ParentID\",\"Name\",\"\",\"Simulate\",\"Device\",\"Node\",\"Parameter\"", ""},
    {"#DATAITEMS", kDataItemHeader, ""},
    {"#CONVERSIONSROOT", "\"ID\",\"\",\"Name\",", "1,,\"Conversions\""},
    {"#CONVERSIONS",
     "\"ID\",\"ParentID\",\"Name\",\"\",\"Type\",\"LowEU\",\"HighEU\",\"LowIR\",\"HighIR\",\"Clamping\","
     "\"LowClamp\",\"HighClamp\"",
     ""},
    {"#SIMULATIONSIGNALSROOT", "\"ID\",\"\",\"Name\"", "1,,\"Simulation Signals\""},
    {"#SIMULATIONSIGNALS",
     "\"ID\",\"ParentID\",\"Name\",\"\",\"Type\",\"Position\",\"Amplitude\",\"Period\",\"Phase\",\"Ratio\","
     "\"NumSteps\"",
     ""},
    {"#ALARMDEFINITIONSROOT", "\"ID\",\"\",\"Name\"", "1,,\"Alarm Definitions\""},
    {"#LIMITALARMDEFINITIONS", kLimitAlarmHeader, ""},
    {"#DIGITALALARMDEFINITIONS",
     "\"ID\",\"ParentID\",\"Name\",\"\",\"UpdateRate\",\"ReturnToNormalEnable\",\"ReturnToNormalMessageBody\","
     "\"Enable\",\"AlarmValue\",\"MessageBody\",\"Severity\",\"AckRequired\"",
     ""},
}};
// Positions in kSections, to be kept in step with it when a section is inserted or moved. The
// address space root is used as plain 0, and kSimulationSignalsRoot also marks where the run of
// sections without generated rows begins.
enum SectionIndex : std::size_t {
    kNetworks = 1,
    kDevices = 2,
    kDataItems = 3,
    kConversionsRoot = 4,
    kConversions = 5,
    kSimulationSignalsRoot = 6,
};

// The row formats.
constexpr const char* kNetworkRow = "%d,%d,\"%s\",,0,\"%s\",\"%s\",\"%s\"\n";
// The same layout as the network row, but the second number is here the ID of the network the
// device belongs to.
constexpr const char* kDeviceRow = "%d,%d,\"%s\",,0,\"%s\",\"%s\",\"%s\"\n";
// The data item row, one per data point, compiled once and formatted straight into
// the text ("{}" where the other rows have the printf forms "%d", "%ld" and "%s": the
// same characters).
constexpr auto kDataItemRow = FMT_COMPILE(
    "{},{},\"{}\",,0,0,,0,,{},{},\"{}\",\"{}\",,,,0,0,0,,,,,0,,,,"
    "\"{}\",\"{}\",\"{}\",\"{}\",\"{}\",\"{}\","
    "{},{},{},{},{},{},{},{}\n");
// The conversion row likewise ("{:f}": fixed with six decimals, as "%f").
constexpr auto kConversionRow = FMT_COMPILE("{},1,\"Conversion{}\",,1,{:f},{:f},{:f},{:f},1,{:f},{:f}\n");

// Target types that decide the conversion IDs and the length of a data item.
constexpr std::uint32_t kTargetText = 0x2000;  // and above: a text of code - 0x2000 bytes
// A data item of this type keeps the driver's conversion IDs whatever its element count.
constexpr std::uint32_t kTargetReal = 0x80;
constexpr std::uint32_t kTargetBlock = 0x100;  // length: element count / 20
// Together with online type 4 this means no scaling: such a data item gets no conversion row.
constexpr std::uint32_t kTargetUnscaled = 0x20;
// Compared with the whole online type, not masked out of it: online type 5 does not match.
constexpr std::uint32_t kOnlineBit = 4;
// Replaces both of the driver's conversion IDs; it is unrelated to the numbers of the rows in the
// #CONVERSIONS section.
constexpr int kArrayConversion = 9;  // both conversion IDs of an array

// Writes the section's opening lines with bare "\n"; generated rows are appended right after them,
// so a section's rows must be complete before the next call. FileBytes turns the line ends into CR
// LF at the end.
void AppendSection(std::string& text, const OpcSection& section) {
    text += section.strSection;
    text += '\n';
    text += section.strHeader;
    text += '\n';
    if (!section.strFixedRow.empty()) {
        text += section.strFixedRow;
        text += '\n';
    }
}

std::string TrimmedRight(std::string_view text) {
    return std::string(trimRight(text));
}

// A prefix test, so "nova_q9x" matches too. A type shorter than seven characters is compared as it
// is and does not match.
bool StartsWithNovaQ9(std::string_view type) {
    return equalsIgnoreCase(type.substr(0, 7), "NOVA_Q9");
}

// The file as the OPC server reads it: text mode (every "\n" written as CR LF) in the project's code page.
std::string FileBytes(std::string_view text) {
    std::string crlf;
    // Room for one extra CR per 16 characters, an estimate that saves reallocations; shorter lines
    // merely make the string grow.
    crlf.reserve(text.size() + text.size() / 16);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t nl = text.find('\n', pos);
        // The rest after the last line end is copied without adding one.
        if (nl == std::string_view::npos) {
            crlf.append(text.substr(pos));
            break;
        }
        crlf.append(text.substr(pos, nl - pos));
        crlf += "\r\n";
        pos = nl + 1;
    }
    // The line ends are replaced while the text is still UTF-8, where the byte of "\n" cannot be
    // part of another character.
    return CodePage::active().fromUtf8(crlf);
}

}  // namespace

// Builds a name of ASCII letters, digits and underscores. Umlauts and ß are spelt out, any other
// character becomes one underscore, and a leading digit gets an "A" in front: "7Öl-Stand" becomes
// "A7Oel_Stand". An empty name stays empty.
std::string OpcItemName(std::string_view name) {
    std::string out;
    std::size_t pos = 0;
    bool first = true;
    // The input is walked by whole characters, decodeUtf8 moving pos on, while the limit is
    // checked on the output, whose length can differ from the input's.
    while (pos < name.size() && out.size() < kItemNameChars) {
        const char32_t c = decodeUtf8(name, pos);
        if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'_') {
            // Concerns the first input character alone: "7a" becomes "A7a", but "-7" becomes "_7"
            // because the underscore already stands in front.
            if (first && c >= U'0' && c <= U'9') {
                out += 'A';
            }
            out += static_cast<char>(c);
        } else {
            const auto spelt = std::find_if(std::begin(kSpeltOut), std::end(kSpeltOut),
                                            [c](const auto& letter) { return letter.first == c; });
            out += spelt != std::end(kSpeltOut) ? spelt->second : "_";
        }
        first = false;
    }
    // The last round can add two characters, for example "Ae" at length 258, which makes 260; this
    // cuts the name back to 259.
    out.resize(std::min(out.size(), kItemNameChars));
    return out;
}

// Reads the number at the start of the text the way strtod does in the C locale, whatever locale
// is set, and ignores what follows it. "1.5e3 mm" gives 1500, " -0x1F" gives -31, and "12,5" gives
// 12 because the comma ends the number. Text without a number gives 0.
double ReadDecimal(std::string_view text) {
    std::size_t i = 0;
    // std::from_chars skips neither leading white space nor a plus sign, so both are consumed by
    // hand here and below.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string_view rest = text.substr(i);
    std::chars_format format = std::chars_format::general;
    // std::from_chars does not know the "0x" prefix and would read "0x1F" as 0. The prefix is
    // dropped only when a hexadecimal digit or a point follows; "0xg" stays decimal and gives 0.
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X') &&
        (std::isxdigit(static_cast<unsigned char>(rest[2])) != 0 || rest[2] == '.')) {
        rest.remove_prefix(2);
        format = std::chars_format::hex;
    }
    // One sign has been taken already. std::from_chars would accept a further minus, so "--5"
    // would become 5 without this check; it gives 0 instead.
    if (rest.empty() || rest.front() == '+' || rest.front() == '-') {
        return 0.0;
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value, format);
    // In this case std::from_chars leaves value unchanged and does not say in which direction the
    // range was left, so the matched text has to tell: "1e999" becomes infinity, "1e-999" becomes
    // 0.
    if (ec == std::errc::result_out_of_range) {
        // As the C library: too large gives infinity, too small 0.
        const std::string_view number(rest.data(), static_cast<std::size_t>(end - rest.data()));
        // In hexadecimal numbers "e" is a digit and the exponent starts with "p".
        const std::size_t exponent = number.find_first_of(format == std::chars_format::hex ? "pP" : "eE");
        const bool negativeExponent =
            exponent != std::string_view::npos && exponent + 1 < number.size() && number[exponent + 1] == '-';
        const std::string_view integerPart = number.substr(0, number.find_first_of(".eEpP"));
        const bool tiny = negativeExponent || integerPart.find_first_not_of('0') == std::string_view::npos;
        value = tiny ? 0.0 : HUGE_VAL;
    } else if (ec != std::errc()) {
        return 0.0;
    }
    // The sign is applied last, so it also reaches an infinity set above.
    return negative ? -value : value;
}

// The binder is given its driver folder once, at construction; Generate does not hand it a new
// one.
COPCGenerateData::COPCGenerateData(const CTarvikApp& app)
    : m_app(app), m_Binder(CDriverBinder::DriverFolderFromSettings()) {}

// Builds the whole file in memory and writes it only once every section is done, so a project that
// cannot be exported leaves an existing file untouched. Returns 1 when strFile was written and 0
// otherwise; the copy for the OPC server does not affect the result.
int COPCGenerateData::Generate(ProjectModel& project, const std::string& strFile) {
    // Collect only appends, so the text of an earlier run has to go first.
    m_strText.clear();
    const bool bCollected = Collect(project);
    m_Binder.SetInfoSource({});  // it reads the export's local state
    if (!bCollected) {
        // Collect can stop in the middle of a section; the partial text is not kept.
        m_strText.clear();
        return 0;
    }
    // Converted once, so that the exported file and the server's copy hold the same bytes.
    const std::string bytes = FileBytes(m_strText);
    if (!FileSystem::instance().replaceFile(strFile, bytes)) {
        return 0;
    }
    CopyToServerConfiguration(bytes);
    return 1;
}

// One function on purpose: it writes the file's sections in their order (the network, its devices, a data item
// per data point, the conversions), each from one walk of the project, and each section numbers its items by
// what the sections before it found; split, that state would be passed from part to part.
bool COPCGenerateData::Collect(ProjectModel& project) {
    const CTarvikApp& app = m_app;
    // An alias of the member: all rows below go straight into m_strText.
    std::string& text = m_strText;
    AppendSection(text, kSections[0]);
    AppendSection(text, kSections[kNetworks]);

    // The network: the first driver of the CAN type.
    DriverRecord driver;
    // Empty until a driver matches, so that no driver number has to serve as the mark for "not
    // found".
    std::optional<std::int16_t> nNetworkDriver;
    std::string strNetworkName;
    // The project's walks share one pattern: 1 asks for the first record, 0 for the next, and any
    // result other than kDelivered ends the loop.
    for (int first = 1; project.GetDriver(first, driver) == kDelivered; first = 0) {
        if (equalsIgnoreCase(trimRight(driver.typeText()), kNetworkDriverType)) {
            nNetworkDriver = driver.number();
            strNetworkName = driver.name();
            break;
        }
    }
    if (!nNetworkDriver) {
        AddMessage(LocalString(kNoQrb7Network), 2);
        return false;
    }
    // A missing key gives an empty text, so the network row then holds an empty quoted field.
    const auto connection = [&app](std::string_view key) {
        return TrimmedRight(ReadSettingString(app.m_strDeviceSet, "Connection", key, ""));
    };
    // The export has exactly one network, item 1, below the address space root, which is also
    // number 1 in its own section.
    text += fmt::sprintf(kNetworkRow, 1, 1, OpcItemName(strNetworkName), connection("Network"), connection("Slot"),
                         connection("NetworkPara"));

    // The devices on it; a device on another driver makes the network inconsistent.
    AppendSection(text, kSections[kDevices]);
    // Holds the project's device numbers. If device 4 has no driver and devices 7 and 9 are on the
    // network, the list is {7, 9}: 9 gets item ID 2, and its data points name 2 as parent.
    std::vector<std::int16_t> aExportedDevices;  // position + 1 = the device's item ID
    DeviceRecord device;
    std::array<std::uint8_t, kDeviceParameterBuffer> parameters{};
    for (int first = 1; project.GetDevice(first, device, parameters) == kDelivered; first = 0) {
        // The buffer is reused for every device; the zero ends the parameter text inside it even
        // when the text fills the field.
        parameters.back() = 0;
        // Driver number -1 is left out quietly and uses up no item ID, whereas any other foreign
        // driver number stops the export below.
        if (device.driverNumber() == -1) {
            continue;
        }
        if (device.driverNumber() != *nNetworkDriver) {
            AddMessage(LocalFormat(kInconsistentDevice, device.name()), 1999,
                       ObjectContext("device", static_cast<std::uint32_t>(device.number()), device.name()));
            return false;
        }
        // Appended before the row is written, because the row takes the new size of the list as
        // the device's ID.
        aExportedDevices.push_back(device.number());
        text += fmt::sprintf(kDeviceRow, static_cast<int>(aExportedDevices.size()), 1, OpcItemName(device.name()),
                             TrimmedRight(device.typeText()), TrimmedRight(device.nodeText()),
                             TrimmedRight(FixedTextToUtf8(parameters)));
    }

    // One data item per data point of an exported device, addressed by its driver plug-in.
    AppendSection(text, kSections[kDataItems]);
    const DataPointSource source = ProjectDataPointSource(project);
    // The driver step asks again for the information just read: it gets that one.
    DataPointInfoBytes info{};
    // Tells whether `info` is valid and for which data point; null means that it must not be
    // handed out.
    const std::string* pInfoName = nullptr;
    // The function holds references to local variables of Collect, so the binder must not call it
    // after Collect has returned. A request for any name other than the current one goes to the
    // project.
    m_Binder.SetInfoSource([&](const std::string& name, DataPointInfoBytes& out) {
        if (pInfoName != nullptr && name == *pInfoName) {
            out = info;
            return true;
        }
        return source.getInfo(name, out);
    });
    // Gathered during the data item walk and written later, since their section follows the data
    // items in the file.
    std::vector<OpcConversion> aConversions;
    int nDataItemId = 0;
    DataPointFields f;
    for (int first = 1; source.getDataPoint(first, f) == kDelivered; first = 0) {
        const auto it = std::find(aExportedDevices.begin(), aExportedDevices.end(), f.nDevice);
        // Data points of devices that were not exported are skipped before the counter moves, so
        // the item IDs stay without gaps.
        if (it == aExportedDevices.end()) {
            continue;
        }
        const int nParentId = static_cast<int>(it - aExportedDevices.begin()) + 1;
        info = {};
        // The buffer goes into getInfo with its size in the first four bytes. This has to follow
        // the clearing, which would wipe it.
        LeWriter(std::span<std::uint8_t>(info)).u32(0, kDataPointInfoSize);
        // The pointer still leads to f.strName, which already holds the new name. Without this
        // reset, a request made through the binder before the read succeeds would match and get
        // the blank buffer.
        pInfoName = nullptr;
        if (!source.getInfo(f.strName, info)) {
            AddMessage(LocalFormat(kInvalidDataPoint, f.strName), 2, ObjectContext("data point", f.nId, f.strName));
            return false;
        }
        // Valid until the next getDataPoint call changes f, which covers the driver step below.
        pInfoName = &f.strName;
        // The one file name "BASE.DLL", found ignoring case like every file of the binder.
        if (!m_Binder.Bind(ReadDataPointInfoFields(info).strDllName, "DLL")) {
            return false;
        }
        DatapointEntry entry;
        DatapointAttributes attributes;
        DriverBlockParams block;
        // Needs the plug-in bound just above. If either step fails the whole export ends, not just
        // this data item.
        if (!m_Binder.DriverStep(f.strName, f.nDevice, entry, attributes, block)) {
            return false;
        }
        const std::uint32_t nOnlineType = entry.OnlineType;  // the driver's types, not the project's
        const std::uint32_t nTargetType = entry.TargetType;
        const std::uint32_t nCount = f.nElementCount;

        // The limits are trimmed once and used twice: as numbers for the conversion and as text in
        // the row.
        const std::string strSigMin = TrimmedRight(f.strSigMin);
        const std::string strSigMax = TrimmedRight(f.strSigMax);
        const std::string strMeasMin = TrimmedRight(f.strMeasMin);
        const std::string strMeasMax = TrimmedRight(f.strMeasMax);
        int nConversion = 0;
        // Both conditions must hold to leave the scaling out; online type 4 with another target
        // type is still examined.
        if (!(nOnlineType == kOnlineBit && nTargetType == kTargetUnscaled)) {
            OpcConversion c;
            c.LowEU = ReadDecimal(strMeasMin);
            c.HighEU = ReadDecimal(strMeasMax);
            c.LowIR = ReadDecimal(strSigMin);
            c.HighIR = ReadDecimal(strSigMax);
            // A row is made as soon as one of the two ranges has a width. Measuring limits 0 to
            // 100 with signal limits 0 to 1000 give one; four blank limits all read as 0 and give
            // none, so the item keeps conversion 0.
            if (c.LowEU != c.HighEU || c.LowIR != c.HighIR) {
                // Numbered from 1 by position before it is appended, because 0 in a data item
                // means no conversion. Equal ranges are not shared: each data item gets a row of
                // its own.
                c.nId = static_cast<std::uint32_t>(aConversions.size()) + 1;
                nConversion = static_cast<int>(c.nId);
                aConversions.push_back(c);
            }
        }
        int nReadId = entry.IDConvertRead;
        int nWriteId = entry.IDConvertWrite;
        // Examples: type 0x20 with 8 elements gets 9 for both IDs, and so does a single element
        // with online type 4. Types 0x80, 0x100 and the texts from 0x2000 keep the driver's IDs.
        if (nTargetType != kTargetBlock && nTargetType != kTargetReal && nTargetType < kTargetText &&
            (nCount != 1 || nOnlineType == kOnlineBit)) {
            nReadId = kArrayConversion;
            nWriteId = kArrayConversion;
        }
        // The length is the element count unless the type says otherwise: type 0x20 with 8
        // elements gives 8, type 0x100 with 40 elements gives 2 (the division drops a remainder,
        // so 39 gives 1), and type 0x2010 gives 16 whatever the count.
        std::uint32_t nLength = nCount;
        if (nTargetType == kTargetBlock) {
            nLength = nCount / 20;
        } else if (nTargetType >= kTargetText) {
            nLength = nTargetType - kTargetText;
        }
        const std::string strUnit = TrimmedRight(f.strUnit);
        ++nDataItemId;
        // The arguments follow the placeholders of kDataItemRow. The unit is passed twice, for the
        // EUUnits and Unit columns, and the lowest bit of the access type is always set, so 2 is
        // written as 3.
        fmt::format_to(std::back_inserter(text), kDataItemRow, nDataItemId, nParentId, OpcItemName(f.strName),
                       nConversion != 0 ? 1 : 0, nConversion, strUnit, TrimmedRight(f.strDescription),
                       TrimmedRight(f.strEValue), strSigMin, strSigMax, strMeasMin, strMeasMax, strUnit,
                       f.nAccessType | 1, static_cast<int>(nLength), static_cast<long>(entry.PhysAddress),
                       static_cast<int>(nOnlineType), static_cast<int>(nTargetType), nReadId, nWriteId,
                       static_cast<int>(entry.AddressMode));
    }

    AppendSection(text, kSections[kConversionsRoot]);
    AppendSection(text, kSections[kConversions]);
    // The ID also forms the name, as in "Conversion3". The measuring limits are passed a second
    // time as the clamp limits, so clamping, which the format switches on, works at the ends of
    // the measuring range.
    for (const OpcConversion& c : aConversions) {
        fmt::format_to(std::back_inserter(text), kConversionRow, c.nId, c.nId, c.LowEU, c.HighEU, c.LowIR, c.HighIR,
                       c.LowEU, c.HighEU);
    }
    // The simulation signals and alarm definitions get no generated rows, just their headers and,
    // for the roots, the fixed row.
    for (std::size_t i = kSimulationSignalsRoot; i < kSections.size(); ++i) {
        AppendSection(text, kSections[i]);
    }
    return true;
}

// Repeats the file at the path that the installed OPC server names in its registry value
// "FileName". It runs after the export itself has been written and gives no result back.
void COPCGenerateData::CopyToServerConfiguration(const std::string& bytes) const {
    const CTarvikApp& app = m_app;
    // Either the application's capability flag or a project type beginning with NOVA_Q9 selects
    // the embedded server's key; the two keys are not tried in turn.
    const bool bEmbedded =
        app.m_bCapability1 || StartsWithNovaQ9(ReadSettingString(app.m_strProjectSet, "Config", "Type", ""));
    const std::optional<std::string> target =
        get_registry_strvalue(bEmbedded ? kEmbeddedServerKey : kPcServerKey, "FileName");
    if (!target || target->empty()) {
        return;  // no OPC server installed: nothing to copy to
    }
    // A failure here is only reported: Generate still returns 1, because the requested file exists
    // by then.
    if (!FileSystem::instance().replaceFile(*target, bytes)) {
        AddMessage(LocalFormat(kCannotCreateFile, PathAsOnDisk(*target)), 29, FileContext(PathAsOnDisk(*target)));
    }
}

}  // namespace tarvik
