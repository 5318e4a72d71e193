// The element field catalogue as data: per element type, the named fields of the
// 472-byte mask element structure (name <-> offset <-> kind <-> count), visible at
// compile time, and the compile-time look-up by name that the record writers use
// (catalogue::FieldsOf<type>{}("x"): an unknown name does not compile). Adding a
// field to an element type is one line of its table here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tarvik {

// The element types of the mask element structure (its field "type" at 0x30).
inline constexpr std::uint32_t kElementBackground = 0;
inline constexpr std::uint32_t kElementBitmap = 1;
inline constexpr std::uint32_t kElementDisplayField = 2;
inline constexpr std::uint32_t kElementInputField = 3;
inline constexpr std::uint32_t kElementKey = 4;
inline constexpr std::uint32_t kElementBarGraph = 5;
inline constexpr std::uint32_t kElementIgnored = 6;
inline constexpr std::uint32_t kElementColourAutomation = 7;
inline constexpr std::uint32_t kElementUnsupported = 8;
inline constexpr std::uint32_t kElementSoftKey = 9;
inline constexpr std::uint32_t kElementDataLogger = 10;
inline constexpr std::uint32_t kElementComboBox = 11;
inline constexpr std::uint32_t kElementTouchKey = 12;
inline constexpr std::uint32_t kElementList = 13;
inline constexpr std::uint32_t kElementRectangle = 14;
inline constexpr std::uint32_t kElementLine = 15;
inline constexpr std::uint32_t kElementListBox = 16;

// F32: a float, held as its 32-bit pattern (the JSON format shows the number).
// Text: a zero-terminated single-byte text of `nCount` bytes in the active code
// page, held as one code point a value (the JSON format shows a string).
enum class FieldKind : std::uint8_t { U8, I8, U16, I16, U32, I32, F32, Text };

struct CatalogueField {
    const char* pszName;
    std::uint16_t nOffset;
    FieldKind kind;
    std::uint8_t nCount = 1;  // entries of an array, back to back
};

// The bytes one entry of a field of `kind` takes (a text: one a character).
[[gnu::always_inline]] constexpr std::size_t FieldEntryWidth(FieldKind kind) {
    switch (kind) {
        case FieldKind::U8:
        case FieldKind::I8:
        case FieldKind::Text:
            return 1;
        case FieldKind::U16:
        case FieldKind::I16:
            return 2;
        case FieldKind::U32:
        case FieldKind::I32:
        case FieldKind::F32:
            return 4;
    }
    return 0;
}

// A field of the structure as a writer names it: offset, kind and entries. f[q] is
// entry q of an array (a character of a text) as a field of one entry.
struct StructField {
    std::uint16_t nOffset;
    FieldKind kind;
    std::uint8_t nCount = 1;

    [[gnu::always_inline]] constexpr std::size_t EntryWidth() const { return FieldEntryWidth(kind); }
    [[gnu::always_inline]] constexpr std::size_t Size() const { return EntryWidth() * nCount; }
    [[gnu::always_inline]] constexpr StructField operator[](std::size_t q) const {
        return {static_cast<std::uint16_t>(nOffset + q * EntryWidth()), kind, 1};
    }
};

