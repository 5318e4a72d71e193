// The field tables of docs/project-model.md, written from the element field
// catalogue, so that the page cannot drift from it: the generator of
// scripts/gen-docs.sh and the test that compares the page with it share this.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::test {

// The lines that open and close the generated part of the page.
inline constexpr std::string_view kCatalogueBegin =
    "<!-- element field tables: begin (written by scripts/gen-docs.sh from src/services/project_catalogue.cpp; "
    "do not edit) -->";
inline constexpr std::string_view kCatalogueEnd = "<!-- element field tables: end -->";

// The Markdown of every element type's field table, in type code order, and
// the line on the types without fields. Faults of the notes kept beside the
// catalogue (a note for a field the catalogue lacks, a field of a noted type
// without a note) go to `faults`.
std::string CatalogueTablesMarkdown(std::vector<std::string>* faults = nullptr);

// The text between the two marker lines of `page` (without them); nothing when
// the markers are missing or out of order.
std::optional<std::string> GeneratedPart(std::string_view page);

// `page` with the text between its markers replaced by `part`; nothing when the
// markers are missing or out of order.
std::optional<std::string> ReplaceGeneratedPart(std::string_view page, std::string_view part);

}  // namespace tarvik::test
