// The element field catalogue and the packing of mask element structures; see
// project_catalogue.h. Each type's table lists its fields in offset order.
#include "services/project_catalogue.h"

#include "platform/text.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <unordered_map>

namespace tarvik {
namespace {

using K = FieldKind;
using namespace catalogue;  // the tables of element_catalogue.h

// Converts mask elements between a fixed-size byte structure, a ProjectMaskElement with named
// values, and a compact field text. The per-type field tables drive all three: FieldIndex and
// FieldNames build lookups from them once, and ReadField and WriteField move values by offset and
// kind. UnpackMaskStructure keeps bytes the fields do not reproduce, and PackMaskStructure lays
// those down before the named values. PackFieldsText goes from text straight to the structure,
// with a quick parser first and FieldTextReader behind it. A type code is used directly as an
// index here, so each entry must stand at the position of its code.
const ElementTypeInfo kTypes[] = {
    {kElementBackground, "background", kBackground},
    {kElementBitmap, "bitmap", kBitmap},
    {kElementDisplayField, "displayField", kDisplayField},
    {kElementInputField, "inputField", kInputField},
    {kElementKey, "key", kKey},
    {kElementBarGraph, "barGraph", kBarGraph},
    {kElementIgnored, "ignored", {}},
    {kElementColourAutomation, "colourAutomation", kColourAutomation},
    {kElementUnsupported, "unsupported", {}},
    {kElementSoftKey, "softKey", kSoftKey},
    {kElementDataLogger, "dataLogger", kDataLogger},
    {kElementComboBox, "comboBox", kComboBox},
    {kElementTouchKey, "touchKey", kTouchKey},
    {kElementList, "list", kList},
    {kElementRectangle, "rectangle", kRectangle},
    {kElementLine, "line", kLine},
    {kElementListBox, "listBox", kListBox},
};

// Per type: field name -> field, for the fast path.
const std::unordered_map<std::string_view, const CatalogueField*>& FieldIndex(std::uint32_t code) {
    // Built on first use and kept for the life of the program. The keys are views of the names in
    // the static tables and the values point into them, so nothing here owns a string. Should a
    // type list a name twice, emplace keeps the first field.
    static const auto indexes = [] {
        std::vector<std::unordered_map<std::string_view, const CatalogueField*>> v(std::size(kTypes));
        for (std::size_t t = 0; t < std::size(kTypes); ++t) {
            for (const CatalogueField& f : kTypes[t].fields) {
                v[t].emplace(f.pszName, &f);
            }
        }
        return v;
    }();
    // The function returns a reference, so the answer for a type code beyond the table has to be
    // an object that outlives the call.
    static const std::unordered_map<std::string_view, const CatalogueField*> empty;
    return code < indexes.size() ? indexes[code] : empty;
}

// name == psz without measuring psz first.
bool NameIs(std::string_view name, const char* psz) {
    // The zero test stops the scan at the end of psz even when name itself contains a zero
    // character, which would otherwise match the terminator and lead the loop past it.
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (psz[i] == '\0' || psz[i] != name[i])
            return false;
    }
    // Rejects a name that is a mere prefix: "ab" against "abc" passes the loop, but psz[2] is 'c'
    // and not the terminator.
    return psz[name.size()] == '\0';
}

// Widens one stored entry to 64 bits, so that signed and unsigned kinds share one value type. A
// text entry comes back as its raw code page byte; the conversion to a code point is done in
// ReadField.
std::int64_t ReadValue(const LeReader& r, std::size_t offset, FieldKind kind) {
    switch (kind) {
        case K::U8:
        case K::Text:
            return r.u8(offset);
        case K::I8:
            // The cast brings back the sign: the byte 0xFF becomes -1, not 255.
            return static_cast<std::int8_t>(r.u8(offset));
        case K::U16:
            return r.u16(offset);
        case K::I16:
            return r.i16(offset);
        case K::U32:
        // A float travels as its 32-bit pattern and never as a number: 1.0 is read as 0x3F800000,
        // that is 1065353216. This keeps the field text free of decimals and the bits exact.
        case K::F32:
            return r.u32(offset);
        case K::I32:
            return r.i32(offset);
    }
    return 0;
}

// Keeps just the low bits of the value, so a signed and an unsigned kind of the same width share a
// branch: -1 in an I8 field is stored as 0xFF. Nothing is checked here, and 300 in a U8 field
// would become 44; FieldValueFits is the test for that.
void WriteValue(LeWriter& w, std::size_t offset, FieldKind kind, std::int64_t v) {
    switch (kind) {
        case K::U8:
        case K::I8:
        case K::Text:
            w.u8(offset, static_cast<std::uint8_t>(v));
            break;
        case K::U16:
        case K::I16:
            w.u16(offset, static_cast<std::uint16_t>(v));
            break;
        case K::U32:
        case K::I32:
        case K::F32:
            w.u32(offset, static_cast<std::uint32_t>(v));
            break;
    }
}

void WriteField(LeWriter& w, const CatalogueField& f, std::span<const std::int64_t> values) {
    if (f.kind == K::Text) {  // code points -> the active code page, zero-terminated in nCount bytes
        const CodePage& page = CodePage::active();
        // One byte of the field is held back from the characters: with nCount 10 at most 9 are
        // written, and the rest of a longer text is dropped without a message.
        const std::size_t n = std::min<std::size_t>(values.size(), f.nCount - 1u);
        for (std::size_t i = 0; i < n; ++i) {
            w.u8(f.nOffset + i, page.fromUnicode(static_cast<char32_t>(values[i])));
        }
        // With nCount 10, a text of 4 gets its zero at index 4. A text of 9 makes n + 1 equal to
        // nCount, so the last byte is left as the caller had it; in PackMaskStructure that is zero
        // from the clearing or a byte put back from `unnamed`.
        if (n + 1 < f.nCount) {
            w.u8(f.nOffset + n, 0);  // bytes behind the zero stay as they are (kept unnamed)
        }
        return;
    }
    const std::size_t width = FieldWidth(f.kind);
    // Bounded on both sides: surplus values are ignored, and with too few the remaining entries of
    // the field keep their present bytes.
    for (std::size_t i = 0; i < values.size() && i < f.nCount; ++i) {
        WriteValue(w, f.nOffset + i * width, f.kind, values[i]);
    }
}

// The values of a field as the structure holds them: a text up to its zero
// (as code points), any other field all nCount entries.
std::vector<std::int64_t> ReadField(const LeReader& r, const CatalogueField& f) {
    std::vector<std::int64_t> values;
    if (f.kind == K::Text) {
        const CodePage& page = CodePage::active();
        // Stops one short of nCount, matching what WriteField writes. A character in the last byte
        // is therefore not part of the text, and UnpackMaskStructure keeps it among the unnamed
        // bytes instead.
        for (std::size_t i = 0; i + 1 < f.nCount && r.u8(f.nOffset + i) != 0; ++i) {
            values.push_back(static_cast<std::int64_t>(page.toUnicode(r.u8(f.nOffset + i))));
        }
        return values;
    }
    values.resize(f.nCount);
    for (std::size_t i = 0; i < f.nCount; ++i) {
        values[i] = ReadValue(r, f.nOffset + i * FieldWidth(f.kind), f.kind);
    }
    return values;
}

// A small reader of the stored field text: {"name":int,"name":[int,...]}.
class FieldTextReader {
public:
    // Holds a view and copies nothing, so the text must outlive the reader and the names it hands
    // out. The position only moves forward; a reader serves for one read.
    explicit FieldTextReader(std::string_view text) : m_text(text) {}

