// The image checksum: CRC-16/KERMIT, stored as a u32 at image offset 12 over the
// bytes from offset 16 to the end of the image.
#pragma once

#include <cstdint>
#include <span>

namespace tarvik {

// The checksum of `length` bytes at `data`; 0xFFFFFFFF with a diagnostic line on the
// reader's debug channel for a missing buffer or a length of 0.
std::uint32_t Get32BitChecksum(const std::uint8_t* data, std::uint32_t length);

}  // namespace tarvik
