// The project environment's three paths from the command line: the resource
// file, the device folder and the project folder, found by three patterns of
// the pattern matcher built with the platform's path separator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// The separator of the platform's paths, the "\\" of the original's path formats.
inline constexpr char kPathSeparator = '/';

// The three patterns for a separator ('/' or '\\'), each applied to the whole
// command line with the replacement "\\1".
struct CommandLinePatterns {
    std::string strResFile;  // "-[f|F][ \t\n\r]*(.*)"
    std::string strDevice;   // group 1: the folder above the resource file's folder
    std::string strProject;  // group 1: one folder level higher
};
CommandLinePatterns BuildCommandLinePatterns(char separator);

struct CommandLinePaths {
    std::string strResFile;      // the argument after the switch, a trailing double quote removed
    std::string strDevicePath;   // lower case, without trailing separator
    std::string strProjectPath;  // without trailing separator
};

// Applies the three patterns. Nothing when a pattern does not match or a path
// comes out empty: the caller shows the invalid-path message (10029). When a
// search was too complex to answer, `tooComplex` (if given) is set, so that the
// caller can say so instead of calling the path invalid.
std::optional<CommandLinePaths> ParseCommandLinePaths(std::string_view commandLine, char separator = kPathSeparator,
                                                      bool* tooComplex = nullptr);

}  // namespace tarvik
