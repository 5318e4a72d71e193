// The element record family's common part: levels, level count, common fill,
// the reference helpers, the mask record header and the end element.
#include "masks/msk_base.h"

#include "app/firmware.h"
#include "app/tarvik_app.h"
#include "app/xref.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace tarvik {

namespace {

// Keeps each element record as a 16-byte header and five levels in one full-size buffer, and
// decides how many levels reach the image. A derived FillRecord writes its fields with the
// reference helpers and ends in CommonFill, which sets ID and type and has GetSize compare the
// levels with the type's default record. The result lands in flag bits 28-31 and the size field,
// and Write emits that leading part of the buffer. The default table is shared by all elements;
// replacing a default moves a version number that makes cached level counts stale. The mask header
// and the end element bypass this with their own Write and GetSize.
constexpr std::uint32_t kLevelBitsMask = 0xF0000000;
constexpr int kLevelBitsShift = 28;
constexpr std::uint32_t kButtonNoLevelsBit = 0x1;

// The fields of the element header and the mask record header.
constexpr RecordSlot kTypField = records::ElementHeader("nTyp");
constexpr RecordSlot kUserTypeField = records::ElementHeader("nUserType");
constexpr RecordSlot kResIdField = records::ElementHeader("resource ID");
constexpr RecordSlot kFlagsField = records::ElementHeader("nFlags");
constexpr RecordSlot kSizeField = records::ElementHeader("size");
constexpr RecordSlot kMaskResIdField = records::MaskHeader("mask resource ID");
constexpr RecordSlot kTypeCodeField = records::MaskHeader("type code");
constexpr RecordSlot kLengthField = records::MaskHeader("record length");

// Built on first use with zeroed records, so until a default is set, a level of zeros counts as
// equal to it. Entry 0 stays empty.
std::array<std::vector<std::uint8_t>, kTypHighest + 1>& DefaultTable() {
    static std::array<std::vector<std::uint8_t>, kTypHighest + 1> table = [] {
        std::array<std::vector<std::uint8_t>, kTypHighest + 1> t;
        for (std::uint8_t typ = 1; typ <= kTypHighest; ++typ) {
            t[typ].assign(FullRecordSize(typ), 0);
        }
        return t;
    }();
    return table;
}

// Moves on whenever a default record changes: a record's size computed against the
// defaults of an earlier version is computed again.
std::uint32_t g_nDefaultVersion = 1;

// ID 0 means no reference and must stay 0; otherwise it would turn into the bare offset and look
// like a real ID. With an offset of 1000, 5 becomes 1005 and 0 stays 0.
std::uint32_t PlusOffset(const CTarvikApp& app, ResKind kind, std::uint32_t id) {
    return id != 0 ? id + app.Offset(kind) : 0;
}

}  // namespace

std::uint32_t FullRecordSize(std::uint8_t nTyp) {
    if (nTyp > kTypHighest) {
        return kElementHeaderSize;
    }
    const LevelSizes& l = kLevelSizes[nTyp];
    return static_cast<std::uint32_t>(kElementHeaderSize) + std::accumulate(l.begin(), l.end(), 0u);
}

LevelSizes DeviceLevelSizes(std::uint8_t nTyp, int nFirmware) {
    if (nTyp > kTypHighest) {
        return {};
    }
    // A size of 0 makes ComputeLevelCount skip the level. Both levels dropped here are the last
    // non-empty ones of their type; dropping an earlier one would shift LevelOffset away from the
    // layout of the buffer and the default record.
    LevelSizes l = kLevelSizes[nTyp];
    const int fw = nFirmware;
    if (nTyp == kTypTouchKey && fw < kFwTouchKeyLevel4) {
        l[4] = 0;
    }
    if (nTyp == kTypList && fw < kFwListFilters) {
        l[3] = 0;
    }
    return l;
}

// The span views the table itself, so a later SetDefaultRecord changes the bytes behind it.
std::span<const std::uint8_t> DefaultRecord(std::uint8_t nTyp) {
    if (nTyp == 0 || nTyp > kTypHighest) {
        return {};
    }
    return DefaultTable()[nTyp];
}

void SetDefaultRecord(std::uint8_t nTyp, std::span<const std::uint8_t> record) {
    if (nTyp == 0 || nTyp > kTypHighest) {
        return;
    }
    std::vector<std::uint8_t>& d = DefaultTable()[nTyp];
    // The number skips 0 when it wraps, because 0 in m_nSizeVersion marks a level count that has
    // not been computed.
    if (++g_nDefaultVersion == 0) {
        g_nDefaultVersion = 1;
    }
    // Clearing first leaves zeros behind a short record; a long one is cut to the full size.
    // `record` must therefore not be the span DefaultRecord returns for the same type, or it would
    // be wiped before the copy.
    std::fill(d.begin(), d.end(), 0);
    std::copy_n(record.begin(), std::min(record.size(), d.size()), d.begin());
}

