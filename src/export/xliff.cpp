// The XLIFF 1.2 export and import of a device's texts; see xliff.h.
#include "export/xliff.h"

#include "masks/element_references.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "sections/alarm_definitions.h"
#include "sections/menus.h"
#include "sections/text_lines.h"
#include "services/project_model.h"
#include "services/project_records.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

namespace tarvik {

namespace {

constexpr const char* kXliffNamespace = "urn:oasis:names:tc:xliff:document:1.2";
constexpr std::size_t kPanelTextUnits = ProjectLimits::kPanelTextUnits;

// Read in both directions: LanguageTag searches by nCode and LanguageCodeOf by pszTag, each taking
// the first match. Both columns must therefore stay free of duplicates, or a tag written by the
// export could come back as another code on import.
struct LanguageTagEntry {
    std::uint16_t nCode;
    const char* pszTag;
};
// The languages of the suite's panels: language code and its tag.
constexpr LanguageTagEntry kLanguageTags[] = {
    {1029, "cs-CZ"}, {1030, "da-DK"}, {1031, "de-DE"}, {1032, "el-GR"}, {1033, "en-US"}, {1034, "es-ES"},
    {1035, "fi-FI"}, {1036, "fr-FR"}, {1038, "hu-HU"}, {1040, "it-IT"}, {1041, "ja-JP"}, {1042, "ko-KR"},
    {1043, "nl-NL"}, {1044, "nb-NO"}, {1045, "pl-PL"}, {1046, "pt-BR"}, {1048, "ro-RO"}, {1049, "ru-RU"},
    {1050, "hr-HR"}, {1051, "sk-SK"}, {1053, "sv-SE"}, {1055, "tr-TR"}, {1060, "sl-SI"}, {2052, "zh-CN"},
    {2057, "en-GB"}, {2070, "pt-PT"}, {3079, "de-AT"}, {2055, "de-CH"}, {4108, "fr-CH"},
};
// Stands in front of the decimal code of a language the table lacks, e.g. 1037 becomes
// "x-lcid-1037". LanguageTag writes the form and LanguageCodeOf reads it back, so a language
// without a table row still survives export and import.
constexpr std::string_view kPrivateTagPrefix = "x-lcid-";

// The whole string must be a decimal number from 1 to 65535. "1031" passes; "", "0", "70000" and
// "1031a" give nothing. The end check is what rejects trailing characters, since from_chars stops
// at the first non-digit without an error.
std::optional<std::uint16_t> ParseCode(std::string_view digits) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || value == 0 || value > 0xffff) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// Unlike ParseCode this lets 0 through; ImportXliff then decides by looking the ID up among the
// project's texts. A value beyond 32 bits, such as "4294967296", fails through ec.
std::optional<std::uint32_t> ParseId(std::string_view digits) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// The text of an element: all its character data, as written.
std::string TextOf(const pugi::xml_node& node) {
    std::string text;
    // A parser may split one text over several nodes: "a<![CDATA[&]]>b" arrives as three children
    // and is joined to "a&b".
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
        }
    }
    return text;
}

// The panel keeps 255 characters of a text: the width a translator must keep to.
constexpr const char* kPanelTextWidth = "255";

// The text ID a menu item names: the leading digits of its name.
std::uint32_t MenuItemText(std::string_view name) {
    std::uint32_t id = 0;
    // The result of from_chars is ignored on purpose of the 0 above: it leaves id untouched when
    // the name has no leading digits or the number overflows, and the caller takes 0 as no text.
    // "12 Start" gives 12, "Start" gives 0.
    std::from_chars(name.data(), name.data() + name.size(), id);
    return id;
}

// Walks the tree depth first and reads the names of the children only, so the name of the node
// passed in is not taken for a text. Each item of a menu adds the same place, so a text named by
// two items of one menu is listed twice.
void AddMenuUses(const CETreeNode& node, const std::string& place, TextUses& uses) {
    for (const CETreeNode* child : node.Children()) {
        if (const std::uint32_t id = MenuItemText(child->Name()); id != 0) {
            uses[id].push_back(place);
        }
        AddMenuUses(*child, place, uses);
    }
}

// A state of a target that says it is not yet a finished translation.
bool IsUnfinishedState(std::string_view state) {
    // An absent state reads as an empty string and counts as finished.
    return state.starts_with("needs-") || state == "new";
}

}  // namespace

