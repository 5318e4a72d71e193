// The size report, the budgets and the SARIF log of a run; see run_reports.h.
#include "run/run_reports.h"

#include "app/tarvik_app.h"
#include "image/container.h"
#include "platform/fs.h"
#include "platform/std_streams.h"
#include "run/size_report.h"
#include "services/localisation.h"
#include "services/project_model.h"
#include "services/project_records.h"
#include "ui/help.h"
#include "ui/log_model.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

namespace tarvik {

namespace {

using json = nlohmann::ordered_json;

constexpr int kCannotCreateFile = 10076;  // "Konnte Datei %s nicht erzeugen"
// The code that goes with the text of kCannotCreateFile; SarifLog turns 29 into the rule ID
// RG0029.
constexpr std::int32_t kCannotCreateCode = 29;

// Cuts after the last slash or backslash, so paths of both styles work. A path without either is
// returned whole; one that ends in a separator gives an empty name.
std::string BaseName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The names of the project's file records (fonts, bitmaps) by project ID.
template <class Next>
std::map<std::uint32_t, std::string> FileNames(Next next) {
    std::map<std::uint32_t, std::string> names;
    FileRecord record;
    // The enumeration wants 1 on the first call, to start over, and 0 on the following ones. It
    // stops at the first result other than kDelivered, so an error ends the list early just as the
    // end of the records does.
    for (int first = 1; next(first, record) == kDelivered; first = 0) {
        // When two records share an ID, the later one wins.
        names[record.id()] = BaseName(record.fileName());
    }
    return names;
}

// The returned callbacks keep references to the application and its project, so they must not
// outlive `app`. Fonts and bitmaps are enumerated once, here; masks are looked up in the project
// at each call.
SizeNames ProjectSizeNames(CTarvikApp& app) {
    SizeNames names;
    names.offsetOf = [&app](std::uint16_t nTyp) { return app.GetTypeOffset(static_cast<std::uint8_t>(nTyp)); };
    ProjectModel& project = app.Project();
    // Held by shared pointer, so that copies of the nameOf callback share one table instead of
    // copying it.
    auto fonts = std::make_shared<std::map<std::uint32_t, std::string>>(
        FileNames([&project](int first, FileRecord& r) { return project.UsrGetFont(first, r); }));
    auto bitmaps = std::make_shared<std::map<std::uint32_t, std::string>>(
        FileNames([&project](int first, FileRecord& r) { return project.GetBitmapStruktur(first, r); }));
    names.nameOf = [&project, fonts, bitmaps](std::uint16_t nTyp, std::uint32_t nProjectId) -> std::string {
        auto lookUp = [nProjectId](const std::map<std::uint32_t, std::string>& m) {
            const auto it = m.find(nProjectId);
            return it == m.end() ? std::string() : it->second;
        };
        // An empty string means that no name is known: a mask the project does not deliver, an ID
        // missing from the tables, or a type without names.
        switch (nTyp) {
            case RES_TYPE_MASK: {
                MaskStructure mask;
                return project.GetMaskByID(nProjectId, mask) == 0 ? mask.maskName() : std::string();
            }
            case RES_TYPE_FONT:
                return lookUp(*fonts);
            case RES_TYPE_BITMAP:
                return lookUp(*bitmaps);
            default:
                return {};
        }
    };
    return names;
}

// Writes one report and tells a failure twice: a numbered message with the path, then a progress
// line with the system's reason. Callers need not log anything themselves, only act on the result.
bool WriteReportFile(const std::string& path, std::string_view text) {
    std::string reason;
    if (WriteOutputFile(path, text, &reason)) {
        return true;
    }
    AddMessage(LocalFormat(kCannotCreateFile, PathAsOnDisk(path)), kCannotCreateCode, {}, 0);
    AddProgressLine(fmt::format("  ... {}: {}", PathAsOnDisk(path), reason.empty() ? "not written" : reason));
    return false;
}

// Fills in nActual of each budget from the report and returns the budgets for the report's own
// use. An unreadable file gives one message and no budgets; errors in single lines are logged, and
// the budgets that were parsed are still checked.
std::vector<SizeBudget> CheckBudgets(const SizeReport& report, const std::string& strBudgetFile) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(strBudgetFile, ec);
    // The full path serves both the read and the messages, so a message does not depend on the
    // working directory. If it cannot be formed, the path is used as given.
    const std::string strBudget = ec ? strBudgetFile : absolute.lexically_normal().string();
    const std::optional<std::string> text = FileSystem::instance().readFile(strBudget);
    if (!text) {
        AddMessage(fmt::format("size budget file '{}' cannot be read", strBudget), kBudgetFileCode, {}, 0);
        return {};
    }
    BudgetFile file = ParseBudgets(*text);
    for (const std::string& error : file.astrErrors) {
        AddMessage(fmt::format("size budget file '{}', {}", strBudget, error), kBudgetFileCode, {}, 0);
    }
    for (SizeBudget& budget : file.budgets) {
        budget.nActual = BudgetActual(report, budget.strName);
        // A name that is not in the image is not a breach: it gets a progress line without a
        // number. The comparison below is strict, so with a limit of 1000 bytes a size of 1000
        // passes and 1001 is reported.
        if (!budget.nActual) {
            AddProgressLine(fmt::format("  ... size budget '{}' (line {}): nothing of that name in the image",
                                        budget.strName, budget.nLine));
        } else if (*budget.nActual > budget.nLimit) {
            // The prefix "mask:" has five characters, so "mask:START" gives the message the mask
            // "START" as its context. Other budget names give an empty context. The view points
            // into budget.strName, which stays unchanged until the message is logged.
            const std::string_view mask =
                budget.strName.starts_with("mask:") ? std::string_view(budget.strName).substr(5) : std::string_view();
            AddMessage(fmt::format("size budget exceeded: {} has {} bytes, the budget allows {} (line {} of '{}')",
                                   budget.strName, *budget.nActual, budget.nLimit, budget.nLine, strBudget),
                       kBudgetExceededCode, mask, 0);
        }
    }
    return file.budgets;
}

bool IsQuote(char c) {
    return c == '\'' || c == '"';
}

}  // namespace