// The kind matters only for element type 2. A result of 0 means that the type has no record.
std::uint8_t RecordTypeOf(std::uint32_t elementType, std::uint32_t kind) {
    switch (elementType) {
        case 0:
            return kTypBackground;
        case 1:
            return kTypBitmap;
        case 2:
            return kind == 4 ? kTypStaticlabel : kTypLabel;
        case 3:
            return kTypEdit;
        case 4:
            return kTypButton;
        case 5:
            return kTypProgressbar;
        case 7:
            return kTypColorautomation;
        default:
            break;
    }
    if (elementType >= 9 && elementType <= kTypHighest) {
        return static_cast<std::uint8_t>(elementType);
    }
    return 0;
}

// --- CMSKBase ------------------------------------------------------------

CMSKBase::CMSKBase(CTarvikApp& app, std::uint8_t nTyp)
    : m_app(app), m_nClassTyp(nTyp), m_anLevelSize(DeviceLevelSizes(nTyp, app.m_nFWVersion)) {
    // The buffer holds every level at its full size, so that a fill may write the fields of a level the
    // firmware leaves out; those bytes are neither compared nor written.
    m_abRecord.assign(FullRecordSize(nTyp), 0);
    // Until CommonFill stores the real type, Typ() returns this marker; ClassTyp() is valid from
    // the start.
    RecordOut(m_abRecord).put(kTypField, kTypUnfilled);
}

int CMSKBase::Fill(const MaskStructure& s, AccessLog* log) {
    // Dropping the cached version forces a new level count. The buffer is not cleared, so a field
    // the writer skips keeps its earlier content, which is 0 after construction.
    m_nSizeVersion = 0;
    RecordOut w(m_abRecord, log);
    return FillRecord(ElementIn(s, log), w);
}

std::uint32_t CMSKBase::Flags() const {
    return LeReader(std::span<const std::uint8_t>(m_abRecord)).u32(kFlagsField.nOffset);
}

void CMSKBase::SetFlags(std::uint32_t nBits) {
    // A key's level count depends on flag bit 0, so a flag change makes the cached count stale.
    m_nSizeVersion = 0;
    RecordOut(m_abRecord).put(kFlagsField, Flags() | nBits);
}

void CMSKBase::ClearFlags(std::uint32_t nBits) {
    m_nSizeVersion = 0;
    RecordOut(m_abRecord).put(kFlagsField, Flags() & ~nBits);
}

// Counting stops at the first clear bit: 0x30000000 gives 2, but 0x50000000 gives 1.
int CMSKBase::GetLevelCount() const {
    const std::uint32_t f = Flags();
    int n = 0;
    while (n < 4 && (f & (1u << (kLevelBitsShift + n))) != 0) {
        ++n;
    }
    return n;
}

// Sets the n lowest level bits and keeps the other flags: 3 gives 0x70000000. A count set from
// outside lasts only until the next GetSize, which computes it anew because the version is reset
// here.
void CMSKBase::SetLevelCount(int n) {
    m_nSizeVersion = 0;
    n = std::clamp(n, 0, 4);
    const std::uint32_t bits = ((1u << n) - 1u) << kLevelBitsShift;
    RecordOut(m_abRecord).put(kFlagsField, (Flags() & ~kLevelBitsMask) | bits);
}

// The start of level n is also the end of level n - 1, so callers pass the level count + 1 to get
// the record size. For a background, LevelOffset(2) is 16 + 8 + 24 = 48.
std::size_t CMSKBase::LevelOffset(int n) const {
    std::size_t at = kElementHeaderSize;
    for (int i = 0; i < n; ++i) {
        at += m_anLevelSize[i];
    }
    return at;
}

// A level differs when its bytes differ from the same bytes of the default
// record (which holds every level at its full size, so the offsets agree).
bool CMSKBase::LevelDiffers(int n, std::span<const std::uint8_t> def) const {
    const std::size_t at = LevelOffset(n);
    const std::size_t size = m_anLevelSize[n];
    if (at + size > def.size()) {
        return true;  // no default to compare with: the level is written
    }
    return std::memcmp(m_abRecord.data() + at, def.data() + at, size) != 0;
}

