// The reports a run writes beside the image when the tool's options ask for
// them: the size report with its size budgets (after the image is finished,
// before it is written, so that --strict counts an exceeded budget), and the
// SARIF 2.1.0 log of the run's numbered messages (at the very end).
#pragma once

#include "run/pipeline.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class CTarvikApp;
struct MessageLine;
struct RunNotification;

// The size report (options.strSizeReport, with the HTML page beside it) and
// the budgets (options.strBudget): RG9001 for each budget exceeded, RG9002 for
// a budget file that cannot be read and for each line not understood, RG0029
// for a report that cannot be written. Nothing without either option.
void ReportImageSizes(std::span<const std::uint8_t> image, CTarvikApp& app, const RunOptions& options);

// The SARIF level of a message code: "error", "warning" or "note" (MessageSeverity).
std::string_view SarifLevel(std::int32_t code);

// The file a message text names: the first absolute path in it, up to its
// closing quote (or the next blank when it is not quoted); empty when none.
std::string FileNamedInMessage(std::string_view text);

// What the SARIF log of a run is made of.
struct SarifRun {
    std::string strToolVersion;
    std::string strDatabase;  // the device's project database, empty when the set-up did not get so far
    int nExitCode = 0;
    std::vector<MessageLine> messages;  // numbered messages only
    // What the run told without a number (message boxes, failures without a number, --strict).
    std::vector<RunNotification> notifications;
    // The project folder: the base of the relative URIs ("PROJECTROOT"); empty: absolute URIs.
    std::string strProjectFolder;
    // The installed help: the folder of the message pages and the contents page; empty: not known.
    std::string strHelpFolder;
    std::string strHelpContents;
};
nlohmann::ordered_json SarifLog(const SarifRun& run);

// Writes the log of the run's numbered messages to options.strSarif (nothing
// without it); false, after a line on standard error, when it cannot be written.
bool WriteSarifLog(const CTarvikApp& app, const RunOptions& options, int nExitCode);

}  // namespace tarvik
