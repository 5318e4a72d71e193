// The size report and the size budgets; see size_report.h.
#include "run/size_report.h"

#include "image/container.h"
#include "platform/le.h"
#include "platform/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>

namespace tarvik {

namespace {

using json = nlohmann::ordered_json;

// Pairs a type code with its short name. SectionKey reads the table to label sections and
// ParseBudgets reads it to accept names, so a new row takes effect in both places at once.
struct SectionKeyEntry {
    std::uint16_t nTyp;
    std::string_view strKey;
};

// The sections' short names, by type code.
constexpr SectionKeyEntry kSectionKeys[] = {
    {RES_TYPE_DRIVER, "drivers"},
    {RES_TYPE_DEVICE, "devices"},
    {RES_TYPE_DATAPOINT_TABLE, "datapoints"},
    {RES_TYPE_FONT, "fonts"},
    {RES_TYPE_MULTILANGUAGE_ID_TABLE, "textids"},
    {RES_TYPE_TEXT_TABLE, "texts"},
    {RES_TYPE_BITMAP, "bitmaps"},
    {RES_TYPE_MASK, "masks"},
    {RES_TYPE_SYSTEM_INFO, "systeminfo"},
    {RES_TYPE_CALENDAR, "calendar"},
    {RES_TYPE_LOGID_TABLE, "logicalids"},
    {RES_TYPE_MENU, "menus"},
    {RES_TYPE_PALETTE, "palette"},
    {RES_TYPE_ALARM_DEFINITIONS, "alarms"},
    {RES_TYPE_DEVICE_FONTS, "devicefonts"},
    {RES_TYPE_RECIPE_DEFINITIONS, "recipes"},
    {RES_TYPE_DATAPOINT_EXTENSION_TABLE, "datapointblocks"},
};

// The fields of a language text table that name its language.
constexpr std::size_t kTextTableLanguageName = 12;  // language name, 101 bytes
constexpr std::size_t kTextTableLanguageNameSize = 101;
constexpr std::size_t kTextTablePrimaryLanguage = 122;  // u16
// The sublanguage ends furthest into the record, at byte 126, while the name ends at byte 113.
// RecordItem relies on this: one length test on this field covers all three, so a later field
// added here would need that test moved to it.
constexpr std::size_t kTextTableSublanguage = 124;      // u16

// The records whose resource ID is fixed by the image, not by a project table.
constexpr std::uint32_t kDefaultComponentsProjectId = 0;  // the mask offset itself
constexpr std::uint32_t kDefaultFontProjectId = 999999;   // font offset + 999999

// The item kinds that budgets name with a prefix ("mask:Start").
struct ItemKind {
    std::string_view strPrefix;
    // The member pointer lets ParseBudgets check a prefix without a report, and BudgetActual then
    // reach the matching list of the report it is given. The prefix is stored without its colon.
    std::vector<SizeItem> SizeReport::*pList;
};
constexpr ItemKind kItemKinds[] = {
    {"mask", &SizeReport::masks},
    {"bitmap", &SizeReport::bitmaps},
    {"font", &SizeReport::fonts},
    {"text", &SizeReport::textTables},
};

// Ties on bytes are broken by type code and then by resource ID, so equal sizes come out in the
// same order on every run. Sections all have ID 0 but differ in type. Records that agree in all
// three values keep their order in the image, which is why the sort is stable.
void SortLargestFirst(std::vector<SizeItem>& items) {
    std::stable_sort(items.begin(), items.end(), [](const SizeItem& a, const SizeItem& b) {
        if (a.nBytes != b.nBytes) {
            return a.nBytes > b.nBytes;
        }
        return a.nTyp != b.nTyp ? a.nTyp < b.nTyp : a.nId < b.nId;
    });
}

// Turns one record into a list item. Text tables take their name and language from the record's
// own bytes and return early, with project ID 0. Other kinds get their project ID and name through
// the callbacks in names.
SizeItem RecordItem(std::span<const std::uint8_t> record, const RES_HEADER& hdr, const SizeNames& names) {
    SizeItem item;
    item.nTyp = hdr.nTyp;
    item.nId = hdr.nResID;
    item.nBytes = hdr.nLength;
    item.nRecords = 1;
    if (hdr.nTyp == RES_TYPE_TEXT_TABLE) {
        const LeReader r(record);
        // A record too short to hold the language fields is still listed with its bytes, but
        // without name or language.
        if (r.has(kTextTableSublanguage, 2)) {
            item.strName = CodePage::active().toUtf8(r.fixedText(kTextTableLanguageName, kTextTableLanguageNameSize));
            // The language number has the sublanguage above the low ten bits and the primary
            // language in them: primary 7 with sublanguage 1 gives 1024 + 7 = 1031.
            item.nLanguage =
                (static_cast<std::uint32_t>(r.u16(kTextTableSublanguage)) << 10) | r.u16(kTextTablePrimaryLanguage);
        }
        return item;
    }
    // Either callback may be unset, as in the default SizeNames, and calling an empty
    // std::function throws. Hence the test here and the one before nameOf.
    const std::uint32_t offset = names.offsetOf ? names.offsetOf(hdr.nTyp) : 0;
    // The comparison keeps the unsigned subtraction from wrapping. A record below its kind's
    // offset keeps project ID 0 and an empty name, and is then listed by its resource ID.
    if (offset != 0 && hdr.nResID >= offset) {
        item.nProjectId = hdr.nResID - offset;
        // The two fixed records are named before nameOf is asked, because their numbers do not
        // come from a project table.
        if (hdr.nTyp == RES_TYPE_MASK && item.nProjectId == kDefaultComponentsProjectId) {
            item.strName = "default components";
        } else if (hdr.nTyp == RES_TYPE_FONT && item.nProjectId == kDefaultFontProjectId) {
            item.strName = "default font";
        } else if (names.nameOf) {
            item.strName = names.nameOf(hdr.nTyp, item.nProjectId);
        }
    }
    return item;
}

// Decides whether the part of a budget name after the colon means this item. The name is compared
// first, ignoring case, so a name made of digits still matches as a name; after that the key has
// to be a number.
bool ItemMatches(const SizeItem& item, std::string_view key) {
    if (!item.strName.empty() && equalsIgnoreCase(item.strName, key)) {
        return true;
    }
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), n);
    // The whole key must be digits: "12a" stops at the "a" and matches nothing.
    if (ec != std::errc() || end != key.data() + key.size()) {
        return false;
    }
    // Project ID 0 and language 0 also stand for "not set", so they are left out of the
    // comparison. Otherwise "mask:0" would match every mask without a project number.
    return n == item.nId || (item.nProjectId != 0 && n == item.nProjectId) ||
           (item.nLanguage != 0 && n == item.nLanguage);
}

