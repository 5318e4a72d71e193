// The record types (nTyp, the first byte of an element record) of the mask element
// records: the one list that the element classes, the inspector and the preview name.
#pragma once

#include <cstdint>

namespace tarvik {

// Record types (nTyp) of the element records.
inline constexpr std::uint8_t kTypBackground = 1;
inline constexpr std::uint8_t kTypBitmap = 2;
inline constexpr std::uint8_t kTypLabel = 3;
inline constexpr std::uint8_t kTypEdit = 4;
inline constexpr std::uint8_t kTypColorautomation = 5;
inline constexpr std::uint8_t kTypStaticlabel = 6;
inline constexpr std::uint8_t kTypProgressbar = 7;
inline constexpr std::uint8_t kTypButton = 8;
inline constexpr std::uint8_t kTypSoftButton = 9;
inline constexpr std::uint8_t kTypDataLogger = 10;
inline constexpr std::uint8_t kTypComboBox = 11;
inline constexpr std::uint8_t kTypTouchKey = 12;
inline constexpr std::uint8_t kTypList = 13;
inline constexpr std::uint8_t kTypRectangle = 14;
inline constexpr std::uint8_t kTypLine = 15;
inline constexpr std::uint8_t kTypListBox = 16;
inline constexpr std::uint8_t kTypHighest = 16;
inline constexpr std::uint8_t kTypUnfilled = 255;  // nTyp of an object before (or after a failed) fill

}  // namespace tarvik
