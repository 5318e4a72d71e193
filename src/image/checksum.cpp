// CRC-16/KERMIT through byte tables, eight bytes a step; see checksum.h.
#include "image/checksum.h"

#include "image/res_debug.h"

#include <array>

namespace tarvik {

namespace {

// Computes a reflected 16-bit CRC, starting from 0 and without a final inversion, from tables
// built at compile time. The main loop takes eight bytes a step through all eight tables, and the
// last zero to seven bytes go singly through table 0, with the same result as a purely bytewise
// run. A real CRC fits in 16 bits, so it cannot be mistaken for the error value 0xFFFFFFFF.
constexpr std::uint16_t kReflectedPolynomial = 0x8408;  // 0x1021 bit-reversed

// kTables[0][b]: the CRC of the byte b from 0; kTables[k][b]: the same byte followed by k zero bytes.
constexpr std::array<std::array<std::uint16_t, 256>, 8> MakeTables() {
    std::array<std::array<std::uint16_t, 256>, 8> t{};
    for (unsigned b = 0; b < 256; ++b) {
        std::uint16_t crc = static_cast<std::uint16_t>(b);
        for (int i = 0; i < 8; ++i) {
            crc = (crc & 1u) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ kReflectedPolynomial)
                                  : static_cast<std::uint16_t>(crc >> 1);
        }
        t[0][b] = crc;
    }
    for (std::size_t k = 1; k < t.size(); ++k) {
        for (unsigned b = 0; b < 256; ++b) {
            // One bytewise step with a zero data byte, applied to the entry of the table before.
            t[k][b] = static_cast<std::uint16_t>((t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFFu]);
        }
    }
    return t;
}
constexpr auto kTables = MakeTables();

}  // namespace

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
    std::uint32_t i = 0;
    for (; i + 8 <= length; i += 8) {
        const std::uint8_t* p = data + i;
        // The first two bytes absorb the 16 CRC bits. p[0] has seven bytes after it, hence table
        // 7; p[7] has none, hence table 0.
        crc = kTables[7][(crc ^ p[0]) & 0xFFu] ^ kTables[6][((crc >> 8) ^ p[1]) & 0xFFu] ^ kTables[5][p[2]] ^
              kTables[4][p[3]] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
    }
    for (; i < length; ++i) {
        crc = (crc >> 8) ^ kTables[0][(crc ^ data[i]) & 0xFFu];
    }
    return crc;
}

}  // namespace tarvik
