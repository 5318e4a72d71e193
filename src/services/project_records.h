// The fixed binary buffers that the project data services hand over: driver,
// device, data point, data point information and fields, language text, bitmap /
// font / menu, calendar and the 472-byte mask element structure. Each is a byte
// array with named accessors; each record's layout is written once, in the
// Pack... function of project_records.cpp, field by field through LeWriter.
#pragma once

#include "platform/le.h"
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

// The largest number of characters each stored text may have: what the
// delivered structures can carry (import refuses longer values).
struct ProjectLimits {
    static constexpr std::size_t kDriverName = 30, kDriverType = 8, kDriverSecond = 10, kDriverParameters = 256,
                                 kDriverDll = 8;
    static constexpr std::size_t kDeviceName = 48, kDeviceType = 40, kDeviceNode = 10, kDeviceParameters = 399;
    static constexpr std::size_t kDataPointName = 30, kDataPointDescription = 48, kDataPointDefinition = 47,
                                 kDataPointValue = 16, kDataPointUnit = 21, kDataPointArgA = 399, kDataPointArgB = 75;
    static constexpr std::size_t kTextUnits = 260;       // UTF-16 code units of a language text
    static constexpr std::size_t kPanelTextUnits = 255;  // what the panel keeps of a text (the run cuts the rest)
    static constexpr std::size_t kFileName = 271;
    static constexpr std::size_t kCalendarName = 259, kCalendarActions = 50, kCalendarTables = 30;
    static constexpr std::size_t kMaskName = 30;
};

// Driver structure (GetDriver).
struct DriverRecord : FixedRecord<324> {
    std::string name() const { return text(12, 31); }
    std::string typeText() const { return text(43, 9); }
    std::string secondText() const { return text(52, 11); }
    std::string parameterText() const { return text(63, 257); }
    std::int16_t number() const { return i16(320); }
};
void PackDriver(const ProjectDriver& d, DriverRecord& out);

// Device structure (GetDevice); the parameter text goes into a buffer of its own.
struct DeviceRecord : FixedRecord<140> {
    std::int16_t number() const { return i16(12); }
    std::string name() const { return text(14, 49); }
    std::string typeText() const { return text(63, 41); }
    std::int16_t driverNumber() const { return i16(104); }
    std::string nodeText() const { return text(106, 32); }
};
void PackDevice(const ProjectDevice& d, DeviceRecord& out);

// Data point structure (GetDataPoint).
struct DataPointRecord : FixedRecord<488> {
    std::uint32_t number() const { return u32(12); }
    std::string name() const { return text(16, 31); }
    std::string description() const { return text(47, 49); }
    char selfDefinedMarker() const { return static_cast<char>(u8(96)); }
    std::string definitionText() const { return text(98, 48); }
    std::uint16_t dataType() const { return u16(146); }
    std::int16_t deviceNumber() const { return i16(148); }
    std::string eValue() const { return text(167, 17); }
    std::string sigMin() const { return text(184, 17); }
    std::string sigMax() const { return text(201, 17); }
    std::string measMin() const { return text(218, 17); }
    std::string measMax() const { return text(235, 17); }
    std::string unit() const { return text(252, 22); }
    std::uint16_t accessType() const { return u16(274); }
    std::uint16_t elementCount() const { return u16(280); }
    std::uint16_t logicalId() const { return u16(484); }
};
// What a data point record carries, its texts as views: the enumeration packs
// straight from the fetched row without making a ProjectDataPoint first.
struct DataPointRowFields {
    std::uint32_t nId = 0;
    std::string_view strName, strDescription;
    bool bSelfDefined = false;
    std::string_view strDefinition;
    std::uint16_t nType = 0;
    std::int16_t nDevice = 0;
    std::string_view strEValue, strSigMin, strSigMax, strMeasMin, strMeasMax, strUnit;
    std::uint16_t nAccessType = 0;
    std::uint16_t nElementCount = 1;
    std::uint16_t nLogicalId = 0;
};
DataPointRowFields FieldsOf(const ProjectDataPoint& p);
void PackDataPoint(const DataPointRowFields& p, DataPointRecord& out);
inline void PackDataPoint(const ProjectDataPoint& p, DataPointRecord& out) {
    PackDataPoint(FieldsOf(p), out);
}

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
// What the information is packed from of the data point itself (views of its texts).
struct DataPointInfoParts {
    std::uint32_t nId = 0;
    std::string_view strName;
    std::uint16_t nType = 0;
    std::int16_t nDevice = 0;
    std::uint16_t nAccessType = 0;
    std::uint16_t nElementCount = 1;
    std::string_view strArgA, strArgB;
};
void PackDataPointInfo(const DataPointInfoParts& p, const ProjectDevice* device, const ProjectDriver* driver,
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
    std::uint32_t id() const { return u32(0); }
    std::string fileName() const { return text(4, 272); }
    std::uint16_t logicalId() const { return u16(276); }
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
