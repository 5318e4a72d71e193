// The translation round trip of a device's texts: one XLIFF 1.2 file per
// target language, the default language as the source, one trans-unit per
// text whose id is the text ID (docs/tools.md).
#pragma once

#include "services/project_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The language tag of a language code (1031 "de-DE"); "x-lcid-NNNN" for a code the table lacks.
std::string LanguageTag(std::uint16_t language);
// The language code of a tag (compared ignoring case) or of a decimal code; nothing when unknown.
std::optional<std::uint16_t> LanguageCodeOf(std::string_view tagOrCode);

// The XLIFF document of the project's texts for `target`: every text below the
// built-in range with its default-language text as source and, when it has
// one, its text in `target` as target.
std::string ExportXliff(const ProjectData& data, std::uint16_t target);

struct XliffImport {
    std::uint16_t nLanguage = 0;  // the file's target language
    std::size_t nChanged = 0;     // texts whose target text differed from the database's
    // Text IDs whose new text is longer than the 255 UTF-16 units the panel keeps.
    std::vector<std::uint32_t> longTexts;
};

// Takes the targets of the document into `data`. Refuses (nothing, `error`,
// where given, says why, `data` unchanged) a document that is no XLIFF 1.2, names no or the
// default language as target, holds a trans-unit whose id is no text of the
// project, or a target longer than the database keeps. A trans-unit without a
// target leaves its text as it is.
std::optional<XliffImport> ImportXliff(std::string_view document, ProjectData& data, std::string* error = nullptr);

}  // namespace tarvik
