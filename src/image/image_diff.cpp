// The record-level difference of two images; see image_diff.h.
#include "image/image_diff.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace tarvik {

namespace {

using json = nlohmann::ordered_json;

// A record's key: type code, resource ID, its place among records with both.
using RecordKey = std::tuple<std::uint16_t, std::uint32_t, std::size_t>;

// The records in image order with their keys, and the same by key.
struct KeyedRecords {
    // Both members point into the records of the inspection passed to RecordsByKey, so that
    // inspection must outlive this struct and its record vector must not change meanwhile.
    std::vector<std::pair<RecordKey, const InspectedRecord*>> inOrder;
    // Holds the same entries as inOrder. The place in the key makes each key unique, so no
    // duplicate is dropped when the map is filled.
    std::map<RecordKey, const InspectedRecord*> byKey;
};

KeyedRecords RecordsByKey(const ImageInspection& in) {
    KeyedRecords out;
    std::map<std::pair<std::uint16_t, std::uint32_t>, std::size_t> seen;
    for (const InspectedRecord& r : in.records) {
        if (!r.strProblem.empty()) {
            continue;  // a record the walk could not step over has no bytes to compare
        }
        // The counter starts at 0 for each pair: two records of type 3 with ID 7 get the keys (3,
        // 7, 0) and (3, 7, 1). Records skipped above take no place. Pairing is by place, not by
        // content: if the new image loses the first of the two, its remaining one is compared with
        // the old first, and place 1 is reported as removed.
        const RecordKey key{r.hdr.nTyp, r.hdr.nResID, seen[{r.hdr.nTyp, r.hdr.nResID}]++};
        out.inOrder.emplace_back(key, &r);
        out.byKey.emplace(key, &r);
    }
    return out;
}

// Cuts the record to what the file holds: offset 90 and length 20 in a file of 100 bytes give 10
// bytes. Taking the minimum with the remaining size keeps subspan within its precondition and
// avoids adding offset and length.
std::span<const std::uint8_t> RecordBytes(const InspectedRecord& r, std::span<const std::uint8_t> file) {
    if (r.nOffset >= file.size()) {
        return {};
    }
    return file.subspan(r.nOffset, std::min<std::size_t>(r.hdr.nLength, file.size() - r.nOffset));
}

// Fields by their name and, for a name that comes more than once, its place.
std::map<std::pair<std::string, std::size_t>, const DecodedField*> FieldsByName(const InspectedRecord& r) {
    std::map<std::pair<std::string, std::size_t>, const DecodedField*> out;
    // A record without decoding gives an empty map, so when only one side is decoded, all its
    // fields count as present on that side alone.
    if (!r.decoding) {
        return out;
    }
    std::map<std::string, std::size_t> seen;
    for (const DecodedField& f : r.decoding->fields) {
        out.emplace(std::pair{f.strName, seen[f.strName]++}, &f);
    }
    return out;
}

// A null pointer stands for the side that lacks the field; its value then stays JSON null, which
// the output forms rely on.
FieldChange MakeFieldChange(std::string_view name, const DecodedField* a, const DecodedField* b) {
    FieldChange c;
    std::tie(c.strPart, c.strName) = SplitFieldName(name);
    if (a != nullptr) {
        c.oldValue = a->value;
        c.strOldText = a->strText;
    }
    if (b != nullptr) {
        c.newValue = b->value;
        c.strNewText = b->strText;
    }
    return c;
}

// The decoded fields that differ, in the order of the old record's fields, then the new ones'.
void CompareFields(const InspectedRecord& a, const InspectedRecord& b, RecordChange& change) {
    const auto oldFields = FieldsByName(a);
    const auto newFields = FieldsByName(b);
    if (a.decoding) {
        // Counts names again in the same field order as FieldsByName, so the second "x" of the old
        // record looks up the second "x" of the new one. The two numberings must stay alike.
        std::map<std::string, std::size_t> seen;
        for (const DecodedField& f : a.decoding->fields) {
            const auto it = newFields.find({f.strName, seen[f.strName]++});
            if (it == newFields.end()) {
                change.fields.push_back(MakeFieldChange(f.strName, &f, nullptr));
            } else if (it->second->value != f.value) {
                // Only the values decide: a field that merely moved to another offset, or whose
                // text form alone differs, is not listed.
                change.fields.push_back(MakeFieldChange(f.strName, &f, it->second));
            }
        }
    }
    if (b.decoding) {
        std::map<std::string, std::size_t> seen;
        for (const DecodedField& f : b.decoding->fields) {
            // Fields found on both sides were already compared in the first loop, so only those
            // the old record lacks are added here.
            if (!oldFields.contains({f.strName, seen[f.strName]++})) {
                change.fields.push_back(MakeFieldChange(f.strName, nullptr, &f));
            }
        }
    }
}

// Positions past the end of the shorter record count as differing: 8 bytes against 12 that begin
// with the same 8 give a count of 4 and a first offset of 8.
void CompareBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, RecordChange& change) {
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (i >= a.size() || i >= b.size() || a[i] != b[i]) {
            if (!change.nFirstByteDiffering) {
                change.nFirstByteDiffering = i;
            }
            ++change.nBytesDiffering;
        }
    }
}

