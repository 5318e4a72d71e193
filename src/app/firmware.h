// The firmware versions (× 100, as m_nFWVersion holds them) from which the panel has a
// feature: every firmware gate of the generators names one of these.
#pragma once

namespace tarvik {

inline constexpr int kFwLowest = 151;  // the lowest version a device is taken for (and the default)

// Sections.
inline constexpr int kFwRecipes = 154;           // recipe and data-logger definitions are collected
inline constexpr int kFwBuiltinFormats = 154;    // the built-in date and time formats are entered
inline constexpr int kFwDataLoggerList = 210;    // the data-logger list joins the recipe files
inline constexpr int kFwLongAlarmEntries = 210;  // alarm entries with their five extra data points

// Mask elements.
inline constexpr int kFwElementDataPoints = 154;  // visibility and operability data points, password levels
inline constexpr int kFwFormatTexts = 154;        // format texts of display and input fields
inline constexpr int kFwTouchKeyLevel4 = 154;     // the touch key's Level4
inline constexpr int kFwListBox = 154;            // the list box element
inline constexpr int kFwTouchKeyFunction4 = 160;  // a touch key's function 4 sets 0x4000 (before: 0x100000)
inline constexpr int kFwInputParameter = 210;     // the input field's parameter
inline constexpr int kFwGraph = 210;              // the data logger's graph display and its values
inline constexpr int kFwListFilters = 230;        // the list's Level3: its filter data points

}  // namespace tarvik
