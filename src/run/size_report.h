// Where the bytes of an image go: the bytes per section (record type code), per
// mask, bitmap and font record and per language text table, each list largest
// first, read from the finished image's records; as JSON and as an HTML page.
// Size budgets: a file of lines "NAME <= BYTES" (see docs/tools.md) that are
// checked against the report; an exceeded budget is a numbered message of ours
// (RG9001), a budget file that cannot be read or a line that is not understood
// another (RG9002), so that a build in continuous integration fails.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

inline constexpr std::int32_t kBudgetExceededCode = 9001;
inline constexpr std::int32_t kBudgetFileCode = 9002;

// One line of a list: a section (nTyp set, nId 0) or one record.
struct SizeItem {
    std::uint16_t nTyp = 0;
    std::uint32_t nId = 0;         // the resource ID
    std::uint32_t nProjectId = 0;  // the resource ID less its kind's offset (masks, bitmaps, fonts)
    std::uint32_t nLanguage = 0;   // text tables: the language number (1031)
    std::string strName;           // the section's key, the mask's name, the file name, the language name
    std::uint64_t nBytes = 0;
    std::size_t nRecords = 0;
};

struct SizeReport {
    std::uint64_t nImageBytes = 0;
    std::size_t nRecords = 0;
    std::vector<SizeItem> sections;
    std::vector<SizeItem> masks;
    std::vector<SizeItem> bitmaps;
    std::vector<SizeItem> fonts;
    std::vector<SizeItem> textTables;
};

// The short name of a section in reports and budgets ("masks", "fonts", ...); empty for an unknown type code.
std::string_view SectionKey(std::uint16_t nTyp);

// What the project knows of a record: its kind's ID offset and its name.
struct SizeNames {
    std::function<std::uint32_t(std::uint16_t nTyp)> offsetOf;                        // 0 when not known
    std::function<std::string(std::uint16_t nTyp, std::uint32_t nProjectId)> nameOf;  // empty when none
};

// The report of an image: the records walked from offset 0 to the end marker.
SizeReport BuildSizeReport(std::span<const std::uint8_t> image, const SizeNames& names = {});

// One budget line, and what the check found.
struct SizeBudget {
    std::size_t nLine = 0;
    std::string strName;  // as written: "masks", "mask:Start", "image", "section:8"
    std::uint64_t nLimit = 0;
    std::optional<std::uint64_t> nActual;  // nothing when the name matches nothing in the image
};

struct BudgetFile {
    std::vector<SizeBudget> budgets;
    std::vector<std::string> astrErrors;  // lines not understood ("line 3: ...")
};
BudgetFile ParseBudgets(std::string_view text);

// The bytes the report gives for a budget's name; nothing when it names nothing there.
std::optional<std::uint64_t> BudgetActual(const SizeReport& report, std::string_view name);

// The report's JSON form (with the checked budgets) and its HTML page.
nlohmann::ordered_json SizeReportJson(const SizeReport& report, std::string_view strImage,
                                      std::span<const SizeBudget> budgets = {});
std::string SizeReportHtml(const SizeReport& report, std::string_view strImage,
                           std::span<const SizeBudget> budgets = {});
// FILE.json -> FILE.html; any other name gets ".html" added.
std::string SizeReportHtmlPath(std::string_view jsonPath);

}  // namespace tarvik