std::string TypeLabel(std::uint16_t nTyp) {
    const std::string_view name = ResTypeName(nTyp);
    return name.empty() ? std::string("unknown") : std::string(name);
}

std::string KindName(RecordChange::Kind kind) {
    switch (kind) {
        case RecordChange::Kind::Added:
            return "added";
        case RecordChange::Kind::Removed:
            return "removed";
        case RecordChange::Kind::Changed:
            return "changed";
    }
    return {};
}

std::string ValueText(const json& value, const std::string& text) {
    // Must come before the text test, since a missing side has no text either.
    if (value.is_null()) {
        return "(none)";
    }
    if (!text.empty()) {
        return text;
    }
    // The replace handler puts a substitute character for invalid UTF-8 in a string value; the
    // default handler would throw.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::pair<std::string, std::string> SplitFieldName(std::string_view name) {
    // The first "]." wins, so "a[1].b[2].c" gives "a[1]" and "b[2].c". In "entry[3].eValue" the
    // match is at 7: the part keeps the bracket (8 characters) and the name starts at 9, after the
    // dot.
    if (const std::size_t at = name.find("]."); at != std::string_view::npos) {
        return {std::string(name.substr(0, at + 1)), std::string(name.substr(at + 2))};
    }
    if (const std::size_t at = name.find(": "); at != std::string_view::npos) {
        return {std::string(name.substr(0, at)), std::string(name.substr(at + 2))};
    }
    return {std::string(), std::string(name)};
}

// Removed and changed records come in the order of the old image, then the added ones in the order
// of the new image.
ImageDiff DiffImages(const ImageInspection& oldImage, std::span<const std::uint8_t> oldFile,
                     const ImageInspection& newImage, std::span<const std::uint8_t> newFile) {
    ImageDiff diff;
    const auto oldRecords = RecordsByKey(oldImage);
    const auto newRecords = RecordsByKey(newImage);
    auto base = [](RecordChange::Kind kind, const RecordKey& key) {
        RecordChange c;
        c.eKind = kind;
        // The order of the targets must match the element order of RecordKey.
        std::tie(c.nTyp, c.nResID, c.nOccurrence) = key;
        return c;
    };
    for (const auto& [key, pOld] : oldRecords.inOrder) {
        const InspectedRecord& r = *pOld;
        const auto it = newRecords.byKey.find(key);
        if (it == newRecords.byKey.end()) {
            RecordChange c = base(RecordChange::Kind::Removed, key);
            c.nOldLength = r.hdr.nLength;
            diff.changes.push_back(std::move(c));
            continue;
        }
        const std::span<const std::uint8_t> a = RecordBytes(r, oldFile);
        const std::span<const std::uint8_t> b = RecordBytes(*it->second, newFile);
        // The four-iterator form also compares the lengths. Equal bytes end the matter before any
        // field is looked at.
        if (std::equal(a.begin(), a.end(), b.begin(), b.end())) {
            continue;
        }
        RecordChange c = base(RecordChange::Kind::Changed, key);
        c.nOldLength = r.hdr.nLength;
        c.nNewLength = it->second->hdr.nLength;
        CompareFields(r, *it->second, c);
        // Bytes are counted only when no field differs, so a change carries either fields or a
        // byte count, not both.
        if (c.fields.empty()) {
            CompareBytes(a, b, c);  // what changed lies outside the decoded fields
        }
        diff.changes.push_back(std::move(c));
    }
    for (const auto& [key, pNew] : newRecords.inOrder) {
        if (!oldRecords.byKey.contains(key)) {
            RecordChange c = base(RecordChange::Kind::Added, key);
            c.nNewLength = pNew->hdr.nLength;
            diff.changes.push_back(std::move(c));
        }
    }
    return diff;
}

