// The generation run: set-up, collection by every section generator, the plan,
// the build of the image in one buffer, the finish (link pass, checksum), the
// atomic write, the notifications, the side outputs and the final lines.
// RunGeneration is the whole run; the other functions are its steps that
// stand on their own (the tests reach them directly).
#pragma once

#include "image/section.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class CTarvikApp;

// The process's exit codes, returned by RunGeneration to the front-end.
// "Numbered messages" counts also the failures without a number (RunFailureCount):
// a failure's message box and the too-large line.
inline constexpr int kExitImageWritten = 0;         // the image was written, no numbered message
inline constexpr int kExitSetUpFailed = 1;          // the project environment could not be resolved
inline constexpr int kExitWrittenWithMessages = 2;  // the image was written, numbered messages were logged
inline constexpr int kExitNoImage = 3;              // no image was written (mask compiler's abort, a failed
                                                    // read, a locked database, failed write)
inline constexpr int kExitStrictMessages = 4;       // --strict: numbered messages were logged, no image written

// How the tool's own options shape a run.
struct RunOptions {
    // For continuous integration: a run that logs any numbered message writes
    // no image (the previous one stays) and ends with kExitStrictMessages.
    bool bStrict = false;
    // --strict=error or --strict=RG0003,...: only the errors, or only the codes listed, refuse the image.
    std::string strStrict;
    // The size report (JSON, with the HTML page beside it) of the finished image.
    std::string strSizeReport;
    // Size budgets checked against the finished image: RG9001 for each exceeded.
    std::string strBudget;
    // The SARIF log of the run's numbered messages, and the version it names.
    std::string strSarif;
    std::string strToolVersion;
    // The dependency file: the image as its target, every file the run read as a prerequisite.
    std::string strDepfile;
};

// The whole run for the command line ("-f PATH"); the exit code.
int RunGeneration(const std::string& commandLine, const RunOptions& options = {});

// --- build ---

// One place of the image in write order: the section, its name for messages of
// ours, the string IDs of its progress line and of its size line.
struct BuildSlot {
    CSectionGenerator* pSection = nullptr;
    std::string_view strName;
    int nProgressLineId = 0;
    int nSizeLineId = 0;
};

// The planned image length: every section's Size plus the end marker and the
// trailer (15). Nothing, with a message of ours, when it would not fit a
// signed 32-bit length.
std::optional<std::uint32_t> PlanImageSize(std::span<const BuildSlot> slots);

// The image of `nImageSize` bytes (0xFF fill): each slot's progress line, its
// Write through the bounded writer, its size line; the end marker after the
// last section and "EOR" in the last three bytes. A section that breaks its
// contract is reported as RG9999 and leaves nothing in the image.
std::vector<std::uint8_t> BuildImage(std::span<const BuildSlot> slots, std::uint32_t nImageSize);

// The finish of the built image: resource file path (156), length and
// checksum, the link pass, length and checksum again, the checksum and size
// lines and the too-large line (a failure of the run). Returns the checksum.
std::uint32_t FinishImage(std::span<std::uint8_t> image, const std::string& strResFile, std::uint32_t nMaxResourceKB);

// --- write, notify, side outputs ---

// Writes the image atomically (the previous file stays whole when this fails);
// RG0029 with the path on failure, followed by a line with the system's reason.
// True when written.
bool WriteImageFile(const std::string& strResFile, std::span<const std::uint8_t> image);

// The image and its download list put in place together: both written to
// temporary files first, neither replaced unless both are complete; then the
// old list removed, the image renamed, the list renamed, so that no list ever
// names a checksum that is not that of the image beside it (a run killed in
// between leaves no list). RG0029 with the path and a line with the reason for
// the file that failed. True when the image is in place. `afterStep`, for the
// tests, sees the files after each step ("prepared", "list removed", "image
// replaced", "list replaced").
using WriteStepHook = std::function<void(std::string_view step)>;
bool WriteImageAndDownloadList(const CTarvikApp& app, std::span<const std::uint8_t> image,
                               const WriteStepHook& afterStep = {});

// At the start of a run: a download list beside the resource file whose line
// for its image names another checksum than the image's (left by a run killed
// between the two renames of an earlier version) is repaired, and a progress line says so.
void RepairStaleDownloadList(const CTarvikApp& app);

// The two notifications: 0x42A with wParam = lParam = bWritten to the window of
// class "Pindrax", and 0xBD0 with the resource file path to the window titled
// "ZOVA32" (time-out 1000 ms). A window that does not exist is skipped.
inline constexpr std::uint32_t kPindraxMessage = 0x42A;  // WM_USER + 42
inline constexpr std::uint32_t kZova32Message = 0xBD0;   // WM_USER + 2000
void NotifySuite(bool bWritten, const std::string& strResFile);

// The OPC configuration's condition: the form of NetworkPara ("a|1,2,3,4,1F").
bool NetworkParaQualifies(std::string_view networkPara);
// The OPC configuration file of the device ("<device>/resource/KestaCanOPC.txt")
// when the device qualifies (capability, or Type "NOVA_Q9...", with Network
// "CAN_QRB7" and a NetworkPara of the right form); nothing otherwise.
std::optional<std::string> OpcConfigurationFile(const CTarvikApp& app);

// download.txt in the resource file's folder: one line "%s;%.10u\n" per entry
// of m_astrDownloadFiles (lower case, device folder as "$$$DEVICEPATH$$$", the
// file's checksum). Skipped when the resource file path has no folder; RG0029
// with the list's path when it cannot be written.
void WriteDownloadList(const CTarvikApp& app);
// The list's text; `nImageCrc`, when given, is the checksum of entries that name
// the resource file (the image about to be written) in place of the file's.
std::string DownloadListText(const CTarvikApp& app, std::optional<std::uint32_t> nImageCrc = std::nullopt);
// The list's path: the resource file's folder and "download.txt"; empty without a folder.
std::string DownloadListPath(const std::string& strResFile);
// One line of the list for an entry, before the checksum is known: the entry
// lower-cased and trimmed with the device folder replaced, and the file to checksum.
struct DownloadEntry {
    std::string strLineEntry;
    std::string strFile;
};
DownloadEntry PrepareDownloadEntry(std::string_view entry, std::string_view devicePath);

}  // namespace tarvik