namespace catalogue {

using K = FieldKind;

// Offset 0x00: the mask name, 30 characters, blank-padded (written apart).
inline constexpr CatalogueField kCommon[] = {
    {"maskName", 0x00, K::U8, 30},  // char[30], blank-padded
    {"field", 0x20, K::I16},        // field number within the mask
    {"id", 0x2c, K::U32},           // mask ID (background) or element ID
    {"type", 0x30, K::U32},         // element type
    {"x", 0x34, K::U16},           {"y", 0x36, K::U16},
    {"userType", 0x38, K::U8},     {"logicalId", 0x3a, K::U16},  // logical ID of the mask
    {"kind", 0x44, K::U32},                                      // kind or function of the element
};

// Names: "optionXXXX" is a 16-bit switch that sets bit 0xXXXX of the record's
// nFlags when not 0 (when 1 for the fields the record tables say so);
// "optionBits" a 32-bit field whose low bits map to nFlags bits.

// Type 0: the background of a mask.
inline constexpr CatalogueField kBackground[] = {
    {"width", 0x48, K::U16},
    {"height", 0x4a, K::U16},
    {"wholeHeight", 0x4c, K::U16},
    {"passwordLevel", 0x4e, K::U8},
    {"bitmap", 0x50, K::U32},
    {"bgColor", 0x54, K::U32},
    {"caption", 0x58, K::U32},
    {"option10", 0x5c, K::U16},
    {"option20", 0x5e, K::U16},
    {"option40", 0x60, K::U16},
    {"option4000", 0x62, K::U16},
    {"option8000", 0x64, K::U16},
    {"titleFgColor", 0x68, K::U32},
    {"titleBgColor", 0x6c, K::U32},
    {"titleFont", 0x70, K::U32},
    {"selector", 0x74, K::U32},
    {"offsetDataPoint", 0x78, K::U32},
    {"moduleDataPoint", 0x7c, K::U32},
    {"menu", 0x80, K::U32},
    {"operableDataPoint", 0x84, K::U32},
    {"option4000000", 0x88, K::U16},
    {"parameterSwitch", 0x8a, K::U16},
    {"parameter", 0x8c, K::U16},
    {"trueTypeParameter", 0x8e, K::U8},
    {"recordSwitch0", 0x90, K::U16},
    {"recordSwitch1", 0x92, K::U16},
    {"baseMask", 0x94, K::I32},
};

// Type 2: display field (kind 4: static text).
inline constexpr CatalogueField kDisplayField[] = {
    {"subKind", 0x48, K::U32},
    {"width", 0x4c, K::U16},
    {"selector", 0x50, K::U32},
    {"dataPoint", 0x54, K::U32},
    {"text1", 0x58, K::U32},
    {"text2", 0x5c, K::U32},
    {"pollTime", 0x60, K::U32},
    {"prePrecision", 0x64, K::U16},
    {"postPrecision", 0x66, K::U16},
    {"option80", 0x68, K::U16},
    {"option200", 0x6a, K::U16},
    {"fgColor", 0x6c, K::U32},
    {"bgColor", 0x70, K::U32},
    {"fontScaleFactor", 0x74, K::U32},
    {"font", 0x78, K::U32},
    {"exceptionDataPoints", 0x7c, K::U32, 5},
    {"fgColors", 0x90, K::U32, 5},
    {"bgColors", 0xa4, K::U32, 5},
    {"errorText", 0xb8, K::U32},
    {"errorTextSwitch", 0xbc, K::U16},
    {"option400", 0xbe, K::U16},
    {"option8000", 0xc0, K::U16},
    {"parameterSwitch", 0xc2, K::U16},
    {"parameter", 0xc4, K::U16},
    {"optionBits", 0xc8, K::U32},
    {"option20000", 0xcc, K::U16},
    {"height", 0xce, K::U16},
    {"option40000", 0xd0, K::U16},
    {"visibilityPasswordLevel", 0xd2, K::U16},
    {"visibilityDataPoint", 0xd4, K::U32},
    {"option40", 0xd8, K::U16},
    {"visibilityParameterSwitch", 0xda, K::U16},
    {"visibilityParameter", 0xdc, K::U16},
    {"formatText", 0xe0, K::U32},
    {"fontStyle0", 0xe4, K::U16},
    {"fontStyle1", 0xe6, K::U16},
};

// Type 3: input field.
inline constexpr CatalogueField kInputField[] = {
    {"dataPoint", 0x48, K::U32},
    {"width", 0x4c, K::U16},
    {"selector", 0x50, K::U32},
    {"passwordLevel", 0x54, K::U16},
    {"option800", 0x56, K::U16},
    {"unitWidth", 0x58, K::U16},
    {"eepromSwitch", 0x5a, K::U16},
    {"eepromAddress", 0x5c, K::I32},
    {"writeProtectSwitch", 0x60, K::U16},
    {"pollTime", 0x64, K::U32},
    {"prePrecision", 0x68, K::U16},
    {"postPrecision", 0x6a, K::U16},
    {"fgColor", 0x6c, K::U32},
    {"bgColor", 0x70, K::U32},
    {"focusFgColor", 0x74, K::U32},
    {"focusBgColor", 0x78, K::U32},
    {"unitColor", 0x7c, K::U32},
    {"fontScaleFactor", 0x80, K::U32},
    {"font", 0x84, K::U32},
    {"option200", 0x88, K::U16},
    {"option400", 0x8a, K::U16},
    {"option8000", 0x8e, K::U16},
    {"option4", 0x90, K::U16},
    {"keyIncrement", 0x92, K::U8},
    {"keyDecrement", 0x94, K::U8},
    {"option4000", 0x96, K::U16},
    {"parameterSwitch", 0x98, K::U16},
    {"parameter", 0x9a, K::U16},
    {"optionBits", 0x9c, K::U32},
    {"visibilityPasswordLevel", 0xa0, K::U16},
    {"visibilityDataPoint", 0xa4, K::U32},
    {"visibilityOption", 0xa8, K::U16},
    {"visibilityParameterSwitch", 0xaa, K::U16},
    {"visibilityParameter", 0xac, K::U16},
    {"operableDataPoint", 0xb0, K::U32},
    {"option4000000", 0xb4, K::U16},
    {"operableParameterSwitch", 0xb6, K::U16},
    {"operableParameter", 0xb8, K::U16},
    {"formatText", 0xbc, K::U32},
    {"fontStyle0", 0xc0, K::U16},
    {"fontStyle1", 0xc2, K::U16},
    {"parameterFw210", 0xc4, K::U16},  // written from firmware 2.10
};

// The element types of graphics, values, keys and lists. "inverseOptionXXXX"
// sets bit 0xXXXX of nFlags when it is 0; "visibilityOption" and
// "operableOption" are the 1-fields beside the visibility and operable data
// points. Where the common
// `kind` at 0x44 is no kind it holds the type's first field: the bitmap of a
// bitmap, the data point of a colour automation, data logger, combo box and
// list box, width | height << 16 of a rectangle and x2 | y2 << 16 of a line.

// Type 1: bitmap (the bitmap itself is the common `kind` at 0x44).
inline constexpr CatalogueField kBitmap[] = {
    {"rangeSwitch", 0x48, K::U16},         {"dataPoint", 0x4c, K::U32},     {"pollTime", 0x50, K::U32},
    {"rangeCount", 0x54, K::U16},          {"rangeFrom", 0x58, K::F32, 10}, {"rangeTo", 0x80, K::F32, 10},
    {"rangeBitmaps", 0xa8, K::U32, 10},    {"option100", 0xd0, K::U16},     {"option2000", 0xd2, K::U16},
    {"option4000", 0xd4, K::U16},          {"xDataPoint", 0xd8, K::U32},    {"yDataPoint", 0xdc, K::U32},
    {"scaleFactor", 0xe0, K::U16},         {"parameterE2", 0xe2, K::U16},   {"parameterE4", 0xe4, K::U16},
    {"parameterSwitch", 0xe6, K::U16},     {"parameter", 0xe8, K::U16},     {"visibilityPasswordLevel", 0xea, K::U16},
    {"visibilityDataPoint", 0xec, K::U32}, {"option2000000", 0xf0, K::U16}, {"visibilityParameterSwitch", 0xf2, K::U16},
    {"visibilityParameter", 0xf4, K::U16},
};

// Type 4: key (the function is the common `kind` at 0x44).
inline constexpr CatalogueField kKey[] = {
    {"passwordLevel", 0x48, K::U8},
    {"keyCode", 0x4a, K::U16},
    {"functionCode", 0x4c, K::U8},
    {"followUpMask", 0x50, K::U32},
    {"parameters", 0x56, K::U16, 4},
    {"dataPoint", 0x60, K::U32},
    {"option8000000", 0x64, K::U16},
    {"parameterSwitch", 0x66, K::U16},
    {"parameter", 0x68, K::U16},
    {"option2000000", 0x6a, K::U16},
    {"parameter6c", 0x6c, K::U32},
    {"functionDataPoint", 0x70, K::U32},
    {"subFunction", 0x74, K::U8},
    {"functionParameterSwitch", 0x76, K::U16},
    {"functionParameter", 0x78, K::U16},
    {"operator", 0x7a, K::U8},
    {"value", 0x7c, K::F32},
    {"text", 0x80, K::Text, 64},
};

// Type 5: bar graph (the bar kind is the common `kind` at 0x44).
inline constexpr CatalogueField kBarGraph[] = {
    {"dataPoint", 0x48, K::U32},
    {"selector4c", 0x4c, K::U32},
    {"width", 0x50, K::U16},
    {"height", 0x52, K::U16},
    {"pollTime", 0x54, K::U32},
    {"selector58", 0x58, K::U32},
    {"fontSwitch", 0x5c, K::U16},
    {"prePrecision", 0x5e, K::U16},
    {"postPrecision", 0x60, K::U16},
    {"from", 0x64, K::F32},
    {"to", 0x68, K::F32},
    {"ticksStep", 0x6c, K::F32},
    {"ticks", 0x70, K::U16},
    {"option80", 0x74, K::U16},
    {"scaleFgColor", 0x78, K::U32},
    {"scaleBgColor", 0x7c, K::U32},
    {"fontScaleFactor", 0x80, K::U32},
    {"font", 0x84, K::U32},
    {"option100", 0x88, K::U16},
    {"bgColor", 0x8c, K::U32},
    {"option2000", 0x90, K::U16},
    {"rangeCount", 0x92, K::U16},
    {"rangeTo", 0x94, K::F32, 10},
    {"rangeColors", 0xbc, K::U32, 10},
    {"option4000", 0xe4, K::U16},
    {"selectorE8", 0xe8, K::U32},
    {"option8000", 0xf4, K::U16},
    {"parameterSwitch", 0xf6, K::U16},
    {"parameter", 0xf8, K::U16},
    {"visibilityPasswordLevel", 0xfa, K::U16},
    {"visibilityDataPoint", 0xfc, K::U32},
    {"option40", 0x100, K::U16},
    {"visibilityParameterSwitch", 0x102, K::U16},
    {"visibilityParameter", 0x104, K::U16},
    {"fontStyle0", 0x106, K::U16},
    {"fontStyle1", 0x108, K::U16},
};

// Type 7: colour automation (the data point is the common `kind` at 0x44).
inline constexpr CatalogueField kColourAutomation[] = {
    {"pollTime", 0x48, K::U32},        {"defaultColor", 0x4c, K::U32}, {"count", 0x50, K::U16},
    {"from", 0x54, K::F32, 10},        {"to", 0x7c, K::F32, 10},       {"colors", 0xa4, K::U32, 10},
    {"parameterSwitch", 0xcc, K::U16}, {"parameter", 0xce, K::U16},
};

// Type 9: soft key (the kind is the common `kind` at 0x44).
inline constexpr CatalogueField kSoftKey[] = {
    {"dataPoint", 0x48, K::U32},
    {"width", 0x4c, K::U16},
    {"height", 0x4e, K::U16},
    {"passwordLevel", 0x50, K::U16},
    {"eepromSwitch", 0x52, K::U16},
    {"eepromAddress", 0x54, K::I32},
    {"writeProtectSwitch", 0x58, K::U16},
    {"pollTime", 0x5c, K::U32},
    {"fgColor", 0x60, K::U32},
    {"bgColor", 0x64, K::U32},
    {"bitmap1", 0x68, K::U32},
    {"bitmap2", 0x6c, K::U32},
    {"text1", 0x70, K::U32},
    {"text2", 0x74, K::U32},
    {"inverseOption8000", 0x78, K::U16},
    {"option1000000", 0x7a, K::U16},
    {"keyCount", 0x7c, K::U16},
    {"keyIncrement", 0x7e, K::U16},
    {"keyDecrement", 0x80, K::U16},
    {"ledCode1", 0x82, K::U8},
    {"ledCode2", 0x83, K::U8},
    {"selector84", 0x84, K::U32},
    {"selector88", 0x88, K::U32},
    {"fontScaleFactor", 0x8c, K::U32},
    {"font", 0x90, K::U32},
    {"selector94", 0x94, K::U32},
    {"parameterSwitch", 0x98, K::U16},
    {"parameter", 0x9a, K::U16},
    {"visibilityPasswordLevel", 0x9c, K::U16},
    {"visibilityDataPoint", 0xa0, K::U32},
    {"visibilityOption", 0xa4, K::U16},
    {"visibilityParameterSwitch", 0xa6, K::U16},
    {"visibilityParameter", 0xa8, K::U16},
    {"operableDataPoint", 0xac, K::U32},
    {"operableOption", 0xb0, K::U16},
    {"operableParameterSwitch", 0xb2, K::U16},
    {"operableParameter", 0xb4, K::U16},
    {"fontStyle0", 0xb6, K::U16},
    {"fontStyle1", 0xb8, K::U16},
};

// Type 10: data logger (the data point is the common `kind` at 0x44).
inline constexpr CatalogueField kDataLogger[] = {
    {"width", 0x48, K::U16},
    {"height", 0x4a, K::U16},
    {"pollTime", 0x4c, K::U32},
    {"scaleSwitch", 0x50, K::U16},
    {"option2000", 0x52, K::U16},
    {"bgColor", 0x54, K::U32},
    {"graphicColor", 0x58, K::U32},
    {"ordFrom", 0x5c, K::U16},
    {"ordTo", 0x5e, K::U16},
    {"abzView", 0x60, K::U16},
    {"moveFactor", 0x64, K::F32},
    {"factor", 0x68, K::F32},
    {"offset", 0x6c, K::F32},
    {"ordFont", 0x70, K::U32},
    {"abzFont", 0x74, K::U32},
    {"selector78", 0x78, K::U8},
    {"ordFontSwitch", 0x7a, K::U16},
    {"abzFontSwitch", 0x7c, K::U16},
    {"selector", 0x80, K::U32},
    {"parameterSwitch", 0x84, K::U16},
    {"parameter", 0x86, K::U16},
    {"ordStepSize", 0x88, K::U16},
    {"abzStepSize", 0x8a, K::U16},
    {"displayKind", 0x8c, K::U32},
    {"option100", 0x90, K::U16},
    {"yDataPoint", 0x94, K::U32},
    {"startDataPoint", 0x98, K::U32},
    {"endDataPoint", 0x9c, K::U32},
    {"option80000", 0xa0, K::U16},
    {"ordUnitText", 0xa4, K::U32},
    {"abzUnitText", 0xa8, K::U32},
    {"abzFrom", 0xac, K::U16},
    {"abzTo", 0xae, K::U16},
    {"ordPos", 0xb0, K::U16},
    {"trigger1DataPoint", 0xb4, K::U32},
    {"trigger2DataPoint", 0xb8, K::U32},
    {"option1000000", 0xbc, K::U16},
    {"visibilityPasswordLevel", 0x10c, K::U16},
    {"visibilityDataPoint", 0x110, K::U32},
    {"option4000000", 0x114, K::U16},
    {"visibilityParameterSwitch", 0x116, K::U16},
    {"visibilityParameter", 0x118, K::U16},
    {"ordTrueTypeParameter", 0x11a, K::U16},
    {"ordFontStyle0", 0x11c, K::U16},
    {"ordFontStyle1", 0x11e, K::U16},
    {"abzTrueTypeParameter", 0x120, K::U16},
    {"abzFontStyle0", 0x122, K::U16},
    {"abzFontStyle1", 0x124, K::U16},
    {"graphValue126", 0x126, K::U16},
    {"graphValue128", 0x128, K::U16},
    {"graphDataPoint12c", 0x12c, K::U32},
    {"graphValue130", 0x130, K::U32},
    {"graphValue134", 0x134, K::U32},
    {"graphColor1", 0x138, K::U32},
    {"graphColor2", 0x13c, K::U32},
    {"graphDataPoint140", 0x140, K::U32},
    {"graphValue144", 0x144, K::F32},
    {"graphValue148", 0x148, K::F32},
    {"graphValues14c", 0x14c, K::U16, 5},
    {"graphDataPoint158", 0x158, K::U32},
    {"graphDataPoint15c", 0x15c, K::U32},
    {"graphValue160", 0x160, K::U16},
    {"graphDataPoint164", 0x164, K::U32},
    {"graphDataPoint168", 0x168, K::U32},
};

// Type 11: combo box (the data point is the common `kind` at 0x44).
inline constexpr CatalogueField kComboBox[] = {
    {"passwordLevel", 0x48, K::U16},
    {"width", 0x4a, K::U16},
    {"comboHeight", 0x4c, K::U16},
    {"option2", 0x4e, K::U16},
    {"pollTime", 0x50, K::U32},
    {"fgColor", 0x54, K::U32},
    {"bgColor", 0x58, K::U32},
    {"font", 0x5c, K::U32},
    {"selector", 0x60, K::U32},
    {"option20000", 0x64, K::U16},
    {"entryValues", 0x66, K::I16, 20},
    {"entryTexts", 0x90, K::U32, 20},
    {"parameterSwitch", 0xe0, K::U16},
    {"parameter", 0xe2, K::U16},
    {"option2000", 0xe4, K::U16},
    {"option4000", 0xe6, K::U16},
    {"textsFromDataPoint", 0xe8, K::U16},
    {"textDataPoint", 0xec, K::U32},
    {"parameterF0", 0xf0, K::U16},
    {"parameterF2", 0xf2, K::U16},
    {"option10000", 0xf4, K::U16},
    {"visibilityPasswordLevel", 0xf6, K::U16},
    {"visibilityDataPoint", 0xf8, K::U32},
    {"visibilityOption", 0xfc, K::U16},
    {"visibilityParameterSwitch", 0xfe, K::U16},
    {"visibilityParameter", 0x100, K::U16},
    {"operableDataPoint", 0x104, K::U32},
    {"operableOption", 0x108, K::U16},
    {"operableParameterSwitch", 0x10a, K::U16},
    {"operableParameter", 0x10c, K::U16},
    {"trueTypeParameter", 0x10e, K::U16},
    {"fontStyle0", 0x110, K::U16},
    {"fontStyle1", 0x112, K::U16},
};

// Type 12: touch key (the kind is the common `kind` at 0x44).
inline constexpr CatalogueField kTouchKey[] = {
    {"width", 0x48, K::U16},
    {"height", 0x4a, K::U16},
    {"passwordLevel", 0x4c, K::U16},
    {"fgColor", 0x50, K::U32},
    {"bgColor", 0x54, K::U32},
    {"bitmap1", 0x58, K::U32},
    {"bitmap2", 0x5c, K::U32},
    {"text1", 0x60, K::U32},
    {"text2", 0x64, K::U32},
    {"fontScaleFactor", 0x68, K::U32},
    {"font", 0x6c, K::U32},
    {"selector", 0x70, K::U32},
    {"function", 0x74, K::U32},
    {"functionCode", 0x78, K::U8},
    {"followUpMask", 0x7c, K::U32},
    {"dataPoint", 0x80, K::U32},
    {"operatorOffset", 0x86, K::U16},
    {"operatorModule", 0x88, K::U16},
    {"valueOffset", 0x8a, K::U16},
    {"valueModule", 0x8c, K::U16},
    {"visibilityPasswordLevel", 0x90, K::U16},
    {"visibilityDataPoint", 0x94, K::U32},
    {"visibilityOption", 0x98, K::U16},
    {"visibilityParameterSwitch", 0x9a, K::U16},
    {"visibilityParameter", 0x9c, K::U16},
    {"operableDataPoint", 0xa0, K::U32},
    {"operableOption", 0xa4, K::U16},
    {"operableParameterSwitch", 0xa6, K::U16},
    {"operableParameter", 0xa8, K::U16},
    {"option2", 0xaa, K::U16},
    {"pollTime", 0xac, K::U32},
    {"recipeFunction", 0xb0, K::U8},
    {"dataPointParameterSwitch", 0xb2, K::U16},
    {"dataPointParameter", 0xb4, K::U16},
    {"operator", 0xb6, K::U8},
    {"incDecValue", 0xb8, K::F32},
    {"text", 0xbc, K::Text, 32},
    {"fontStyle0", 0xdc, K::U16},
    {"fontStyle1", 0xde, K::U16},
};

// Type 13: list (the kind is the common `kind` at 0x44).
inline constexpr CatalogueField kList[] = {
    {"width", 0x48, K::U16},
    {"height", 0x4a, K::U16},
    {"fgColor", 0x4c, K::U32},
    {"bgColor", 0x50, K::U32},
    {"trueTypeParameter", 0x54, K::U16},
    {"font", 0x58, K::U32},
    {"selector", 0x5c, K::U32},
    {"option20000", 0x60, K::U16},
    {"keyCode", 0x62, K::U16},
    {"columnTexts", 0x64, K::U32, 10},
    {"parameter", 0x8c, K::U16},
    {"colors", 0x90, K::U32, 3},
    {"columnSet", 0x9c, K::U32},
    {"code", 0xa0, K::Text, 4},
    {"visibilityPasswordLevel", 0xa4, K::U16},
    {"visibilityDataPoint", 0xa8, K::U32},
    {"visibilityOption", 0xac, K::U16},
    {"visibilityParameterSwitch", 0xae, K::U16},
    {"visibilityParameter", 0xb0, K::U16},
    {"operablePasswordLevel", 0xb2, K::U16},
    {"operableDataPoint", 0xb4, K::U32},
    {"operableOption", 0xb8, K::U16},
    {"operableParameterSwitch", 0xba, K::U16},
    {"operableParameter", 0xbc, K::U16},
    {"pollTime", 0xc0, K::U32},
    {"dateFormat", 0xc4, K::U32},
    {"timeFormat", 0xc8, K::U32},
    {"fontStyle0", 0xcc, K::U16},
    {"fontStyle1", 0xce, K::U16},
    {"widthDateColumn", 0xd0, K::U16},
    {"widthTimeColumn", 0xd2, K::U16},
    {"widthStateColumn", 0xd4, K::U16},
    {"widthClassColumn", 0xd6, K::U16},
    {"inverseOption10000", 0xd8, K::U16},
    {"inverseOption40000", 0xda, K::U16},
    {"inverseOption80000", 0xdc, K::U16},
    {"filterStateDataPoint", 0xe0, K::U32},
    {"filterClassDataPoint", 0xe4, K::U32},
    {"option4000", 0xe8, K::U16},
    {"option8000", 0xea, K::U16},
};

// Type 14: rectangle (width | height << 16 is the common `kind` at 0x44).
inline constexpr CatalogueField kRectangle[] = {
    {"color", 0x48, K::U32},
    {"frameColor1", 0x4c, K::U32},
    {"frameColor2", 0x50, K::U32},
    {"frameColor3", 0x54, K::U32},
    {"frameColor4", 0x58, K::U32},
    {"selector", 0x5c, K::U32},
    {"option100", 0x60, K::U16},
    {"visibilityPasswordLevel", 0x8a, K::U16},
    {"visibilityDataPoint", 0x8c, K::U32},
    {"option2000", 0x90, K::U16},
    {"visibilityParameterSwitch", 0x92, K::U16},
    {"visibilityParameter", 0x94, K::U16},
    {"pollTime", 0x98, K::U32},
};

// Type 15: line (x2 | y2 << 16 is the common `kind` at 0x44).
inline constexpr CatalogueField kLine[] = {
    {"color", 0x48, K::U32},
    {"thickness", 0x4c, K::U16},
    {"option1000", 0x4e, K::U16},
    {"visibilityPasswordLevel", 0x76, K::U16},
    {"visibilityDataPoint", 0x78, K::U32},
    {"option4000", 0x7c, K::U16},
    {"visibilityParameterSwitch", 0x7e, K::U16},
    {"visibilityParameter", 0x80, K::U16},
    {"pollTime", 0x84, K::U32},
};

// Type 16: list box (the data point is the common `kind` at 0x44).
inline constexpr CatalogueField kListBox[] = {
    {"passwordLevel", 0x48, K::U16},
    {"width", 0x4a, K::U16},
    {"height", 0x4c, K::U16},
    {"option2", 0x4e, K::U16},
    {"pollTime", 0x50, K::U32},
    {"fgColor", 0x54, K::U32},
    {"bgColor", 0x58, K::U32},
    {"font", 0x5c, K::U32},
    {"selector", 0x60, K::U32},
    {"option20000", 0x64, K::U16},
    {"option2000", 0x66, K::U16},
    {"entryValues", 0x68, K::I16, 30},
    {"entryTexts", 0xa4, K::U32, 30},
    {"entryBitmaps", 0x11c, K::U32, 30},
    {"parameterSwitch", 0x194, K::U16},
    {"parameter", 0x196, K::U16},
    {"option4000", 0x198, K::U16},
    {"textsFromDataPoint", 0x19a, K::U16},
    {"textDataPoint", 0x19c, K::U32},
    {"parameter1a0", 0x1a0, K::U16},
    {"parameter1a2", 0x1a2, K::U16},
    {"visibilityPasswordLevel", 0x1a4, K::U16},
    {"visibilityDataPoint", 0x1a8, K::U32},
    {"visibilityOption", 0x1ac, K::U16},
    {"visibilityParameterSwitch", 0x1ae, K::U16},
    {"visibilityParameter", 0x1b0, K::U16},
    {"operableDataPoint", 0x1b4, K::U32},
    {"operableOption", 0x1b8, K::U16},
    {"operableParameterSwitch", 0x1ba, K::U16},
    {"operableParameter", 0x1bc, K::U16},
    {"trueTypeParameter", 0x1c4, K::U16},
    {"fontStyle0", 0x1c6, K::U16},
    {"fontStyle1", 0x1c8, K::U16},
};

// The named fields of each element type, indexed by its code (6 and 8 have none).
inline constexpr std::array<std::span<const CatalogueField>, kElementListBox + 1> kTypeFields = {{
    kBackground,
    kBitmap,
    kDisplayField,
    kInputField,
    kKey,
    kBarGraph,
    {},
    kColourAutomation,
    {},
    kSoftKey,
    kDataLogger,
    kComboBox,
    kTouchKey,
    kList,
    kRectangle,
    kLine,
    kListBox,
}};

// Reached only in a constant evaluation with a name no table has: not a constant
// expression, so the call does not compile.
void UnknownFieldName();

// A common field of every element type.
consteval StructField Common(std::string_view name) {
    for (const CatalogueField& f : kCommon) {
        if (name == f.pszName) {
            return {f.nOffset, f.kind, f.nCount};
        }
    }
    UnknownFieldName();
    return {};
}

// The field `name` of element type `type`: its own fields, then the common ones.
consteval StructField Find(std::uint32_t type, std::string_view name) {
    if (type < kTypeFields.size()) {
        for (const CatalogueField& f : kTypeFields[type]) {
            if (name == f.pszName) {
                return {f.nOffset, f.kind, f.nCount};
            }
        }
    }
    for (const CatalogueField& f : kCommon) {
        if (name == f.pszName) {
            return {f.nOffset, f.kind, f.nCount};
        }
    }
    UnknownFieldName();
    return {};
}

// No two fields of a type (the common ones included) share a byte, and no name repeats.
consteval bool FieldsApart() {
    auto apart = [](const CatalogueField& a, const CatalogueField& b) {
        return a.nOffset + FieldEntryWidth(a.kind) * a.nCount <= b.nOffset ||
               b.nOffset + FieldEntryWidth(b.kind) * b.nCount <= a.nOffset;
    };
    auto same = [](const CatalogueField& a, const CatalogueField& b) {
        return std::string_view(a.pszName) == std::string_view(b.pszName);
    };
    for (const std::span<const CatalogueField> table : kTypeFields) {
        for (std::size_t i = 0; i < table.size(); ++i) {
            for (std::size_t j = i + 1; j < table.size(); ++j) {
                if (!apart(table[i], table[j]) || same(table[i], table[j])) {
                    return false;
                }
            }
            for (const CatalogueField& c : kCommon) {
                if (!apart(table[i], c) || same(table[i], c)) {
                    return false;
                }
            }
        }
    }
    return true;
}
static_assert(FieldsApart(), "two fields of an element type overlap or share a name");

// The look-up of one element type: `constexpr catalogue::FieldsOf<kElementLine> F;` then F("x2").
template <std::uint32_t Type>
struct FieldsOf {
    static constexpr std::uint32_t kType = Type;
    consteval StructField operator()(std::string_view name) const { return Find(Type, name); }
};

}  // namespace catalogue
}  // namespace tarvik
