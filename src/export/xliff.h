// The translation round trip of a device's texts: one XLIFF 1.2 file per
// target language, the default language as the source, one trans-unit per
// text whose id is the text ID (docs/tools.md).
#pragma once

#include "services/project_types.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The language tag of a language code (1031 "de-DE"); "x-lcid-NNNN" for a code the table lacks.
std::string LanguageTag(std::uint16_t language);
// The language code of a tag (compared ignoring case) or of a decimal code; nothing when unknown.
std::optional<std::uint16_t> LanguageCodeOf(std::string_view tagOrCode);

// Where the texts are used, by text ID, each place as a translator reads it:
// "mask 'HAUPT', element 7 (ID 1007), field text1", "menu 'hauptmenue.mnu' (ID 1)",
// "alarm entry 3 (Alarm.adf, line 3)".
using TextUses = std::map<std::uint32_t, std::vector<std::string>>;

// The uses of the project's texts by its mask elements (every text reference of
// the element reference table), by the items of its menu files and by the lines
// of Alarm.adf in `deviceFolder` (empty: the masks only). A file that is missing
// or cannot be read adds nothing.
TextUses FindTextUses(const ProjectData& data, const std::filesystem::path& deviceFolder);

// The XLIFF document of the project's texts for `target`: every text below the
// built-in range with its default-language text as source and a target: the
// text in `target` with state "translated" and the unit approved where it has
// one, an empty target with state "needs-translation" where it has none. Every
// unit carries maxwidth="255" size-unit="char" (what the panel keeps) and a
// note naming its uses, where `uses` has some.
std::string ExportXliff(const ProjectData& data, std::uint16_t target, const TextUses& uses = {});

struct XliffImport {
    std::uint16_t nLanguage = 0;  // the file's target language
    std::size_t nChanged = 0;     // texts whose target text differed from the database's
    // Text IDs whose new text is longer than the 255 UTF-16 units the panel keeps.
    std::vector<std::uint32_t> longTexts;
    // Text IDs taken from a target not yet approved (approved="no", or a state
    // "needs-review-..." or "needs-adaptation"...), with that state.
    std::vector<std::pair<std::uint32_t, std::string>> unapprovedTexts;
};

// Takes the targets of the document into `data`. Refuses (nothing, `error`,
// where given, says why, `data` unchanged) a document that is no XLIFF 1.2, names no or the
// default language as target, holds a trans-unit whose id is no text of the
// project, or a target longer than the database keeps. A trans-unit without a
// target, or with an empty one whose state is "needs-translation" or "new",
// leaves its text as it is.
std::optional<XliffImport> ImportXliff(std::string_view document, ProjectData& data, std::string* error = nullptr);

}  // namespace tarvik
