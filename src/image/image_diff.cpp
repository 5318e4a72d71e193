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

// Where a record lies and its key; the inspected record when the places come of an inspection.
struct RecordPlace {
    RecordKey key;
    std::size_t nOffset = 0;
    std::uint32_t nLength = 0;
    const InspectedRecord* pRecord = nullptr;
    std::size_t nContext = 0;  // the first record (its index) the walk decodes before it for its decoding
};

// The records in image order with their keys, and their indices by key.
class RecordPlaces {
public:
    void Add(const InspectedRecord& r, const InspectedRecord* kept) {
        if (!r.strProblem.empty()) {
            return;  // a record the walk could not step over has no bytes to compare
        }
        const std::size_t index = m_inOrder.size();
        // A text table is read with the rows of the ID table before it.
        const bool follows = r.hdr.nTyp == RES_TYPE_TEXT_TABLE && m_nIdTable < index;
        m_inOrder.push_back({{r.hdr.nTyp, r.hdr.nResID, 0}, r.nOffset, r.hdr.nLength, kept, follows ? m_nIdTable : index});
        if (r.hdr.nTyp == RES_TYPE_MULTILANGUAGE_ID_TABLE)
            m_nIdTable = index;
    }
    // After the last Add: each record's place among the records of its type and ID, and the index by key.
    void Index() {
        m_byKey.resize(m_inOrder.size());
        for (std::size_t i = 0; i < m_byKey.size(); ++i)
            m_byKey[i] = i;
        const auto typeAndId = [this](std::size_t i) {
            return std::pair(std::get<0>(m_inOrder[i].key), std::get<1>(m_inOrder[i].key));
        };
        std::stable_sort(m_byKey.begin(), m_byKey.end(),
                         [&](std::size_t a, std::size_t b) { return typeAndId(a) < typeAndId(b); });
        for (std::size_t k = 1; k < m_byKey.size(); ++k) {
            if (typeAndId(m_byKey[k]) == typeAndId(m_byKey[k - 1]))
                std::get<2>(m_inOrder[m_byKey[k]].key) = std::get<2>(m_inOrder[m_byKey[k - 1]].key) + 1;
        }
    }
    const std::vector<RecordPlace>& InOrder() const { return m_inOrder; }
    const RecordPlace* Find(const RecordKey& key) const {
        const auto it = std::lower_bound(m_byKey.begin(), m_byKey.end(), key,
                                         [this](std::size_t i, const RecordKey& k) { return m_inOrder[i].key < k; });
        return it != m_byKey.end() && m_inOrder[*it].key == key ? &m_inOrder[*it] : nullptr;
    }

private:
    std::vector<RecordPlace> m_inOrder;
    std::vector<std::size_t> m_byKey;
    std::size_t m_nIdTable = static_cast<std::size_t>(-1);  // the last ID table so far
};

RecordPlaces PlacesOf(const ImageInspection& in) {
    RecordPlaces out;
    for (const InspectedRecord& r : in.records)
        out.Add(r, &r);
    out.Index();
    return out;
}

// The places of an image file's records, none of them decoded.
RecordPlaces PlacesOf(std::span<const std::uint8_t> file) {
    RecordPlaces out;
    RecordVisitor visit;
    visit.begin = [&out](const InspectedRecord& r) { out.Add(r, nullptr); };
    ForEachInspectedRecord(file, {}, visit);
    out.Index();
    return out;
}

std::span<const std::uint8_t> RecordBytes(const RecordPlace& r, std::span<const std::uint8_t> file) {
    if (r.nOffset >= file.size()) {
        return {};
    }
    return file.subspan(r.nOffset, std::min<std::size_t>(r.nLength, file.size() - r.nOffset));
}

