// The driver binder; see driver_binder.h. Plug-ins are shared objects loaded with
// the platform's dynamic loader from the driver folder.
#include "plant/driver_binder.h"

#include "platform/file_reads.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/text.h"
#include "services/localisation.h"
#include "services/registry.h"
#include "ui/log_model.h"

#include <dlfcn.h>

namespace tarvik {

namespace {

constexpr int kInstallPathInvalid = 10071;   // "HKEY_CURRENT_USER\\SOFTWARE\\KestaSoft\\Path ungültig !"
constexpr int kDllNotLoaded = 10011;         // "Die DLL '%s' konnte nicht geladen werden !"
constexpr int kFunctionUnknown = 10025;      // "Die Funktion %s ist in der DLL %s unbekannt !"
constexpr int kInvalidDataPoint = 10146;     // "ungültiger Datenpunkt '%s' !"
constexpr int kDataPointInfoFailed = 10037;  // "Datenpunkt %s kann nicht bearbeitet werden (PDInfo)!"
constexpr int kConvertFailed = 10047;        // "Datenpunkt %s kann nicht bearbeitet werden (Convert)!"
constexpr std::int32_t kInstallPathInvalidCode = 1;
constexpr std::int32_t kDllNotLoadedCode = 3;
constexpr std::int32_t kNoDataPointInfoCode = 4;  // the entry point a data point needs is missing
constexpr std::int32_t kNoConvertFunctionIdsCode = 5;
constexpr std::int32_t kNoConvertFunctionsCode = 6;
constexpr std::int32_t kInvalidDataPointCode = 2;
constexpr std::int32_t kDataPointInfoFailedCode = 7;
constexpr std::int32_t kConvertFailedCode = 8;

constexpr std::uint32_t kUnitTextSize = TARVIK_DRIVER_UNIT_TEXT_SIZE;
constexpr int kTriedLine = 20019;    // "  ... Versucht: %s"
constexpr int kFileMissing = 20020;  // "'%s' (nicht vorhanden)"
constexpr int kFileRefused = 20021;  // "'%s' (%s)": the file and the loader's reason
constexpr int kNoFileName = 20022;   // "kein Dateiname im Treiberordner: '%s'"

// Function pointers out of the loader's object pointers (POSIX guarantees the conversion).
template <typename F>
F Symbol(void* module, const char* name) {
    return reinterpret_cast<F>(dlsym(module, name));
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

DataPointInfoFields ReadDataPointInfoFields(const DataPointInfoBytes& info) {
    const LeReader r(std::span<const std::uint8_t>(info.data(), info.size()));
    DataPointInfoFields f;
    f.strDllName = r.fixedText(280, 9);  // name of the device's driver plug-in
    f.strTextA = r.fixedText(289, 400);  // driver argument text A
    f.strNode = r.fixedText(689, 11);    // node of the data point's device
    f.strTextB = r.fixedText(700, 76);   // driver argument text B
    return f;
}

CDriverBinder::CDriverBinder(std::optional<std::string> driverFolder) {
    if (driverFolder) {
        m_strDriverFolder = *driverFolder;
    } else {
        AddMessage(LocalString(kInstallPathInvalid), kInstallPathInvalidCode);
    }
}

std::optional<std::string> CDriverBinder::DriverFolderFromSettings() {
    return DriverPluginFolder();
}

CDriverBinder::~CDriverBinder() {
    for (auto& [name, module] : m_modules) {
        dlclose(module.pHandle);
    }
}

std::string CDriverBinder::BaseName(std::string_view name) {
    std::string base = toUpperAscii(trim(name));
    if (base.find(".DLL") != std::string::npos) {
        base.resize(base.size() - 4);
    }
    return base;
}

void* CDriverBinder::Load(std::string_view name, std::string_view extension) {
    const std::string base = BaseName(name);
    if (auto it = m_modules.find(base); it != m_modules.end()) {
        return it->second.pHandle;
    }
    // A name from the project never leaves the driver folder.
    if (base.empty() || m_strDriverFolder.empty() || !IsPlainFileName(base)) {
        if (!m_strDriverFolder.empty()) {
            m_astrTried.push_back(LocalFormat(kNoFileName, std::string(trim(name))));
        }
        return nullptr;
    }
    const std::filesystem::path file = std::filesystem::path(m_strDriverFolder) / (base + "." + std::string(extension));
    const auto resolved = FileSystem::instance().resolve(file);
    if (!resolved || !FileSystem::instance().isFile(*resolved)) {
        m_astrTried.push_back(LocalFormat(kFileMissing, file.string()));
        return nullptr;
    }
    RecordFileRead(*resolved);
    void* handle = dlopen(resolved->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        std::string reason = error != nullptr ? error : "";
        if (const std::string prefix = resolved->string() + ": "; reason.starts_with(prefix)) {
            reason.erase(0, prefix.size());  // the loader names the file first
        }
        m_astrTried.push_back(LocalFormat(kFileRefused, resolved->string(), reason));
        return nullptr;
    }
    m_modules.emplace(base, Module{handle, resolved->string()});
    return handle;
}

bool CDriverBinder::Bind(int deviceNumber, std::string_view dllName) {
    m_astrTried.clear();
    void* module = nullptr;
    if (deviceNumber != 2) {
        module = Load(dllName, "ddl");
    }
    if (module == nullptr) {
        module = Load(dllName, "dll");
    }
    return BindModule(module, dllName);
}

bool CDriverBinder::Bind(std::string_view dllName, std::string_view extension) {
    return BindModule(Load(dllName, extension), dllName);
}

bool CDriverBinder::BindModule(void* module, std::string_view dllName) {
    if (module == nullptr) {
        AddMessage(LocalFormat(kDllNotLoaded, std::string(dllName)), kDllNotLoadedCode,
                   ObjectContext("driver", std::nullopt, BaseName(dllName)));
        // Once per plug-in: which files were tried, and what the loader said.
        if (!m_astrTried.empty() && m_explained.insert(BaseName(dllName)).second) {
            std::string tried;
            for (const std::string& t : m_astrTried) {
                tried += (tried.empty() ? "" : "; ") + t;
            }
            AddProgressLine(LocalFormat(kTriedLine, tried));
        }
        return false;
    }
    // A module's symbols do not change while it is loaded: looked up once, bound each time.
    Module uncached{module, {}};
    Module* cached = ModuleOf(module);
    Module& m = cached != nullptr ? *cached : uncached;
    if (!m.bLookedUp) {
        m.pDataPointInfoEx = Symbol<PFN_Device_DataPointInfoEx>(module, "Device_DataPointInfoEx");
        m.pDataPointInfo = Symbol<PFN_Device_DataPointInfo>(module, "Device_DataPointInfo");
        m.pGetConvertFunctionIDs = Symbol<PFN_Device_GetConvertFunctionIDs>(module, "Device_GetConvertFunctionIDs");
        m.pGetConvertFunctions = dlsym(module, "Device_GetConvertFunctions");
        m.bLookedUp = true;
    }
    m_pDataPointInfoEx = m.pDataPointInfoEx;
    m_pDataPointInfo = m.pDataPointInfo;
    m_pGetConvertFunctionIDs = m.pGetConvertFunctionIDs;
    m_pGetConvertFunctions = m.pGetConvertFunctions;
    const std::string dll(dllName);
    if (m_pDataPointInfo == nullptr && m_pDataPointInfoEx == nullptr) {
        AddMessage(LocalFormat(kFunctionUnknown, std::string("Device_DataPointInfo"), dll), kNoDataPointInfoCode,
                   ObjectContext("driver", std::nullopt, BaseName(dll)));
        return false;
    }
    if (m_pGetConvertFunctionIDs == nullptr) {
        AddMessage(LocalFormat(kFunctionUnknown, std::string("Device_GetConvertFunctionIDs"), dll),
                   kNoConvertFunctionIdsCode, ObjectContext("driver", std::nullopt, BaseName(dll)));
        return false;
    }
    if (m_pGetConvertFunctions == nullptr) {
        AddMessage(LocalFormat(kFunctionUnknown, std::string("Device_GetConvertFunctions"), dll),
                   kNoConvertFunctionsCode, ObjectContext("driver", std::nullopt, BaseName(dll)));
        return false;
    }
    return true;
}

bool CDriverBinder::DriverStep(const std::string& name, int deviceNumber, DatapointEntry& entry,
                               DatapointAttributes& attributes, DriverBlockParams& block) {
    (void)deviceNumber;
    // 1. The data point's information.
    if ((m_pDataPointInfoEx == nullptr && m_pDataPointInfo == nullptr) || m_pGetConvertFunctionIDs == nullptr) {
        return false;  // nothing bound: the caller skips the data point after Bind's message
    }
    DataPointInfoBytes info{};
    LeWriter(std::span<std::uint8_t>(info.data(), info.size())).u32(0, kDataPointInfoSize);
    if (!m_infoSource || !m_infoSource(name, info)) {
        AddMessage(LocalFormat(kInvalidDataPoint, name), kInvalidDataPointCode,
                   ObjectContext("data point", std::nullopt, name));
        return false;
    }
    return DriverStep(name, info, entry, attributes, block);
}

bool CDriverBinder::DriverStep(const std::string& name, const DataPointInfoBytes& info, DatapointEntry& entry,
                               DatapointAttributes& attributes, DriverBlockParams& block) {
    return DriverStep(name, info, ReadDataPointInfoFields(info), entry, attributes, block);
}

bool CDriverBinder::DriverStep(const std::string& name, const DataPointInfoBytes& info, const DataPointInfoFields& f,
                               DatapointEntry& entry, DatapointAttributes& attributes, DriverBlockParams& block) {
    if ((m_pDataPointInfoEx == nullptr && m_pDataPointInfo == nullptr) || m_pGetConvertFunctionIDs == nullptr) {
        return false;  // nothing bound: the caller skips the data point after Bind's message
    }
    // The cleared information block of the driver.
    char unitText[kUnitTextSize] = {};
    TarvikDriverInfo di{};
    di.cbSize = sizeof(TarvikDriverInfo);
    di.pszUnitText = unitText;
    di.cbUnitText = kUnitTextSize;
    const void* proper = info.data() + 4;

    // 2. The driver fields of the entry start cleared.
    entry.TargetType = 0;
    entry.IDConvertRead = 0;
    entry.IDConvertWrite = 0;
    entry.eValue = 0;
    entry.PhysAddress = 0;
    entry.AddressMode = 0;

    // 3. The data point information from the driver.
    int ok = 0;
    if (m_pDataPointInfoEx != nullptr) {
        ok = m_pDataPointInfoEx(f.strTextB.c_str(), f.strTextA.c_str(), &di);
        entry.AddressMode = di.AddressMode;
        entry.PhysAddress = di.PhysAddress;
        entry.AccessType = di.AccessType;
        entry.nAddressSpan = static_cast<std::uint16_t>(di.LastIndex - di.FirstIndex + 1u);
    } else {
        ok = m_pDataPointInfo(proper, f.strDllName.c_str(), f.strNode.c_str(), f.strTextA.c_str(), f.strTextB.c_str(),
                              &entry.AddressMode, &entry.PhysAddress, &di.OnlineType, &di.TargetType, &entry.AccessType,
                              &di.dwReserved24, &di.dwReserved28, &di.SigMin, &di.SigMax, &di.MeasMin, &di.MeasMax,
                              unitText, kUnitTextSize, &di.dwReserved56, &di.ElementCount, 0);
        entry.nAddressSpan = 0;
    }
    // A type code beyond 16 bits or an address range that ends before it starts (or
    // spans more than 16 bits) cannot go into the entry unchanged: the driver's
    // answer is refused, never narrowed to another value.
    const bool fits =
        di.TargetType <= 0xFFFFu &&
        (m_pDataPointInfoEx == nullptr || (di.LastIndex >= di.FirstIndex && di.LastIndex - di.FirstIndex < 0xFFFFu));
    if (ok == 0 || !fits) {
        AddMessage(LocalFormat(kDataPointInfoFailed, name), kDataPointInfoFailedCode,
                   ObjectContext("data point", std::nullopt, name));
        return false;
    }

    // 4. The conversion functions.
    const int convertOk = m_pGetConvertFunctionIDs(proper, f.strTextA.c_str(), f.strTextB.c_str(), &entry.IDConvertRead,
                                                   &entry.IDConvertWrite);

    // 5. A data point on the panel's own node needs no conversion.
    if (m_panelNode &&
        (StartsWithIgnoreCase(f.strDllName, "NOVA_") || StartsWithIgnoreCase(f.strDllName, "VX_BOARD") ||
         StartsWithIgnoreCase(f.strDllName, "TWINS")) &&
        (entry.IDConvertRead == 'K' || entry.IDConvertRead == 'Q')) {
        if (!m_panelNodeValue) {
            m_panelNodeValue = m_panelNode();
        }
        if (equalsIgnoreCase(*m_panelNodeValue, f.strNode)) {
            entry.IDConvertRead = 0;
            entry.IDConvertWrite = 0;
        }
    }

    // 6.
    if (convertOk == 0) {
        AddMessage(LocalFormat(kConvertFailed, name), kConvertFailedCode,
                   ObjectContext("data point", std::nullopt, name));
        return false;
    }

    // 7. Types, element count, block parameters and the driver's default limits.
    entry.OnlineType = static_cast<std::uint16_t>(di.OnlineType);
    entry.TargetType = static_cast<std::uint16_t>(di.TargetType);
    attributes.nElementCount = di.ElementCount;
    block.nArea = di.BlockArea;
    block.nBlockEnable = di.BlockEnable;
    block.nMaxGap = di.BlockMaxGap;
    block.nMaxBlockLength = di.BlockMaxLength;
    block.nUnitSize = di.BlockUnitSize;
    if (attributes.SigMin == 0 && attributes.SigMax == 0) {
        attributes.SigMin = di.SigMin;
        attributes.SigMax = di.SigMax;
    }
    if (attributes.MeasMin == 0 && attributes.MeasMax == 0) {
        attributes.MeasMin = di.MeasMin;
        attributes.MeasMax = di.MeasMax;
    }
    return true;
}

CDriverBinder::Module* CDriverBinder::ModuleOf(void* handle) {
    if (m_pLastModule != nullptr && m_pLastModule->pHandle == handle) {
        return m_pLastModule;
    }
    for (auto& [name, module] : m_modules) {
        if (module.pHandle == handle) {
            m_pLastModule = &module;
            return m_pLastModule;
        }
    }
    return nullptr;
}

std::string CDriverBinder::ModulePath(std::string_view name) const {
    const auto it = m_modules.find(BaseName(name));
    return it == m_modules.end() ? std::string() : it->second.strPath;
}

}  // namespace tarvik