    template <typename OnField>
    bool read(OnField&& onField, std::string* error) {
        // One buffer serves all fields, so the span given to onField is valid during that call
        // only. The callback runs as soon as a field is complete, which means that a fault further
        // on leaves the earlier fields already delivered.
        Values values;
        skip();
        if (!eat('{')) {
            return fail(error, "'{' expected");
        }
        skip();
        if (eat('}')) {
            return atEnd(error);
        }
        for (;;) {
            std::string_view name;
            if (!readName(name)) {
                return fail(error, "field name expected");
            }
            skip();
            if (!eat(':')) {
                return fail(error, "':' expected");
            }
            skip();
            values.clear();
            if (eat('[')) {
                skip();
                // An empty list is accepted and reported as a field with no values.
                if (!eat(']')) {
                    for (;;) {
                        std::int64_t v = 0;
                        if (!readInt(v)) {
                            return fail(error, "integer expected");
                        }
                        values.push_back(v);
                        skip();
                        if (eat(']')) {
                            break;
                        }
                        if (!eat(',')) {
                            return fail(error, "',' or ']' expected");
                        }
                        skip();
                    }
                }
            } else {
                std::int64_t v = 0;
                if (!readInt(v)) {
                    return fail(error, "integer expected");
                }
                values.push_back(v);
            }
            onField(name, values.span());
            skip();
            if (eat('}')) {
                return atEnd(error);
            }
            if (!eat(',')) {
                return fail(error, "',' or '}' expected");
            }
            // After a comma the loop demands another name, so a comma before the closing brace is
            // an error.
            skip();
        }
    }

private:
    // The values of one field: inline up to kInline, on the heap beyond (no
    // allocation for the fields of any catalogue).
    class Values {
    public:
        void clear() {
            m_n = 0;
            m_more.clear();
        }
        void push_back(std::int64_t v) {
            if (m_n < kInline) {
                m_inline[m_n] = v;
            } else {
                // Moves to the heap at the 33rd value: the 32 inline values are copied first, so
                // that m_more holds the whole list in one piece, as span() needs. clear() empties
                // m_more, which makes emptiness a reliable sign that the copy is still to be made.
                if (m_more.empty())
                    m_more.assign(m_inline.begin(), m_inline.end());
                m_more.push_back(v);
            }
            ++m_n;
        }
        std::span<const std::int64_t> span() const {
            // The view points into this object and is invalidated by a later push_back or clear.
            return m_n <= kInline ? std::span<const std::int64_t>(m_inline.data(), m_n)
                                  : std::span<const std::int64_t>(m_more);
        }

