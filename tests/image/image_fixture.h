// Hand-made images for the image tests: a system info record, mask records
// with their elements, and a builder that puts records, end marker, fill and
// trailer together and stores length and checksum.
#pragma once

#include "image/container.h"
#include "platform/le.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarvik::test {

using Bytes = std::vector<std::uint8_t>;

// The CRC-16/KERMIT of the textbook, one bit at a time (reflected polynomial 0x8408).
inline std::uint32_t ReferenceKermit(const std::uint8_t* data, std::size_t length) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0x8408u : crc >> 1;
        }
    }
    return crc;
}

// The 588 payload bytes of a system info record (record offsets 12-599), a few fields set.
inline Bytes SystemInfoPayload() {
    Bytes payload(588, 0);
    LeWriter w(payload);
    const std::size_t p = 12;                                              // record offset of payload byte 0
    w.u8(20 - p, 13);                                                      // hour
    w.u8(21 - p, 45);                                                      // minute
    w.u8(22 - p, 7);                                                       // second
    w.u16(24 - p, 2024);                                                   // year
    w.u8(26 - p, 5);                                                       // month
    w.u8(27 - p, 31);                                                      // day
    w.bytes(28 - p, std::string_view("Morvin Anlagensteuerungen GmbH"));   // manufacturer
    w.bytes(156 - p, std::string_view("/proj/dev/resource/resourc.res"));  // resource file
    w.u32(416 - p, 201);                                                   // fixed value
    w.u32(420 - p, 2810);                                                  // firmware class
    w.u32(436 - p, 5000000);                                               // first driver ID
    w.u32(440 - p, 5000000);                                               // last driver ID
    w.u32(452 - p, 3000000);                                               // first data point ID
    w.u32(456 - p, 3000017);                                               // last data point ID
    w.u32(476 - p, 8000000);                                               // first system ID
    w.u32(480 - p, 8000000);                                               // last system ID
    w.u32(492 - p, 4000000);                                               // first mask ID
    w.u32(500 - p, 8000000);                                               // counted range start
    w.u32(504 - p, 8000001);                                               // counted range end
    w.bytes(556 - p, std::string_view("REMOTE-7"));                        // remote type
    w.u32(588 - p, 0x06);                                                  // device flags: graphics, keys
    w.u16(592 - p, 320);                                                   // display value 1
    w.u16(594 - p, 240);                                                   // display value 2
    w.u8(596 - p, 16);                                                     // colour depth
    return payload;
}

struct TestRecord {
    std::uint32_t nId;
    std::uint16_t nTyp;
    Bytes payload;
};

// Records in order, the end marker, `nFill` bytes 0xFF, "EOR"; length and checksum stored.
inline Bytes BuildImage(const std::vector<TestRecord>& records, std::size_t nFill = 0) {
    std::size_t nSize = kImageOverhead + nFill;
    for (const TestRecord& r : records) {
        nSize += ResRecordLength(r.payload.size());
    }
    Bytes image(nSize, kImageFill);
    LeWriter w(image);
    std::size_t nPos = 0;
    for (const TestRecord& r : records) {
        RES_HEADER hdr = kHdrTemplate;
        hdr.nResID = r.nId;
        hdr.nTyp = r.nTyp;
        nPos += AppendRecord(w, nPos, hdr, r.payload);
    }
    WriteEndMarker(w, nPos);
    WriteTrailer(w);
    StoreLengthAndChecksum(image);
    return image;
}

inline TestRecord SystemInfoRecord() {
    return {8000001, RES_TYPE_SYSTEM_INFO, SystemInfoPayload()};
}

// A mask element: type byte, flags at +8, length at +12, `u32s` at their offsets.
inline Bytes Element(std::uint8_t nTyp, std::uint32_t nFlags, std::uint32_t nLength,
                     std::vector<std::pair<std::size_t, std::uint32_t>> u32s = {}) {
    Bytes e(std::max<std::uint32_t>(nLength, 16), 0);  // a damaged length still gets its header
    LeWriter w(e);
    w.u8(0, nTyp);
    w.u32(8, nFlags);
    w.u32(12, nLength);
    for (auto [offset, value] : u32s) {
        w.u32(offset, value);
    }
    return e;
}

// The payload of a mask record: the elements, then the 16-byte end element.
inline Bytes MaskPayload(const std::vector<Bytes>& elements) {
    Bytes payload;
    for (const Bytes& e : elements) {
        payload.insert(payload.end(), e.begin(), e.end());
    }
    payload.insert(payload.end(), 16, 0xFF);
    return payload;
}

inline std::uint32_t U32At(const Bytes& b, std::size_t offset) {
    return LeReader(b).u32(offset);
}

}  // namespace tarvik::test
