// Splitting the program's arguments; see options.h.
#include "app/options.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace tarvik {

namespace {

// The options that take the next argument as their value.
std::string* ValueOption(ToolOptions& o, std::string_view a) {
    // The result points into the caller's options, so the value can be stored through it. Null
    // means that the argument is no value option, and the parser then lists it as unknown.
    if (a == "--all") {
        return &o.strAllProject;
    }
    if (a == "--size-report") {
        return &o.strSizeReport;
    }
    if (a == "--budget") {
        return &o.strBudget;
    }
    if (a == "--sarif") {
        return &o.strSarif;
    }
    if (a == "--depfile") {
        return &o.strDepfile;
    }
    if (a == "--render") {
        return &o.strRender;
    }
    if (a == "--ninja") {
        return &o.strNinja;
    }
    return nullptr;
}

// What a value option needs, for the message when its value is missing.
std::string_view ValueNeeded(std::string_view a) {
    return a == "--all" ? "a project folder" : "a file name";
}

}  // namespace

// One pass over the arguments that never stops at a wrong one: refused arguments are gathered in
// astrUnknown, and main reports the first of them and returns 1. When a value option is repeated,
// the last value stands.
ToolOptions ParseToolOptions(int argc, const char* const* argv) {
    ToolOptions o;
    // The short forms, when they are the only argument (a resource path may be "-h").
    if (argc == 2) {
        // With more arguments "-h" and "-V" are left to the loop, which treats them as part of the
        // command line: "-f -h" stays "-f -h".
        const std::string_view only = argv[1];
        if (only == "-h") {
            o.bHelp = true;
            return o;
        }
        if (only == "-V") {
            o.bVersion = true;
            return o;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // "-f=PATH" would be read as a path that starts with "=".
        if ((a.starts_with("-f=") || a.starts_with("-F="))) {
            // The argument is kept whole, since main tells this case from an unknown option by the
            // missing "--" at its start.
            o.astrUnknown.emplace_back(a);
            continue;
        }
        if (a.starts_with("--")) {
            if (a == "--console") {
                o.bConsole = true;
            } else if (a == "--window") {
                o.bWindow = true;
            } else if (a == "--json") {
                o.bJson = true;
            } else if (a == "--help") {
                o.bHelp = true;
            } else if (a == "--version") {
                o.bVersion = true;
            } else if (a == "--debug") {
                o.bDebug = true;
            } else if (a == "--strict") {
                // A plain --strict leaves strStrict alone, so "--strict=error --strict" still
                // counts only the errors.
                o.bStrict = true;
            } else if (a == "--watch") {
                o.bWatch = true;
            } else if (a == "--force") {
                o.bForce = true;
            } else if (a.starts_with("--strict=") && IsStrictFilter(a.substr(9))) {
                // "--strict=" is 9 characters long, so substr(9) is the value. An empty or
                // malformed value fails the test above, matches no value option either and ends up
                // as unknown.
                o.bStrict = true;
                o.strStrict = std::string(a.substr(9));
            } else if (std::string* value = ValueOption(o, a)) {
                // The next argument is taken whatever it looks like, so "--sarif --json" names a
                // file "--json". The increment also keeps the loop from reading the value again as
                // an argument.
                if (i + 1 < argc) {
                    *value = argv[++i];
                } else {
                    // Listing the option as unknown is what makes main refuse the call;
                    // strMissingValue only adds the reason. This can happen just once per call,
                    // because the option must be the last argument.
                    o.astrUnknown.emplace_back(a);  // the option without its value
                    o.strMissingValue = std::string(a) + " needs " + std::string(ValueNeeded(a));
                }
            } else {
                o.astrUnknown.emplace_back(a);
            }
            // Without this, the tool's own options would be joined into the command line that the
            // path patterns search.
            continue;
        }
        // The blank goes only between arguments: "-f" and "/p/x.res" become "-f /p/x.res". A path
        // that the shell split at a single blank is put together again.
        if (!o.strCommandLine.empty()) {
            o.strCommandLine += ' ';
        }
        o.strCommandLine += a;
    }
    return o;
}

namespace {
// A code of the list: "RG" (any case) and digits, or digits; its number.
std::optional<std::int32_t> StrictCode(std::string_view code) {
    // The prefix is dropped only when something follows it, so a bare "RG" keeps its letters and
    // fails as a number.
    if (code.size() > 2 && (code[0] == 'R' || code[0] == 'r') && (code[1] == 'G' || code[1] == 'g')) {
        code.remove_prefix(2);
    }
    std::int32_t n = 0;
    const auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), n);
    // The whole rest must be one number: "RG0003" gives 3, while "3x" stops short of the end, "-5"
    // is negative and a number too large for 32 bits sets ec. All three are refused.
    if (code.empty() || ec != std::errc{} || end != code.data() + code.size() || n < 0) {
        return std::nullopt;
    }
    return n;
}
}  // namespace

