// The two doors of an element writer: ElementIn, the element structure read by
// catalogue field (element_catalogue.h), and RecordOut, the record written by record
// field (element_records.h). A writer gets nothing else of either, so every byte it
// reads or writes is a declared field; given an AccessLog, both note each access
// (the writers' test proves with it that each lies inside a declared field). The
// accessors are inlined: with the field a constant, a read or write is the bytes'
// loads or stores, the bounds test and the test of the log; a field beyond the
// buffer takes the checked reader's or writer's way, which reports it.
#pragma once

#include "masks/element_records.h"
#include "platform/le.h"
#include "services/element_catalogue.h"
#include "services/project_records.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// One read or write: its first byte and its bytes.
struct FieldAccess {
    std::uint16_t nOffset;
    std::uint16_t nSize;
};

// The reads of the structure and the writes of the record, in the order they happened.
struct AccessLog {
    std::vector<FieldAccess> reads;
    std::vector<FieldAccess> writes;
};

// The element structure through its catalogue fields.
class ElementIn {
public:
    explicit ElementIn(const MaskStructure& s, AccessLog* log = nullptr) : m_s(&s), m_log(log) {}

    // The value of a field (of an array's entry: f[q]) as its kind holds it; the signed
    // kinds sign-extended to 32 bits, a float as its bit pattern, a text's first character.
    [[gnu::always_inline]] std::uint32_t operator[](StructField f) const {
        const std::size_t width = f.EntryWidth();
        Note(f.nOffset, width);
        if (f.nOffset + width > MaskStructure::kSize) {
            return Outside(f);
        }
        const std::uint8_t* p = m_s->bytes.data() + f.nOffset;
        switch (f.kind) {
            case FieldKind::U8:
            case FieldKind::Text:
                return p[0];
            case FieldKind::I8:
                return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(p[0])));
            case FieldKind::U16:
                return static_cast<std::uint32_t>(p[0] | (p[1] << 8));
            case FieldKind::I16:
                return static_cast<std::uint32_t>(
                    static_cast<std::int32_t>(static_cast<std::int16_t>(p[0] | (p[1] << 8))));
            case FieldKind::U32:
            case FieldKind::I32:
            case FieldKind::F32:
                return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                       (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        }
        return 0;
    }

    // The common fields.
    [[gnu::always_inline]] std::uint32_t kind() const { return (*this)[catalogue::Common("kind")]; }
    [[gnu::always_inline]] std::uint32_t elementType() const { return (*this)[catalogue::Common("type")]; }
    [[gnu::always_inline]] std::uint32_t projectId() const { return (*this)[catalogue::Common("id")]; }
    [[gnu::always_inline]] std::uint8_t userType() const {
        return static_cast<std::uint8_t>((*this)[catalogue::Common("userType")]);
    }
    [[gnu::always_inline]] std::int16_t fieldNumber() const {
        return static_cast<std::int16_t>((*this)[catalogue::Common("field")]);
    }
    std::string maskName() const {
        constexpr StructField name = catalogue::Common("maskName");
        Note(name.nOffset, name.Size());
        return m_s->maskName();
    }

    // A copy of the structure, for a writer that changes fields before it writes
    // (the desktop mask takes the display size); Over reads the copy with the same log.
    MaskStructure Copy() const { return *m_s; }
    ElementIn Over(const MaskStructure& s) const { return ElementIn(s, m_log); }

private:
    // A field beyond the structure (a fault of ours): the structure's reader reports it.
    [[gnu::cold]] [[gnu::noinline]] std::uint32_t Outside(StructField f) const {
        return f.EntryWidth() == 1   ? m_s->u8(f.nOffset)
               : f.EntryWidth() == 2 ? m_s->u16(f.nOffset)
                                     : m_s->u32(f.nOffset);
    }

    [[gnu::always_inline]] void Note(std::size_t offset, std::size_t size) const {
        if (m_log != nullptr) {
            m_log->reads.push_back({static_cast<std::uint16_t>(offset), static_cast<std::uint16_t>(size)});
        }
    }

    const MaskStructure* m_s;
    AccessLog* m_log;
};

