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
constexpr std::int32_t kCannotCreateCode = 29;

// The codes whose object is still taken as the project gives it, or with a
// stand-in the panel can show, or that tell of a change the run has followed:
// warnings. Every other numbered message is an error.
constexpr std::int32_t kWarningCodes[] = {
    15,  // a text ID repeated: the first text stays
    30,  // a logical ID undetermined, an unknown font or an external image: taken all the same
    37,  // characters the code page lacks: shown as "?"
    38,  // a self-defined data point deleted
    39,  // a self-defined data point changed
};

std::string BaseName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The names of the project's file records (fonts, bitmaps) by project ID.
template <class Next>
std::map<std::uint32_t, std::string> FileNames(Next next) {
    std::map<std::uint32_t, std::string> names;
    FileRecord record;
    for (int first = 1; next(first, record) == kDelivered; first = 0) {
        names[record.id()] = BaseName(record.fileName());
    }
    return names;
}

SizeNames ProjectSizeNames(CTarvikApp& app) {
    SizeNames names;
    names.offsetOf = [&app](std::uint16_t nTyp) { return app.GetTypeOffset(static_cast<std::uint8_t>(nTyp)); };
    ProjectModel& project = app.Project();
    auto fonts = std::make_shared<std::map<std::uint32_t, std::string>>(
        FileNames([&project](int first, FileRecord& r) { return project.UsrGetFont(first, r); }));
    auto bitmaps = std::make_shared<std::map<std::uint32_t, std::string>>(
        FileNames([&project](int first, FileRecord& r) { return project.GetBitmapStruktur(first, r); }));
    names.nameOf = [&project, fonts, bitmaps](std::uint16_t nTyp, std::uint32_t nProjectId) -> std::string {
        auto lookUp = [nProjectId](const std::map<std::uint32_t, std::string>& m) {
            const auto it = m.find(nProjectId);
            return it == m.end() ? std::string() : it->second;
        };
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

}  // namespace

bool WriteOutputFile(const std::string& path, std::string_view text, std::string* reason) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !FileSystem::instance().createDirectories(parent, reason)) {
        return false;
    }
    return FileSystem::instance().replaceFile(path, text, reason);
}

namespace {

bool WriteReportFile(const std::string& path, std::string_view text) {
    std::string reason;
    if (WriteOutputFile(path, text, &reason)) {
        return true;
    }
    AddMessage(LocalFormat(kCannotCreateFile, PathAsOnDisk(path)), kCannotCreateCode, {}, 0);
    AddProgressLine(fmt::format("  ... {}: {}", PathAsOnDisk(path), reason.empty() ? "not written" : reason));
    return false;
}

std::vector<SizeBudget> CheckBudgets(const SizeReport& report, const std::string& strBudgetFile) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(strBudgetFile, ec);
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
        if (!budget.nActual) {
            AddProgressLine(fmt::format("  ... size budget '{}' (line {}): nothing of that name in the image",
                                        budget.strName, budget.nLine));
        } else if (*budget.nActual > budget.nLimit) {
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

void ReportImageSizes(std::span<const std::uint8_t> image, CTarvikApp& app, const RunOptions& options) {
    if (options.strSizeReport.empty() && options.strBudget.empty()) {
        return;
    }
    const SizeReport report = BuildSizeReport(image, ProjectSizeNames(app));
    const std::vector<SizeBudget> budgets =
        options.strBudget.empty() ? std::vector<SizeBudget>{} : CheckBudgets(report, options.strBudget);
    if (options.strSizeReport.empty()) {
        return;
    }
    const std::string image_name = PathAsOnDisk(app.m_strResFile);
    // A report that goes to a FIFO or a device (/dev/stdout) has no folder for a page beside it.
    const std::optional<FileSystem::Status> target = FileSystem::instance().status(options.strSizeReport);
    const bool bPageBeside = !target || target->bRegular;
    if (WriteReportFile(
            options.strSizeReport,
            SizeReportJson(report, image_name, budgets).dump(2, ' ', false, json::error_handler_t::replace) + "\n")) {
        if (bPageBeside) {
            WriteReportFile(SizeReportHtmlPath(options.strSizeReport), SizeReportHtml(report, image_name, budgets));
        }
        AddProgressLine(fmt::format("  ... size report '{}' written", options.strSizeReport));
    }
}

std::string_view SarifLevel(std::int32_t code) {
    const bool warning = std::find(std::begin(kWarningCodes), std::end(kWarningCodes), code) != std::end(kWarningCodes);
    return warning ? "warning" : "error";
}

std::string FileNamedInMessage(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '/' || (i > 0 && !IsQuote(text[i - 1]) && text[i - 1] != ' ' && text[i - 1] != '(')) {
            continue;
        }
        const bool quoted = i > 0 && IsQuote(text[i - 1]);
        std::size_t end = quoted ? text.find(text[i - 1], i) : text.find(' ', i);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view path = text.substr(i, end - i);
        while (!quoted && !path.empty() && (path.back() == '!' || path.back() == ',' || path.back() == ')')) {
            path.remove_suffix(1);
        }
        if (path.size() > 1) {
            return std::string(path);
        }
    }
    return {};
}