// Fields by their name and, for a name that comes more than once, its place.
std::map<std::pair<std::string, std::size_t>, const DecodedField*> FieldsByName(
    const std::optional<RecordDecoding>& decoding) {
    std::map<std::pair<std::string, std::size_t>, const DecodedField*> out;
    if (!decoding) {
        return out;
    }
    std::map<std::string, std::size_t> seen;
    for (const DecodedField& f : decoding->fields) {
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
void CompareFields(const std::optional<RecordDecoding>& a, const std::optional<RecordDecoding>& b,
                   RecordChange& change) {
    const auto oldFields = FieldsByName(a);
    const auto newFields = FieldsByName(b);
    if (a) {
        std::map<std::string, std::size_t> seen;
        for (const DecodedField& f : a->fields) {
            const auto it = newFields.find({f.strName, seen[f.strName]++});
            if (it == newFields.end()) {
                change.fields.push_back(MakeFieldChange(f.strName, &f, nullptr));
            } else if (it->second->value != f.value) {
                change.fields.push_back(MakeFieldChange(f.strName, &f, it->second));
            }
        }
    }
    if (b) {
        std::map<std::string, std::size_t> seen;
        for (const DecodedField& f : b->fields) {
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

// The places of the records of both images and their files.
struct Images {
    RecordPlaces oldPlaces;
    std::span<const std::uint8_t> oldFile;
    RecordPlaces newPlaces;
    std::span<const std::uint8_t> newFile;
};

// True when a record is removed, added or its bytes changed.
bool AnyChange(const Images& in) {
    std::size_t matched = 0;
    for (const RecordPlace& r : in.oldPlaces.InOrder()) {
        const RecordPlace* other = in.newPlaces.Find(r.key);
        if (other == nullptr) {
            return true;
        }
        const std::span<const std::uint8_t> a = RecordBytes(r, in.oldFile);
        const std::span<const std::uint8_t> b = RecordBytes(*other, in.newFile);
        if (!std::equal(a.begin(), a.end(), b.begin(), b.end())) {
            return true;
        }
        ++matched;
    }
    return matched != in.newPlaces.InOrder().size();
}

// The changes in order: the old image's records removed or changed, then the new image's records added.
// `compare` finds the changed fields of a pair of records whose bytes differ.
template <typename Compare, typename Change>
void ForEachChange(const Images& in, const Compare& compare, const Change& change) {
    auto base = [](RecordChange::Kind kind, const RecordKey& key) {
        RecordChange c;
        c.eKind = kind;
        std::tie(c.nTyp, c.nResID, c.nOccurrence) = key;
        return c;
    };
    for (const RecordPlace& r : in.oldPlaces.InOrder()) {
        const RecordPlace* other = in.newPlaces.Find(r.key);
        if (other == nullptr) {
            RecordChange c = base(RecordChange::Kind::Removed, r.key);
            c.nOldLength = r.nLength;
            change(std::move(c));
            continue;
        }
        const std::span<const std::uint8_t> a = RecordBytes(r, in.oldFile);
        const std::span<const std::uint8_t> b = RecordBytes(*other, in.newFile);
        if (std::equal(a.begin(), a.end(), b.begin(), b.end())) {
            continue;
        }
        RecordChange c = base(RecordChange::Kind::Changed, r.key);
        c.nOldLength = r.nLength;
        c.nNewLength = other->nLength;
        compare(r, *other, c);
        if (c.fields.empty()) {
            CompareBytes(a, b, c);  // what changed lies outside the decoded fields
        }
        change(std::move(c));
    }
    for (const RecordPlace& r : in.newPlaces.InOrder()) {
        if (in.oldPlaces.Find(r.key) == nullptr) {
            RecordChange c = base(RecordChange::Kind::Added, r.key);
            c.nNewLength = r.nLength;
            change(std::move(c));
        }
    }
}

// The changes of two image files, each record of a changed pair decoded when it is compared.
// A record of an image file decoded as the walk decodes it: after the records its decoding follows.
std::optional<RecordDecoding> DecodeInContext(const RecordPlaces& places, std::span<const std::uint8_t> file,
                                              const RecordPlace& r, DecoderTable decoders,
                                              const DecodedFieldSink* sink) {
    const DecodedFieldSink discard = [](const DecodedField&) {};
    for (std::size_t i = r.nContext; &places.InOrder()[i] != &r; ++i) {
        const RecordPlace& before = places.InOrder()[i];
        DecodeRecord(std::get<0>(before.key), RecordBytes(before, file), decoders, &discard);
    }
    return DecodeRecord(std::get<0>(r.key), RecordBytes(r, file), decoders, sink);
}

// CompareFields with the new record's fields taken one at a time as its decoder gives them: only the old
// record's decoding is kept, and of the new one's the fields that differ or are new.
void CompareFieldsAsDecoded(const std::optional<RecordDecoding>& a,
                            const std::function<bool(const DecodedFieldSink&)>& decodeNew, RecordChange& change) {
    std::map<std::pair<std::string_view, std::size_t>, std::size_t> oldIndex;  // (name, place) -> old field
    if (a) {
        std::map<std::string_view, std::size_t> seen;
        for (std::size_t i = 0; i < a->fields.size(); ++i) {
            const std::string_view name = a->fields[i].strName;
            oldIndex.emplace(std::pair{name, seen[name]++}, i);
        }
    }
    std::vector<bool> matched(a ? a->fields.size() : 0, false);
    std::map<std::size_t, DecodedField> differing;  // old field -> the new one
    std::vector<DecodedField> added;
    std::map<std::string, std::size_t> seen;
    const DecodedFieldSink sink = [&](const DecodedField& f) {
        const auto it = oldIndex.find({f.strName, seen[f.strName]++});
        if (it == oldIndex.end()) {
            added.push_back(f);
            return;
        }
        matched[it->second] = true;
        if (a->fields[it->second].value != f.value) {
            differing.emplace(it->second, f);
        }
    };
    if (!decodeNew(sink)) {
        added.clear();  // no decoder for the new record: it has no fields
    }
    if (a) {
        for (std::size_t i = 0; i < a->fields.size(); ++i) {
            const DecodedField& f = a->fields[i];
            if (!matched[i]) {
                change.fields.push_back(MakeFieldChange(f.strName, &f, nullptr));
            } else if (const auto d = differing.find(i); d != differing.end()) {
                change.fields.push_back(MakeFieldChange(f.strName, &f, &d->second));
            }
        }
    }
    for (const DecodedField& f : added) {
        change.fields.push_back(MakeFieldChange(f.strName, nullptr, &f));
    }
}

// The changes of two image files: of a pair of records whose bytes differ, the old one decoded whole, the
// new one's fields compared as they are decoded.
template <typename Change>
void ForEachFileChange(const Images& in, DecoderTable decoders, const Change& change) {
    ForEachChange(
        in,
        [&](const RecordPlace& r, const RecordPlace& other, RecordChange& c) {
            const std::optional<RecordDecoding> a = DecodeInContext(in.oldPlaces, in.oldFile, r, decoders, nullptr);
            CompareFieldsAsDecoded(
                a,
                [&](const DecodedFieldSink& sink) {
                    return DecodeInContext(in.newPlaces, in.newFile, other, decoders, &sink).has_value();
                },
                c);
        },
        change);
}

void AppendChangeText(std::string& s, const RecordChange& c) {
    s += fmt::format("{:<8} {} {} (type {}){}", KindName(c.eKind), TypeLabel(c.nTyp), c.nResID, c.nTyp,
                     c.nOccurrence != 0 ? fmt::format(" #{}", c.nOccurrence + 1) : std::string());
    switch (c.eKind) {
        case RecordChange::Kind::Added:
            s += fmt::format(", {} bytes\n", c.nNewLength);
            return;
        case RecordChange::Kind::Removed:
            s += fmt::format(", {} bytes\n", c.nOldLength);
            return;
        case RecordChange::Kind::Changed:
            s += c.nOldLength == c.nNewLength ? fmt::format(", {} bytes\n", c.nNewLength)
                                              : fmt::format(", {} -> {} bytes\n", c.nOldLength, c.nNewLength);
            break;
    }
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

std::string CountsText(const std::size_t (&counts)[3]) {
    return fmt::format("{} added, {} removed, {} changed\n", counts[0], counts[1], counts[2]);
}

json ChangeJson(const RecordChange& c) {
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
        if (c.nFirstByteDiffering) {
            rec["bytes_differing"] = c.nBytesDiffering;
            rec["first_byte_differing"] = *c.nFirstByteDiffering;
        }
    }
    return rec;
}

json DiffHeadJson(std::string_view oldName, std::string_view newName, bool same) {
    return json{{"old", std::string(oldName)}, {"new", std::string(newName)}, {"same", same}};
}

// Hands the text made so far to `out` once it is large (or at the end), and starts anew.
void Flush(std::string& s, const std::function<void(std::string_view)>& out, bool bAll) {
    constexpr std::size_t kChunk = 64 * 1024;
    if (bAll || s.size() >= kChunk) {
        out(s);
        s.clear();
    }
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

ImageDiff DiffImages(const ImageInspection& oldImage, std::span<const std::uint8_t> oldFile,
                     const ImageInspection& newImage, std::span<const std::uint8_t> newFile) {
    ImageDiff diff;
    const Images images{PlacesOf(oldImage), oldFile, PlacesOf(newImage), newFile};
    ForEachChange(
        images,
        [](const RecordPlace& r, const RecordPlace& other, RecordChange& c) {
            CompareFields(r.pRecord->decoding, other.pRecord->decoding, c);
        },
        [&diff](RecordChange&& c) { diff.changes.push_back(std::move(c)); });
    return diff;
}

std::string FormatDiffText(const ImageDiff& diff, std::string_view oldName, std::string_view newName) {
    std::string s = fmt::format("--- {}\n+++ {}\n", oldName, newName);
    std::size_t counts[3] = {};
    for (const RecordChange& c : diff.changes) {
        ++counts[static_cast<int>(c.eKind)];
        AppendChangeText(s, c);
    }
    s += CountsText(counts);
    return s;
}

json DiffJson(const ImageDiff& diff, std::string_view oldName, std::string_view newName) {
    json changes = json::array();
    for (const RecordChange& c : diff.changes) {
        changes.push_back(ChangeJson(c));
    }
    json out = DiffHeadJson(oldName, newName, diff.same());
    out["changes"] = std::move(changes);
    return out;
}

bool WriteDiffText(std::span<const std::uint8_t> oldFile, std::span<const std::uint8_t> newFile,
                   DecoderTable decoders, std::string_view oldName, std::string_view newName,
                   const std::function<void(std::string_view)>& out) {
    const Images images{PlacesOf(oldFile), oldFile, PlacesOf(newFile), newFile};
    std::string s = fmt::format("--- {}\n+++ {}\n", oldName, newName);
    std::size_t counts[3] = {};
    ForEachFileChange(images, decoders, [&](RecordChange&& c) {
        ++counts[static_cast<int>(c.eKind)];
        AppendChangeText(s, c);
        Flush(s, out, false);
    });
    s += CountsText(counts);
    Flush(s, out, true);
    return counts[0] + counts[1] + counts[2] == 0;
}

bool WriteDiffJson(std::span<const std::uint8_t> oldFile, std::span<const std::uint8_t> newFile,
                   DecoderTable decoders, std::string_view oldName, std::string_view newName,
                   const std::function<void(std::string_view)>& out) {
    const Images images{PlacesOf(oldFile), oldFile, PlacesOf(newFile), newFile};
    const bool same = !AnyChange(images);
    // The head as dump(2) writes it, without its closing line: the changes follow one at a time.
    std::string s = DiffHeadJson(oldName, newName, same).dump(2, ' ', false, json::error_handler_t::replace);
    s.resize(s.size() - std::string_view("\n}").size());
    s += ",\n  \"changes\": [";
    bool first = true;
    ForEachFileChange(images, decoders, [&](RecordChange&& c) {
        s += first ? "\n    " : ",\n    ";
        first = false;
        AppendJsonIndented(s, ChangeJson(c), 2);
        Flush(s, out, false);
    });
    s += first ? "]\n}\n" : "\n  ]\n}\n";
    Flush(s, out, true);
    return same;
}

}  // namespace tarvik