// Sets a field of a structure (of an array's entry: f[q]) as its kind holds it.
inline void SetField(MaskStructure& s, StructField f, std::uint32_t v) {
    switch (f.EntryWidth()) {
        case 1:
            s.setU8(f.nOffset, static_cast<std::uint8_t>(v));
            break;
        case 2:
            s.setU16(f.nOffset, static_cast<std::uint16_t>(v));
            break;
        default:
            s.setU32(f.nOffset, v);
            break;
    }
}

// The record through its record fields.
class RecordOut {
public:
    RecordOut(std::span<std::uint8_t> record, AccessLog* log = nullptr) : m_buf(record), m_w(record), m_log(log) {}

    // Writes `v` into a field (an array's entry: f[q]) at the field's width: the low
    // byte, the low 16 bits or all 32 bits.
    [[gnu::always_inline]] void put(RecordSlot f, std::uint32_t v) {
        const std::size_t size = f.EntrySize();
        Note(f.nOffset, size);
        const std::size_t n = f.width == ElementFieldWidth::U8 || f.width == ElementFieldWidth::Text ? 1 : size;
        if (f.nOffset + n > m_buf.size()) {
            Outside(f.nOffset, n, v);
            return;
        }
        std::uint8_t* p = m_buf.data() + f.nOffset;
        p[0] = static_cast<std::uint8_t>(v);
        if (n >= 2) {
            p[1] = static_cast<std::uint8_t>(v >> 8);
        }
        if (n == 4) {
            p[2] = static_cast<std::uint8_t>(v >> 16);
            p[3] = static_cast<std::uint8_t>(v >> 24);
        }
    }

    // A text field: `utf8` in the active code page, zero-filled to the field's size.
    void text(RecordSlot f, std::string_view utf8) {
        Note(f.nOffset, f.Size());
        PutFixedText(m_w, f.nOffset, f.Size(), utf8);
    }

    // A text field from a text of the structure, copied as it stands up to its first
    // zero, at most the field's size less one, zero-filled behind it.
    void copyText(RecordSlot to, const ElementIn& s, StructField from) {
        Note(to.nOffset, to.Size());
        m_w.fill(to.nOffset, to.Size(), 0);
        for (std::size_t i = 0; i + 1 < to.Size() && i < from.nCount; ++i) {
            const std::uint32_t c = s[from[i]];
            if (c == 0) {
                break;
            }
            m_w.u8(to.nOffset + i, static_cast<std::uint8_t>(c));
        }
    }

    // Another buffer written with the same log (the mask record header).
    RecordOut Over(std::span<std::uint8_t> record) const { return RecordOut(record, m_log); }

private:
    // A field beyond the record (a fault of ours): the record's writer reports it.
    [[gnu::cold]] [[gnu::noinline]] void Outside(std::size_t offset, std::size_t size, std::uint32_t v) {
        if (size == 1) {
            m_w.u8(offset, static_cast<std::uint8_t>(v));
        } else if (size == 2) {
            m_w.u16(offset, static_cast<std::uint16_t>(v));
        } else {
            m_w.u32(offset, v);
        }
    }

    [[gnu::always_inline]] void Note(std::size_t offset, std::size_t size) {
        if (m_log != nullptr) {
            m_log->writes.push_back({static_cast<std::uint16_t>(offset), static_cast<std::uint16_t>(size)});
        }
    }

    std::span<std::uint8_t> m_buf;
    LeWriter m_w;
    AccessLog* m_log;
};

// The visibility fields of an element type and its record, from both declarations:
// Visibility(F, R) with the writer's look-ups.
struct VisibilityFields {
    StructField dataPoint;
    StructField parameterSwitch;
    StructField parameter;
    StructField passwordLevel;
    RecordSlot rDataPoint;
    RecordSlot rParameter;
    RecordSlot rPasswordLevel;
};

template <class Fields, class Records>
consteval VisibilityFields Visibility(Fields F, Records R) {
    return {F("visibilityDataPoint"),     F("visibilityParameterSwitch"), F("visibilityParameter"),
            F("visibilityPasswordLevel"), R("nSichtbarDataPointID"),      R("visibility parameter"),
            R("nSichtbarKennwortebene")};
}

}  // namespace tarvik
