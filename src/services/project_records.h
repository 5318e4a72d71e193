// The fixed binary buffers that the project data services hand over: driver,
// device, data point, data point information and fields, language text, bitmap /
// font / menu, calendar and the 472-byte mask element structure. Each is a byte
// array with named accessors. The driver, device, data point and file records take
// their places from the field tables of project_fields.h (PackFields, FieldAt); the
// others' layouts are written once, in the Pack... function of project_records.cpp.
#pragma once

#include "platform/le.h"
#include "services/project_fields.h"
#include "services/project_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarvik {

// A caller-provided record: N bytes, little-endian fields at fixed offsets.
template <std::size_t N>
struct FixedRecord {
    static constexpr std::size_t kSize = N;
    std::array<std::uint8_t, N> bytes{};

    LeReader reader() const { return LeReader(std::span<const std::uint8_t>(bytes)); }
    LeWriter writer() { return LeWriter(std::span<std::uint8_t>(bytes)); }
    void clear() { bytes.fill(0); }

    std::uint8_t u8(std::size_t offset) const { return reader().u8(offset); }
    std::uint16_t u16(std::size_t offset) const { return reader().u16(offset); }
    std::int16_t i16(std::size_t offset) const { return reader().i16(offset); }
    std::uint32_t u32(std::size_t offset) const { return reader().u32(offset); }
    std::int32_t i32(std::size_t offset) const { return reader().i32(offset); }
    void setU8(std::size_t offset, std::uint8_t v) { writer().u8(offset, v); }
    void setU16(std::size_t offset, std::uint16_t v) { writer().u16(offset, v); }
    void setI16(std::size_t offset, std::int16_t v) { writer().i16(offset, v); }
    void setU32(std::size_t offset, std::uint32_t v) { writer().u32(offset, v); }
    void setI32(std::size_t offset, std::int32_t v) { writer().i32(offset, v); }
    // A zero-terminated single-byte text of a field of `size` bytes, as UTF-8.
    std::string text(std::size_t offset, std::size_t size) const;
};

// The single-byte text of a zero-terminated field, converted from the active code page.
std::string FixedTextToUtf8(std::span<const std::uint8_t> field);
// Writes `utf8` as a zero-terminated single-byte field of `size` bytes (cut to size - 1 characters).
void PutFixedText(LeWriter& w, std::size_t offset, std::size_t size, std::string_view utf8);

template <std::size_t N>
std::string FixedRecord<N>::text(std::size_t offset, std::size_t size) const {
    return FixedTextToUtf8(reader().bytes(offset, size));
}

// A field of a record kind, read from the record at the place its table gives
// (a text as UTF-8; true / false as the byte of true).
template <typename P, auto Member, std::size_t N>
auto FieldAt(const FixedRecord<N>& r) {
    constexpr auto f = std::get<FieldIndexOf<P, Member>()>(FieldTableOf<P>());
    static_assert(InRecord(f), "the field is not in the record");
    using M = typename decltype(f)::Member;
    if constexpr (kTextMember<M>)
        return r.text(f.nOffset, TextWidth(f));
    else if constexpr (std::is_same_v<M, bool>)
        return r.u8(f.nOffset) == static_cast<std::uint8_t>(f.cTrue);
    else if constexpr (std::is_same_v<M, std::uint32_t>)
        return r.u32(f.nOffset);
    else if constexpr (std::is_same_v<M, std::uint16_t>)
        return r.u16(f.nOffset);
    else
        return r.i16(f.nOffset);
}

// Driver structure (GetDriver).
struct DriverRecord : FixedRecord<324> {
    using P = ProjectDriver;
    std::string name() const { return FieldAt<P, &P::strName>(*this); }
    std::string typeText() const { return FieldAt<P, &P::strType>(*this); }
    std::string secondText() const { return FieldAt<P, &P::strSecond>(*this); }
    std::string parameterText() const { return FieldAt<P, &P::strParameters>(*this); }
    std::int16_t number() const { return FieldAt<P, &P::nNumber>(*this); }
};
void PackDriver(const ProjectDriver& d, DriverRecord& out);

// Device structure (GetDevice); the parameter text goes into a buffer of its own.
struct DeviceRecord : FixedRecord<140> {
    using P = ProjectDevice;
    std::int16_t number() const { return FieldAt<P, &P::nNumber>(*this); }
    std::string name() const { return FieldAt<P, &P::strName>(*this); }
    std::string typeText() const { return FieldAt<P, &P::strType>(*this); }
    std::int16_t driverNumber() const { return FieldAt<P, &P::nDriver>(*this); }
    std::string nodeText() const { return FieldAt<P, &P::strNode>(*this); }
};
void PackDevice(const ProjectDevice& d, DeviceRecord& out);