    private:
        static constexpr std::size_t kInline = 32;
        // Left uninitialised on purpose of m_n: entries from m_n on are never read, and all 32 are
        // set by the time they are copied to the heap.
        std::array<std::int64_t, kInline> m_inline;
        std::size_t m_n = 0;
        std::vector<std::int64_t> m_more;
    };

    void skip() {
        while (m_pos < m_text.size() &&
               (m_text[m_pos] == ' ' || m_text[m_pos] == '\n' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r')) {
            ++m_pos;
        }
    }
    bool eat(char c) {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // Yields a view of the characters between the quotes and leaves the position behind the
    // closing one.
    bool readName(std::string_view& name) {
        if (!eat('"')) {
            return false;
        }
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != '"') {
            if (m_text[m_pos] == '\\') {
                return false;  // field names never need escapes
            }
            ++m_pos;
        }
        if (m_pos >= m_text.size()) {
            return false;
        }
        name = m_text.substr(start, m_pos - start);
        ++m_pos;
        return true;
    }
    bool readInt(std::int64_t& v) {
        const char* begin = m_text.data() + m_pos;
        const char* end = m_text.data() + m_text.size();
        // Up to 18 digits cannot overflow: read them here; longer numbers go to from_chars.
        const char* p = begin;
        const bool negative = p < end && *p == '-';
        if (negative)
            ++p;
        const char* digits = p;
        std::uint64_t acc = 0;
        // The unsigned cast folds two comparisons into one: a character below '0' wraps to a large
        // number, for example '.' gives 254, and fails the test like one above '9'.
        while (p < end && p - digits < 18 && static_cast<unsigned char>(*p - '0') < 10) {
            acc = acc * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        const char* ptr = p;
        if (p == digits) {
            return false;
        }
        // A 19th digit follows, so the number is read again from its start, sign included.
        // from_chars accepts 9223372036854775807 and reports 9223372036854775808 as out of range,
        // where the sum above would have to overflow.
        if (p < end && static_cast<unsigned char>(*p - '0') < 10) {
            const auto [q, ec] = std::from_chars(begin, end, v);
            if (ec != std::errc() || q == begin) {
                return false;
            }
            ptr = q;
        } else {
            v = negative ? -static_cast<std::int64_t>(acc) : static_cast<std::int64_t>(acc);
        }
        m_pos += static_cast<std::size_t>(ptr - begin);
        // Refuses "1.5" and "1e3" as a whole instead of taking the leading 1. The position has
        // already moved, so the error message points behind the digits.
        return m_pos >= m_text.size() || (m_text[m_pos] != '.' && m_text[m_pos] != 'e' && m_text[m_pos] != 'E');
    }
    bool atEnd(std::string* error) {
        skip();
        return m_pos == m_text.size() || fail(error, "text after the object");
    }
    // Returns false in every case, so that a caller can report and leave in one statement; a null
    // error merely drops the message.
    bool fail(std::string* error, std::string_view what) {
        if (error) {
            *error = fmt::format("{} at position {}", what, m_pos);
        }
        return false;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

}  // namespace

// The width of one entry, not of the field: a field covers FieldWidth times nCount bytes. Text
// counts one byte per character because it is stored in a single-byte code page.
std::size_t FieldWidth(FieldKind kind) {
    switch (kind) {
        case K::U8:
        case K::I8:
            return 1;
        case K::U16:
        case K::I16:
            return 2;
        case K::U32:
        case K::I32:
        case K::F32:
            return 4;
        case K::Text:
            return 1;
    }
    return 0;
}

const char* FieldKindName(FieldKind kind) {
    switch (kind) {
        case K::U8:
            return "u8";
        case K::I8:
            return "i8";
        case K::U16:
            return "u16";
        case K::I16:
            return "i16";
        case K::U32:
            return "u32";
        case K::I32:
            return "i32";
        case K::F32:
            return "f32";
        case K::Text:
            return "text";
    }
    return "?";
}

// The range is that of the value as carried in memory and text, which for two kinds differs from
// what the name suggests: F32 takes a 32-bit pattern, so negative numbers are refused, and Text
// takes a Unicode code point, where 0 is excluded because it would end the text when read back.
bool FieldValueFits(FieldKind kind, std::int64_t v) {
    switch (kind) {
        case K::U8:
            return v >= 0 && v <= 0xFF;
        case K::I8:
            return v >= -128 && v <= 127;
        case K::U16:
            return v >= 0 && v <= 0xFFFF;
        case K::I16:
            return v >= -32768 && v <= 32767;
        case K::U32:
            return v >= 0 && v <= 0xFFFFFFFFLL;
        case K::I32:
            return v >= INT32_MIN && v <= INT32_MAX;
        case K::F32:
            return v >= 0 && v <= 0xFFFFFFFFLL;
        case K::Text:
            return v > 0 && v <= 0x10FFFF;
    }
    return false;
}

// A text may be shorter than its field but must leave room for the zero: nCount 10 allows 0 to 9
// characters. Any other kind needs exactly nCount values, since WriteField would leave the missing
// entries unwritten.
bool FieldCountFits(const CatalogueField& f, std::size_t count) {
    return f.kind == K::Text ? count < f.nCount : count == f.nCount;
}

std::span<const CatalogueField> CommonMaskFields() {
    return kCommon;
}
std::span<const ElementTypeInfo> ElementTypes() {
    return kTypes;
}

// Plain indexing, which rests on the order of kTypes; a code past the end gives null.
const ElementTypeInfo* FindElementType(std::uint32_t code) {
    return code < std::size(kTypes) ? &kTypes[code] : nullptr;
}

const ElementTypeInfo* FindElementType(std::string_view name) {
    for (const ElementTypeInfo& t : kTypes) {
        if (name == t.pszName) {
            return &t;
        }
    }
    return nullptr;
}

// Searches the type's own table, not the fields common to all elements. An unknown code and a type
// without fields both end in null. The pointer refers to the static tables and needs no release.
const CatalogueField* FindField(std::uint32_t typeCode, std::string_view name) {
    const auto& index = FieldIndex(typeCode);
    const auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

// The caller must keep index below the field's nCount, as no bound is tested here. For a text
// field the result is the code page byte, unlike the code points in ProjectMaskElement.
std::int64_t ReadFieldValue(const MaskStructure& s, const CatalogueField& f, std::size_t index) {
    return ReadValue(s.reader(), f.nOffset + index * FieldWidth(f.kind), f.kind);
}

// Claims the bytes of each field in a map with one flag per byte, and stops at the first conflict.
// The map is new for each type, because different types may use the same bytes for different
// things. A u16 field with nCount 3 at 0x50, for instance, claims 0x50 to 0x55.
bool CheckCatalogue(std::string* error) {
    for (const ElementTypeInfo& t : kTypes) {
        std::vector<bool> taken(MaskStructure::kSize, false);
        auto take = [&](const CatalogueField& f) {
            const std::size_t width = FieldWidth(f.kind) * f.nCount;
            // Has to come before the marking loop, which would otherwise index past the end of the
            // map.
            if (f.nOffset + width > MaskStructure::kSize) {
                if (error)
                    *error = fmt::format("{}.{} lies outside the structure", t.pszName, f.pszName);
                return false;
            }
            for (std::size_t b = f.nOffset; b < f.nOffset + width; ++b) {
                if (taken[b]) {
                    if (error)
                        *error = fmt::format("{}.{} overlaps another field at 0x{:x}", t.pszName, f.pszName, b);
                    return false;
                }
                taken[b] = true;
            }
            return true;
        };
        // The common fields are claimed first for every type, so a type field that runs into them
        // is the one named in the message.
        for (const CatalogueField& f : kCommon) {
            if (!take(f))
                return false;
        }
        for (const CatalogueField& f : t.fields) {
            if (!take(f))
                return false;
        }
    }
    return true;
}

void PackMaskStructure(const ProjectMaskElement& e, MaskStructure& out) {
    out.clear();
    LeWriter w = out.writer();
    // These go in first so that the header and the named fields written below win wherever both
    // cover a byte.
    for (const auto& [offset, bytes] : e.unnamed) {  // bytes no field names, as they were
        // Also guards the subtraction that follows: for an offset at or past kSize, kSize - offset
        // would wrap to a huge length. A run that crosses the end is cut there.
        if (offset < MaskStructure::kSize) {
            w.bytes(offset,
                    std::span<const std::uint8_t>(bytes).first(std::min(bytes.size(), MaskStructure::kSize - offset)));
        }
    }
    std::string name = CodePage::active().fromUtf8(cutToChars(e.strMask, ProjectLimits::kMaskName));
    // Fixes the length after the conversion to the code page, so exactly kMaskName bytes are
    // written: a short name is filled with blanks, and a longer result is cut.
    name.resize(ProjectLimits::kMaskName, ' ');
    w.bytes(0x00, name);        // mask name, blank-padded
    w.i16(0x20, e.nField);      // field number
    w.u32(0x2c, e.nId);         // project ID
    w.u32(0x30, e.nType);       // element type
    w.u16(0x34, e.nX);          // X position
    w.u16(0x36, e.nY);          // Y position
    w.u8(0x38, e.nUserType);    // user type
    w.u16(0x3a, e.nLogicalId);  // logical ID
    w.u32(0x44, e.nKind);       // kind or function
    for (const auto& [fieldName, values] : e.fields) {
        // A name the type does not have is passed over silently. CheckElementFields is the place
        // where it is reported.
        if (const CatalogueField* f = FindField(e.nType, fieldName)) {
            WriteField(w, *f, values);
        }
    }
}

ProjectMaskElement UnpackMaskStructure(const MaskStructure& s) {
    ProjectMaskElement e;
    const LeReader r = s.reader();
    e.strMask = s.maskName();
    e.nField = s.fieldNumber();
    e.nId = s.projectId();
    e.nType = s.elementType();
    e.nX = s.x();
    e.nY = s.y();
    e.nUserType = s.userType();
    e.nLogicalId = s.logicalId();
    e.nKind = s.kind();

    // What the named fields reproduce; every other byte that differs goes to `unnamed`.
    MaskStructure named;
    // At this point e has neither fields nor unnamed bytes, so this writes just the header into a
    // cleared structure. The fields are added below as they are found.
    PackMaskStructure(e, named);
    if (const ElementTypeInfo* t = FindElementType(e.nType)) {
        LeWriter w = named.writer();
        for (const CatalogueField& f : t->fields) {
            std::vector<std::int64_t> values = ReadField(r, f);
            // An all-zero field is not recorded, since packing starts from a cleared structure and
            // gives the same zeros. A text that starts with a zero has no values and is left out
            // likewise.
            const bool any = std::any_of(values.begin(), values.end(), [](std::int64_t v) { return v != 0; });
            if (any) {
                // Written back through the same routine that packing uses, so the comparison below
                // sees what the fields really produce. For a text "Hi", a zero and then two stray
                // bytes, the first three bytes agree and the stray two are left over.
                WriteField(w, f, values);
                e.fields.emplace(f.pszName, std::move(values));
            }
        }
    }
    // Gathers neighbouring differences into one entry keyed by the offset of the first. If the
    // bytes at 0x50, 0x51 and 0x53 differ, the result is a run of two at 0x50 and a run of one at
    // 0x53. Gaps between the header fields are covered too. The loop advances b itself, hence the
    // empty step.
    for (std::size_t b = ProjectLimits::kMaskName; b < MaskStructure::kSize;) {  // the name is whole
        if (s.bytes[b] == named.bytes[b]) {
            ++b;
            continue;
        }
        const std::size_t start = b;
        while (b < MaskStructure::kSize && s.bytes[b] != named.bytes[b]) {
            ++b;
        }
        e.unnamed.emplace(static_cast<std::uint16_t>(start),
                          std::vector<std::uint8_t>(s.bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                                    s.bytes.begin() + static_cast<std::ptrdiff_t>(b)));
    }
    return e;
}

// Writes no blanks and leaves out fields without a non-zero value: a = [0,0], b = [5], c = [1,2]
// in that catalogue order gives {"b":5,"c":[1,2]}. Blank-free text in catalogue order is what
// PackCanonicalFieldsText is quickest with, so a change of format here must be matched there.
std::string EncodeFieldsText(std::uint32_t typeCode, const std::map<std::string, std::vector<std::int64_t>>& fields) {
    std::string out = "{";
    auto put = [&](std::string_view name, const std::vector<std::int64_t>& values) {
        bool any = false;
        for (std::int64_t v : values)
            any = any || v != 0;
        if (!any)
            return;
        // More than the opening brace means that a field has been written; testing the length
        // rather than a loop index keeps commas right when fields are skipped.
        if (out.size() > 1)
            out += ',';
        out += '"';
        out += name;
        out += "\":";
        // A single value goes without brackets, a text of one character included. Both forms read
        // back as a list of one.
        if (values.size() == 1) {
            out += std::to_string(values[0]);
        } else {
            out += '[';
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (i)
                    out += ',';
                out += std::to_string(values[i]);
            }
            out += ']';
        }
    };
    // Catalogue order first, then any name the catalogue does not know (kept, never dropped).
    if (const ElementTypeInfo* t = FindElementType(typeCode)) {
        for (const CatalogueField& f : t->fields) {
            if (const auto it = fields.find(f.pszName); it != fields.end())
                put(it->first, it->second);
        }
    }
    for (const auto& [name, values] : fields) {
        if (!FindField(typeCode, name))
            put(name, values);
    }
    out += '}';
    return out;
}

bool DecodeFieldsText(std::string_view text, std::map<std::string, std::vector<std::int64_t>>& out,
                      std::string* error) {
    // On failure the map holds the fields read before the fault, so the caller must look at the
    // result first. Names, counts and ranges are not compared with the catalogue, and a repeated
    // name keeps its last values.
    out.clear();
    FieldTextReader reader(text);
    return reader.read(
        [&](std::string_view name, std::span<const std::int64_t> values) {
            out[std::string(name)] = std::vector<std::int64_t>(values.begin(), values.end());
        },
        error);
}

namespace {

// Per type: the field names as views, in catalogue order.
std::span<const std::string_view> FieldNames(std::uint32_t code) {
    // Measures each name once, so the fast path can compare lengths without strlen. The position
    // in the list equals the position in the type's field table.
    static const auto names = [] {
        std::vector<std::vector<std::string_view>> v(std::size(kTypes));
        for (std::size_t t = 0; t < std::size(kTypes); ++t) {
            for (const CatalogueField& f : kTypes[t].fields)
                v[t].emplace_back(f.pszName);
        }
        return v;
    }();
    return code < names.size() ? std::span<const std::string_view>(names[code]) : std::span<const std::string_view>();
}

// The delivery path for the text exactly as EncodeFieldsText writes it (no
// blanks, integers of at most 18 digits, at most 32 values a field): read
// through pointers, every field written as soon as its values are read, the
// same fields in the same order as the general reader. False for any other
// text: the caller then reads it with the general reader, which writes the
// same fields again and reports the fault.
bool PackCanonicalFieldsText(std::string_view text, std::uint32_t typeCode, std::span<const CatalogueField> fields,
                             LeWriter& w, int* unknown) {
    // Names and fields are used with one index below, so `fields` must be the table of this same
    // typeCode.
    const std::span<const std::string_view> names = FieldNames(typeCode);
    const char* p = text.data();
    const char* const end = p + text.size();
    // A zero stands for the end of the text; no character the parser accepts is a zero, so each
    // test fails there by itself.
    auto peek = [&] { return p < end ? *p : '\0'; };
    auto isDigit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
    auto readInt = [&](std::int64_t& v) {
        const bool negative = peek() == '-';
        if (negative)
            ++p;
        const char* digits = p;
        std::uint64_t acc = 0;
        while (p < end && p - digits < 18 && isDigit(*p))
            acc = acc * 10 + static_cast<unsigned>(*p++ - '0');
        // A 19th digit, a decimal point or an exponent sends the text to the general reader, which
        // either handles the long number or words the error.
        const char c = peek();
        if (p == digits || isDigit(c) || c == '.' || c == 'e' || c == 'E')
            return false;
        v = negative ? -static_cast<std::int64_t>(acc) : static_cast<std::int64_t>(acc);
        return true;
    };
    std::array<std::int64_t, 32> values;
    std::size_t next = 0;
    if (peek() != '{')
        return false;
    ++p;
    if (peek() == '}')
        return ++p == end;
    for (;;) {
        if (peek() != '"')
            return false;
        const char* name = ++p;
        // Most often the name is a following field of the catalogue: matched in place.
        const CatalogueField* f = nullptr;
        // Starts behind the last match and steps over fields the text omits: with table fields a,
        // b, c and a text holding a and c, a matches at 0, the search resumes at 1 and finds c at
        // 2.
        for (std::size_t i = next; i < fields.size() && !f; ++i) {
            const std::string_view candidate = names[i];
            // The length test comes first because it keeps p[candidate.size()] and the memcmp
            // inside the text. The quote test stops a field name from matching a longer name that
            // begins with it.
            if (static_cast<std::size_t>(end - p) > candidate.size() && p[0] == candidate[0] &&
                p[candidate.size()] == '"' && std::memcmp(p, candidate.data(), candidate.size()) == 0) {
                f = &fields[i];
                next = i + 1;
                p += candidate.size();
            }
        }
        // The name is out of order or unknown. The failed search has not moved p, so the name is
        // scanned from its start and looked up in the index; `next` stays where it was.
        if (!f) {
            while (p < end && *p != '"' && *p != '\\')
                ++p;
            if (peek() != '"')
                return false;
            f = FindField(typeCode, std::string_view(name, static_cast<std::size_t>(p - name)));
        }
        ++p;
        if (peek() != ':')
            return false;
        ++p;
        std::size_t n = 0;
        if (peek() == '[') {
            ++p;
            if (peek() == ']') {
                ++p;
            } else {
                for (;;) {
                    // A 33rd value does not fit the array, so the text is left to the general
                    // reader, whose buffer can grow.
                    if (n == values.size() || !readInt(values[n]))
                        return false;
                    ++n;
                    if (p == end)
                        return false;
                    const char c = *p++;
                    if (c == ']')
                        break;
                    if (c != ',')
                        return false;
                }
            }
        } else {
            if (!readInt(values[0]))
                return false;
            n = 1;
        }
        // An unknown field has still been parsed to its end, which keeps p in step for the next
        // one; its values are dropped and it is counted.
        if (f) {
            WriteField(w, *f, std::span<const std::int64_t>(values.data(), n));
        } else if (unknown) {
            ++*unknown;
        }
        if (p == end)
            return false;
        const char c = *p++;
        if (c == '}')
            return p == end;
        if (c != ',')
            return false;
    }
}

}  // namespace

// Writes into the structure behind w without clearing it, so bytes of fields absent from the text
// keep their contents. After a failure the fields ahead of the fault have been written. `unknown`
// is added to, not reset, and may be null like `error`.
bool PackFieldsText(std::string_view text, std::uint32_t typeCode, LeWriter& w, int* unknown, std::string* error) {
    const ElementTypeInfo* type = FindElementType(typeCode);
    const std::span<const CatalogueField> fields = type ? type->fields : std::span<const CatalogueField>();
    const int unknownBefore = unknown ? *unknown : 0;
    if (PackCanonicalFieldsText(text, typeCode, fields, w, unknown)) {
        return true;
    }
    // The fast path may have counted unknown names before giving up; the general reader starts
    // again from the first field and would count them twice.
    if (unknown)
        *unknown = unknownBefore;
    std::size_t next = 0;  // the text is written in catalogue order: try the following field first
    FieldTextReader reader(text);
    return reader.read(
        [&](std::string_view name, std::span<const std::int64_t> values) {
            const CatalogueField* f = nullptr;
            for (std::size_t i = next; i < fields.size() && !f; ++i) {
                if (NameIs(name, fields[i].pszName)) {
                    f = &fields[i];
                    next = i + 1;
                }
            }
            // Covers names that stand earlier in the table than the last match. `next` is not set
            // back, so the in-order search goes on from there.
            if (!f)
                f = FindField(typeCode, name);
            if (!f) {
                if (unknown)
                    ++*unknown;
                return;
            }
            WriteField(w, *f, values);
        },
        error);
}

// Returns the first problem found, or nothing when all fields fit. Packing itself skips unknown
// names, cuts surplus values and narrows numbers without a word, so this is where such input is
// noticed.
std::optional<std::string> CheckElementFields(const ProjectMaskElement& e) {
    for (const auto& [name, values] : e.fields) {
        const CatalogueField* f = FindField(e.nType, name);
        if (!f) {
            const ElementTypeInfo* t = FindElementType(e.nType);
            return fmt::format("{}: no such field of element type {}", name,
                               t ? std::string(t->pszName) : std::to_string(e.nType));
        }
        // The count is tested before the values, and a text gets its own wording because its limit
        // is an upper bound of nCount - 1, not an exact number.
        if (!FieldCountFits(*f, values.size())) {
            if (f->kind == K::Text) {
                return fmt::format("{}: a text of {} characters is longer than the {} the field can carry", name,
                                   values.size(), f->nCount - 1);
            }
            return fmt::format("{}: {} value(s) expected, {} given", name, f->nCount, values.size());
        }
        for (std::int64_t v : values) {
            if (!FieldValueFits(f->kind, v)) {
                return fmt::format("{}: {} does not fit a {} field", name, v, FieldKindName(f->kind));
            }
        }
    }
    return std::nullopt;
}

}  // namespace tarvik