bool IsStrictFilter(std::string_view value) {
    if (value == "error") {
        return true;
    }
    if (value.empty()) {
        return false;
    }
    // The "<=" grants one more round when the value ends in a comma, so "3," is refused for its
    // empty last code. In "RG0003,7" the comma at 6 moves on to 7, the second code ends at 8, and
    // 9 ends the loop.
    for (std::size_t at = 0; at <= value.size();) {
        // Without a further comma find returns npos, which min turns into the end of the value.
        const std::size_t comma = std::min(value.find(',', at), value.size());
        if (!StrictCode(value.substr(at, comma - at))) {
            return false;
        }
        at = comma + 1;
    }
    return true;
}

bool StrictCounts(std::string_view filter, std::int32_t code, std::string_view severity) {
    // This is the plain --strict, which sets no filter.
    if (filter.empty()) {
        return true;
    }
    // The word has to be handled before the list, where it would be no code and match nothing.
    if (filter == "error") {
        return severity == "error";
    }
    for (std::size_t at = 0; at <= filter.size();) {
        const std::size_t comma = std::min(filter.find(',', at), filter.size());
        // Numbers are compared, not spellings, so "RG0003", "rg3" and "3" all match code 3. An
        // entry that is no code yields nullopt, which equals no number and is passed over.
        if (StrictCode(filter.substr(at, comma - at)) == code) {
            return true;
        }
        at = comma + 1;
    }
    return false;
}

std::string ToolUsage() {
    // Nothing ties this text to the parser: a new option needs its field in ToolOptions, its
    // branch in ParseToolOptions or ValueOption, and its lines here.
    return "Usage: tarvik [OPTIONS] -f RESOURCE_FILE\n"
           "  or:  tarvik [OPTIONS] --all PROJECT_FOLDER\n"
           "\n"
           "Compiles one device of a project into its resource image. RESOURCE_FILE lies in a\n"
           "folder of the device folder, which lies in the project folder:\n"
           "  tarvik -f /home/user/Plant/Panel1/resource/resourc.res\n"
           "\n"
           "Options:\n"
           "  --console   show progress and messages on the terminal, even with a display\n"
           "  --window    show the output window\n"
           "  --json      each numbered message as one JSON object per line (implies --console)\n"
           "  --debug     write the image reader's diagnostics to standard error\n"
           "  --strict    write no image when any numbered message is logged (exit code 4)\n"
           "  --strict=error, --strict=RG0003,RG1999\n"
           "              the same for the errors only, or for the codes listed only\n"
           "  --all PROJECT_FOLDER\n"
           "              compile every device folder of the project in parallel\n"
           "  --size-report FILE.json\n"
           "              write the bytes per section, mask, bitmap, font and text table\n"
           "              (and FILE.html beside it)\n"
           "  --budget FILE\n"
           "              size limits (lines NAME <= BYTES); one exceeded logs RG9001\n"
           "  --sarif FILE\n"
           "              write the numbered messages as a SARIF 2.1.0 log\n"
           "  --depfile FILE\n"
           "              write the image and every file the run read as a Make rule\n"
           "  --watch     compile, then again after each change of a file the run read\n"
           "              (Ctrl-C ends); --render DIR also draws the masks into DIR\n"
           "  --force     with --all: compile also the devices whose images are up to date\n"
           "  --ninja FILE\n"
           "              with --all: write a Ninja file with one edge per device, compile nothing\n"
           "  -h, --help  show this text and exit\n"
           "  -V, --version\n"
           "              show the version and exit\n"
           "\n"
           "Exit codes: 0 image written without messages, 1 set-up failed or wrong call, 2 image\n"
           "written with messages, 3 run stopped without writing an image, 4 --strict: messages\n"
           "logged, no image written. With --all the worst of the devices' codes, in the order\n"
           "1, 3, 4, 2, 0.\n";
}

}  // namespace tarvik
