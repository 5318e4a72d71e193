// The 12-byte record header of the plant sections, written from the run's header
// template: resource ID, type code, 0, record length.
#pragma once

#include "platform/le.h"

#include <array>
#include <cstdint>

namespace tarvik {

inline void WriteRecordHeader(LeWriter& w, std::size_t offset, const std::array<std::uint8_t, 12>& hdrTemplate,
                              std::uint32_t id, std::uint16_t type, std::uint32_t length) {
    w.bytes(offset, std::span<const std::uint8_t>(hdrTemplate));
    w.u32(offset + 0, id);      // resource ID
    w.u16(offset + 4, type);    // type code
    w.u16(offset + 6, 0);       // 0
    w.u32(offset + 8, length);  // record length, padding included
}

}  // namespace tarvik
