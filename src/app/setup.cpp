// The set-up of the project environment at the start of the run: the paths from
// the command line, the settings files of project and device, the device
// configuration, ID offsets and ranges, display and capabilities; and the key
// test, which reads the settings and the device configuration once per set-up.
// Every set-up failure is a message box and a false result.
#include "app/command_line.h"
#include "app/firmware.h"
#include "app/tarvik_app.h"
#include "app/xref.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "services/device_config.h"
#include "services/localisation.h"
#include "support/settings_file.h"
#include "ui/message_box.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace tarvik {

namespace {

// String IDs of the fatal set-up messages.
constexpr int kInvalidPath = 10029;       // A
constexpr int kFileNotFound = 10040;      // B
constexpr int kHardwareNotFound = 10281;  // C
constexpr int kFolderNotCreated = 10078;  // D
constexpr int kNoColourDepth = 10083;     // E

// RemoteType is read into a buffer of 100 characters.
constexpr std::size_t kRemoteTypeChars = 99;

bool Fail(const std::string& text) {
    ShowMessageBox(text, MessageIcon::Exclamation);
    return false;
}

std::string Join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    path += kPathSeparator;
    path += name;
    return path;
}

// The time of the generation: SOURCE_DATE_EPOCH (seconds since 1970, UTC) when
// it holds a number, so that two runs over one project give the same image;
// else the local time of the clock.
std::tm GenerationTime() {
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
        const std::string_view text(epoch);
        long long seconds = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (ec == std::errc() && end == text.data() + text.size() && seconds >= 0) {
            const std::time_t t = static_cast<std::time_t>(seconds);
            std::tm utc{};
            if (gmtime_r(&t, &utc) != nullptr) {
                return utc;
            }
        }
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The display of the device, or of the remote unit that RemoteType of the
// device's settings names when the device has none. `remote` receives the unit.
const DisplayDescription* DeviceOrRemoteDisplay(const DeviceConfig& config, CSettingsFile& deviceSet,
                                                const RemoteUnit** remote) {
    *remote = nullptr;
    if (const DisplayDescription* display = config.Display()) {
        return display;
    }
    const std::string type = cutToChars(deviceSet.GetString("Config", "RemoteType", "", false), kRemoteTypeChars);
    if (type.empty()) {
        return nullptr;
    }
    *remote = config.RemoteUnitByType(type);
    return *remote != nullptr ? (*remote)->Display() : nullptr;
}

}  // namespace