// The kind chooses the fields, and ordered_json writes them in the order they are added here. Text
// tables carry "language" where the other records carry "project_id".
json ItemJson(const SizeItem& item, std::string_view kind) {
    json j = {{"type", item.nTyp}};
    if (kind == "section") {
        j["name"] = item.strName;
        j["type_name"] = ResTypeName(item.nTyp);
        j["records"] = item.nRecords;
    } else {
        j["id"] = item.nId;
        if (kind == "text") {
            j["language"] = item.nLanguage;
        } else {
            j["project_id"] = item.nProjectId;
        }
        j["name"] = item.strName;
    }
    j["bytes"] = item.nBytes;
    return j;
}

}  // namespace

// The returned view points at a string literal, so it stays valid without a copy. Callers test it
// for empty to detect a type code outside the table.
std::string_view SectionKey(std::uint16_t nTyp) {
    for (const SectionKeyEntry& e : kSectionKeys) {
        if (e.nTyp == nTyp) {
            return e.strKey;
        }
    }
    return {};
}

// Walks the records once, adding each to the totals of its section and, for four kinds, also to a
// list of single records. The image size is taken from the span, so it can exceed the sum of the
// sections; ImageBar draws that difference as a bar of its own.
SizeReport BuildSizeReport(std::span<const std::uint8_t> image, const SizeNames& names) {
    SizeReport report;
    report.nImageBytes = image.size();
    std::map<std::uint16_t, SizeItem> sections;
    for (std::size_t nPos = 0;;) {
        const ResSlotAt at = ResSlotAtOffset(image, nPos);
        if (at.eSlot != ResSlot::Record) {
            break;  // the end marker, or a record the walk cannot step over
        }
        // The length must lie within the image and be greater than zero: subspan does not check
        // it, and the step at the end of the loop moves on by the same amount.
        const std::span<const std::uint8_t> record = image.subspan(nPos, at.hdr.nLength);
        ++report.nRecords;
        // The first record of a type creates its entry with zero counts. nId is left at 0, which
        // marks the item as a section rather than a record.
        SizeItem& section = sections[at.hdr.nTyp];
        section.nTyp = at.hdr.nTyp;
        section.nBytes += at.hdr.nLength;
        ++section.nRecords;
        switch (at.hdr.nTyp) {
            case RES_TYPE_MASK:
                report.masks.push_back(RecordItem(record, at.hdr, names));
                break;
            case RES_TYPE_BITMAP:
                report.bitmaps.push_back(RecordItem(record, at.hdr, names));
                break;
            case RES_TYPE_FONT:
                report.fonts.push_back(RecordItem(record, at.hdr, names));
                break;
            case RES_TYPE_TEXT_TABLE:
                report.textTables.push_back(RecordItem(record, at.hdr, names));
                break;
            // Records of other types have no list of their own and show up just in their section's
            // totals.
            default:
                break;
        }
        nPos += at.hdr.nLength;
    }
    for (auto& [nTyp, section] : sections) {
        const std::string_view key = SectionKey(nTyp);
        // An unknown type is named in the same spelling a budget uses, for example "section:8", so
        // BudgetActual finds it by plain name comparison.
        section.strName = key.empty() ? fmt::format("section:{}", nTyp) : std::string(key);
        report.sections.push_back(section);
    }
    for (std::vector<SizeItem>* list :
         {&report.sections, &report.masks, &report.bitmaps, &report.fonts, &report.textTables}) {
        SortLargestFirst(*list);
    }
    return report;
}

