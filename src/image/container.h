// The resource image container: the common record header, the record type
// codes, appending a record, the end marker and the "EOR" trailer, and the
// image-wide length and checksum fields at the start of the system info record.
#pragma once

#include "platform/le.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace tarvik {

// Record type codes of the common header.
enum ResType : std::uint16_t {
    RES_TYPE_DRIVER = 1,
    RES_TYPE_DEVICE = 2,
    RES_TYPE_DATAPOINT_TABLE = 3,
    RES_TYPE_FONT = 4,
    RES_TYPE_MULTILANGUAGE_ID_TABLE = 5,
    RES_TYPE_TEXT_TABLE = 6,
    RES_TYPE_BITMAP = 7,
    RES_TYPE_MASK = 8,
    RES_TYPE_SYSTEM_INFO = 9,
    RES_TYPE_CALENDAR = 10,
    RES_TYPE_LOGID_TABLE = 11,
    RES_TYPE_MENU = 12,
    RES_TYPE_PALETTE = 13,
    RES_TYPE_ALARM_DEFINITIONS = 14,
    RES_TYPE_DEVICE_FONTS = 15,
    RES_TYPE_RECIPE_DEFINITIONS = 16,
    RES_TYPE_DATAPOINT_EXTENSION_TABLE = 19,
};

// The name of a type code as the inspector shows it; empty for a code the image does not use.
std::string_view ResTypeName(std::uint32_t nType);

// The common record header, 12 bytes at the start of every record. A default
// constructed header is the all-zero template that every section starts from.
struct RES_HEADER {
    std::uint32_t nResID = 0;     // resource ID, unique in the image
    std::uint16_t nTyp = 0;       // type code (ResType)
    std::uint16_t nReserved = 0;  // always 0
    std::uint32_t nLength = 0;    // 12 header bytes + payload, rounded up to a multiple of 4
};

inline constexpr std::size_t kResHeaderSize = 12;
// The all-zero header that the project environment keeps (m_HdrTemplate).
inline constexpr RES_HEADER kHdrTemplate{};

void WriteResHeader(LeWriter& dst, std::size_t offset, const RES_HEADER& hdr);
RES_HEADER ReadResHeader(const LeReader& src, std::size_t offset);

// The record length for a payload: 12 + payload + padding to a multiple of 4.
std::uint32_t ResRecordLength(std::size_t nPayloadLength);

// Appends one record at `offset`: the header from `hdr` (ID and type set by the
// caller, the length set here) and the payload; the padding bytes are not
// written. Returns the record length, the amount to add to the running offset.
std::uint32_t AppendRecord(LeWriter& dst, std::size_t offset, RES_HEADER hdr, std::span<const std::uint8_t> payload);
// The same for a payload that the section lays out in place: `writePayload`
// receives a writer over exactly `nPayloadLength` bytes after the header.
std::uint32_t AppendRecord(LeWriter& dst, std::size_t offset, RES_HEADER hdr, std::size_t nPayloadLength,
                           const std::function<void(LeWriter& payload)>& writePayload);

// The image-wide fields in the first record (the system info record).
inline constexpr std::size_t kImageChecksumOffset = 12;  // u32, upper half 0
inline constexpr std::size_t kImageLengthOffset = 16;    // u32, the file length
inline constexpr std::size_t kSystemInfoLength = 600;    // the system info record, also the shortest image

// The end marker (m_abEndMarker): 12 bytes 0xFF where the next record header would start.
inline constexpr std::size_t kEndMarkerSize = 12;
inline constexpr std::array<std::uint8_t, kEndMarkerSize> kEndMarker = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// The trailer: the last three bytes of the image.
inline constexpr std::string_view kTrailer = "EOR";
// What the image holds beyond the sections: the end marker and the trailer.
inline constexpr std::size_t kImageOverhead = kEndMarkerSize + 3;
// The value of every byte that no section writes.
inline constexpr std::uint8_t kImageFill = 0xFF;

// Writes the end marker at `offset`; returns offset + 12.
std::size_t WriteEndMarker(LeWriter& image, std::size_t offset);
// Writes "EOR" to the last three bytes of the image.
void WriteTrailer(LeWriter& image);
// The checksum of the image bytes from offset 16 to the end.
std::uint32_t ImageChecksum(std::span<const std::uint8_t> image);
// Stores the image length at offset 16 and then the checksum at offset 12; returns the checksum.
std::uint32_t StoreLengthAndChecksum(std::span<std::uint8_t> image);

// One step of a record walk: what lies at a position of the image.
enum class ResSlot {
    Record,      // a record whose header and whole length lie inside the image
    EndMarker,   // 12 bytes 0xFF
    ZeroLength,  // a header with length 0
    BadLength,   // a header with a length below 12, which would overlap its own header
    Outside,     // the header or the record reaches beyond the image
};
struct ResSlotAt {
    ResSlot eSlot = ResSlot::Outside;
    RES_HEADER hdr;  // valid unless eSlot is Outside for a header that does not fit
};
ResSlotAt ResSlotAtOffset(std::span<const std::uint8_t> image, std::size_t offset);

}  // namespace tarvik