// The size report and the budgets can be asked for separately; with neither, the image is not
// analysed at all. With budgets alone, the function ends after their messages.
void ReportImageSizes(std::span<const std::uint8_t> image, CTarvikApp& app, const RunOptions& options) {
    if (options.strSizeReport.empty() && options.strBudget.empty()) {
        return;
    }
    const SizeReport report = BuildSizeReport(image, ProjectSizeNames(app));
    // The budgets are checked before anything is written, because the JSON and the HTML page both
    // take them with their actual sizes filled in.
    const std::vector<SizeBudget> budgets =
        options.strBudget.empty() ? std::vector<SizeBudget>{} : CheckBudgets(report, options.strBudget);
    if (options.strSizeReport.empty()) {
        return;
    }
    const std::string image_name = PathAsOnDisk(app.m_strResFile);
    // A report that goes to a FIFO or a device (/dev/stdout) has no folder for a page beside it.
    const std::optional<FileSystem::Status> target = FileSystem::instance().status(options.strSizeReport);
    // A target that does not exist yet has no status and will be created as a plain file, so it
    // gets its page too.
    const bool bPageBeside = !target || target->bRegular;
    // The replace handler puts a substitute character for bytes that are not valid UTF-8, for
    // instance in a name from the project; the library's default would throw and lose the report.
    // The page is written only after the JSON succeeded.
    if (WriteReportFile(
            options.strSizeReport,
            SizeReportJson(report, image_name, budgets).dump(2, ' ', false, json::error_handler_t::replace) + "\n")) {
        if (bPageBeside) {
            // The result is not needed here: a failure logs its own message, and the progress line
            // below speaks only of the JSON file.
            WriteReportFile(SizeReportHtmlPath(options.strSizeReport), SizeReportHtml(report, image_name, budgets));
        }
        AddProgressLine(fmt::format("  ... size report '{}' written", options.strSizeReport));
    }
}