int CMSKBase::ComputeLevelCount() const {
    // The default is chosen by the type in the header, so this gives a useful result only once
    // CommonFill has stored it.
    const std::span<const std::uint8_t> def = DefaultRecord(Typ());
    if (Typ() == kTypButton) {
        // The key's own rule: no levels beyond Level0 when bit 0 is set, else at least Level1.
        if ((Flags() & kButtonNoLevelsBit) != 0) {
            return 0;
        }
        if (m_anLevelSize[3] != 0 && LevelDiffers(3, def)) {
            return 3;
        }
        if (m_anLevelSize[2] != 0 && LevelDiffers(2, def)) {
            return 2;
        }
        return 1;
    }
    // The search runs from the top because levels are written back to back: the highest differing
    // level pulls in all those below it, even equal ones. A background that differs only in Level3
    // gets count 3 and its full 72 bytes. Level0 is written even when nothing differs.
    for (int n = 4; n >= 1; --n) {
        if (m_anLevelSize[n] != 0 && LevelDiffers(n, def)) {
            return n;
        }
    }
    return 0;
}

std::uint32_t CMSKBase::GetSize() {
    // The level count depends only on the record's bytes and the default record of its type:
    // it is computed again after a fill, a change of the flags or of any default record.
    if (m_nSizeVersion == g_nDefaultVersion) {
        return static_cast<std::uint32_t>(LevelOffset(GetLevelCount() + 1));
    }
    const int n = ComputeLevelCount();
    // SetLevelCount resets the cached version, so the version may be stored only after this call;
    // the other way round the cache would never hold.
    SetLevelCount(n);
    const std::uint32_t size = static_cast<std::uint32_t>(LevelOffset(n + 1));
    // The size field is rounded up to a multiple of 4 while the returned size is not. They agree
    // because every entry of kLevelSizes is a multiple of 4; a new size has to keep to that.
    RecordOut(m_abRecord).put(kSizeField, (size + 3u) & ~3u);
    m_nSizeVersion = g_nDefaultVersion;
    return size;
}

std::size_t CMSKBase::Write(LeWriter& w, std::size_t nAt) {
    // GetSize must run before the bytes are copied, since it may still update the level bits and
    // the size field in the buffer. The resource ID is stored here too, so a SetID after the fill
    // takes effect.
    const std::uint32_t size = GetSize();
    RecordOut(m_abRecord).put(kResIdField, m_nResId);
    w.bytes(nAt, std::span<const std::uint8_t>(m_abRecord.data(), size));
    return nAt + size;
}

std::array<std::uint8_t, kElementHeaderSize> CMSKBase::CopyHeader() const {
    std::array<std::uint8_t, kElementHeaderSize> h{};
    std::copy_n(m_abRecord.begin(), kElementHeaderSize, h.begin());
    // The buffer receives the ID only in Write, so the copy takes it from the member.
    RecordOut(h).put(kResIdField, m_nResId);
    return h;
}

void CMSKBase::CopyIntoDefault(std::span<std::uint8_t> defaultRecord) {
    // Reads the level count as stored, without computing it, so the element must have been filled
    // first. Levels above the count keep what the target already holds.
    const int n = GetLevelCount();
    const std::size_t end = std::min(LevelOffset(n + 1), defaultRecord.size());
    const auto header = CopyHeader();
    std::copy_n(header.begin(), std::min(kElementHeaderSize, defaultRecord.size()), defaultRecord.begin());
    if (end > kElementHeaderSize) {
        std::copy(m_abRecord.begin() + kElementHeaderSize, m_abRecord.begin() + end,
                  defaultRecord.begin() + kElementHeaderSize);
    }
    if (defaultRecord.size() >= kElementHeaderSize) {
        // The copied header carries the size of the levels present, but a default record holds all
        // levels, so the full size replaces it.
        RecordOut(defaultRecord).put(kSizeField, FullRecordSize(m_nClassTyp));
    }
}

const std::string& CMSKBase::MaskName(const ElementIn& s) {
    // A flag rather than a test for an empty string, so that an empty name is also read just once.
    // The first name stays for the life of the object, even if it is filled again.
    if (!m_bNameRead) {
        m_strName = s.maskName();
        m_bNameRead = true;
    }
    return m_strName;
}

int CMSKBase::CommonFill(const ElementIn& s) {
    MaskName(s);
    m_nResId = s.projectId() + m_app.Offset(ResKind::Mask);
    const std::uint32_t type = s.elementType();
    if (type == 6) {
        return 0;
    }
    // RecordTypeOf has no record type for 8, so for that type the header keeps the type byte it
    // already has.
    if (type != 8) {
        RecordOut(m_abRecord).put(kTypField, RecordTypeOf(type, s.kind()));
    }
    // Needs the type byte stored above, which selects the default record and the key's own rule,
    // and all level fields filled. A field written after this call would not count towards the
    // levels.
    GetSize();  // the level count and the size field
    RecordOut(m_abRecord).put(kUserTypeField, s.userType());
    return 1;
}

