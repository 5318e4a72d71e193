// The application object: the project environment of the one run. Every
// section generator reads its folders, firmware version, ID offsets, colour
// depth and capabilities, given to it by the run; a few things the mask elements
// still record or read through it (the data point maps, the used-ID sets, the download list).
#pragma once

#include "services/project_model.h"
#include "support/id_set.h"
#include "support/text_map.h"
#include "ui/front_end_settings.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class DeviceConfig;
struct DisplayDescription;
class RemoteUnit;

// One palette entry as the palette file holds it.
struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
};

// The resource kinds with an ID offset, in the order of the "Resource Offset" section.
enum class ResKind : int {
    Bitmap,
    Text,
    DataPoint,
    Mask,
    Driver,
    Device,
    Font,
    System,
    Diary,
    LogIDTable,
    Menu,
    Event,
    Count
};

struct ResKindInfo {
    const char* pszKey;  // key in "Resource Offset" and "Resource IDs"
    std::uint32_t nDefaultOffset;
    int nTypeCode;      // record type code the offset serves, -1 for none
    bool bHasRangeEnd;  // "Resource IDs" gives a count for the kind
};
// The table of the kinds, indexed by ResKind.
const std::array<ResKindInfo, static_cast<int>(ResKind::Count)>& ResKinds();

class CTarvikApp {
public:
    CTarvikApp();

    // Start-up before the front-end runs: selects the text language from the
    // registry value "Language", notes the local settings folder and the
    // installation folder, and builds the help file path from the program's
    // base name (`programPath` is argv[0]). Returns what the front-end needs.
    FrontEndSettings InitInstance(std::string_view programPath);

    // Resolves the project environment from the command line and the settings
    // files; false after a fatal message box (the caller ends with exit code 1,
    // nothing written).
    bool SetUpProject(const std::string& commandLine);

    // Increments the system ID counter and returns counter + System offset.
    std::uint32_t NextSystemId();
    // The ID offset of a record type code (1, 2, 3, 4, 6, 7, 8, 9, 10, 11), 0 for any other.
    std::uint32_t GetTypeOffset(std::uint8_t typeCode) const;
    std::uint32_t Offset(ResKind kind) const { return m_anOffsets[static_cast<int>(kind)]; }
    std::uint32_t RangeEnd(ResKind kind) const { return m_anRangeEnds[static_cast<int>(kind)]; }

    bool IsColor8() const { return m_nColorDepth == 8; }
    bool IsColor16() const { return m_nColorDepth == 15 || m_nColorDepth == 16; }
    bool IsColor24() const { return m_nColorDepth == 24; }
    bool IsColor32() const { return m_nColorDepth == 32; }
    // A project colour (0x00BBGGRR) as the device's colour value.
    std::uint32_t ConvertColor(std::uint32_t colour) const;
    // The index of the palette entry nearest to the colour: smallest squared
    // RGB distance, lowest index on a tie.
    std::uint8_t NearestPaletteIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const;
    // Whether the device, or its remote unit, offers the key. What the answer depends on
    // (FWVersion and RemoteType of Device.Set, the device configuration) is read at the
    // first call of a run and kept until the next set-up: it cannot change during a run.
    bool IsKeyAvailable(std::uint16_t keyCode) const;

    // Empties the whole environment (tests build several projects in one process).
    void Reset();

    // The project model of the device; SetUpProject selects the device.
    ProjectModel& Project();

    // --- the project environment, in declaration order ---
    std::int16_t m_nFWVersion = 151;
    bool m_bKeyPressed = false;
    std::array<std::uint8_t, 4> m_GenTime{};  // hour, minute, second, hundredths
    std::uint16_t m_nGenYear = 0;             // m_GenDate: year, month, day
    std::uint8_t m_nGenMonth = 0;
    std::uint8_t m_nGenDay = 0;
    std::vector<std::string> m_astrDownloadFiles;
    std::string m_strResFile;
    std::string m_strProjectPath;
    std::string m_strDevicePath;
    std::string m_strProjectSet;
    std::string m_strDeviceSet;
    std::string m_strHardwarePath;
    std::string m_strRemoteHardwarePath;
    std::string m_strInstallPath;
    std::array<std::uint8_t, 12> m_HdrTemplate{};
    std::array<std::uint8_t, 12> m_abEndMarker{};
    // Data point resource ID ("%ld") -> name, and -> description; iterated in the order of the keys.
    CTextMap m_mapDataPointIds;
    CTextMap m_mapDataPointIds2;
    std::uint8_t m_bCanRemote = 0;
    std::uint32_t m_nSystemIdCounter = 0;
    std::array<std::uint32_t, static_cast<int>(ResKind::Count)> m_anOffsets{};
    std::array<std::uint32_t, static_cast<int>(ResKind::Count)> m_anRangeEnds{};
    CIdSet m_mapUsedBitmaps;
    CIdSet m_mapUsedFonts;
    CIdSet m_mapUsedMenus;
    CIdSet m_mapUsedTexts;
    std::uint32_t m_nColorDepth = 0;
    bool m_bDisplayProp1 = false;
    bool m_bNoGraphicDisplay = true;
    bool m_bCapability1 = false;
    bool m_bCapability2 = false;
    bool m_bUnicodeCapable = false;
    bool m_bUnicodeResource = false;
    std::array<PaletteEntry, 256> m_aPalette{};
    bool m_bPaletteLoaded = false;  // m_Palette exists: a palette file was read
    std::uint32_t m_nDisplayWidth = 0;
    std::uint32_t m_nDisplayHeight = 0;
    std::uint16_t m_wDefaultLanguage = 0x407;
    std::uint32_t m_nMaxResourceKB = 0;
    // The firmware version handed to the device configuration: FWVersion / 100.0 (0.0 when absent).
    double m_dConfigVersion = 0.0;

    // --- start-up (InitInstance) ---
    std::string m_strLanguageName;  // the registry's "Language" name, empty when it holds none
    std::string m_strBaseName;      // the executable's base name
    std::string m_strHelpPath;      // "%s/Help/%s_%s" of installation folder, base name, "1031" or "1033"

private:
    // What IsKeyAvailable reads of the settings and the device configuration, once per set-up.
    struct KeyContext {
        std::shared_ptr<const DeviceConfig> pConfig;   // none: no key is available
        const DisplayDescription* pDisplay = nullptr;  // the device's, or its remote unit's
        const RemoteUnit* pRemote = nullptr;           // the remote unit, when the device has no display
    };
    const KeyContext& Keys() const;

    std::unique_ptr<ProjectModel> m_pProject;
    mutable std::shared_ptr<const KeyContext> m_pKeyContext;
};

// The process-wide application object, for the callers outside a run (start-up,
// the window, the run's entry); the run hands it to every generator it constructs.
CTarvikApp& theApp();

}  // namespace tarvik
