// The element field catalogue of the mask field table: per element type, the
// named fields of the 472-byte mask element structure (name <-> offset <->
// width). One table drives packing, unpacking, the JSON project format, the
// checks, the documentation and the record writers; the tables themselves are in
// element_catalogue.h, where adding a field is one line.
#pragma once

#include "services/element_catalogue.h"
#include "services/project_records.h"
#include "services/project_types.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

struct ElementTypeInfo {
    std::uint32_t nCode;
    const char* pszName;  // name in the JSON project format
    std::span<const CatalogueField> fields;
};

std::size_t FieldWidth(FieldKind kind);
const char* FieldKindName(FieldKind kind);
bool FieldValueFits(FieldKind kind, std::int64_t value);
// The values a field takes: nCount, or for a text at most nCount - 1 characters.
bool FieldCountFits(const CatalogueField& f, std::size_t count);

// The common fields, stored as columns of the mask field table (for reference
// and the documentation: maskName, field, id, type, x, y, userType, logicalId, kind).
std::span<const CatalogueField> CommonMaskFields();
// Every element type with a catalogue (codes 0 to 16); types without own
// fields so far have an empty field list.
std::span<const ElementTypeInfo> ElementTypes();
const ElementTypeInfo* FindElementType(std::uint32_t code);
const ElementTypeInfo* FindElementType(std::string_view name);
const CatalogueField* FindField(std::uint32_t typeCode, std::string_view name);
// Entry `index` of a field of the structure, as the field's kind reads it.
std::int64_t ReadFieldValue(const MaskStructure& s, const CatalogueField& f, std::size_t index = 0);
// True when every field of every type lies inside the structure and no two
// fields (common ones included) of a type overlap; the first fault in `error`.
bool CheckCatalogue(std::string* error);

// Packs a mask field row into its structure: zeros, the unnamed bytes, the
// common fields, then the named fields of the element type.
void PackMaskStructure(const ProjectMaskElement& e, MaskStructure& out);
// The row of a structure: common fields, named fields that are not zero, and
// the non-zero bytes no field covers. PackMaskStructure(UnpackMaskStructure(s))
// gives s back (the name blank-padded to 30 characters).
ProjectMaskElement UnpackMaskStructure(const MaskStructure& s);

// The type-specific fields as the database stores them: a JSON object text
// {"name":value,"array":[v,...]} in catalogue order, zero fields left out.
std::string EncodeFieldsText(std::uint32_t typeCode, const std::map<std::string, std::vector<std::int64_t>>& fields);
// Reads that text back; false (and `error`) for text that is not such an object.
bool DecodeFieldsText(std::string_view text, std::map<std::string, std::vector<std::int64_t>>& out, std::string* error);
// Writes the fields of the text straight into a structure (the fast path of
// delivery). Names the type's catalogue does not know are counted in `unknown`.
bool PackFieldsText(std::string_view text, std::uint32_t typeCode, LeWriter& w, int* unknown, std::string* error);

// Validates one row's named fields against the catalogue: the first unknown
// name, wrong number of values or value out of range, as "name: reason".
std::optional<std::string> CheckElementFields(const ProjectMaskElement& e);

}  // namespace tarvik
