// The project linter: what a device's project database holds that the panel
// cannot show as meant, found before a run. References that point nowhere,
// objects nothing uses, texts missing in an enabled language or longer than
// the panel keeps, characters a raster font lacks, elements beyond the
// display, EEPROM addresses given twice. Each finding names its place (mask
// and element, or table and row), its rule and its level (docs/tools.md).
#pragma once

#include "services/project_model.h"
#include "services/project_types.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

enum class LintLevel { Note, Warning, Error };

struct LintRule {
    const char* pszName;  // e.g. "unknown-data-point", what --disable names
    LintLevel level;
    const char* pszDescription;
};

// Every rule the linter knows, in the order the findings of a place are given.
std::span<const LintRule> LintRules();
const LintRule* FindLintRule(std::string_view name);

struct LintFinding {
    std::string strRule;
    LintLevel level = LintLevel::Note;
    // The place: a mask element (strMask, nField, nElementId) or a table row (strTable, nRow).
    std::string strMask;
    std::int16_t nField = -1;  // 0 the background, -1 no element
    std::uint32_t nElementId = 0;
    std::string strTable;  // "TEXT", "BITMAP", "FONT", "MENU", "DATAPOINT"
    std::uint32_t nRow = 0;
    std::string strMessage;

    // "mask 'Main', element 3 (ID 12)" or "table TEXT, row 7".
    std::string Place() const;
    // "Main/3" or "TEXT/7": the logical location.
    std::string LogicalName() const;
};

// What the linter reads beside the database: the device folder (its FONTS and
// Hardware folders, Device.Set) and the project folder's Project.Set.
struct LintOptions {
    std::filesystem::path deviceFolder;
    std::filesystem::path projectSet;  // empty: the device folder's parent's Project.Set
    std::set<std::string> disabled;    // rule names switched off
};

// The findings of the model, ordered by place, then rule. The mask rows come
// grouped by mask, as the database reads them.
std::vector<LintFinding> LintProject(const ProjectData& data, const LintOptions& options);
// The same, the records read from the database as they come (ReadModelTo), so that
// one mask row at a time is in memory; nothing for a fault of the database
// (the model's lastError()).
std::optional<std::vector<LintFinding>> LintProject(ProjectModel& model, const LintOptions& options);

std::string_view LintLevelName(LintLevel level);  // "note", "warning", "error"
// 0 for no finding or notes only, 1 when the worst is a warning, 2 for an error.
int LintExitCode(const std::vector<LintFinding>& findings);

// The findings as a JSON array of {rule, level, place, mask, element, table, row, message}.
nlohmann::ordered_json LintJson(const std::vector<LintFinding>& findings);
// A SARIF 2.1.0 log: one result per finding, the database as its physical
// location and the mask/element or table/row as its logical location.
nlohmann::ordered_json LintSarif(const std::vector<LintFinding>& findings, const std::filesystem::path& database,
                                 std::string_view toolVersion);

}  // namespace tarvik
