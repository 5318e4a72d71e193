// CRC-16/KERMIT four bits at a time without a table; see checksum.h.
#include "image/checksum.h"

#include "image/res_debug.h"

namespace tarvik {

std::uint32_t Get32BitChecksum(const std::uint8_t* data, std::uint32_t length) {
    if (data == nullptr) {
        ResDebugPrintf("Get32BitChecksum invalid memory pointer !\n");
        return 0xFFFFFFFFu;
    }
    if (length == 0) {
        ResDebugPrintf("Get32BitChecksum invalid memory length !\n");
        return 0xFFFFFFFFu;
    }
    std::uint32_t crc = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint32_t b = data[i];
        crc = (crc >> 4) ^ (((crc ^ b) & 0xFu) * 0x1081u);
        crc = (crc >> 4) ^ (((crc ^ (b >> 4)) & 0xFu) * 0x1081u);
    }
    return crc;
}

}  // namespace tarvik
