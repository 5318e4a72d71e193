// The keys of the default records in Tarvik.SET: for every record type its
// sections (RES_MSK_<word>-Header, -Level0 ... -Level4), each key with the
// record field it fills (its offset and width from the record's declaration),
// its built-in default and its form.
#pragma once

#include "masks/element_records.h"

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

constexpr KeyWidth KeyWidthOf(ElementFieldWidth width) {
    switch (width) {
        case ElementFieldWidth::U8:
            return KeyWidth::U8;
        case ElementFieldWidth::U16:
            return KeyWidth::U16;
        case ElementFieldWidth::F32:
            return KeyWidth::F32;
        default:
            return KeyWidth::U32;
    }
}

struct DefaultKey {
    // The key of record field `field`: an array field gives one key an entry, an
    // entry of it (field[q]) one key.
    constexpr DefaultKey(const char* section, const char* key, RecordSlot field, double def,
                         std::uint8_t form = kKeyDecimal, std::uint8_t first = 0)
        : pszSection(section),
          pszKey(key),
          nOffset(field.nOffset),
          width(KeyWidthOf(field.width)),
          dDefault(def),
          nForm(form),
          nCount(field.nCount > 1 ? field.nCount : 0),
          nFirst(first) {}

    const char* pszSection;  // "Header", "Level0" ... "Level4", or a whole section name ("RES_MSK_...")
    const char* pszKey;      // for arrays the base name: "fFrom" gives "fFrom[0]" ...
    std::uint16_t nOffset;   // record offset of the (first) field
    KeyWidth width;
    double dDefault;
    std::uint8_t nForm;
    std::uint8_t nCount;  // 0: a plain key; else that many array keys, back to back
    std::uint8_t nFirst;  // index of the first array key
};

struct DefaultRecordKeys {
    std::uint8_t nTyp;
    const char* pszWord;  // BACKGROUND, BITMAP, ...
    std::span<const DefaultKey> keys;
};

// Every record type in the order the settings file is read.
std::span<const DefaultRecordKeys> DefaultRecordKeyTable();

}  // namespace tarvik