// Splits the text into lines and sorts them into budgets and error texts. A bad line does not stop
// the reading, so one pass reports all of them.
BudgetFile ParseBudgets(std::string_view text) {
    BudgetFile out;
    std::size_t nLine = 0;
    // The bound includes text.size() so that a last line without a newline is read too. With
    // "a\nb" the starts are 0 and 2, and then 4, which is past the size 3 and ends the loop. A
    // text that ends in a newline gives one more empty line, which is skipped.
    for (std::size_t from = 0; from <= text.size();) {
        std::size_t nl = text.find('\n', from);
        if (nl == std::string_view::npos) {
            nl = text.size();
        }
        const std::string_view line = trim(text.substr(from, nl - from));
        from = nl + 1;
        // Counted before blank and comment lines are skipped, so that the number in a message is
        // the line's place in the file.
        ++nLine;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // The first "<=" divides the line: "masks <= 65536" gives the name "masks" and the limit
        // "65536". A second "<=" would land in the limit and make it fail as a number.
        const std::size_t op = line.find("<=");
        const std::string_view name = op == std::string_view::npos ? line : trim(line.substr(0, op));
        const std::string_view limit = op == std::string_view::npos ? std::string_view() : trim(line.substr(op + 2));
        std::uint64_t n = 0;
        const auto [end, ec] = std::from_chars(limit.data(), limit.data() + limit.size(), n);
        // The limit must be a plain decimal number that fits 64 bits. "64K" is refused because
        // reading stops at the K, "-1" because an unsigned value takes no sign, and a number that
        // is too large through ec.
        if (op == std::string_view::npos || name.empty() || limit.empty() || ec != std::errc() ||
            end != limit.data() + limit.size()) {
            out.astrErrors.push_back(fmt::format("line {}: '{}' is not of the form NAME <= BYTES", nLine, line));
            continue;
        }
        // Names are compared with case here. The code after "section:" is not looked at; one that
        // matches no section in the image gets no value from BudgetActual.
        bool known = name == "image" || name.starts_with("section:");
        for (const SectionKeyEntry& e : kSectionKeys) {
            known = known || name == e.strKey;
        }
        for (const ItemKind& k : kItemKinds) {
            // At least one character must follow the colon: "mask:5" passes and "mask:" does not.
            // The length test stands before the index, so the index stays inside the name.
            known = known || (name.starts_with(k.strPrefix) && name.size() > k.strPrefix.size() + 1 &&
                              name[k.strPrefix.size()] == ':');
        }
        if (!known) {
            out.astrErrors.push_back(
                fmt::format("line {}: '{}' names no section, mask, bitmap, font or text table", nLine, name));
            continue;
        }
        // nActual stays empty at this point. The JSON and HTML forms treat an empty value as not
        // exceeded, so it has to be filled from BudgetActual before they are made.
        out.budgets.push_back(SizeBudget{nLine, std::string(name), n, std::nullopt});
    }
    return out;
}

