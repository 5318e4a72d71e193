// What build systems need of a run: the dependency file (Make syntax, as
// compilers write it for Make and Ninja) that names the image as its target and
// every file the run read as its prerequisites; the check whether a device's
// image is newer than every prerequisite of its last dependency file (--all
// skips it); and the Ninja file with one edge per device of a project.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

struct AllDevicesRun;
class CTarvikApp;
struct RunOptions;

// A path as a Make rule names it: a blank, a tab, '#' and ':' after a backslash
// (with the backslashes before them doubled), '$' as "$$".
std::string MakeEscaped(std::string_view path);

// The dependency file's text: "TARGET: PREREQUISITE ..." with one prerequisite a line.
std::string DepfileText(const std::filesystem::path& target, const std::vector<std::filesystem::path>& prerequisites);

// What a dependency file says: its first target and the prerequisites of its rules.
struct Depfile {
    std::filesystem::path target;
    std::vector<std::filesystem::path> prerequisites;
};
// Reads a dependency file (the escapes of MakeEscaped undone); nothing when it
// cannot be read or holds no rule.
std::optional<Depfile> ReadDepfile(const std::filesystem::path& file);

// The prerequisites of this process's run: every file it recorded as read
// (platform/file_reads.h) that still exists as a regular file, except `outputs`
// (the files the run writes, which it may also have read).
std::vector<std::filesystem::path> RunPrerequisites(const std::vector<std::filesystem::path>& outputs);

// Writes the dependency file atomically; false with the reason in `error`.
bool WriteDepfile(const std::filesystem::path& file, const std::filesystem::path& target,
                  const std::vector<std::filesystem::path>& prerequisites, std::string* error);

// The dependency file of this process's run (options.strDepfile; nothing
// without it; the run calls it unless its set-up failed): the image and what
// the run read, the run's own outputs left out. False, after a line on
// standard error, when it cannot be written. The file's time is set to the
// process's start, so that it stands for the run even when its bytes stay.
bool WriteRunDepfile(const CTarvikApp& app, const RunOptions& options);

// The image of a device folder as it lies (or will lie) on disk: the resource
// folder found ignoring case ("Resource" when there is none yet) and resourc.res in it.
std::filesystem::path DeviceImageFile(const std::filesystem::path& device);
// The dependency file that --all keeps for a device: beside its image, "resourc.res.d".
std::filesystem::path DeviceDepfile(const std::filesystem::path& device);

// The device's image exists and every prerequisite of the device's dependency
// file exists and is older than that file, whose time is the start of the run
// that wrote it (WriteRunDepfile; an image whose bytes stayed the same keeps its
// older time); false when either file is missing.
bool DeviceIsUpToDate(const std::filesystem::path& device);

// A word of a Ninja file (a path or a command's argument) with its '$', blanks and ':' escaped.
std::string NinjaEscaped(std::string_view word);

// The Ninja file of the project's devices: one rule that runs `program` with the
// options of `run`, and one edge per device whose output is its image, whose
// dependency file is DeviceDepfile (deps = gcc), with restat.
std::string NinjaFileText(const std::string& program, const std::vector<std::filesystem::path>& devices,
                          const AllDevicesRun& run);

}  // namespace tarvik
