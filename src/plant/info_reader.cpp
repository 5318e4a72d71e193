// The system info record: its field table, Generate with the device area, the
// late fields, Size and Write; see info_reader.h.
#include "plant/info_reader.h"

#include "app/tarvik_app.h"
#include "image/container.h"
#include "platform/text.h"
#include "services/device_config.h"
#include "support/fixed_field.h"
#include "support/settings_file.h"

#include <algorithm>
#include <span>

namespace tarvik {

namespace {

// RemoteType is read into a buffer of 100 characters; the record keeps 32 bytes of it.
constexpr std::size_t kRemoteTypeChars = 99;
constexpr std::size_t kRemoteTypeSize = 32;
constexpr std::size_t kDeviceAreaOffset = 524;
constexpr std::size_t kIdentificationSize = 32;

// What the device configuration answered, for the flag table.
struct DeviceAnswers {
    const DisplayDescription* pDisplay = nullptr;  // built-in, or the remote unit's
    bool bKeys = false;                            // "NumKeys" exists and is not 0
    bool bCapability1 = false;
    bool bUnicode = false;  // Unicode-capable device and a Unicode resource
    bool bCapability2 = false;
};

// The device flags (offset 588), each bit set only when its condition holds, in bit order.
struct FlagRow {
    bool (*condition)(const DeviceAnswers&);
    std::uint32_t nBits;
};
constexpr FlagRow kDeviceFlags[] = {
    {[](const DeviceAnswers& a) { return a.pDisplay != nullptr && a.pDisplay->bTouch; },
     CInfoReader::kFlagDisplayProperty1},
    {[](const DeviceAnswers& a) { return a.pDisplay != nullptr && a.pDisplay->bGraphic; }, CInfoReader::kFlagGraphics},
    {[](const DeviceAnswers& a) { return a.bKeys; }, CInfoReader::kFlagKeys},
    {[](const DeviceAnswers& a) { return a.bCapability1; }, CInfoReader::kFlagCapability1},
    {[](const DeviceAnswers& a) { return a.bUnicode; }, CInfoReader::kFlagUnicode},
    {[](const DeviceAnswers& a) { return a.bCapability2; }, CInfoReader::kFlagCapability2},
};

bool HasKeys(const UnitDescription& unit) {
    const std::optional<std::int32_t> numKeys = unit.IntProperty("NumKeys");
    return numKeys.has_value() && *numKeys != 0;
}

}  // namespace

std::uint32_t FirmwareClassValue(int nFWVersion) {
    // The firmware class of the system info: from which firmware version on, which value; below all of them 2730.
    struct FirmwareClass {
        int nFrom;
        std::uint32_t nValue;
    };
    static constexpr FirmwareClass kClasses[] = {{220, 2910}, {210, 2840}, {154, 2810}};
    for (const FirmwareClass& c : kClasses) {
        if (nFWVersion >= c.nFrom) {
            return c.nValue;
        }
    }
    return 2730;
}

int CInfoReader::Generate() {
    CTarvikApp& app = m_app;
    m_abRecord.fill(0);
    LeWriter w{std::span<std::uint8_t>(m_abRecord)};

    RES_HEADER hdr;
    hdr.nResID = app.NextSystemId();
    hdr.nTyp = kTypeCode;
    hdr.nLength = static_cast<std::uint32_t>(kRecordLength);
    WriteResHeader(w, 0, hdr);                                // 0: header, type 9, length 600
    w.u32(12, 0);                                             // image checksum, filled by the image writer
    w.u32(16, 0);                                             // image length, filled by the image writer
    w.u8(20, app.m_GenTime[0]);                               // generation time: hour
    w.u8(21, app.m_GenTime[1]);                               // generation time: minute
    w.u8(22, app.m_GenTime[2]);                               // generation time: second
    w.u8(23, 0);                                              // 0
    w.u16(24, app.m_nGenYear);                                // generation date: year
    w.u8(26, app.m_nGenMonth);                                // generation date: month
    w.u8(27, app.m_nGenDay);                                  // generation date: day
    CopyFixedField(w, 28, kManufacturer, 128, true);          // manufacturer
    CopyFixedField(w, 156, app.m_strProjectPath, 260, true);  // project folder; the resource file later
    w.u32(416, 201);                                          // fixed value
    w.u32(420, FirmwareClassValue(app.m_nFWVersion));         // firmware class
    w.u32(424, 0);                                            // reserved
    w.u32(428, 0);                                            // reserved
    w.u32(432, 0);                                            // reserved
    w.u32(436, app.Offset(ResKind::Driver));                  // first driver ID
    w.u32(440, app.RangeEnd(ResKind::Driver));                // last driver ID
    w.u32(444, app.Offset(ResKind::Device));                  // first device ID
    w.u32(448, app.RangeEnd(ResKind::Device));                // last device ID
    w.u32(452, app.Offset(ResKind::DataPoint));               // first data point ID
    w.u32(456, app.RangeEnd(ResKind::DataPoint));             // last data point ID
    w.u32(460, app.Offset(ResKind::Font));                    // first font ID
    w.u32(464, app.RangeEnd(ResKind::Font));                  // last font ID
    w.u32(468, app.Offset(ResKind::Text));                    // first text ID
    w.u32(472, app.RangeEnd(ResKind::Text));                  // last text ID
    w.u32(476, app.Offset(ResKind::System));                  // first system ID
    w.u32(480, app.RangeEnd(ResKind::System));                // last system ID
    w.u32(484, app.Offset(ResKind::Bitmap));                  // first bitmap ID
    w.u32(488, app.RangeEnd(ResKind::Bitmap));                // last bitmap ID
    w.u32(492, app.Offset(ResKind::Mask));                    // first mask ID, the default components mask
    w.u32(496, app.RangeEnd(ResKind::Mask));                  // last mask ID
    // 500-512: the late fields (Complete)
    w.u32(516, app.Offset(ResKind::Menu));    // first menu ID
    w.u32(520, app.RangeEnd(ResKind::Menu));  // last menu ID
    GenerateDeviceArea(w);                    // 524-599: the device area
    return 1;
}

void CInfoReader::GenerateDeviceArea(LeWriter& w) {
    const CTarvikApp& app = m_app;
    w.fill(kDeviceAreaOffset, kRecordLength - kDeviceAreaOffset, 0);
    CSettingsFile deviceSet(app.m_strDeviceSet);
    const double version = deviceSet.GetInt("Config", "FWVersion", 0, false) / 100.0;
    const std::shared_ptr<const DeviceConfig> config = GetDeviceConfig(app.m_strHardwarePath, version);
    if (!config) {
        return;  // no hardware description: the device area stays zero
    }
    const auto& identification = config->IdentificationBlock();
    w.bytes(kDeviceAreaOffset,  // 524: identification block, 32 bytes
            std::span<const std::uint8_t>(identification.data(), std::min(identification.size(), kIdentificationSize)));

    DeviceAnswers answers;
    answers.pDisplay = config->Display();
    if (answers.pDisplay != nullptr) {
        answers.bKeys = HasKeys(*config);
    } else {
        // No display of its own: the remote unit that RemoteType names.
        const std::string remoteType =
            cutToChars(deviceSet.GetString("Config", "RemoteType", "", false), kRemoteTypeChars);
        if (!remoteType.empty()) {
            if (const RemoteUnit* remote = config->RemoteUnitByType(remoteType)) {
                answers.bKeys = HasKeys(*remote);
                answers.pDisplay = remote->Display();
            }
            // 556: remote unit type, at most 32 bytes, no terminating zero needed
            const std::string bytes = CodePage::active().fromUtf8(cutToChars(remoteType, kRemoteTypeSize));
            w.bytes(556, std::string_view(bytes).substr(0, kRemoteTypeSize));
        }
    }
    answers.bCapability1 = config->Capability1();
    answers.bUnicode = config->UnicodeCapable() && app.m_bUnicodeResource;
    answers.bCapability2 = config->Capability2();

    std::uint32_t nFlags = 0;
    for (const FlagRow& row : kDeviceFlags) {
        if (row.condition(answers)) {
            nFlags |= row.nBits;
        }
    }
    w.u32(588, nFlags);  // device flags
    if (answers.pDisplay != nullptr) {
        w.u16(592, answers.pDisplay->nWidth);      // display value 1
        w.u16(594, answers.pDisplay->nHeight);     // display value 2
        w.u8(596, answers.pDisplay->nColorDepth);  // colour depth in bits per pixel
    }
    // 597-599: 0
}

void CInfoReader::Complete(const DefaultMaskIds& defaultMasks) {
    const CTarvikApp& app = m_app;
    LeWriter w{std::span<std::uint8_t>(m_abRecord)};
    w.u32(500, app.Offset(ResKind::System));                           // start of the counted ID range
    w.u32(504, app.Offset(ResKind::System) + app.m_nSystemIdCounter);  // end of the counted ID range
    w.u32(508, defaultMasks.nDesktopId);                               // "!DEFAULT_DESKTOP" mask
    w.u32(512, defaultMasks.nGraphId);                                 // "!DEFAULT_KESTAGRAPH" mask
}

std::uint32_t CInfoReader::Write(LeWriter& destination, std::uint32_t nOffset) {
    destination.bytes(0, std::span<const std::uint8_t>(m_abRecord));
    return nOffset + static_cast<std::uint32_t>(kRecordLength);
}

}  // namespace tarvik