// Collects, for each text ID, the places that name it, in the order masks, menus, alarms.
// ExportXliff turns the lists into translator notes in that same order.
TextUses FindTextUses(const ProjectData& data, const std::filesystem::path& deviceFolder) {
    TextUses uses;
    for (const ProjectMaskElement& e : data.maskElements) {
        const RowView view(e);
        ForEachReference(view, kEveryFirmware, [&](const ElementReference& r, std::size_t index, std::uint32_t id) {
            // ID 0 means that the field names no text; menus and alarm lines below follow the same
            // convention.
            if ((r.kind != RefKind::Text && r.kind != RefKind::FormatText) || id == 0) {
                return;
            }
            // The index is shown only for a reference with several entries, e.g. "name[2]" for
            // index 2, and plain "name" for a single one.
            const std::string field =
                r.nEntries > 1 ? fmt::format("{}[{}]", r.pszField, index) : std::string(r.pszField);
            uses[id].push_back(
                fmt::format("mask '{}', element {} (ID {}), field {}", e.strMask, e.nField, e.nId, field));
        });
    }
    // Menus and alarms are read from the device folder, so without one the mask uses are the whole
    // result.
    if (deviceFolder.empty()) {
        return uses;
    }
    FileSystem& fs = FileSystem::instance();
    for (const ProjectFileEntry& menu : data.menus) {
        CETNFactory factory;
        CResMenu tree(factory);
        const std::filesystem::path file = deviceFolder / "MENUS" / menu.strFile;
        // A menu file that is absent or does not load is passed over; its uses are then missing
        // from the result, and no error is reported.
        if (fs.exists(file) && tree.Load(file.string())) {
            AddMenuUses(tree.Root(), fmt::format("menu '{}' (ID {})", menu.strFile, menu.nId), uses);
        }
    }
    const std::filesystem::path alarms = deviceFolder / "Alarm.adf";
    if (const std::optional<std::string> text = fs.exists(alarms) ? fs.readFile(alarms) : std::nullopt) {
        std::size_t nLine = 0;
        for (const std::string_view line : TextLines(*text)) {
            // Counted before the line is parsed, so lines that hold no alarm count too and the
            // number matches what an editor shows, starting at 1.
            ++nLine;
            const std::optional<AlarmLine> alarm = ParseAlarmLine(line);
            if (alarm && alarm->nText != 0) {
                uses[alarm->nText].push_back(fmt::format("alarm entry {} (Alarm.adf, line {})", alarm->nEntry, nLine));
            }
        }
    }
    return uses;
}

std::string LanguageTag(std::uint16_t language) {
    for (const LanguageTagEntry& e : kLanguageTags) {
        if (e.nCode == language)
            return e.pszTag;
    }
    return fmt::format("{}{}", kPrivateTagPrefix, language);
}

std::optional<std::uint16_t> LanguageCodeOf(std::string_view tagOrCode) {
    // Digits are tried first, so any code from 1 to 65535 is accepted, in the table or not. After
    // that "de-de" finds 1031 through the table and "X-LCID-1037" gives 1037 through the prefix.
    if (const auto code = ParseCode(tagOrCode)) {
        return code;
    }
    for (const LanguageTagEntry& e : kLanguageTags) {
        if (equalsIgnoreCase(tagOrCode, e.pszTag))
            return e.nCode;
    }
    if (tagOrCode.size() > kPrivateTagPrefix.size() &&
        equalsIgnoreCase(tagOrCode.substr(0, kPrivateTagPrefix.size()), kPrivateTagPrefix)) {
        return ParseCode(tagOrCode.substr(kPrivateTagPrefix.size()));
    }
    return std::nullopt;
}

