// The program's arguments and the suite's command line: the input, split at
// zero bytes, is argv; the tool's options come out, the rest is matched by the
// command-line patterns into the resource file, the device folder and the
// project folder.
#include "app/command_line.h"
#include "app/options.h"
#include "fuzz_support.h"
#include "platform/text.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    std::vector<std::string> args{"tarvik"};
    std::string current;
    for (std::size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    args.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    const ToolOptions options = ParseToolOptions(static_cast<int>(argv.size()), argv.data());
    fuzz::Check(options.strCommandLine.size() <= size, "the command line is no longer than the arguments");
    const std::optional<CommandLinePaths> paths = ParseCommandLinePaths(options.strCommandLine);
    if (paths) {
        fuzz::Check(!paths->strResFile.empty() && !paths->strDevicePath.empty() && !paths->strProjectPath.empty(),
                    "a parsed command line names all three paths");
        fuzz::Check(toLowerText(paths->strDevicePath) == paths->strDevicePath, "the device folder is lower case");
    }
    // The same text straight from the suite, without the tool's options.
    (void)ParseCommandLinePaths(fuzz::AsText(data, size));
    return 0;
}
