// The command line's three patterns: the resource file, then the folder two
// levels up (the device folder), then three levels up (the project folder).
#include "app/command_line.h"

#include "platform/text.h"
#include "support/pattern_matcher.h"

namespace tarvik {

CommandLinePatterns BuildCommandLinePatterns(char separator) {
    // Inside a set the matcher takes a backslash as an ordinary character; outside one it would
    // escape whatever follows.
    const std::string sep = std::string("[") + separator + "]";
    const std::string notSep = std::string("[^") + separator + "]";
    const std::string head = "-[f|F][ \t\n\r]*";
    CommandLinePatterns p;
    p.strResFile = head + "(.*)";
    // The greedy ".*" leaves just two separators for the rest: "-f
    // /home/user/Plant/Panel1/resource/resourc.res" gives "/home/user/Plant/Panel1/" as group 1,
    // and the project pattern, with one level more, "/home/user/Plant/".
    p.strDevice = head + "(.*" + notSep + "*" + sep + ")" + notSep + "*" + sep + "(" + notSep + "*)";
    p.strProject =
        head + "(.*" + notSep + "*" + sep + ")" + notSep + "*" + sep + notSep + "*" + sep + "(" + notSep + "*)";
    return p;
}

std::optional<CommandLinePaths> ParseCommandLinePaths(std::string_view commandLine, char separator, bool* tooComplex) {
    const CommandLinePatterns patterns = BuildCommandLinePatterns(separator);
    CPatternMatcher matcher;
    CommandLinePaths paths;
    const auto fail = [&]() -> std::optional<CommandLinePaths> {
        // This asks about the search that has just failed, so it must run before the matcher is
        // used again.
        if (tooComplex != nullptr) {
            *tooComplex = matcher.TooComplex();
        }
        return std::nullopt;
    };
    if (tooComplex != nullptr) {
        *tooComplex = false;
    }

    // The string carries the template in and the result out, so it has to be set before each
    // match.
    paths.strResFile = "\\1";
    if (!matcher.MatchAndReplace(commandLine, patterns.strResFile, paths.strResFile)) {
        return fail();
    }
    if (!paths.strResFile.empty() && paths.strResFile.back() == '"') {
        paths.strResFile.pop_back();
    }

    // Group 1 of the folder patterns always ends with the separator.
    std::string device = "\\1";
    if (!matcher.MatchAndReplace(commandLine, patterns.strDevice, device) || device.empty()) {
        return fail();
    }
    device.pop_back();
    // Only the device path is lowered; the project path keeps its case.
    paths.strDevicePath = toLowerText(device);

    std::string project = "\\1";
    if (!matcher.MatchAndReplace(commandLine, patterns.strProject, project) || project.empty()) {
        return fail();
    }
    project.pop_back();
    paths.strProjectPath = project;

    // A folder directly under the root ends up empty here: "-f /d/r/x.res" gives the project group
    // "/", which loses its separator.
    if (paths.strResFile.empty() || paths.strDevicePath.empty() || paths.strProjectPath.empty()) {
        return std::nullopt;
    }
    return paths;
}

}  // namespace tarvik