// Tries the name as the image, then as a section's name, then as a type code, then as an item. A
// valid name with no records in the image gives nothing rather than 0, so the caller can tell
// "absent" from "empty".
std::optional<std::uint64_t> BudgetActual(const SizeReport& report, std::string_view name) {
    if (name == "image") {
        return report.nImageBytes;
    }
    for (const SizeItem& s : report.sections) {
        if (s.strName == name) {
            return s.nBytes;
        }
    }
    if (name.starts_with("section:")) {
        // Skips the eight characters of "section:". This path serves types that have a short name,
        // whose code the loop above does not find. The code is compared as text, so "section:08"
        // does not match type 8.
        const std::string_view code = name.substr(8);
        for (const SizeItem& s : report.sections) {
            if (code == std::to_string(s.nTyp)) {
                return s.nBytes;
            }
        }
        return std::nullopt;
    }
    for (const ItemKind& k : kItemKinds) {
        if (name.starts_with(k.strPrefix) && name.size() > k.strPrefix.size() && name[k.strPrefix.size()] == ':') {
            // Just the first colon separates, so an item name may itself contain colons.
            const std::string_view key = name.substr(k.strPrefix.size() + 1);
            // Several items can match one key, for instance when one has it as resource ID and
            // another as project ID, and their bytes are added. The optional stays empty until the
            // first match.
            std::optional<std::uint64_t> sum;
            for (const SizeItem& item : report.*(k.pList)) {
                if (ItemMatches(item, key)) {
                    sum = sum.value_or(0) + item.nBytes;
                }
            }
            return sum;
        }
    }
    return std::nullopt;
}

json SizeReportJson(const SizeReport& report, std::string_view strImage, std::span<const SizeBudget> budgets) {
    auto list = [](const std::vector<SizeItem>& items, std::string_view kind) {
        // Starting from an explicit array makes an empty list come out as [] and not as null; the
        // budgets below do the same.
        json a = json::array();
        for (const SizeItem& item : items) {
            a.push_back(ItemJson(item, kind));
        }
        return a;
    };
    json j = {{"image", std::string(strImage)},      {"image_bytes", report.nImageBytes},
              {"records", report.nRecords},          {"sections", list(report.sections, "section")},
              {"masks", list(report.masks, "mask")}, {"bitmaps", list(report.bitmaps, "bitmap")},
              {"fonts", list(report.fonts, "font")}, {"text_tables", list(report.textTables, "text")}};
    json b = json::array();
    for (const SizeBudget& budget : budgets) {
        // A budget that matched nothing has null as "actual" and false as "exceeded". A value
        // equal to the limit is within the budget.
        b.push_back({{"line", budget.nLine},
                     {"name", budget.strName},
                     {"limit", budget.nLimit},
                     {"actual", budget.nActual ? json(*budget.nActual) : json(nullptr)},
                     {"exceeded", budget.nActual && *budget.nActual > budget.nLimit}});
    }
    j["budgets"] = std::move(b);
    return j;
}

