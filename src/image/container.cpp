// Record header, record appending, end marker, trailer and image fields; see container.h.
#include "image/container.h"

#include "image/checksum.h"

#include <algorithm>

namespace tarvik {

// Lays records into an image buffer and classifies them again when an image is read. Each append
// returns the padded record length, so adding it to the offset gives the start of the next record.
// The end marker follows the last record and the trailer takes the final bytes.
// StoreLengthAndChecksum has to come after all other writes, since a later change from offset 16
// on would make the stored checksum stale.
std::string_view ResTypeName(std::uint32_t nType) {
    switch (nType) {
        case RES_TYPE_DRIVER:
            return "driver";
        case RES_TYPE_DEVICE:
            return "device";
        case RES_TYPE_DATAPOINT_TABLE:
            return "data point table";
        case RES_TYPE_FONT:
            return "font";
        case RES_TYPE_MULTILANGUAGE_ID_TABLE:
            return "multilanguage ID table";
        case RES_TYPE_TEXT_TABLE:
            return "language text table";
        case RES_TYPE_BITMAP:
            return "bitmap";
        case RES_TYPE_MASK:
            return "mask";
        case RES_TYPE_SYSTEM_INFO:
            return "system info";
        case RES_TYPE_CALENDAR:
            return "calendar";
        case RES_TYPE_LOGID_TABLE:
            return "logical ID table";
        case RES_TYPE_MENU:
            return "menu";
        case RES_TYPE_PALETTE:
            return "palette";
        case RES_TYPE_ALARM_DEFINITIONS:
            return "alarm definitions";
        case RES_TYPE_DEVICE_FONTS:
            return "device fonts";
        case RES_TYPE_RECIPE_DEFINITIONS:
            return "recipe and data logger definitions";
        case RES_TYPE_DATAPOINT_EXTENSION_TABLE:
            return "data point extension table";
        default:
            // The empty view is the signal for an unknown code; the inspection tests for it with
            // empty().
            return {};
    }
}

void WriteResHeader(LeWriter& dst, std::size_t offset, const RES_HEADER& hdr) {
    dst.u32(offset + 0, hdr.nResID);     // resource ID
    dst.u16(offset + 4, hdr.nTyp);       // type code
    dst.u16(offset + 6, hdr.nReserved);  // reserved, 0
    dst.u32(offset + 8, hdr.nLength);    // record length including padding
}

RES_HEADER ReadResHeader(const LeReader& src, std::size_t offset) {
    RES_HEADER hdr;
    hdr.nResID = src.u32(offset + 0);     // resource ID
    hdr.nTyp = src.u16(offset + 4);       // type code
    hdr.nReserved = src.u16(offset + 6);  // reserved
    hdr.nLength = src.u32(offset + 8);    // record length
    return hdr;
}

std::uint32_t ResRecordLength(std::size_t nPayloadLength) {
    const std::size_t n = kResHeaderSize + nPayloadLength;
    // The outer % 4 turns a padding of 4 into 0 when the length is already aligned: a payload of 5
    // gives 17 + 3 = 20, a payload of 4 gives 16 + 0.
    return static_cast<std::uint32_t>(n + (4 - n % 4) % 4);
}

std::uint32_t AppendRecord(LeWriter& dst, std::size_t offset, RES_HEADER hdr, std::span<const std::uint8_t> payload) {
    return AppendRecord(dst, offset, hdr, payload.size(), [&](LeWriter& w) { w.bytes(0, payload); });
}

std::uint32_t AppendRecord(LeWriter& dst, std::size_t offset, RES_HEADER hdr, std::size_t nPayloadLength,
                           const std::function<void(LeWriter& payload)>& writePayload) {
    hdr.nLength = ResRecordLength(nPayloadLength);
    // The whole record, padding included, must fit before anything is written.
    LeWriter record = dst.sub(offset, hdr.nLength);
    WriteResHeader(record, 0, hdr);
    LeWriter payload = record.sub(kResHeaderSize, nPayloadLength);
    writePayload(payload);
    return hdr.nLength;
}

std::size_t WriteEndMarker(LeWriter& image, std::size_t offset) {
    image.bytes(offset, kEndMarker);
    return offset + kEndMarkerSize;
}

void WriteTrailer(LeWriter& image) {
    // For an image shorter than the trailer the subtraction below would wrap around to a huge
    // offset.
    if (image.size() < kTrailer.size()) {
        throw LeBoundsError(0, kTrailer.size(), image.size());
    }
    image.bytes(image.size() - kTrailer.size(), kTrailer);
}

std::uint32_t ImageChecksum(std::span<const std::uint8_t> image) {
    // Length 0 makes the checksum function return its error value 0xFFFFFFFF; subtracting the
    // offset from a shorter size would wrap instead.
    if (image.size() <= kImageLengthOffset) {
        return Get32BitChecksum(image.data(), 0);
    }
    return Get32BitChecksum(image.data() + kImageLengthOffset,
                            static_cast<std::uint32_t>(image.size() - kImageLengthOffset));
}

std::uint32_t StoreLengthAndChecksum(std::span<std::uint8_t> image) {
    LeWriter w(image);
    // The length field lies inside the checksummed range, so it must be stored before the checksum
    // is computed. The checksum field lies before that range and does not affect its own value.
    w.u32(kImageLengthOffset, static_cast<std::uint32_t>(image.size()));
    const std::uint32_t crc = ImageChecksum(image);
    w.u32(kImageChecksumOffset, crc);
    return crc;
}

ResSlotAt ResSlotAtOffset(std::span<const std::uint8_t> image, std::size_t offset) {
    ResSlotAt at;
    const LeReader r(image);
    if (!r.has(offset, kResHeaderSize)) {
        return at;
    }
    auto header = image.subspan(offset, kResHeaderSize);
    // Tested before the length, because twelve 0xFF bytes would otherwise read as a header of
    // length 0xFFFFFFFF and not be recognised as the end.
    if (std::all_of(header.begin(), header.end(), [](std::uint8_t b) { return b == 0xFF; })) {
        at.eSlot = ResSlot::EndMarker;
        at.hdr = ReadResHeader(r, offset);
        return at;
    }
    at.hdr = ReadResHeader(r, offset);
    // Zero is also below 12, so it is tested first to keep its own slot. Length 8 is BadLength;
    // length 20 at offset 100 of a 115-byte image is Outside, although its header fits.
    if (at.hdr.nLength == 0) {
        at.eSlot = ResSlot::ZeroLength;
    } else if (at.hdr.nLength < kResHeaderSize) {
        at.eSlot = ResSlot::BadLength;
    } else if (!r.has(offset, at.hdr.nLength)) {
        at.eSlot = ResSlot::Outside;
    } else {
        at.eSlot = ResSlot::Record;
    }
    return at;
}

}  // namespace tarvik