// The severity goes into the log unchanged, so MessageSeverity has to return words that SARIF
// knows as levels.
std::string_view SarifLevel(std::int32_t code) {
    return MessageSeverity(code);
}

// Returns the first absolute path in the text, or an empty string. From "cannot read '/a/b
// c.bmp'!" it takes "/a/b c.bmp", because the closing quote ends the path; from "missing
// (/a/b.bmp), skipped" it takes "/a/b.bmp", because the space ends it and the trailing comma and
// bracket are then removed.
std::string FileNamedInMessage(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A slash starts a path only at the beginning of the text or after a quote, a space or an
        // opening bracket. The slash in "fonts/a.ttf" follows a letter and is passed over.
        if (text[i] != '/' || (i > 0 && !IsQuote(text[i - 1]) && text[i - 1] != ' ' && text[i - 1] != '(')) {
            continue;
        }
        const bool quoted = i > 0 && IsQuote(text[i - 1]);
        // The search is for the same quote character that opened the path, so the other kind may
        // occur inside it. Without a closing quote the path runs to the end of the text.
        std::size_t end = quoted ? text.find(text[i - 1], i) : text.find(' ', i);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view path = text.substr(i, end - i);
        // Unquoted paths lose the punctuation of the sentence around them; in quoted ones these
        // characters belong to the name. A full stop is not removed.
        while (!quoted && !path.empty() && (path.back() == '!' || path.back() == ',' || path.back() == ')')) {
            path.remove_suffix(1);
        }
        // A lone slash, as in "a / b", is no path; the search goes on behind it.
        if (path.size() > 1) {
            return std::string(path);
        }
    }
    return {};
}

namespace {

// Links the relative locations to the base that SarifLog defines under the same key; both must use
// this constant.
constexpr const char* kProjectRoot = "PROJECTROOT";

// The rules of what the run tells without a number.
struct UnnumberedRule {
    RunNotification::Kind kind;
    const char* pszId;
    const char* pszText;
};
// Kept out of the table below because it shares the kind Box with a row there; the exit code
// decides between the two.
constexpr UnnumberedRule kSetUpRule = {RunNotification::Kind::Box, "TARVIK-SETUP",
                                       "The project environment could not be set up"};
// Searched by kind. A new kind needs a row here, otherwise SarifLog would report it under the
// set-up rule.
constexpr UnnumberedRule kUnnumberedRules[] = {
    {RunNotification::Kind::Box, "TARVIK-BOX", "A message box of the run"},
    {RunNotification::Kind::Failure, "TARVIK-FAILURE", "A failure of the run without a message number"},
    {RunNotification::Kind::Strict, "TARVIK-STRICT", "--strict: the image is not written"},
};

// The log's artifact location of a file: relative to the project folder where it lies
// below it, else an absolute file URL.
json ArtifactLocation(const std::string& file, const std::string& projectUrl) {
    // A relative path is resolved against the working directory, and "." and ".." are removed, so
    // that the prefix test below compares like with like.
    const std::string url = FileUrl(std::filesystem::absolute(file).lexically_normal());
    // The project URL ends in a slash, so a folder "proj2" does not count as lying below "proj".
    // The size test keeps the project folder itself absolute, as its relative address would be
    // empty.
    if (!projectUrl.empty() && url.starts_with(projectUrl) && url.size() > projectUrl.size()) {
        return {{"uri", url.substr(projectUrl.size())}, {"uriBaseId", kProjectRoot}};
    }
    return {{"uri", url}};
}

// The logical locations of a message's mask, element and field.
json LogicalLocations(const MessageContext& c) {
    json locations = json::array();
    // Element and field mean nothing without their mask; the caller leaves the key out when the
    // array is empty.
    if (c.strMask.empty()) {
        return locations;
    }
    json properties = {{"mask", c.strMask}};
    if (c.nMaskId != 0) {
        properties["maskId"] = c.nMaskId;
    }
    // Field number 0 is valid, so a negative number marks a missing field; for the mask and
    // element IDs it is 0 that means none.
    if (c.nField >= 0) {
        properties["fieldNumber"] = c.nField;
    }
    if (c.nElementId != 0) {
        properties["elementId"] = c.nElementId;
    }
    // With neither an element nor a field number, the mask itself is the place.
    if (c.nElementId == 0 && c.nField < 0) {
        locations.push_back(
            {{"name", c.strMask}, {"fullyQualifiedName", c.strMask}, {"kind", "module"}, {"properties", properties}});
        return locations;
    }
    // The element ID goes before the field number. Mask "START" with element 12 and field "Text"
    // gives "START/12" and, as a second location, "START/12/Text".
    const std::string element = c.nElementId != 0 ? fmt::format("{}", c.nElementId) : fmt::format("{}", c.nField);
    const std::string qualified = fmt::format("{}/{}", c.strMask, element);
    locations.push_back(
        {{"name", element}, {"fullyQualifiedName", qualified}, {"kind", "element"}, {"properties", properties}});
    if (!c.strField.empty()) {
        locations.push_back({{"name", c.strField},
                             {"fullyQualifiedName", fmt::format("{}/{}", qualified, c.strField)},
                             {"kind", "property"}});
    }
    return locations;
}

}  // namespace