namespace {

// The picture of the page: inline SVG, 800 units wide, scaled to the page's width.
constexpr double kChartWidth = 800.0;
constexpr int kBarRows = 12;  // items drawn one by one; the rest share one "others" bar
// Colours that stay apart on screen and on paper, in turn.
constexpr const char* kChartColours[] = {"#2b7bd0", "#e07b1f", "#3a9a3a", "#c8372d", "#8a5cc2",
                                         "#8c564b", "#d45fb0", "#7f7f7f", "#b5b21f", "#1fb5c4"};

// An image or group of zero bytes gives 0 instead of a division by zero.
double Percent(std::uint64_t n, std::uint64_t total) {
    return total == 0 ? 0.0 : 100.0 * static_cast<double>(n) / static_cast<double>(total);
}

// The whole image as one bar, a segment per section in the order of the table (largest
// first), each with its name and share as its tooltip, and a legend below.
std::string ImageBar(const SizeReport& report) {
    // Four legend entries fit in a row, and adding 3 rounds up: five sections need (5 + 3) / 4 = 2
    // rows, which makes the picture 34 + 40 = 74 units high.
    const int legendRows = static_cast<int>((report.sections.size() + 3) / 4);
    const int height = 34 + 20 * legendRows;
    std::string svg = fmt::format(
        "<svg class=\"chart\" role=\"img\" viewBox=\"0 0 {0:.0f} {1}\" width=\"{0:.0f}\" height=\"{1}\" "
        "xmlns=\"http://www.w3.org/2000/svg\">\n<title>The image's {2} bytes by section</title>\n",
        kChartWidth, height, report.nImageBytes);
    double x = 0.0;
    for (std::size_t i = 0; i < report.sections.size(); ++i) {
        const SizeItem& item = report.sections[i];
        const double w = report.nImageBytes == 0
                             ? 0.0
                             : kChartWidth * static_cast<double>(item.nBytes) / static_cast<double>(report.nImageBytes);
        svg += fmt::format(
            "<rect x=\"{:.1f}\" y=\"0\" width=\"{:.1f}\" height=\"24\" fill=\"{}\"><title>{}: {} bytes ({:.1f} "
            "%)</title></rect>\n",
            x, w, kChartColours[i % std::size(kChartColours)], htmlEscaped(item.strName), item.nBytes,
            Percent(item.nBytes, report.nImageBytes));
        x += w;
    }
    // Widths are printed with one decimal, so a gap under 0.05 would show as 0.0. The margin also
    // absorbs the rounding error of the summed widths, which could otherwise leave a stray segment
    // at the end.
    if (x < kChartWidth - 0.05) {
        std::uint64_t nSections = 0;
        for (const SizeItem& item : report.sections) {
            nSections += item.nBytes;
        }
        // Guards the unsigned subtraction against wrapping below zero.
        const std::uint64_t nRest = report.nImageBytes > nSections ? report.nImageBytes - nSections : 0;
        svg += fmt::format(
            "<rect x=\"{:.1f}\" y=\"0\" width=\"{:.1f}\" height=\"24\" fill=\"#e4e4e4\"><title>the image's own "
            "header and end: {} bytes ({:.1f} %)</title></rect>\n",
            x, kChartWidth - x, nRest, Percent(nRest, report.nImageBytes));
    }
    for (std::size_t i = 0; i < report.sections.size(); ++i) {
        const SizeItem& item = report.sections[i];
        // The legend runs in columns 200 units wide: entry 5 lands at x 200, y 54. The colour
        // index is the same as for the segments above, so both loops must use the same order;
        // colours repeat from the eleventh section on.
        const double lx = 200.0 * static_cast<double>(i % 4);
        const int ly = 34 + 20 * static_cast<int>(i / 4);
        svg += fmt::format(
            "<rect x=\"{:.0f}\" y=\"{}\" width=\"12\" height=\"12\" fill=\"{}\"/><text x=\"{:.0f}\" y=\"{}\" "
            "font-size=\"12\">{} {:.1f} %</text>\n",
            lx, ly, kChartColours[i % std::size(kChartColours)], lx + 16, ly + 11, htmlEscaped(item.strName),
            Percent(item.nBytes, report.nImageBytes));
    }
    return svg + "</svg>\n";
}

// One bar per item of a group (masks, bitmaps, fonts), largest first, its length its share of
// the group's bytes; past the first kBarRows the rest share one bar.
std::string ItemBars(std::string_view group, const std::vector<SizeItem>& items) {
    std::uint64_t total = 0;
    for (const SizeItem& item : items) {
        total += item.nBytes;
    }
    struct Bar {
        std::string strLabel;
        std::uint64_t nBytes;
    };
    std::vector<Bar> bars;
    std::uint64_t others = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // With exactly one item past the limit, an "others" bar would take as much room as the
        // item itself, so it is drawn by name. 13 items give 13 bars, while 14 give 12 bars and "2
        // others". The condition after the loop must agree with this one, or bytes would be
        // dropped.
        if (static_cast<int>(i) < kBarRows || items.size() == kBarRows + 1) {
            bars.push_back(
                {items[i].strName.empty() ? std::to_string(items[i].nId) : items[i].strName, items[i].nBytes});
        } else {
            others += items[i].nBytes;
        }
    }
    if (items.size() > kBarRows + 1) {
        bars.push_back({fmt::format("{} others", items.size() - kBarRows), others});
    }
    constexpr double kLabel = 200.0;
    constexpr double kBytes = 110.0;
    // Leaves 800 - 200 - 110 = 490 units for the bars, between the label on the left and the byte
    // count on the right. Lengths are shares of the group's total, so only an item holding all the
    // bytes fills the space.
    const double barSpace = kChartWidth - kLabel - kBytes;
    const int height = 20 * static_cast<int>(bars.size());
    // The group title goes into the markup unescaped, so it must be plain text; the callers pass
    // fixed titles. Item labels are escaped below.
    std::string svg = fmt::format(
        "<svg class=\"chart\" role=\"img\" viewBox=\"0 0 {0:.0f} {1}\" width=\"{0:.0f}\" height=\"{1}\" "
        "xmlns=\"http://www.w3.org/2000/svg\">\n<title>{2}: {3} bytes</title>\n",
        kChartWidth, height, group, total);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const Bar& bar = bars[i];
        const int y = 20 * static_cast<int>(i);
        const double w = total == 0 ? 0.0 : barSpace * static_cast<double>(bar.nBytes) / static_cast<double>(total);
        const std::string label = htmlEscaped(bar.strLabel);
        svg += fmt::format(
            "<text x=\"{:.0f}\" y=\"{}\" font-size=\"12\" text-anchor=\"end\">{}</text>"
            "<rect x=\"{:.0f}\" y=\"{}\" width=\"{:.1f}\" height=\"14\" fill=\"{}\"><title>{}: {} bytes ({:.1f} "
            "%)</title></rect><text x=\"{:.1f}\" y=\"{}\" font-size=\"12\">{}</text>\n",
            kLabel - 6, y + 12, label, kLabel, y + 1, w, kChartColours[0], label, bar.nBytes,
            Percent(bar.nBytes, total), kLabel + w + 6, y + 12, bar.nBytes);
    }
    return svg + "</svg>\n";
}

}  // namespace