void CMSKBase::ApplyFlags(std::initializer_list<FlagRow> rows) {
    std::uint32_t bits = 0;
    for (const FlagRow& row : rows) {
        if (row.bCondition) {
            bits |= row.nBits;
        }
    }
    // Bits are only added: a row whose condition fails does not clear a bit set earlier.
    SetFlags(bits);
}

std::uint32_t CMSKBase::DataPoint(std::uint32_t id) {
    return PlusOffset(m_app, ResKind::DataPoint, id);
}
std::uint32_t CMSKBase::DataPointAlways(std::uint32_t id) {
    return id + m_app.Offset(ResKind::DataPoint);
}
std::uint32_t CMSKBase::MaskId(std::uint32_t id) {
    return PlusOffset(m_app, ResKind::Mask, id);
}
std::uint32_t CMSKBase::TextId(std::uint32_t id) {
    return PlusOffset(m_app, ResKind::Text, id);
}
std::uint32_t CMSKBase::FontId(std::uint32_t id) {
    return PlusOffset(m_app, ResKind::Font, id);
}

void CMSKBase::RecordText(const ElementIn& s, std::uint32_t id) {
    // The use is recorded under the project ID, before any offset is added.
    if (id != 0) {
        RecordTextUse(m_app, MaskName(s), s.fieldNumber(), id);
    }
}

void CMSKBase::RecordFont(const ElementIn& s, std::uint32_t id) {
    if (id != 0) {
        RecordFontUse(m_app, MaskName(s), s.fieldNumber(), id);
    }
}

std::uint32_t CMSKBase::Text(const ElementIn& s, std::uint32_t id) {
    RecordText(s, id);
    return TextId(id);
}

// ID 0 comes out as the bare offset, but no text use is recorded for it.
std::uint32_t CMSKBase::TextAlways(const ElementIn& s, std::uint32_t id) {
    RecordText(s, id);
    return id + m_app.Offset(ResKind::Text);
}

std::uint32_t CMSKBase::Font(const ElementIn& s, std::uint32_t id) {
    RecordFont(s, id);
    return FontId(id);
}

std::uint32_t CMSKBase::Bitmap(std::uint32_t id) {
    if (id != 0) {
        m_app.m_mapUsedBitmaps.Add(id);
    }
    return PlusOffset(m_app, ResKind::Bitmap, id);
}

std::uint32_t CMSKBase::BitmapAlways(std::uint32_t id) {
    // Unlike Bitmap, this marks ID 0 as used as well, so callers that may have no bitmap must
    // decide that beforehand.
    m_app.m_mapUsedBitmaps.Add(id);
    return id + m_app.Offset(ResKind::Bitmap);
}

std::uint32_t CMSKBase::Menu(std::uint32_t id) {
    if (id != 0) {
        m_app.m_mapUsedMenus.Add(id);
    }
    return PlusOffset(m_app, ResKind::Menu, id);
}

std::uint32_t CMSKBase::Colour(std::uint32_t colour) {
    return m_app.ConvertColor(colour);
}
int CMSKBase::Firmware() const {
    return m_app.m_nFWVersion;
}

// --- CMSKHead ------------------------------------------------------------

int CMSKHead::FillRecord(const ElementIn& s, RecordOut& record) {
    // The head has its own 12-byte buffer, and the writer is redirected to it; the base class
    // record stays unused. Starting from the template keeps its values in the fields not set here.
    m_abHeader = App().m_HdrTemplate;
    RecordOut w = record.Over(m_abHeader);
    SetID(s.projectId() + App().Offset(ResKind::Mask));
    w.put(kMaskResIdField, GetID());
    w.put(kTypeCodeField, kTypeCode);
    return 1;
}

std::size_t CMSKHead::Write(LeWriter& w, std::size_t nAt) {
    RecordOut h(m_abHeader);
    // ID and length are stored only now, so SetLength may follow the fill, once the size of the
    // mask's elements is known.
    h.put(kMaskResIdField, GetID());
    h.put(kLengthField, m_nLength);
    w.bytes(nAt, std::span<const std::uint8_t>(m_abHeader));
    return nAt + kSize;
}

// --- CMSKLastElement -----------------------------------------------------

std::size_t CMSKLastElement::Write(LeWriter& w, std::size_t nAt) {
    // Nothing from the buffer or the ID is written. The first 0xFF stands where an element has its
    // type byte, which is how the end of the list shows.
    w.fill(nAt, kElementHeaderSize, 0xFF);
    return nAt + kElementHeaderSize;
}

}  // namespace tarvik
