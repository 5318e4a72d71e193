// The driver binder: finds, loads and binds the device driver plug-ins of a run,
// keeps each loaded once (by upper-case base name) until it is destroyed, and runs
// the driver step that fills a data point's target view from its driver.
#pragma once

#include "plant/datapoint_entry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tarvik_driver.h"

namespace tarvik {

// The data point information of the project data services (776 bytes, first u32 = 776).
inline constexpr std::size_t kDataPointInfoSize = 776;
using DataPointInfoBytes = std::array<std::uint8_t, kDataPointInfoSize>;
// Fills the information of the data point of the name; false when the project has none.
using DataPointInfoSource = std::function<bool(const std::string& name, DataPointInfoBytes& info)>;

// The fields of the data point information that are passed to the driver.
struct DataPointInfoFields {
    std::string strDllName;  // 280, char[9]
    std::string strTextA;    // 289
    std::string strNode;     // 689
    std::string strTextB;    // 700
};
DataPointInfoFields ReadDataPointInfoFields(const DataPointInfoBytes& info);

class CDriverBinder {
public:
    // `driverFolder` is the folder of the driver plug-ins (the suite's value "DEVICE");
    // nothing reports RG0001 and every later load fails.
    explicit CDriverBinder(std::optional<std::string> driverFolder);
    // The folder from the suite's settings, else the installed plug-ins (DriverPluginFolder()).
    static std::optional<std::string> DriverFolderFromSettings();
    ~CDriverBinder();
    CDriverBinder(const CDriverBinder&) = delete;
    CDriverBinder& operator=(const CDriverBinder&) = delete;

    // The module of the plug-in `name` (blanks around it, case and a ".DLL" ignored),
    // loaded with `extension` unless it is cached already; nullptr when it cannot be loaded.
    void* Load(std::string_view name, std::string_view extension);
    // Loads the plug-in of a data point's device ("ddl" then "dll"; "dll" only for device
    // number 2) and binds its four entry points; false after RG0003-RG0006. The first
    // RG0003 of a plug-in is followed by a line naming the files tried and why each failed.
    bool Bind(int deviceNumber, std::string_view dllName);
    // Loads the plug-in under the one extension given and binds it; false after RG0003-RG0006.
    bool Bind(std::string_view dllName, std::string_view extension);
    // Fills the driver fields of a data point from the bound plug-in; false after
    // RG0002, RG0007 or RG0008.
    bool DriverStep(const std::string& name, int deviceNumber, DatapointEntry& entry, DatapointAttributes& attributes,
                    DriverBlockParams& block);
    // The same with the data point's information at hand (fetched once by the caller):
    // false after RG0007 or RG0008.
    bool DriverStep(const std::string& name, const DataPointInfoBytes& info, DatapointEntry& entry,
                    DatapointAttributes& attributes, DriverBlockParams& block);
    // The same with the information's fields read already (`fields` of `info`).
    bool DriverStep(const std::string& name, const DataPointInfoBytes& info, const DataPointInfoFields& fields,
                    DatapointEntry& entry, DatapointAttributes& attributes, DriverBlockParams& block);

    void SetInfoSource(DataPointInfoSource source) { m_infoSource = std::move(source); }
    // The panel's own node (value Node of section Connection of the device's settings).
    // Without it the panel-node rule of the driver step does not apply.
    void SetPanelNode(std::function<std::string()> panelNode) { m_panelNode = std::move(panelNode); }

    // The base name a plug-in name denotes, as the module cache keys it.
    static std::string BaseName(std::string_view name);
    // The file a cached module was loaded from; empty when it is not loaded.
    std::string ModulePath(std::string_view name) const;
    std::size_t LoadedCount() const { return m_modules.size(); }
    const std::string& DriverFolder() const { return m_strDriverFolder; }

private:
    // Binds the four entry points of a loaded module (nullptr: RG0003).
    bool BindModule(void* module, std::string_view dllName);

    struct Module {
        void* pHandle = nullptr;
        std::string strPath;
        // The four entry points, looked up at the module's first binding.
        bool bLookedUp = false;
        PFN_Device_DataPointInfoEx pDataPointInfoEx = nullptr;
        PFN_Device_DataPointInfo pDataPointInfo = nullptr;
        PFN_Device_GetConvertFunctionIDs pGetConvertFunctionIDs = nullptr;
        void* pGetConvertFunctions = nullptr;
    };
    // The cached module of a handle that Load returned.
    Module* ModuleOf(void* handle);

    PFN_Device_DataPointInfoEx m_pDataPointInfoEx = nullptr;
    PFN_Device_DataPointInfo m_pDataPointInfo = nullptr;
    PFN_Device_GetConvertFunctionIDs m_pGetConvertFunctionIDs = nullptr;
    void* m_pGetConvertFunctions = nullptr;
    std::map<std::string, Module> m_modules;
    Module* m_pLastModule = nullptr;       // the module bound last (most data points share it)
    std::vector<std::string> m_astrTried;  // the last Load's files and why each failed
    std::set<std::string> m_explained;     // plug-ins whose failure was explained
    std::string m_strDriverFolder;
    DataPointInfoSource m_infoSource;
    std::function<std::string()> m_panelNode;
    std::optional<std::string> m_panelNodeValue;
};

}  // namespace tarvik