// Builds a page that stands alone, with its style and pictures inline. The lists are printed in
// the order they arrive, so the largest-first order comes from BuildSizeReport.
std::string SizeReportHtml(const SizeReport& report, std::string_view strImage, std::span<const SizeBudget> budgets) {
    std::string h;
    h += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    h += fmt::format("<title>Size report: {}</title>\n", htmlEscaped(strImage));
    h += "<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse;margin-bottom:1.5em}"
         "th,td{border:1px solid #ccc;padding:.2em .6em}td.n{text-align:right;font-family:monospace}"
         "tr.over{background:#fbe3e1}svg.chart{display:block;max-width:100%;height:auto;margin:.5em 0 1em}"
         "</style>\n</head>\n<body>\n";
    h += fmt::format("<h1>Size report</h1>\n<p>{}: {} bytes in {} records</p>\n", htmlEscaped(strImage),
                     report.nImageBytes, report.nRecords);
    auto share = [&](std::uint64_t n) {
        return report.nImageBytes == 0 ? 0.0 : 100.0 * static_cast<double>(n) / static_cast<double>(report.nImageBytes);
    };
    if (!report.sections.empty()) {
        h += ImageBar(report);
    }
    auto table = [&](std::string_view title, const std::vector<SizeItem>& items, bool section) {
        h += fmt::format("<h2>{}</h2>\n", title);
        // Returning here also keeps ItemBars from being called with no items, which would give a
        // picture of height 0.
        if (items.empty()) {
            h += "<p>none</p>\n";
            return;
        }
        if (!section) {
            h += ItemBars(title, items);
        }
        h += section ? "<table>\n<tr><th>section</th><th>type</th><th>records</th><th>bytes</th><th>%</th></tr>\n"
                     : "<table>\n<tr><th>ID</th><th>name</th><th>bytes</th><th>%</th></tr>\n";
        for (const SizeItem& item : items) {
            if (section) {
                h += fmt::format(
                    "<tr><td>{}</td><td class=\"n\">{}</td><td class=\"n\">{}</td><td class=\"n\">{}</td>"
                    "<td class=\"n\">{:.1f}</td></tr>\n",
                    htmlEscaped(item.strName), item.nTyp, item.nRecords, item.nBytes, share(item.nBytes));
            } else {
                h += fmt::format(
                    "<tr><td class=\"n\">{}</td><td>{}</td><td class=\"n\">{}</td><td class=\"n\">{:.1f}</td></tr>\n",
                    item.nId, htmlEscaped(item.strName), item.nBytes, share(item.nBytes));
            }
        }
        h += "</table>\n";
    };
    table("Sections", report.sections, true);
    table("Masks", report.masks, false);
    table("Bitmaps", report.bitmaps, false);
    table("Fonts", report.fonts, false);
    table("Text tables", report.textTables, false);
    if (!budgets.empty()) {
        h += "<h2>Budgets</h2>\n<table>\n<tr><th>line</th><th>name</th><th>limit</th><th>bytes</th></tr>\n";
        for (const SizeBudget& b : budgets) {
            // Uses the same rule as "exceeded" in the JSON form; the two must change together. A
            // budget without a value shows "-" and is not highlighted.
            const bool over = b.nActual && *b.nActual > b.nLimit;
            h += fmt::format(
                "<tr{}><td class=\"n\">{}</td><td>{}</td><td class=\"n\">{}</td><td class=\"n\">{}</td></tr>\n",
                over ? " class=\"over\"" : "", b.nLine, htmlEscaped(b.strName), b.nLimit,
                b.nActual ? std::to_string(*b.nActual) : std::string("-"));
        }
        h += "</table>\n";
    }
    h += "</body>\n</html>\n";
    return h;
}

std::string SizeReportHtmlPath(std::string_view jsonPath) {
    std::string path(jsonPath);
    // The length must be more than 5 so that some name remains: "sizes.JSON" becomes "sizes.html",
    // but a bare ".json" becomes ".json.html".
    if (path.size() > 5 && equalsIgnoreCase(std::string_view(path).substr(path.size() - 5), ".json")) {
        path.resize(path.size() - 5);
    }
    return path + ".html";
}

}  // namespace tarvik
