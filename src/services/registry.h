// The suite's registry values and the user's local settings folder, kept in the
// settings file `registry.ini` in $XDG_CONFIG_HOME/KestaSoft/ (default
// ~/.config/KestaSoft/). A registry key path is a section, a value is a key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// The user's local settings folder: $XDG_CONFIG_HOME/KestaSoft, or
// $HOME/.config/KestaSoft when XDG_CONFIG_HOME is unset, empty or relative.
// Read afresh on every call, so that a test can point it at a temporary folder.
std::filesystem::path GetLocalUserFolder();
// The settings file of the registry values: GetLocalUserFolder()/registry.ini.
std::filesystem::path RegistryFile();

// The text of value `valueName` of key `keyPath` ("SOFTWARE\\KestaSoft"; key
// paths and value names compare ignoring case; "/" separates like "\\").
// Nothing when the file, the key or the value is missing, or when the value is
// a binary value ("hex:..."), which no string read delivers.
std::optional<std::string> get_registry_strvalue(std::string_view keyPath, std::string_view valueName);
// The bytes of a binary value ("hex:07" or "hex:07,00"); nothing when missing or not binary.
std::optional<std::string> GetRegistryBinary(std::string_view keyPath, std::string_view valueName);

// Values of the suite's key "SOFTWARE\\KestaSoft": "PATH" (installation folder),
// "DEVICE" (folder of the device driver libraries).
std::optional<std::string> GetRegistryKestaSoftString(std::string_view valueName);
// The installation folder (help, language catalogs, the default font, the
// editor): the value "PATH" when it is set and not empty; otherwise, for a
// program installed with `cmake --install`, the folder "share/tarvik" beside
// the program's "bin" folder when it exists; otherwise nothing.
std::optional<std::string> InstallationFolder();
// The folder of the device driver plug-ins: the value "DEVICE" when it is set
// and not empty; otherwise, for an installed program, the folder
// "lib/tarvik/drivers" beside the program's "bin" folder when it exists;
// otherwise nothing.
std::optional<std::string> DriverPluginFolder();

// Values of the key "SOFTWARE\\KestaSoft\\KestaGraphII": "Language" as a name
// ("DEU") or as a binary value whose first byte is the language number.
std::optional<std::string> GetRegistryKestaGraphIIString(std::string_view valueName);
std::optional<std::uint8_t> GetRegistryKestaGraphIIBin(std::string_view valueName);

inline constexpr std::string_view kKestaSoftKey = "SOFTWARE\\KestaSoft";
inline constexpr std::string_view kKestaGraphIIKey = "SOFTWARE\\KestaSoft\\KestaGraphII";

}  // namespace tarvik