// One function on purpose: the set-up is one fixed sequence of steps, each of which may end the run with its
// fatal message, and the order of the steps (and of their messages) is the behaviour; split, the order would be
// spread over several places.
bool CTarvikApp::SetUpProject(const std::string& commandLine) {
    m_pKeyContext.reset();  // the key test reads the settings of this set-up afresh

    // Generation time stamp.
    const std::tm time = GenerationTime();
    m_nGenYear = static_cast<std::uint16_t>(time.tm_year + 1900);
    m_nGenMonth = static_cast<std::uint8_t>(time.tm_mon + 1);
    m_nGenDay = static_cast<std::uint8_t>(time.tm_mday);
    m_GenTime = {static_cast<std::uint8_t>(time.tm_hour), static_cast<std::uint8_t>(time.tm_min),
                 static_cast<std::uint8_t>(std::min(time.tm_sec, 59)), 0};

    m_abEndMarker.fill(0xFF);

    // The resource file, the device folder (lower case) and the project folder.
    bool tooComplex = false;
    const std::optional<CommandLinePaths> paths = ParseCommandLinePaths(commandLine, kPathSeparator, &tooComplex);
    if (!paths && tooComplex) {
        return Fail(
            "The command line is too long or too complex to take apart into the resource file, device "
            "folder and project folder.");
    }
    if (!paths) {
        return Fail(LocalString(kInvalidPath));
    }
    m_strResFile = paths->strResFile;
    m_astrDownloadFiles.assign(1, m_strResFile + "\n");
    m_strDevicePath = paths->strDevicePath;
    // The project model is told the device at once; a database that cannot be
    // opened stops the set-up once the settings files have been found.
    const bool projectOpened = Project().SetDevicePath(m_strDevicePath) != 0;
    m_strProjectPath = paths->strProjectPath;

    m_strProjectSet = Join(m_strProjectPath, "Project.Set");
    m_strDeviceSet = Join(m_strDevicePath, "Device.Set");
    m_strHardwarePath = Join(m_strDevicePath, "Hardware");

    FileSystem& fs = FileSystem::instance();
    for (const std::string* file : {&m_strProjectSet, &m_strDeviceSet}) {
        if (!fs.readFile(*file)) {
            return Fail(LocalFormat(kFileNotFound, PathAsOnDisk(*file)));
        }
    }
    if (!projectOpened) {
        const auto database = fs.resolve(Join(m_strDevicePath, kProjectDatabaseFile));
        return Fail(fmt::format("The project database '{}' cannot be opened:\n{}",
                                database ? database->string() : Join(m_strDevicePath, kProjectDatabaseFile),
                                Project().lastError()));
    }
    if (!Project().HasDatabase()) {
        // An accidental deletion must not give an empty image in place of a good one.
        return Fail(
            fmt::format("The device folder '{}' has no project database: '{}' is missing or empty.\n"
                        "A new device's database is made with 'tarvik-project init {}'.",
                        PathAsOnDisk(m_strDevicePath), kProjectDatabaseFile, PathAsOnDisk(m_strDevicePath)));
    }

    CSettingsFile deviceSet(m_strDeviceSet);
    CSettingsFile projectSet(m_strProjectSet);

    // The device configuration for the firmware version as the file gives it.
    m_dConfigVersion = deviceSet.GetInt("Config", "FWVersion", 0, false) / 100.0;
    std::string configError;
    const std::shared_ptr<const DeviceConfig> config =
        GetDeviceConfig(m_strHardwarePath, m_dConfigVersion, &configError);
    if (!config) {
        // A file that is there but cannot be used is not "not found": the device
        // configuration's own message names the file, the line, the position and the fault.
        return Fail(configError.empty() ? LocalFormat(kHardwareNotFound, PathAsOnDisk(m_strHardwarePath))
                                        : configError);
    }
    m_nMaxResourceKB = config->MaxResourceKB();

    // The display: the device's own, else that of its remote unit.
    const RemoteUnit* remote = nullptr;
    const DisplayDescription* display = DeviceOrRemoteDisplay(*config, deviceSet, &remote);
    m_strRemoteHardwarePath = remote != nullptr ? remote->HardwareFolder().string() : std::string();

    // The resource folder, created with its missing parents.
    const std::string resourceFolder = Join(m_strDevicePath, "Resource");
    if (!fs.isDirectory(resourceFolder)) {
        fs.createDirectories(resourceFolder);
    }
    if (!fs.isDirectory(resourceFolder)) {
        return Fail(LocalFormat(kFolderNotCreated, PathAsOnDisk(resourceFolder)));
    }

    // ID offsets, each default written back, so that Device.Set lists all of them.
    for (std::size_t i = 0; i < ResKinds().size(); ++i) {
        const ResKindInfo& kind = ResKinds()[i];
        m_anOffsets[i] = static_cast<std::uint32_t>(
            deviceSet.GetInt("Resource Offset", kind.pszKey, static_cast<std::int32_t>(kind.nDefaultOffset), true));
    }

    const std::string type = deviceSet.GetString("Config", "Type", "", false);
    m_bCanRemote = (type == "CAN_W2" || type == "CAN_T40" || type == "CAN_T400") ? 1 : 0;

    // ID range ends: the offset plus the configured count.
    for (std::size_t i = 0; i < ResKinds().size(); ++i) {
        const ResKindInfo& kind = ResKinds()[i];
        m_anRangeEnds[i] =
            kind.bHasRangeEnd
                ? m_anOffsets[i] + static_cast<std::uint32_t>(deviceSet.GetInt("Resource IDs", kind.pszKey, 0, false))
                : 0;
    }

    // The firmware version of the target, never below 1.51.
    const std::int32_t firmware = deviceSet.GetInt("Config", "FWVersion", kFwLowest, false);
    m_nFWVersion = static_cast<std::int16_t>(std::clamp<std::int32_t>(firmware, kFwLowest, INT16_MAX));

    m_bCapability1 = config->Capability1();
    m_bCapability2 = config->Capability2();
    m_bUnicodeCapable = config->UnicodeCapable();
    m_bUnicodeResource = m_bUnicodeCapable && deviceSet.GetInt("Config", "UnicodeResource", 1, false) != 0;

    m_nColorDepth = 0;
    m_bDisplayProp1 = false;
    m_bNoGraphicDisplay = true;
    if (display != nullptr && display->bGraphic) {
        m_nColorDepth = display->nColorDepth;
        if (m_nColorDepth == 0) {
            return Fail(LocalString(kNoColourDepth));
        }
        m_bDisplayProp1 = display->bTouch;
        m_bNoGraphicDisplay = false;
        m_nDisplayWidth = display->nWidth;
        m_nDisplayHeight = display->nHeight;
    }

    m_wDefaultLanguage = static_cast<std::uint16_t>(projectSet.GetInt("Config", "DefaultLanguage", 0x407, false));

    // The cross-reference files start empty; the run appends to them.
    SetAsideCrossReferenceFiles(m_strDevicePath);
    return true;
}

const CTarvikApp::KeyContext& CTarvikApp::Keys() const {
    if (m_pKeyContext) {
        return *m_pKeyContext;
    }
    auto context = std::make_shared<KeyContext>();
    CSettingsFile deviceSet(m_strDeviceSet);
    const double version = deviceSet.GetInt("Config", "FWVersion", 0, false) / 100.0;
    context->pConfig = GetDeviceConfig(m_strHardwarePath, version);
    if (context->pConfig) {
        context->pDisplay = context->pConfig->Display();
        if (context->pDisplay == nullptr) {
            const std::string type =
                cutToChars(deviceSet.GetString("Config", "RemoteType", "", false), kRemoteTypeChars);
            if (!type.empty()) {
                context->pRemote = context->pConfig->RemoteUnitByType(type);
                context->pDisplay = context->pRemote != nullptr ? context->pRemote->Display() : nullptr;
            }
        }
    }
    m_pKeyContext = std::move(context);
    return *m_pKeyContext;
}

bool CTarvikApp::IsKeyAvailable(std::uint16_t keyCode) const {
    const KeyContext& keys = Keys();
    if (!keys.pConfig || keys.pDisplay == nullptr) {
        return false;
    }
    const KeyDescription* key = keys.pConfig->Key(keyCode);
    if (key == nullptr && keys.pRemote != nullptr) {
        key = keys.pRemote->Key(keyCode);
    }
    return key != nullptr;
}

}  // namespace tarvik
