// The keys of the default records in Tarvik.SET: for every record type its
// sections (RES_MSK_<word>-Header, -Level0 ... -Level4), each key with the
// record offset and width of its field, its built-in default and its form.
#pragma once

#include <cstdint>
#include <span>

namespace tarvik {

enum class KeyWidth : std::uint8_t { U8, U16, U32, F32 };

// How a key is read: decimal integer, hexadecimal ("0x%X"), float; colours pass
// the colour conversion after reading.
inline constexpr std::uint8_t kKeyDecimal = 0;
inline constexpr std::uint8_t kKeyHex = 1;
inline constexpr std::uint8_t kKeyColour = 2;
inline constexpr std::uint8_t kKeyFloat = 4;

struct DefaultKey {
    const char* pszSection;  // "Header", "Level0" ... "Level4", or a whole section name ("RES_MSK_...")
    const char* pszKey;      // for arrays the base name: "fFrom" gives "fFrom[0]" ...
    std::uint16_t nOffset;   // record offset of the (first) field
    KeyWidth width;
    double dDefault;
    std::uint8_t nForm = kKeyDecimal;
    std::uint8_t nCount = 0;  // 0: a plain key; else that many array keys, back to back
    std::uint8_t nFirst = 0;  // index of the first array key
};

struct DefaultRecordKeys {
    std::uint8_t nTyp;
    const char* pszWord;  // BACKGROUND, BITMAP, ...
    std::span<const DefaultKey> keys;
};

// Every record type in the order the settings file is read.
std::span<const DefaultRecordKeys> DefaultRecordKeyTable();

}  // namespace tarvik