// Messages come first, then what was told without a number. Both register their rules through the
// `rule` lambda as they go, so the tool's rule list can be put into the log only after the last
// result.
json SarifLog(const SarifRun& run) {
    std::string projectUrl;
    if (!run.strProjectFolder.empty()) {
        projectUrl = FileUrl(std::filesystem::absolute(run.strProjectFolder).lexically_normal());
        // The slash makes the URL usable as a base for relative addresses and as a prefix that
        // matches whole folder names only.
        if (!projectUrl.ends_with('/')) {
            projectUrl += '/';
        }
    }
    // Every result has a place with a line (what code scanning asks of an upload):
    // the file of the message, else the project database, else the project folder.
    const std::string fallback = !run.strDatabase.empty() ? run.strDatabase : run.strProjectFolder;
    const auto physical = [&](const std::string& file, std::uint32_t line, std::uint32_t column) {
        json region = {{"startLine", line != 0 ? line : 1}};
        if (line != 0 && column != 0) {
            region["startColumn"] = column;
        }
        const std::string where = file.empty() ? (fallback.empty() ? std::string(".") : fallback) : file;
        return json{{"artifactLocation", ArtifactLocation(where, projectUrl)}, {"region", std::move(region)}};
    };

    json rules = json::array();
    std::map<std::string, std::size_t> ruleIndex;
    // Returns the rule's index, adding the rule on first use. Codes 29, 9001 and 29 in turn give
    // the indexes 0, 1 and 0. Level, topic and description count only in the call that adds the
    // rule.
    const auto rule = [&](const std::string& id, std::string_view level, std::optional<std::uint32_t> topic,
                          std::string_view description) {
        if (const auto it = ruleIndex.find(id); it != ruleIndex.end()) {
            return it->second;
        }
        json entry = {{"id", id}};
        if (!description.empty()) {
            entry["shortDescription"] = {{"text", description}};
        }
        entry["defaultConfiguration"] = {{"level", level}};
        // The installed help page of the code; the contents for a code without one.
        if (topic && !run.strHelpFolder.empty()) {
            entry["helpUri"] = FileUrl(std::filesystem::path(run.strHelpFolder) / fmt::format("{}.html", *topic));
        } else if (!run.strHelpContents.empty()) {
            entry["helpUri"] = FileUrl(run.strHelpContents);
        }
        // The size before the insertion is the index the new rule will have. Rules are only
        // appended, so indexes already given to results stay valid.
        ruleIndex[id] = rules.size();
        rules.push_back(std::move(entry));
        return rules.size() - 1;
    };

    json results = json::array();
    for (const MessageLine& line : run.messages) {
        const CErrData data = line.data.value_or(CErrData{});
        // A line logged without a context: the editor's mask and element stand for one.
        MessageContext c = data.m_context;
        if (c.Empty() && !data.m_strContext.empty()) {
            c.strMask = data.m_strContext;
            c.nElementId = data.m_nElementId;
        }
        const std::string ruleId = fmt::format("RG{:04d}", data.m_nCode);
        const std::size_t index = rule(ruleId, SarifLevel(data.m_nCode), HelpTopicForMessage(data.m_nCode), {});
        // Everything up to the first ": " is dropped and later colons stay; a line without one is
        // taken whole.
        const std::size_t colon = line.strText.find(": ");
        const std::string text = colon == std::string::npos ? line.strText : line.strText.substr(colon + 2);
        // The file of the context, else the file the text names (as it lies on disk: the
        // run upper-cases some paths), else the database.
        std::string file = c.strFile;
        if (file.empty()) {
            const std::string named = FileNamedInMessage(text);
            file = named.empty() ? std::string() : PathAsOnDisk(named);
        }
        json location = {{"physicalLocation", physical(file, c.nLine, c.nColumn)}};
        if (json logical = LogicalLocations(c); !logical.empty()) {
            location["logicalLocations"] = std::move(logical);
        }
        json result = {{"ruleId", ruleId},
                       {"ruleIndex", index},
                       {"level", SarifLevel(data.m_nCode)},
                       {"message", {{"text", text}}},
                       {"locations", json::array({std::move(location)})}};
        if (c.HasObject()) {
            json related = {{"id", 1}, {"message", {{"text", ObjectText(c)}}}};
            // The object's name falls back to its ID. The ID is optional rather than 0 for none,
            // so an object with ID 0 keeps it.
            json object = {
                {"name", c.strObjectName.empty() && c.nObjectId ? fmt::format("{}", *c.nObjectId) : c.strObjectName},
                {"kind", "object"},
                {"properties", {{"kind", c.strObjectKind}}}};
            if (c.nObjectId) {
                object["properties"]["id"] = *c.nObjectId;
            }
            // json::array is spelled out because a brace list around a single json value can be
            // taken as a copy of that value instead of an array.
            related["logicalLocations"] = json::array({std::move(object)});
            result["relatedLocations"] = json::array({std::move(related)});
        }
        const std::string note = ContextText(c);
        // Tools that compare runs match results by this value: the rule ID with the context's
        // text, or with the message's text when there is no context. If its make-up changes, known
        // results will look new, so the version in the key should change with it.
        result["partialFingerprints"] = {
            {"tarvikMessage/v1", fmt::format("{}:{}", ruleId, note.empty() ? text : note)}};
        results.push_back(std::move(result));
    }

    // What the run told without a number: notifications, and results where it failed the run.
    json notifications = json::array();
    const bool bSetUpFailed = run.nExitCode == kExitSetUpFailed;
    for (const RunNotification& n : run.notifications) {
        // A message box is only a note, unless the set-up failed; the other kinds count as errors
        // whatever the exit code.
        const bool bFails = n.kind != RunNotification::Kind::Box || bSetUpFailed;
        const std::string_view level = bFails ? "error" : "note";
        const UnnumberedRule* kind = &kSetUpRule;  // a box of a failed set-up tells the failure
        for (const UnnumberedRule& r : kUnnumberedRules) {
            // The set-up rule stays in place when no row is taken, which is how a box of a failed
            // set-up ends as TARVIK-SETUP. In other runs the same box finds its row and becomes
            // TARVIK-BOX.
            kind = r.kind == n.kind && !(bSetUpFailed && n.kind == RunNotification::Kind::Box) ? &r : kind;
        }
        notifications.push_back(
            {{"message", {{"text", n.strText}}}, {"level", level}, {"descriptor", {{"id", kind->pszId}}}});
        // A plain box ends here as a notification, without a result or an entry among the rules.
        if (!bFails) {
            continue;
        }
        const std::size_t index = rule(kind->pszId, "error", kGeneralHelpTopic, kind->pszText);
        results.push_back(
            {{"ruleId", kind->pszId},
             {"ruleIndex", index},
             {"level", "error"},
             {"message", {{"text", n.strText}}},
             {"locations", json::array({{{"physicalLocation", physical({}, 0, 0)}}})},
             {"partialFingerprints", {{"tarvikMessage/v1", fmt::format("{}:{}", kind->pszId, n.strText)}}}});
    }
    if (bSetUpFailed && run.notifications.empty()) {
        // A set-up failure that told nothing: the result says what failed.
        const UnnumberedRule& setUp = kSetUpRule;
        const std::size_t index = rule(setUp.pszId, "error", kGeneralHelpTopic, setUp.pszText);
        // The text is fixed, so the rule ID alone serves as the fingerprint.
        results.push_back({{"ruleId", setUp.pszId},
                           {"ruleIndex", index},
                           {"level", "error"},
                           {"message", {{"text", setUp.pszText}}},
                           {"locations", json::array({{{"physicalLocation", physical({}, 0, 0)}}})},
                           {"partialFingerprints", {{"tarvikMessage/v1", setUp.pszId}}}});
    }

    json driver = {{"name", "tarvik"}, {"version", run.strToolVersion}};
    if (!run.strHelpContents.empty()) {
        driver["informationUri"] = FileUrl(run.strHelpContents);
    }
    // The list is moved out here; `rule` must not be called after this.
    driver["rules"] = std::move(rules);
    json invocation = {
        {"executionSuccessful", run.nExitCode == kExitImageWritten || run.nExitCode == kExitWrittenWithMessages},
        {"exitCode", run.nExitCode}};
    if (!notifications.empty()) {
        invocation["toolExecutionNotifications"] = std::move(notifications);
    }
    json sarifRun = {{"tool", {{"driver", std::move(driver)}}}};
    // The base is defined under the same condition under which ArtifactLocation refers to it, so
    // no location names an undefined base.
    if (!projectUrl.empty()) {
        sarifRun["originalUriBaseIds"] = {{kProjectRoot, {{"uri", projectUrl}}}};
    }
    sarifRun["invocations"] = json::array({std::move(invocation)});
    sarifRun["results"] = std::move(results);
    return json{{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
                {"version", "2.1.0"},
                {"runs", json::array({std::move(sarifRun)})}};
}

// Needs the final exit code, which decides whether the log calls the run successful: 0 and 2 do,
// 1, 3 and 4 do not. True also when no log was asked for; false only when the file could not be
// written.
bool WriteSarifLog(const CTarvikApp& app, const RunOptions& options, int nExitCode) {
    if (options.strSarif.empty()) {
        return true;
    }
    SarifRun run;
    run.strToolVersion = options.strToolVersion;
    run.nExitCode = nExitCode;
    // Without a device folder the database's bare file name would point into the working
    // directory; left empty, it lets SarifLog fall back to the project folder.
    if (!app.m_strDevicePath.empty()) {
        run.strDatabase = PathAsOnDisk(std::filesystem::path(app.m_strDevicePath) / kProjectDatabaseFile);
    }
    run.strProjectFolder = app.m_strProjectPath;
    // Without an installation folder both help fields stay empty, and the log carries no help
    // addresses.
    if (!app.m_strInstallPath.empty()) {
        run.strHelpFolder = app.m_strHelpPath;
        run.strHelpContents = app.m_strInstallPath + "/Help/" + app.m_strBaseName + ".html";
    }
    // A run without a current log still gets a SARIF file, with the exit code but no messages.
    if (const LogModel* log = CurrentLog()) {
        for (const MessageLine& line : log->MessageLines()) {
            // Lines without data or with a negative code carry no message number and stay out of
            // the results; code 0 is kept.
            if (line.data && line.data->m_nCode >= 0) {
                run.messages.push_back(line);
            }
        }
        run.notifications = log->Notifications();
    }
    const std::string text = SarifLog(run).dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    std::string reason;
    if (!WriteOutputFile(options.strSarif, text, &reason)) {
        // The run's log is closed by now: a line of ours on standard error.
        PrintTo(stderr, "tarvik: the SARIF log '{}' cannot be written: {}\n", options.strSarif, reason);
        return false;
    }
    return true;
}

}  // namespace tarvik
