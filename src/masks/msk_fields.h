// Small conversions that the graphic, value, key and list records share: the
// two font style bits, 16-bit entries sign-extended, IDs with the offset of
// their kind added always (the offsets and the project are those of the run's
// application object).
#pragma once

#include "app/tarvik_app.h"
#include "services/project_model.h"
#include "services/project_records.h"

#include <cstddef>
#include <cstdint>

namespace tarvik::msk {

// The font style byte: bit 0 and bit 1.
inline std::uint8_t StyleBits(bool bBit0, bool bBit1) {
    return static_cast<std::uint8_t>((bBit0 ? 0x1 : 0) | (bBit1 ? 0x2 : 0));
}

// The low 16 bits of a 32-bit entry, sign-extended (entry values, entry texts and bitmaps of lists).
inline std::int32_t Low16Signed(std::uint32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
}

// Project ID + the offset of its kind, also for 0 (no use recorded or marked).
inline std::uint32_t PlusOffsetAlways(const CTarvikApp& app, ResKind kind, std::uint32_t id) {
    return id + app.Offset(kind);
}

// The functions of a key and a touch key that work on a data point: function 10 with the
// function code 35, 36 or 43 (increment / decrement by a value), and the recipe function 12.
inline constexpr std::uint32_t kFunctionDataPoint = 10;
inline constexpr std::uint32_t kFunctionRecipe = 12;  // Level0 nTyp 12
inline constexpr std::uint8_t kOperatorIncDec = 43;   // the function code of an increment / decrement by a value
constexpr bool WorksOnDataPoint(std::int64_t function, std::int64_t code) {
    return (function == kFunctionDataPoint && (code == 35 || code == 36 || code == kOperatorIncDec)) ||
           function == kFunctionRecipe;
}

// The data point types whose value a format text shows: a date and a time.
inline constexpr std::uint16_t kDataTypeDate = 0x400;  // its built-in default format 32775 (0x8007)
inline constexpr std::uint16_t kDataTypeTime = 0x200;  // its built-in default format 32785 (0x8011)
constexpr bool ShowsFormatText(std::uint16_t dataType) {
    return dataType == kDataTypeDate || dataType == kDataTypeTime;
}

inline bool IsTrueType(CTarvikApp& app, std::uint32_t fontId) {
    return app.Project().IsTrueTypeFont(fontId) != 0;
}

}  // namespace tarvik::msk
