// The references of mask elements as one table, read by the mask compiler and by the
// project linter: per element type, which catalogue field names which kind of object,
// under which condition, from which firmware on, and the compiler's message for a
// reference that points nowhere. Both walk the rows in the compiler's order.
#pragma once

#include "app/firmware.h"
#include "services/project_catalogue.h"
#include "services/project_records.h"
#include "services/project_types.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <span>
#include <string_view>

namespace tarvik {

// The linter's firmware: every rule that some firmware has applies.
inline constexpr int kEveryFirmware = INT_MAX;

struct ElementReference;

// What a rule reads of an element: its kind (the common field at 0x44) and its named
// fields, from the structure (the compiler) or from the project row (the linter).
class ElementView {
public:
    virtual std::uint32_t Type() const = 0;
    virtual std::uint32_t Kind() const = 0;
    // The value of a catalogue field of the element's type ("kind": the common field);
    // entry `index` of an array.
    virtual std::int64_t Field(std::string_view name, std::size_t index = 0) const = 0;
    // Entry `index` of the row's own field.
    virtual std::int64_t FieldOf(const ElementReference& r, std::size_t index) const;

protected:
    ~ElementView() = default;
};

// An element structure read through the catalogue. A name the catalogue lacks reads
// 0 and is noted (UnknownField), so a test can prove every rule names real fields.
class StructureView final : public ElementView {
public:
    explicit StructureView(const MaskStructure& s) : m_s(s) {}
    std::uint32_t Type() const override { return m_s.elementType(); }
    std::uint32_t Kind() const override { return m_s.kind(); }
    std::int64_t Field(std::string_view name, std::size_t index = 0) const override;
    std::int64_t FieldOf(const ElementReference& r, std::size_t index) const override;
    std::string_view UnknownField() const { return m_unknown; }

private:
    const MaskStructure& m_s;
    mutable std::string_view m_unknown;
};

// A row of the project's mask field table (fields that are zero are left out of it).
class RowView final : public ElementView {
public:
    explicit RowView(const ProjectMaskElement& e) : m_e(e) {}
    std::uint32_t Type() const override { return m_e.nType; }
    std::uint32_t Kind() const override { return m_e.nKind; }
    std::int64_t Field(std::string_view name, std::size_t index = 0) const override;

private:
    const ProjectMaskElement& m_e;
};

// What a row checks. FormatText: a text, which the compiler checks only for data points
// of certain types (the element's "dataPoint"). EepromAddress: the place of the EEPROM
// check among the references. Refusal: the element is dropped (with the row's message,
// when it has one) and nothing after the row is checked.
enum class RefKind : std::uint8_t { DataPoint, Font, Bitmap, Text, Mask, Menu, FormatText, EepromAddress, Refusal };

using ElementCondition = bool (*)(const ElementView&);

struct ElementReference {
    std::uint32_t nType;
    const char* pszField;  // catalogue field of the type; "kind": the common field
    RefKind kind;
    bool bZeroCounts;                // a zero names an object too (checked and reported)
    ElementCondition applies;        // nullptr: always
    int nFromFirmware = 0;           // the row holds from this firmware on
    int nBeforeFirmware = 0;         // ... and below this one (0: no upper end)
    int nMessage = 0;                // the compiler's message (string ID); 0: the linter's rule only
    std::uint8_t nEntries = 1;       // entries of an array field
    const char* pszCount = nullptr;  // for an array: the field counting the entries in use
    bool bInTurnWithNext = false;    // entries checked in turn with the next row's, entry by entry
};

// What a row's reference names, as the messages call it ("data point", "text": a format
// text is a text); nullptr for the rows that are no reference (the EEPROM check, a refusal).
const char* ObjectNoun(RefKind kind);

// Every row, grouped by element type, in the order the compiler checks them.
std::span<const ElementReference> ElementReferences();
// The rows of one element type.
std::span<const ElementReference> ReferencesOf(std::uint32_t type);

// Whether a row holds for the element at the firmware.
bool RowHolds(const ElementReference& r, const ElementView& e, int firmware);
// How many entries of the row's field are references.
std::size_t EntriesOf(const ElementReference& r, const ElementView& e);

// Calls visit(row, index, id) for every reference the rows of the element's type make
// at the firmware, in order (a zero left out unless the row counts it; the EEPROM and
// refusal rows with id 0). Returns false when a refusal row held: the element is dropped.
template <typename Visit>
bool ForEachReference(const ElementView& e, int firmware, Visit&& visit) {
    const std::span<const ElementReference> rows = ReferencesOf(e.Type());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const ElementReference& r = rows[k];
        const bool bPaired = r.bInTurnWithNext && k + 1 < rows.size();
        const ElementReference* next = bPaired ? &rows[k + 1] : nullptr;
        const bool bHolds = RowHolds(r, e, firmware);
        const bool bNextHolds = next != nullptr && RowHolds(*next, e, firmware);
        if (bPaired) {
            ++k;
        }
        if (!bHolds && !bNextHolds) {
            continue;
        }
        if (r.kind == RefKind::Refusal) {
            visit(r, std::size_t{0}, std::uint32_t{0});
            return false;
        }
        if (r.kind == RefKind::EepromAddress) {
            visit(r, std::size_t{0}, std::uint32_t{0});
            continue;
        }
        const std::size_t nOwn = bHolds ? EntriesOf(r, e) : 0;
        const std::size_t nNext = bNextHolds ? EntriesOf(*next, e) : 0;
        const auto check = [&](const ElementReference& row, std::size_t i) {
            const std::int64_t v = e.FieldOf(row, i);
            if (v != 0 || row.bZeroCounts) {
                visit(row, i, static_cast<std::uint32_t>(v));
            }
        };
        for (std::size_t i = 0; i < std::max(nOwn, nNext); ++i) {
            if (i < nOwn) {
                check(r, i);
            }
            if (i < nNext) {
                check(*next, i);
            }
        }
    }
    return true;
}

}  // namespace tarvik
