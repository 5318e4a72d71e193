// The 12-byte record header of the plant sections, started from the run's header
// template (as every section starts its header work area) and written through
// the container's one header layout.
#pragma once

#include "image/container.h"
#include "platform/le.h"

#include <array>
#include <cstdint>

namespace tarvik {

inline void WriteRecordHeader(LeWriter& w, std::size_t offset, const std::array<std::uint8_t, 12>& hdrTemplate,
                              std::uint32_t id, std::uint16_t type, std::uint32_t length) {
    RES_HEADER hdr = ReadResHeader(LeReader(std::span<const std::uint8_t>(hdrTemplate)), 0);
    hdr.nResID = id;
    hdr.nTyp = type;
    hdr.nLength = length;
    WriteResHeader(w, offset, hdr);
}

}  // namespace tarvik