json SarifLog(const SarifRun& run) {
    json rules = json::array();
    std::map<std::int32_t, std::size_t> ruleIndex;
    json results = json::array();
    for (const MessageLine& line : run.messages) {
        const CErrData data = line.data.value_or(CErrData{});
        const std::string ruleId = fmt::format("RG{:04d}", data.m_nCode);
        if (!ruleIndex.contains(data.m_nCode)) {
            ruleIndex[data.m_nCode] = rules.size();
            rules.push_back({{"id", ruleId}, {"defaultConfiguration", {{"level", SarifLevel(data.m_nCode)}}}});
        }
        const std::size_t colon = line.strText.find(": ");
        const std::string text = colon == std::string::npos ? line.strText : line.strText.substr(colon + 2);
        json location = json::object();
        const std::string named = FileNamedInMessage(text);
        // A named file as it lies on disk (the run upper-cases some paths).
        const std::string file = named.empty() ? run.strDatabase : PathAsOnDisk(named);
        if (!file.empty()) {
            location["physicalLocation"] = {{"artifactLocation", {{"uri", FileUrl(file)}}}};
        }
        if (data.m_nCode >= 1000 && data.m_nCode <= 1999 && !data.m_strContext.empty()) {
            location["logicalLocations"] =
                json::array({{{"name", fmt::format("{}", data.m_nElementId)},
                              {"fullyQualifiedName", fmt::format("{}/{}", data.m_strContext, data.m_nElementId)},
                              {"kind", "element"},
                              {"properties", {{"mask", data.m_strContext}, {"elementId", data.m_nElementId}}}}});
        }
        json result = {{"ruleId", ruleId},
                       {"ruleIndex", ruleIndex[data.m_nCode]},
                       {"level", SarifLevel(data.m_nCode)},
                       {"message", {{"text", text}}}};
        if (!location.empty()) {
            result["locations"] = json::array({location});
        }
        results.push_back(std::move(result));
    }
    json driver = {{"name", "tarvik"}, {"version", run.strToolVersion}, {"rules", std::move(rules)}};
    json invocation = {
        {"executionSuccessful", run.nExitCode == kExitImageWritten || run.nExitCode == kExitWrittenWithMessages},
        {"exitCode", run.nExitCode}};
    return json{{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
                {"version", "2.1.0"},
                {"runs", json::array({{{"tool", {{"driver", std::move(driver)}}},
                                       {"invocations", json::array({std::move(invocation)})},
                                       {"results", std::move(results)}}})}};
}

bool WriteSarifLog(const CTarvikApp& app, const RunOptions& options, int nExitCode) {
    if (options.strSarif.empty()) {
        return true;
    }
    SarifRun run;
    run.strToolVersion = options.strToolVersion;
    run.nExitCode = nExitCode;
    if (!app.m_strDevicePath.empty()) {
        run.strDatabase = PathAsOnDisk(std::filesystem::path(app.m_strDevicePath) / kProjectDatabaseFile);
    }
    if (const LogModel* log = CurrentLog()) {
        for (const MessageLine& line : log->MessageLines()) {
            if (line.data && line.data->m_nCode >= 0) {
                run.messages.push_back(line);
            }
        }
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