std::string FormatDiffText(const ImageDiff& diff, std::string_view oldName, std::string_view newName) {
    std::string s = fmt::format("--- {}\n+++ {}\n", oldName, newName);
    // Indexed by the numeric value of Kind, so the summary line at the end depends on the
    // enumerators staying in the order Added, Removed, Changed.
    std::size_t counts[3] = {};
    for (const RecordChange& c : diff.changes) {
        ++counts[static_cast<int>(c.eKind)];
        s += fmt::format("{:<8} {} {} (type {}){}", KindName(c.eKind), TypeLabel(c.nTyp), c.nResID, c.nTyp,
                         c.nOccurrence != 0 ? fmt::format(" #{}", c.nOccurrence + 1) : std::string());
        switch (c.eKind) {
            case RecordChange::Kind::Added:
                s += fmt::format(", {} bytes\n", c.nNewLength);
                // Continues the loop over the changes, not the switch, so the field and byte lines
                // below are reached for changed records only.
                continue;
            case RecordChange::Kind::Removed:
                s += fmt::format(", {} bytes\n", c.nOldLength);
                continue;
            case RecordChange::Kind::Changed:
                s += c.nOldLength == c.nNewLength ? fmt::format(", {} bytes\n", c.nNewLength)
                                                  : fmt::format(", {} -> {} bytes\n", c.nOldLength, c.nNewLength);
                break;
        }
        // The part of the previous field. A heading is printed when the part changes, so a part
        // whose fields are interrupted by others gets its heading again.
        std::string part;
        for (const FieldChange& f : c.fields) {
            if (!f.strPart.empty() && f.strPart != part) {
                s += fmt::format("    {}:\n", f.strPart);
            }
            part = f.strPart;
            s += fmt::format("    {}{}: {} -> {}\n", f.strPart.empty() ? "" : "  ", f.strName,
                             ValueText(f.oldValue, f.strOldText), ValueText(f.newValue, f.strNewText));
        }
        if (c.nFirstByteDiffering) {
            s += fmt::format("    {} byte(s) differ, the first at record offset {}\n", c.nBytesDiffering,
                             *c.nFirstByteDiffering);
        }
    }
    s += fmt::format("{} added, {} removed, {} changed\n", counts[0], counts[1], counts[2]);
    return s;
}

json DiffJson(const ImageDiff& diff, std::string_view oldName, std::string_view newName) {
    // Made an array explicitly so that a diff without changes is written as [] and not as null.
    json changes = json::array();
    for (const RecordChange& c : diff.changes) {
        // The occurrence is zero-based here, while the text form shows place 1 as "#2". A length
        // is null, not 0, on the side where the record does not exist.
        json rec = {{"change", KindName(c.eKind)},
                    {"type", c.nTyp},
                    {"type_name", ResTypeName(c.nTyp)},
                    {"id", c.nResID},
                    {"occurrence", c.nOccurrence},
                    {"old_length", c.eKind == RecordChange::Kind::Added ? json(nullptr) : json(c.nOldLength)},
                    {"new_length", c.eKind == RecordChange::Kind::Removed ? json(nullptr) : json(c.nNewLength)}};
        if (c.eKind == RecordChange::Kind::Changed) {
            json fields = json::array();
            for (const FieldChange& f : c.fields) {
                json field = {{"part", f.strPart}, {"name", f.strName}, {"old", f.oldValue}, {"new", f.newValue}};
                fields.push_back(std::move(field));
            }
            rec["fields"] = std::move(fields);
            // The two byte keys are present only when the byte comparison ran; readers of the JSON
            // must treat them as optional.
            if (c.nFirstByteDiffering) {
                rec["bytes_differing"] = c.nBytesDiffering;
                rec["first_byte_differing"] = *c.nFirstByteDiffering;
            }
        }
        changes.push_back(std::move(rec));
    }
    return json{{"old", std::string(oldName)},
                {"new", std::string(newName)},
                {"same", diff.same()},
                {"changes", std::move(changes)}};
}

}  // namespace tarvik
