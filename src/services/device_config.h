// The device configuration: what a panel type offers (display, keys, integer
// properties, capabilities, resource limits, remote units), read from the file
// Hardware.xml in the device's Hardware folder. Values may depend on the
// firmware version the device runs; the file states from which version on.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// A display of the device or of a remote unit.
struct DisplayDescription {
    bool bGraphic = false;         // the graphics property: a graphic display
    bool bTouch = false;           // the first yes/no property: a touch screen
    std::uint16_t nWidth = 0;      // size value 1: width (pixels; characters for a text display)
    std::uint16_t nHeight = 0;     // size value 2: height (pixels; lines for a text display)
    std::uint8_t nColorDepth = 0;  // bits per pixel; 0 for a text display
};

// A key of the device or of a remote unit, by its 16-bit key code.
struct KeyDescription {
    std::uint16_t nCode = 0;
    std::string strName;  // the key's label, may be empty
};

// What a device and its remote units both describe: display, keys, integer properties.
class UnitDescription {
public:
    // The display, or nullptr when the unit has none.
    const DisplayDescription* Display() const { return m_display ? &*m_display : nullptr; }
    // The key with the code, or nullptr when the unit lacks it.
    const KeyDescription* Key(std::uint16_t code) const;
    // The integer property (names compare ignoring case, "NumKeys"); nothing when absent.
    std::optional<std::int32_t> IntProperty(std::string_view name) const;

private:
    friend class DeviceConfigReader;
    std::optional<DisplayDescription> m_display;
    std::map<std::uint16_t, KeyDescription> m_keys;
    std::map<std::string, std::int32_t> m_properties;  // by folded name
};

// A remote unit (an operating unit connected to a device without a display of its own).
class RemoteUnit : public UnitDescription {
public:
    const std::string& Type() const { return m_strType; }
    // The unit's hardware folder (its default font, its palette), below the device's Hardware folder.
    const std::filesystem::path& HardwareFolder() const { return m_hardwareFolder; }

private:
    friend class DeviceConfigReader;
    std::string m_strType;
    std::filesystem::path m_hardwareFolder;
};

class DeviceConfig : public UnitDescription {
public:
    // The file the configuration was read from.
    const std::filesystem::path& File() const { return m_file; }
    // The device's type name (attribute "type" of the root), may be empty.
    const std::string& Type() const { return m_strType; }
    // The remote unit of the type (compared ignoring case), or nullptr.
    const RemoteUnit* RemoteUnitByType(std::string_view type) const;
    const std::vector<RemoteUnit>& RemoteUnits() const { return m_remoteUnits; }
    // The largest image the device accepts, in KB (1024 bytes).
    std::uint32_t MaxResourceKB() const { return m_nMaxResourceKB; }
    // The first capability: the device runs the embedded runtime (keypads, runtime-dependent fonts).
    bool Capability1() const { return m_bEmbeddedRuntime; }
    // The second capability: the device runs the PC runtime.
    bool Capability2() const { return m_bPcRuntime; }
    // The device shows Unicode texts (and TrueType fonts).
    bool UnicodeCapable() const { return m_bUnicode; }
    // The identification block: 32 bytes, zero after the bytes the file gives.
    const std::array<std::uint8_t, 32>& IdentificationBlock() const { return m_identification; }
    // The size of the self-defined memory area in bytes (a multiple of 4).
    std::uint32_t SelfDefinedAreaBytes() const { return m_nSelfDefinedAreaBytes; }

    // The self-defined area size when a device has no configuration.
    static constexpr std::uint32_t kDefaultSelfDefinedAreaBytes = 11776 * 4;

private:
    friend class DeviceConfigReader;
    std::filesystem::path m_file;
    std::string m_strType;
    std::vector<RemoteUnit> m_remoteUnits;
    std::uint32_t m_nMaxResourceKB = 0;
    bool m_bEmbeddedRuntime = false;
    bool m_bPcRuntime = false;
    bool m_bUnicode = false;
    std::array<std::uint8_t, 32> m_identification{};
    std::uint32_t m_nSelfDefinedAreaBytes = kDefaultSelfDefinedAreaBytes;
};

// The configuration in `hardwareFolder`'s Hardware.xml (folder and file found
// ignoring case) for the firmware version (e.g. 2.1 for 2.10). Nothing when
// the file does not exist (`error` is then emptied) or is malformed (`error`
// names the file, the line, the position in the line and the reason). The
// result is shared: a file read once is read again only when it changes.
std::shared_ptr<const DeviceConfig> GetDeviceConfig(const std::filesystem::path& hardwareFolder, double firmwareVersion,
                                                    std::string* error = nullptr);

// The configuration in the text `xml`, as if read from `file` (remote unit
// folders are below the file's folder).
std::shared_ptr<const DeviceConfig> ParseDeviceConfig(std::string_view xml, const std::filesystem::path& file,
                                                      double firmwareVersion, std::string* error = nullptr);

}  // namespace tarvik