std::string ExportXliff(const ProjectData& data, std::uint16_t target, const TextUses& uses) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node xliff = doc.append_child("xliff");
    xliff.append_attribute("version") = "1.2";
    xliff.append_attribute("xmlns") = kXliffNamespace;
    pugi::xml_node file = xliff.append_child("file");
    file.append_attribute("original") = std::string(kProjectDatabaseFile).c_str();
    file.append_attribute("source-language") = LanguageTag(data.nDefaultLanguage).c_str();
    file.append_attribute("target-language") = LanguageTag(target).c_str();
    file.append_attribute("datatype") = "plaintext";
    pugi::xml_node body = file.append_child("body");
    for (const ProjectText& t : data.texts) {
        if (t.nId >= kBuiltinTextFirst) {
            continue;  // built-in formats and generated texts: no project text to translate
        }
        const auto translation = t.mapTexts.find(target);
        // An empty translation is treated like a missing one: the unit gets no approved attribute,
        // and its target stays empty with the state "needs-translation". ImportXliff skips just
        // that combination, so an untouched unit changes nothing when it comes back.
        const bool bTranslated = translation != t.mapTexts.end() && !translation->second.empty();
        pugi::xml_node unit = body.append_child("trans-unit");
        unit.append_attribute("id") = std::to_string(t.nId).c_str();
        unit.append_attribute("xml:space") = "preserve";
        if (bTranslated) {
            unit.append_attribute("approved") = "yes";
        }
        // A hint for the translator's tool. The import does not read it; it measures the texts
        // itself in UTF-16 units.
        unit.append_attribute("maxwidth") = kPanelTextWidth;
        unit.append_attribute("size-unit") = "char";
        const auto source = t.mapTexts.find(data.nDefaultLanguage);
        // A text without an entry in the default language is still exported, with an empty source.
        unit.append_child("source").text() = source == t.mapTexts.end() ? "" : source->second.c_str();
        pugi::xml_node targetNode = unit.append_child("target");
        targetNode.append_attribute("state") = bTranslated ? "translated" : "needs-translation";
        if (bTranslated) {
            targetNode.text() = translation->second.c_str();
        }
        if (const auto used = uses.find(t.nId); used != uses.end() && !used->second.empty()) {
            std::string note = "used by ";
            for (std::size_t i = 0; i < used->second.size(); ++i) {
                note += (i == 0 ? "" : "; ") + used->second[i];
            }
            pugi::xml_node noteNode = unit.append_child("note");
            noteNode.append_attribute("from") = "developer";
            noteNode.text() = note.c_str();
        }
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

// A text ID of the built-in range names no project text: the export leaves them out.
std::optional<XliffImport> ImportXliff(std::string_view document, ProjectData& data, std::string* error) {
    // Every refusal happens before the last loop, the only place that writes to data, so a refused
    // document leaves the project's texts as they were.
    const auto refuse = [error](std::string reason) -> std::optional<XliffImport> {
        if (error != nullptr) {
            *error = std::move(reason);
        }
        return std::nullopt;
    };
    pugi::xml_document doc;
    // parse_ws_pcdata keeps nodes of white space alone. Without it a target holding a single space
    // would be read as empty, and the space would be lost.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(document.data(), document.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!parsed) {
        return refuse(fmt::format("not an XML document: {} at byte {}", parsed.description(), parsed.offset));
    }
    const pugi::xml_node xliff = doc.child("xliff");
    if (!xliff || std::string_view(xliff.attribute("version").value()) != "1.2") {
        return refuse("not an XLIFF 1.2 document (root element xliff, version=\"1.2\")");
    }
    const pugi::xml_node file = xliff.child("file");
    if (!file || file.next_sibling("file")) {
        return refuse("an XLIFF document of one file element is expected");
    }
    const std::string_view targetTag = file.attribute("target-language").value();
    const std::optional<std::uint16_t> target = LanguageCodeOf(targetTag);
    if (!target) {
        return refuse(fmt::format("unknown target language '{}'", targetTag));
    }
    // Storing the targets under the default language would overwrite the source texts themselves.
    if (*target == data.nDefaultLanguage) {
        return refuse(fmt::format("the target language {} is the default language, the source of every text", *target));
    }
    // Targets are gathered here first and applied after the last unit has passed. Should an ID
    // occur twice, the later target replaces the earlier one.
    std::map<std::uint32_t, std::string> targets;
    std::map<std::uint32_t, std::string> unapproved;  // text ID -> what marks it
    for (const pugi::xml_node& unit : file.child("body").children("trans-unit")) {
        const std::string_view idText = unit.attribute("id").value();
        const std::optional<std::uint32_t> id = ParseId(idText);
        // An unreadable ID matches nothing, and neither does one of the built-in range. A single
        // such unit refuses the whole document.
        const auto text = std::find_if(data.texts.begin(), data.texts.end(), [&id](const ProjectText& t) {
            return id && t.nId == *id && *id < kBuiltinTextFirst;
        });
        if (!id || text == data.texts.end()) {
            return refuse(fmt::format("trans-unit '{}' names no text of the project", idText));
        }
        const pugi::xml_node targetNode = unit.child("target");
        if (!targetNode) {
            continue;
        }
        std::string value = TextOf(targetNode);
        const std::string_view state = targetNode.attribute("state").value();
        // Both conditions are needed: an empty target whose state is not unfinished goes on and is
        // stored, which clears the translation.
        if (value.empty() && IsUnfinishedState(state)) {
            continue;  // no translation yet: the text stays as it is
        }
        // Counted in UTF-16 units, not bytes or characters: "ä" is one unit, an emoji outside the
        // basic plane two.
        if (utf8ToUtf16(value).size() > ProjectLimits::kTextUnits) {
            return refuse(fmt::format("the target of trans-unit {} is longer than the {} UTF-16 units a text may have",
                                      *id, ProjectLimits::kTextUnits));
        }
        targets[*id] = std::move(value);
        const std::string_view approved = unit.attribute("approved").value();
        // The mark does not hold the text back; it is imported all the same and listed in
        // unapprovedTexts. An unfinished state takes precedence over approved="no" as the reason
        // given.
        if (IsUnfinishedState(state)) {
            unapproved[*id] = fmt::format("state '{}'", state);
        } else if (approved == "no") {
            unapproved[*id] = "approved=\"no\"";
        }
    }
    XliffImport result;
    result.nLanguage = *target;
    result.unapprovedTexts.assign(unapproved.begin(), unapproved.end());
    for (ProjectText& t : data.texts) {
        const auto it = targets.find(t.nId);
        if (it == targets.end()) {
            continue;
        }
        const auto old = t.mapTexts.find(*target);
        // A text that had no entry in this language counts as changed, even when the new value is
        // empty. Importing the same document again counts 0.
        if (old == t.mapTexts.end() || old->second != it->second) {
            ++result.nChanged;
            // Over the panel's limit, yet within kTextUnits, a text is stored in full and only
            // reported. An overlong text that was already there unchanged is not listed.
            if (utf8ToUtf16(it->second).size() > kPanelTextUnits) {
                result.longTexts.push_back(t.nId);
            }
        }
        t.mapTexts[*target] = it->second;
    }
    return result;
}

}  // namespace tarvik
