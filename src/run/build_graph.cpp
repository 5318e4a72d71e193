// Dependency files, the up-to-date check of --all and the Ninja file; see build_graph.h.
#include "run/build_graph.h"

#include "app/tarvik_app.h"
#include "platform/file_reads.h"
#include "platform/fs.h"
#include "platform/std_streams.h"
#include "run/all_devices.h"
#include "run/pipeline.h"
#include "run/size_report.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <algorithm>
#include <cstdint>

namespace tarvik {

namespace fs = std::filesystem;

namespace {

// When this process started, before it read any file: the time a dependency file
// stands for.
const struct timespec kProcessStart = [] {
    // The wall clock, not a monotonic one: file times are counted in it, so the value can be set
    // on a file and compared with the times of others.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

// The time of the file's last change in nanoseconds; nothing when it is no regular file.
std::optional<std::int64_t> ModifiedNs(const fs::path& file) {
    struct stat st {};
    // stat follows symbolic links, so a linked file counts with the time of the file it points at.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    // Seconds and nanoseconds become one number, so changes within the same second still differ: 2
    // s and 5 ns give 2000000005.
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool SeparatesWords(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The words of a dependency file's text, with the escapes undone; a word that
// ended in an unescaped ':' is marked as a target.
struct Word {
    std::string text;
    bool bTarget = false;
};
std::vector<Word> DepfileWords(std::string_view text) {
    std::vector<Word> words;
    std::string current;
    bool bInWord = false;
    // Closes the current word, if there is one. In "a : b" the space has already stored "a" when
    // the ':' arrives with current empty, so the mark goes to the last stored word; a ':' before
    // any word is dropped.
    auto end = [&](bool bTarget) {
        if (bInWord || bTarget) {
            if (!current.empty()) {
                words.push_back(Word{current, bTarget});
            } else if (bTarget && !words.empty()) {
                words.back().bTarget = true;
            }
        }
        current.clear();
        bInWord = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            // A run of backslashes is counted as a whole, because its meaning hangs on the
            // character after it. Before a space, tab, '#' or ':' each pair stands for one
            // backslash and an odd one left over escapes the character: three and a space give a
            // backslash and a space inside the word, two and a space give a backslash and the word
            // ends. Anywhere else they stand for themselves, as in "dir\file".
            std::size_t n = 0;
            while (i + n < text.size() && text[i + n] == '\\') {
                ++n;
            }
            const char next = i + n < text.size() ? text[i + n] : '\0';
            // Only a single backslash continues a line; two or more before a line feed are kept
            // and the line feed ends the word. The index is left on the line feed, which the
            // loop's own step then passes.
            if (n == 1 && (next == '\n' || (next == '\r' && i + 2 < text.size() && text[i + 2] == '\n'))) {
                end(false);  // a continued line
                i += next == '\r' ? 2 : 1;
                continue;
            }
            if (next == ' ' || next == '\t' || next == '#' || next == ':') {
                current.append(n / 2, '\\');
                bInWord = true;
                if (n % 2 == 1) {
                    current += next;  // escaped
                    i += n;
                    continue;
                }
                i += n - 1;  // the character itself is read next, unescaped
                continue;
            }
            current.append(n, '\\');
            bInWord = true;
            i += n - 1;
            continue;
        }
        // Undoes the doubling of MakeEscaped; a '$' that is not doubled is kept as it is.
        if (c == '$' && i + 1 < text.size() && text[i + 1] == '$') {
            current += '$';
            bInWord = true;
            ++i;
            continue;
        }
        // A ':' inside a word, as in "a:b", belongs to the name; it marks a target only before a
        // separator or at the end of the text.
        if (c == ':' && (i + 1 == text.size() || SeparatesWords(text[i + 1]))) {
            end(true);
            continue;
        }
        if (SeparatesWords(c)) {
            end(false);
            continue;
        }
        current += c;
        bInWord = true;
    }
    // The last word may have no separator after it.
    end(false);
    return words;
}

// Inside single quotes the shell expands nothing, but a quote cannot stand there itself: it closes
// the string, adds an escaped quote and opens it again, so "it's" becomes 'it'\''s'.
std::string ShellQuotedWord(std::string_view word) {
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace

// The counterpart of DepfileWords, so a change to one needs the other. Backslashes are copied as
// they come and counted; only when a character that needs an escape follows are they doubled. A
// name with one backslash before a space is written with three, which DepfileWords reads back as
// one and the space.
std::string MakeEscaped(std::string_view path) {
    std::string out;
    std::size_t nBackslashes = 0;
    for (const char c : path) {
        if (c == ' ' || c == '\t' || c == '#' || c == ':') {
            out.append(nBackslashes, '\\');  // the backslashes before it stand for themselves
            out += '\\';
            out += c;
        } else if (c == '$') {
            out += "$$";
        } else {
            out += c;
        }
        nBackslashes = c == '\\' ? nBackslashes + 1 : 0;
    }
    return out;
}

// Each prerequisite goes on a continued line of its own; without any, the rule is just the target
// and its ':'.
std::string DepfileText(const fs::path& target, const std::vector<fs::path>& prerequisites) {
    std::string text = MakeEscaped(target.string()) + ":";
    for (const fs::path& p : prerequisites) {
        text += " \\\n  " + MakeEscaped(p.string());
    }
    text += '\n';
    return text;
}

// The first target names the rule. Later targets are skipped but their prerequisites join the same
// list, and words before the first target are dropped. An unreadable file or one without a target
// gives nothing, while a target without prerequisites is a valid result.
std::optional<Depfile> ReadDepfile(const fs::path& file) {
    const std::optional<std::string> text = FileSystem::instance().readFile(file);
    if (!text) {
        return std::nullopt;
    }
    Depfile depfile;
    bool bTargetSeen = false;
    for (const Word& word : DepfileWords(*text)) {
        if (word.bTarget) {
            if (!bTargetSeen) {
                depfile.target = word.text;
                bTargetSeen = true;
            }
            continue;
        }
        if (bTargetSeen) {
            depfile.prerequisites.emplace_back(word.text);
        }
    }
    if (!bTargetSeen) {
        return std::nullopt;
    }
    return depfile;
}

std::vector<fs::path> RunPrerequisites(const std::vector<fs::path>& outputs) {
    std::vector<fs::path> excluded;
    for (const fs::path& output : outputs) {
        std::error_code ec;
        // Outputs are compared with the recorded reads as whole paths, so they are made absolute,
        // in their spelling on disk and without "." or ".." parts.
        excluded.push_back(fs::absolute(PathAsOnDisk(output), ec).lexically_normal());
    }
    std::vector<fs::path> prerequisites;
    for (const fs::path& file : RecordedFileReads()) {
        // A name with a line feed cannot stand in a rule; a file gone since would make every build engine run again.
        if (file.string().find_first_of("\r\n") != std::string::npos || !ModifiedNs(file) ||
            std::find(excluded.begin(), excluded.end(), file) != excluded.end()) {
            continue;
        }
        prerequisites.push_back(file);
    }
    return prerequisites;
}

bool WriteDepfile(const fs::path& file, const fs::path& target, const std::vector<fs::path>& prerequisites,
                  std::string* error) {
    FileReplacement replacement(file);
    replacement.write(DepfileText(target, prerequisites));
    return replacement.commit(error);
}

bool StampDepfile(const fs::path& file, const struct timespec& runStart, std::string* error) {
    // The access time comes first, then the modification time, which ModifiedNs reads.
    const struct timespec times[2] = {runStart, runStart};
    if (::utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

bool WriteRunDepfile(const CTarvikApp& app, const RunOptions& options) {
    // No dependency file asked for, or no image to name as its target: nothing to do, which counts
    // as success.
    if (options.strDepfile.empty() || app.m_strResFile.empty()) {
        return true;
    }
    // What the run writes beside its image, some of which it reads first (the
    // download list it repairs, the image whose checksum it lists).
    std::vector<fs::path> outputs = {app.m_strResFile, DownloadListPath(app.m_strResFile), options.strDepfile};
    for (const std::string& report : {options.strSizeReport, options.strSarif}) {
        if (!report.empty()) {
            outputs.emplace_back(report);
        }
    }
    if (!options.strSizeReport.empty()) {
        outputs.emplace_back(SizeReportHtmlPath(options.strSizeReport));
    }
    if (const std::optional<std::string> opc = OpcConfigurationFile(app)) {
        outputs.emplace_back(*opc);
    }
    if (!app.m_strDevicePath.empty()) {
        outputs.push_back(fs::path(app.m_strDevicePath) / "xref_fnt.txt");
        outputs.push_back(fs::path(app.m_strDevicePath) / "xref_txt.txt");
    }
    std::error_code ec;
    const fs::path target = fs::absolute(PathAsOnDisk(app.m_strResFile), ec).lexically_normal();
    std::string reason;
    // The stamp must come after the write, since writing gives the file the current time, and a
    // source changed during the run would then look older than the run.
    if (!WriteDepfile(options.strDepfile, target, RunPrerequisites(outputs), &reason) ||
        !StampDepfile(options.strDepfile, kProcessStart, &reason)) {
        // The run's log is closed by now: a line of ours on standard error.
        PrintTo(stderr, "tarvik: the dependency file '{}' cannot be written: {}\n", options.strDepfile, reason);
        return false;
    }
    return true;
}

fs::path DeviceImageFile(const fs::path& device) {
    FileSystem& files = FileSystem::instance();
    const std::optional<fs::path> folder = files.resolve(device / "resource");
    const fs::path image = (folder && files.isDirectory(*folder) ? *folder : device / "Resource") / "resourc.res";
    // An image not yet built still gets a path, so callers can name it before the first run.
    return files.resolve(image).value_or(image);
}

fs::path DeviceDepfile(const fs::path& device) {
    fs::path file = DeviceImageFile(device);
    file += ".d";
    return file;
}

bool DeviceIsUpToDate(const fs::path& device) {
    // The dependency file's time is the start of the run that wrote it (an image
    // whose bytes stayed keeps its older time, and a file changed while the run
    // read it is newer than that start).
    if (!ModifiedNs(DeviceImageFile(device))) {
        return false;
    }
    // Zero stands for a missing dependency file, and the device is then compiled.
    const std::int64_t stamp = ModifiedNs(DeviceDepfile(device)).value_or(0);
    const std::optional<Depfile> depfile = stamp != 0 ? ReadDepfile(DeviceDepfile(device)) : std::nullopt;
    if (!depfile) {
        return false;
    }
    // A prerequisite that is gone or exactly as old as the stamp counts as changed: with a stamp
    // of 100, a file of 99 passes and one of 100 does not. An empty list passes.
    return std::all_of(depfile->prerequisites.begin(), depfile->prerequisites.end(), [stamp](const fs::path& p) {
        const std::optional<std::int64_t> modified = ModifiedNs(p);
        return modified && *modified < stamp;
    });
}

// For paths in a build line, where a bare space or ':' would end the name: "a b" becomes "a$ b".
std::string NinjaEscaped(std::string_view word) {
    std::string out;
    for (const char c : word) {
        if (c == '$' || c == ' ' || c == ':') {
            out += '$';
        }
        out += c;
    }
    return out;
}

std::string NinjaFileText(const std::string& program, const std::vector<fs::path>& devices, const AllDevicesRun& run) {
    std::string text =
        "# One edge per device of the project: ninja compiles the devices whose files changed since\n"
        "# their last run (the files each run read, from its dependency file), in parallel.\n"
        "ninja_required_version = 1.3\n"
        "\n"
        "rule tarvik\n"
        "  command = $command\n"
        "  depfile = $depfile\n"
        "  deps = gcc\n"
        "  restat = 1\n"
        "  description = tarvik $device\n";
    // Works on a copy, so the caller's options stay as they are while each command gets its
    // --depfile argument.
    AllDevicesRun withDepfiles = run;
    withDepfiles.bDepfiles = true;
    for (const fs::path& device : devices) {
        std::vector<std::string> args = DeviceRunArguments(withDepfiles, device);
        // The shell starts whatever the first word names, so the argv[0] meant for a spawned child
        // gives way to the program's path.
        args.front() = program;
        const fs::path depfile = DeviceDepfile(device);
        std::string command;
        for (const std::string& a : args) {
            // Quoted for the shell first; value() doubles each '$' afterwards. Ninja undoes its
            // own escape before the shell sees the command, so the order must stay.
            command += (command.empty() ? "" : " ") + ShellQuotedWord(a);
        }
        // In a variable's value only '$' needs its escape.
        auto value = [](std::string_view v) {
            std::string out;
            for (const char c : v) {
                out += c == '$' ? std::string("$$") : std::string(1, c);
            }
            return out;
        };
        // The edge lists no inputs; ninja learns them from the dependency file of the last run.
        text += fmt::format("\nbuild {}: tarvik\n  device = {}\n  depfile = {}\n  command = {}\n",
                            NinjaEscaped(DeviceImageFile(device).string()), value(device.filename().string()),
                            value(depfile.string()), value(command));
    }
    return text;
}

}  // namespace tarvik