// Data point structure (GetDataPoint).
struct DataPointRecord : FixedRecord<488> {
    using P = ProjectDataPoint;
    std::uint32_t number() const { return FieldAt<P, &P::nId>(*this); }
    std::string name() const { return FieldAt<P, &P::strName>(*this); }
    std::string description() const { return FieldAt<P, &P::strDescription>(*this); }
    char selfDefinedMarker() const;  // the byte of the self-defined mark, '8' or 0
    std::string definitionText() const { return FieldAt<P, &P::strDefinition>(*this); }
    std::uint16_t dataType() const { return FieldAt<P, &P::nType>(*this); }
    std::int16_t deviceNumber() const { return FieldAt<P, &P::nDevice>(*this); }
    std::string eValue() const { return FieldAt<P, &P::strEValue>(*this); }
    std::string sigMin() const { return FieldAt<P, &P::strSigMin>(*this); }
    std::string sigMax() const { return FieldAt<P, &P::strSigMax>(*this); }
    std::string measMin() const { return FieldAt<P, &P::strMeasMin>(*this); }
    std::string measMax() const { return FieldAt<P, &P::strMeasMax>(*this); }
    std::string unit() const { return FieldAt<P, &P::strUnit>(*this); }
    std::uint16_t accessType() const { return FieldAt<P, &P::nAccessType>(*this); }
    std::uint16_t elementCount() const { return FieldAt<P, &P::nElementCount>(*this); }
    std::uint16_t logicalId() const { return FieldAt<P, &P::nLogicalId>(*this); }
};
// The record packed from the fields of the table that it carries; the view's texts
// straight from the fetched row, without making a ProjectDataPoint first.
void PackDataPoint(const DataPointView& p, DataPointRecord& out);
void PackDataPoint(const ProjectDataPoint& p, DataPointRecord& out);
// The fields the record carries, read back from it (texts as the record has them).
void UnpackDataPoint(const DataPointRecord& r, ProjectDataPoint& out);

// Data point information (GetDataPointInfoEx): the caller sets the size at 0 to 776.
struct DataPointInfo : FixedRecord<776> {
    static constexpr std::uint32_t kExpectedSize = 776;
    std::uint32_t size() const { return u32(0); }
    std::span<std::uint8_t> proper() { return std::span<std::uint8_t>(bytes).subspan(4); }
    std::uint32_t dataPointNumber() const { return u32(4); }
    std::string dataPointName() const { return text(8, 32); }
    std::string dllName() const { return text(280, 9); }
    std::string argA() const { return text(289, 400); }
    std::string node() const { return text(689, 11); }
    std::string argB() const { return text(700, 76); }
};
// The information packed from the data point (its fields of scope kInInfo) with its
// device's node and its driver's plug-in name.
void PackDataPointInfo(const DataPointView& p, const ProjectDevice* device, const ProjectDriver* driver,
                       DataPointInfo& out);
void PackDataPointInfo(const ProjectDataPoint& p, const ProjectDevice* device, const ProjectDriver* driver,
                       DataPointInfo& out);

// Data point fields (GetDPFields).
struct DPFields : FixedRecord<396> {
    std::uint16_t dataType() const { return u16(0); }
    std::string name() const { return text(2, 32); }
    std::uint32_t number() const { return u32(36); }
    std::uint16_t properties() const { return u16(202); }
};
void PackDPFields(const ProjectDataPoint& p, DPFields& out);

// Language text record (GetDefaultLangText, GetLangText).
struct LangTextRecord : FixedRecord<530> {
    std::uint32_t textId() const { return u32(0); }
    std::uint16_t language() const { return u16(4); }
    std::u16string textW() const { return reader().fixedTextW(6, 261); }
    // The same into `out`, whose storage is reused.
    void textW(std::u16string& out) const { reader().fixedTextW(6, 261, out); }
    std::string text() const;
    std::uint16_t logicalId() const { return u16(528); }
};
void PackLangText(std::uint32_t id, std::uint16_t language, std::string_view utf8, std::uint16_t logicalId,
                  LangTextRecord& out);

// Bitmap, font and menu record (GetBitmapStruktur, UsrGetFont, GetMenuStructure, bitmap_select).
struct FileRecord : FixedRecord<280> {
    using P = ProjectFileEntry;
    std::uint32_t id() const { return FieldAt<P, &P::nId>(*this); }
    std::string fileName() const { return FieldAt<P, &P::strFile>(*this); }
    std::uint16_t logicalId() const { return FieldAt<P, &P::nLogicalId>(*this); }
};
using BitmapRecord = FileRecord;
using FontRecord = FileRecord;
using MenuRecord = FileRecord;
void PackFileRecord(const ProjectFileEntry& e, FileRecord& out);

// Calendar structure (GetKalenderStruktur).
struct CalendarStructure : FixedRecord<1364> {
    std::uint8_t actionCount() const { return u8(0); }
    std::uint8_t inUse() const { return u8(2); }
    std::size_t actionOffset(std::size_t i) const { return 4 + 8 * i; }
    std::size_t tableOffset(std::size_t k) const { return 404 + 32 * k; }
};
void PackCalendar(const ProjectCalendar& c, CalendarStructure& out);

// The mask and mask element structure; a mask's own structure is its element 0.
struct MaskStructure : FixedRecord<472> {
    std::string maskName() const;  // trailing blanks removed
    std::int16_t fieldNumber() const { return i16(0x20); }
    std::uint32_t projectId() const { return u32(0x2c); }
    std::uint32_t elementType() const { return u32(0x30); }
    std::uint16_t x() const { return u16(0x34); }
    std::uint16_t y() const { return u16(0x36); }
    std::uint8_t userType() const { return u8(0x38); }
    std::uint16_t logicalId() const { return u16(0x3a); }
    std::uint32_t kind() const { return u32(0x44); }
    std::int32_t baseMaskId() const { return i32(0x94); }
};

// Data point table context of datpkt_open / datpkt_select: the caller fills
// `key` ("%10lu" of the project ID); the record area carries the selected data
// point's project ID at 0 and its name at 96.
struct DatPktContext {
    std::string key;
    FixedRecord<128> record;
    bool bOpen = false;
    std::string name() const { return record.text(96, 32); }
};

}  // namespace tarvik
