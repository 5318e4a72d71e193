// The field tables of docs/project-model.md and the field definitions of
// docs/project.schema.json, written from the element field catalogue, so that
// neither can drift from it: the generator of scripts/gen-docs.sh and the tests
// that compare the files with it share this.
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

// `schema` (the text of docs/project.schema.json) with its catalogue parts
// written from the catalogue: "backgroundFields", one "fields.<type name>" per
// element type with fields, and the element's alternatives by type (each type's
// fields, and no fields for a type without a catalogue). Nothing for a text
// that is no JSON object with "$defs".
std::optional<std::string> SchemaWithCatalogueFields(std::string_view schema);

// The text between the two marker lines of `page` (without them); nothing when
// the markers are missing or out of order.
std::optional<std::string> GeneratedPart(std::string_view page);

// `page` with the text between its markers replaced by `part`; nothing when the
// markers are missing or out of order.
std::optional<std::string> ReplaceGeneratedPart(std::string_view page, std::string_view part);

}  // namespace tarvik::test
