// The program's arguments: options that begin with "--" are the tool's own;
// everything else, joined by single blanks, is the command line that the
// suite passes (the switch -f and the resource file path).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

struct ToolOptions {
    bool bConsole = false;                 // --console: the console front-end even with a display
    bool bWindow = false;                  // --window: the output window even without a display check
    bool bJson = false;                    // --json: numbered messages as JSON lines (console front-end)
    bool bHelp = false;                    // --help
    bool bVersion = false;                 // --version
    bool bDebug = false;                   // --debug: the reader's diagnostics on standard error
    bool bStrict = false;                  // --strict: any numbered message, and no image is written
    std::string strStrict;                 // --strict=error or --strict=RG0003,...: only these fail (empty: all)
    std::string strAllProject;             // --all PROJECT: every device folder of the project, in parallel
    std::string strSizeReport;             // --size-report FILE.json: bytes per section, mask, bitmap, font, text table
    std::string strBudget;                 // --budget FILE: size limits that fail the run (RG9001)
    std::string strSarif;                  // --sarif FILE: the numbered messages as a SARIF 2.1.0 log
    std::string strDepfile;                // --depfile FILE: the image and every file the run read (Make syntax)
    bool bWatch = false;                   // --watch: compile again after each change of a file the run read
    std::string strRender;                 // --render DIR (with --watch): the masks' pictures and index.html
    bool bForce = false;                   // --force (with --all): compile the devices that are up to date too
    std::string strNinja;                  // --ninja FILE (with --all): a Ninja file, one edge per device
    std::string strCommandLine;            // the remaining arguments joined by blanks
    std::vector<std::string> astrUnknown;  // options we do not know, and arguments we refuse
    std::string strMissingValue;  // "--size-report needs a file name": a value option given last (also unknown)
};

ToolOptions ParseToolOptions(int argc, const char* const* argv);

// Whether the value of --strict= is one: "error", or codes ("RG0003" or "3") parted by commas.
bool IsStrictFilter(std::string_view value);
// Whether a numbered message of `code` and `severity` counts for --strict with the filter
// (empty: every message; "error": the errors; else the codes listed).
bool StrictCounts(std::string_view filter, std::int32_t code, std::string_view severity);

// The text of --help.
std::string ToolUsage();

}  // namespace tarvik
