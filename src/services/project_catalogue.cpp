// The element field catalogue and the packing of mask element structures; see
// project_catalogue.h. Each type's table lists its fields in offset order.
#include "services/project_catalogue.h"

#include "platform/text.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <unordered_map>

namespace tarvik {
namespace {

using K = FieldKind;

// Offset 0x00: the mask name, 30 characters, blank-padded (written apart).
constexpr CatalogueField kCommon[] = {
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
constexpr CatalogueField kBackground[] = {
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
constexpr CatalogueField kDisplayField[] = {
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
constexpr CatalogueField kInputField[] = {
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
constexpr CatalogueField kBitmap[] = {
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
constexpr CatalogueField kKey[] = {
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
constexpr CatalogueField kBarGraph[] = {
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
constexpr CatalogueField kColourAutomation[] = {
    {"pollTime", 0x48, K::U32},        {"defaultColor", 0x4c, K::U32}, {"count", 0x50, K::U16},
    {"from", 0x54, K::F32, 10},        {"to", 0x7c, K::F32, 10},       {"colors", 0xa4, K::U32, 10},
    {"parameterSwitch", 0xcc, K::U16}, {"parameter", 0xce, K::U16},
};

// Type 9: soft key (the kind is the common `kind` at 0x44).
constexpr CatalogueField kSoftKey[] = {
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
constexpr CatalogueField kDataLogger[] = {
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
constexpr CatalogueField kComboBox[] = {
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
constexpr CatalogueField kTouchKey[] = {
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
constexpr CatalogueField kList[] = {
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
constexpr CatalogueField kRectangle[] = {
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
constexpr CatalogueField kLine[] = {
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
constexpr CatalogueField kListBox[] = {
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

const ElementTypeInfo kTypes[] = {
    {kElementBackground, "background", kBackground},
    {kElementBitmap, "bitmap", kBitmap},
    {kElementDisplayField, "displayField", kDisplayField},
    {kElementInputField, "inputField", kInputField},
    {kElementKey, "key", kKey},
    {kElementBarGraph, "barGraph", kBarGraph},
    {kElementIgnored, "ignored", {}},
    {kElementColourAutomation, "colourAutomation", kColourAutomation},
    {kElementUnsupported, "unsupported", {}},
    {kElementSoftKey, "softKey", kSoftKey},
    {kElementDataLogger, "dataLogger", kDataLogger},
    {kElementComboBox, "comboBox", kComboBox},
    {kElementTouchKey, "touchKey", kTouchKey},
    {kElementList, "list", kList},
    {kElementRectangle, "rectangle", kRectangle},
    {kElementLine, "line", kLine},
    {kElementListBox, "listBox", kListBox},
};

// Per type: field name -> field, for the fast path.
const std::unordered_map<std::string_view, const CatalogueField*>& FieldIndex(std::uint32_t code) {
    static const auto indexes = [] {
        std::vector<std::unordered_map<std::string_view, const CatalogueField*>> v(std::size(kTypes));
        for (std::size_t t = 0; t < std::size(kTypes); ++t) {
            for (const CatalogueField& f : kTypes[t].fields) {
                v[t].emplace(f.pszName, &f);
            }
        }
        return v;
    }();
    static const std::unordered_map<std::string_view, const CatalogueField*> empty;
    return code < indexes.size() ? indexes[code] : empty;
}

// name == psz without measuring psz first.
bool NameIs(std::string_view name, const char* psz) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (psz[i] == '\0' || psz[i] != name[i])
            return false;
    }
    return psz[name.size()] == '\0';
}

std::int64_t ReadValue(const LeReader& r, std::size_t offset, FieldKind kind) {
    switch (kind) {
        case K::U8:
        case K::Text:
            return r.u8(offset);
        case K::I8:
            return static_cast<std::int8_t>(r.u8(offset));
        case K::U16:
            return r.u16(offset);
        case K::I16:
            return r.i16(offset);
        case K::U32:
        case K::F32:
            return r.u32(offset);
        case K::I32:
            return r.i32(offset);
    }
    return 0;
}

void WriteValue(LeWriter& w, std::size_t offset, FieldKind kind, std::int64_t v) {
    switch (kind) {
        case K::U8:
        case K::I8:
        case K::Text:
            w.u8(offset, static_cast<std::uint8_t>(v));
            break;
        case K::U16:
        case K::I16:
            w.u16(offset, static_cast<std::uint16_t>(v));
            break;
        case K::U32:
        case K::I32:
        case K::F32:
            w.u32(offset, static_cast<std::uint32_t>(v));
            break;
    }
}

void WriteField(LeWriter& w, const CatalogueField& f, std::span<const std::int64_t> values) {
    if (f.kind == K::Text) {  // code points -> the active code page, zero-terminated in nCount bytes
        const CodePage& page = CodePage::active();
        const std::size_t n = std::min<std::size_t>(values.size(), f.nCount - 1u);
        for (std::size_t i = 0; i < n; ++i) {
            w.u8(f.nOffset + i, page.fromUnicode(static_cast<char32_t>(values[i])));
        }
        if (n + 1 < f.nCount) {
            w.u8(f.nOffset + n, 0);  // bytes behind the zero stay as they are (kept unnamed)
        }
        return;
    }
    const std::size_t width = FieldWidth(f.kind);
    for (std::size_t i = 0; i < values.size() && i < f.nCount; ++i) {
        WriteValue(w, f.nOffset + i * width, f.kind, values[i]);
    }
}

// The values of a field as the structure holds them: a text up to its zero
// (as code points), any other field all nCount entries.
std::vector<std::int64_t> ReadField(const LeReader& r, const CatalogueField& f) {
    std::vector<std::int64_t> values;
    if (f.kind == K::Text) {
        const CodePage& page = CodePage::active();
        for (std::size_t i = 0; i + 1 < f.nCount && r.u8(f.nOffset + i) != 0; ++i) {
            values.push_back(static_cast<std::int64_t>(page.toUnicode(r.u8(f.nOffset + i))));
        }
        return values;
    }
    values.resize(f.nCount);
    for (std::size_t i = 0; i < f.nCount; ++i) {
        values[i] = ReadValue(r, f.nOffset + i * FieldWidth(f.kind), f.kind);
    }
    return values;
}

// A small reader of the stored field text: {"name":int,"name":[int,...]}.
class FieldTextReader {
public:
    explicit FieldTextReader(std::string_view text) : m_text(text) {}

    template <typename OnField>
    bool read(OnField&& onField, std::string* error) {
        Values values;
        skip();
        if (!eat('{')) {
            return fail(error, "'{' expected");
        }
        skip();
        if (eat('}')) {
            return atEnd(error);
        }
        for (;;) {
            std::string_view name;
            if (!readName(name)) {
                return fail(error, "field name expected");
            }
            skip();
            if (!eat(':')) {
                return fail(error, "':' expected");
            }
            skip();
            values.clear();
            if (eat('[')) {
                skip();
                if (!eat(']')) {
                    for (;;) {
                        std::int64_t v = 0;
                        if (!readInt(v)) {
                            return fail(error, "integer expected");
                        }
                        values.push_back(v);
                        skip();
                        if (eat(']')) {
                            break;
                        }
                        if (!eat(',')) {
                            return fail(error, "',' or ']' expected");
                        }
                        skip();
                    }
                }
            } else {
                std::int64_t v = 0;
                if (!readInt(v)) {
                    return fail(error, "integer expected");
                }
                values.push_back(v);
            }
            onField(name, values.span());
            skip();
            if (eat('}')) {
                return atEnd(error);
            }
            if (!eat(',')) {
                return fail(error, "',' or '}' expected");
            }
            skip();
        }
    }

private:
    // The values of one field: inline up to kInline, on the heap beyond (no
    // allocation for the fields of any catalogue).
    class Values {
    public:
        void clear() {
            m_n = 0;
            m_more.clear();
        }
        void push_back(std::int64_t v) {
            if (m_n < kInline) {
                m_inline[m_n] = v;
            } else {
                if (m_more.empty())
                    m_more.assign(m_inline.begin(), m_inline.end());
                m_more.push_back(v);
            }
            ++m_n;
        }
        std::span<const std::int64_t> span() const {
            return m_n <= kInline ? std::span<const std::int64_t>(m_inline.data(), m_n)
                                  : std::span<const std::int64_t>(m_more);
        }

    private:
        static constexpr std::size_t kInline = 32;
        std::array<std::int64_t, kInline> m_inline;
        std::size_t m_n = 0;
        std::vector<std::int64_t> m_more;
    };

    void skip() {
        while (m_pos < m_text.size() &&
               (m_text[m_pos] == ' ' || m_text[m_pos] == '\n' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r')) {
            ++m_pos;
        }
    }
    bool eat(char c) {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool readName(std::string_view& name) {
        if (!eat('"')) {
            return false;
        }
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != '"') {
            if (m_text[m_pos] == '\\') {
                return false;  // field names never need escapes
            }
            ++m_pos;
        }
        if (m_pos >= m_text.size()) {
            return false;
        }
        name = m_text.substr(start, m_pos - start);
        ++m_pos;
        return true;
    }
    bool readInt(std::int64_t& v) {
        const char* begin = m_text.data() + m_pos;
        const char* end = m_text.data() + m_text.size();
        // Up to 18 digits cannot overflow: read them here; longer numbers go to from_chars.
        const char* p = begin;
        const bool negative = p < end && *p == '-';
        if (negative)
            ++p;
        const char* digits = p;
        std::uint64_t acc = 0;
        while (p < end && p - digits < 18 && static_cast<unsigned char>(*p - '0') < 10) {
            acc = acc * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        const char* ptr = p;
        if (p == digits) {
            return false;
        }
        if (p < end && static_cast<unsigned char>(*p - '0') < 10) {
            const auto [q, ec] = std::from_chars(begin, end, v);
            if (ec != std::errc() || q == begin) {
                return false;
            }
            ptr = q;
        } else {
            v = negative ? -static_cast<std::int64_t>(acc) : static_cast<std::int64_t>(acc);
        }
        m_pos += static_cast<std::size_t>(ptr - begin);
        return m_pos >= m_text.size() || (m_text[m_pos] != '.' && m_text[m_pos] != 'e' && m_text[m_pos] != 'E');
    }
    bool atEnd(std::string* error) {
        skip();
        return m_pos == m_text.size() || fail(error, "text after the object");
    }
    bool fail(std::string* error, std::string_view what) {
        if (error) {
            *error = fmt::format("{} at position {}", what, m_pos);
        }
        return false;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

}  // namespace

std::size_t FieldWidth(FieldKind kind) {
    switch (kind) {
        case K::U8:
        case K::I8:
            return 1;
        case K::U16:
        case K::I16:
            return 2;
        case K::U32:
        case K::I32:
        case K::F32:
            return 4;
        case K::Text:
            return 1;
    }
    return 0;
}

const char* FieldKindName(FieldKind kind) {
    switch (kind) {
        case K::U8:
            return "u8";
        case K::I8:
            return "i8";
        case K::U16:
            return "u16";
        case K::I16:
            return "i16";
        case K::U32:
            return "u32";
        case K::I32:
            return "i32";
        case K::F32:
            return "f32";
        case K::Text:
            return "text";
    }
    return "?";
}

bool FieldValueFits(FieldKind kind, std::int64_t v) {
    switch (kind) {
        case K::U8:
            return v >= 0 && v <= 0xFF;
        case K::I8:
            return v >= -128 && v <= 127;
        case K::U16:
            return v >= 0 && v <= 0xFFFF;
        case K::I16:
            return v >= -32768 && v <= 32767;
        case K::U32:
            return v >= 0 && v <= 0xFFFFFFFFLL;
        case K::I32:
            return v >= INT32_MIN && v <= INT32_MAX;
        case K::F32:
            return v >= 0 && v <= 0xFFFFFFFFLL;
        case K::Text:
            return v > 0 && v <= 0x10FFFF;
    }
    return false;
}

bool FieldCountFits(const CatalogueField& f, std::size_t count) {
    return f.kind == K::Text ? count < f.nCount : count == f.nCount;
}

std::span<const CatalogueField> CommonMaskFields() {
    return kCommon;
}
std::span<const ElementTypeInfo> ElementTypes() {
    return kTypes;
}

const ElementTypeInfo* FindElementType(std::uint32_t code) {
    return code < std::size(kTypes) ? &kTypes[code] : nullptr;
}

const ElementTypeInfo* FindElementType(std::string_view name) {
    for (const ElementTypeInfo& t : kTypes) {
        if (name == t.pszName) {
            return &t;
        }
    }
    return nullptr;
}

const CatalogueField* FindField(std::uint32_t typeCode, std::string_view name) {
    const auto& index = FieldIndex(typeCode);
    const auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

std::int64_t ReadFieldValue(const MaskStructure& s, const CatalogueField& f, std::size_t index) {
    return ReadValue(s.reader(), f.nOffset + index * FieldWidth(f.kind), f.kind);
}

bool CheckCatalogue(std::string* error) {
    for (const ElementTypeInfo& t : kTypes) {
        std::vector<bool> taken(MaskStructure::kSize, false);
        auto take = [&](const CatalogueField& f) {
            const std::size_t width = FieldWidth(f.kind) * f.nCount;
            if (f.nOffset + width > MaskStructure::kSize) {
                if (error)
                    *error = fmt::format("{}.{} lies outside the structure", t.pszName, f.pszName);
                return false;
            }
            for (std::size_t b = f.nOffset; b < f.nOffset + width; ++b) {
                if (taken[b]) {
                    if (error)
                        *error = fmt::format("{}.{} overlaps another field at 0x{:x}", t.pszName, f.pszName, b);
                    return false;
                }
                taken[b] = true;
            }
            return true;
        };
        for (const CatalogueField& f : kCommon) {
            if (!take(f))
                return false;
        }
        for (const CatalogueField& f : t.fields) {
            if (!take(f))
                return false;
        }
    }
    return true;
}

void PackMaskStructure(const ProjectMaskElement& e, MaskStructure& out) {
    out.clear();
    LeWriter w = out.writer();
    for (const auto& [offset, bytes] : e.unnamed) {  // bytes no field names, as they were
        if (offset < MaskStructure::kSize) {
            w.bytes(offset,
                    std::span<const std::uint8_t>(bytes).first(std::min(bytes.size(), MaskStructure::kSize - offset)));
        }
    }
    std::string name = CodePage::active().fromUtf8(cutToChars(e.strMask, ProjectLimits::kMaskName));
    name.resize(ProjectLimits::kMaskName, ' ');
    w.bytes(0x00, name);        // mask name, blank-padded
    w.i16(0x20, e.nField);      // field number
    w.u32(0x2c, e.nId);         // project ID
    w.u32(0x30, e.nType);       // element type
    w.u16(0x34, e.nX);          // X position
    w.u16(0x36, e.nY);          // Y position
    w.u8(0x38, e.nUserType);    // user type
    w.u16(0x3a, e.nLogicalId);  // logical ID
    w.u32(0x44, e.nKind);       // kind or function
    for (const auto& [fieldName, values] : e.fields) {
        if (const CatalogueField* f = FindField(e.nType, fieldName)) {
            WriteField(w, *f, values);
        }
    }
}

ProjectMaskElement UnpackMaskStructure(const MaskStructure& s) {
    ProjectMaskElement e;
    const LeReader r = s.reader();
    e.strMask = s.maskName();
    e.nField = s.fieldNumber();
    e.nId = s.projectId();
    e.nType = s.elementType();
    e.nX = s.x();
    e.nY = s.y();
    e.nUserType = s.userType();
    e.nLogicalId = s.logicalId();
    e.nKind = s.kind();

    // What the named fields reproduce; every other byte that differs goes to `unnamed`.
    MaskStructure named;
    PackMaskStructure(e, named);
    if (const ElementTypeInfo* t = FindElementType(e.nType)) {
        LeWriter w = named.writer();
        for (const CatalogueField& f : t->fields) {
            std::vector<std::int64_t> values = ReadField(r, f);
            const bool any = std::any_of(values.begin(), values.end(), [](std::int64_t v) { return v != 0; });
            if (any) {
                WriteField(w, f, values);
                e.fields.emplace(f.pszName, std::move(values));
            }
        }
    }
    for (std::size_t b = ProjectLimits::kMaskName; b < MaskStructure::kSize;) {  // the name is whole
        if (s.bytes[b] == named.bytes[b]) {
            ++b;
            continue;
        }
        const std::size_t start = b;
        while (b < MaskStructure::kSize && s.bytes[b] != named.bytes[b]) {
            ++b;
        }
        e.unnamed.emplace(static_cast<std::uint16_t>(start),
                          std::vector<std::uint8_t>(s.bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                                    s.bytes.begin() + static_cast<std::ptrdiff_t>(b)));
    }
    return e;
}

std::string EncodeFieldsText(std::uint32_t typeCode, const std::map<std::string, std::vector<std::int64_t>>& fields) {
    std::string out = "{";
    auto put = [&](std::string_view name, const std::vector<std::int64_t>& values) {
        bool any = false;
        for (std::int64_t v : values)
            any = any || v != 0;
        if (!any)
            return;
        if (out.size() > 1)
            out += ',';
        out += '"';
        out += name;
        out += "\":";
        if (values.size() == 1) {
            out += std::to_string(values[0]);
        } else {
            out += '[';
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (i)
                    out += ',';
                out += std::to_string(values[i]);
            }
            out += ']';
        }
    };
    // Catalogue order first, then any name the catalogue does not know (kept, never dropped).
    if (const ElementTypeInfo* t = FindElementType(typeCode)) {
        for (const CatalogueField& f : t->fields) {
            if (const auto it = fields.find(f.pszName); it != fields.end())
                put(it->first, it->second);
        }
    }
    for (const auto& [name, values] : fields) {
        if (!FindField(typeCode, name))
            put(name, values);
    }
    out += '}';
    return out;
}

bool DecodeFieldsText(std::string_view text, std::map<std::string, std::vector<std::int64_t>>& out,
                      std::string* error) {
    out.clear();
    FieldTextReader reader(text);
    return reader.read(
        [&](std::string_view name, std::span<const std::int64_t> values) {
            out[std::string(name)] = std::vector<std::int64_t>(values.begin(), values.end());
        },
        error);
}

namespace {

// Per type: the field names as views, in catalogue order.
std::span<const std::string_view> FieldNames(std::uint32_t code) {
    static const auto names = [] {
        std::vector<std::vector<std::string_view>> v(std::size(kTypes));
        for (std::size_t t = 0; t < std::size(kTypes); ++t) {
            for (const CatalogueField& f : kTypes[t].fields)
                v[t].emplace_back(f.pszName);
        }
        return v;
    }();
    return code < names.size() ? std::span<const std::string_view>(names[code]) : std::span<const std::string_view>();
}

// The delivery path for the text exactly as EncodeFieldsText writes it (no
// blanks, integers of at most 18 digits, at most 32 values a field): read
// through pointers, every field written as soon as its values are read, the
// same fields in the same order as the general reader. False for any other
// text: the caller then reads it with the general reader, which writes the
// same fields again and reports the fault.
bool PackCanonicalFieldsText(std::string_view text, std::uint32_t typeCode, std::span<const CatalogueField> fields,
                             LeWriter& w, int* unknown) {
    const std::span<const std::string_view> names = FieldNames(typeCode);
    const char* p = text.data();
    const char* const end = p + text.size();
    auto peek = [&] { return p < end ? *p : '\0'; };
    auto isDigit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
    auto readInt = [&](std::int64_t& v) {
        const bool negative = peek() == '-';
        if (negative)
            ++p;
        const char* digits = p;
        std::uint64_t acc = 0;
        while (p < end && p - digits < 18 && isDigit(*p))
            acc = acc * 10 + static_cast<unsigned>(*p++ - '0');
        const char c = peek();
        if (p == digits || isDigit(c) || c == '.' || c == 'e' || c == 'E')
            return false;
        v = negative ? -static_cast<std::int64_t>(acc) : static_cast<std::int64_t>(acc);
        return true;
    };
    std::array<std::int64_t, 32> values;
    std::size_t next = 0;
    if (peek() != '{')
        return false;
    ++p;
    if (peek() == '}')
        return ++p == end;
    for (;;) {
        if (peek() != '"')
            return false;
        const char* name = ++p;
        // Most often the name is a following field of the catalogue: matched in place.
        const CatalogueField* f = nullptr;
        for (std::size_t i = next; i < fields.size() && !f; ++i) {
            const std::string_view candidate = names[i];
            if (static_cast<std::size_t>(end - p) > candidate.size() && p[0] == candidate[0] &&
                p[candidate.size()] == '"' && std::memcmp(p, candidate.data(), candidate.size()) == 0) {
                f = &fields[i];
                next = i + 1;
                p += candidate.size();
            }
        }
        if (!f) {
            while (p < end && *p != '"' && *p != '\\')
                ++p;
            if (peek() != '"')
                return false;
            f = FindField(typeCode, std::string_view(name, static_cast<std::size_t>(p - name)));
        }
        ++p;
        if (peek() != ':')
            return false;
        ++p;
        std::size_t n = 0;
        if (peek() == '[') {
            ++p;
            if (peek() == ']') {
                ++p;
            } else {
                for (;;) {
                    if (n == values.size() || !readInt(values[n]))
                        return false;
                    ++n;
                    if (p == end)
                        return false;
                    const char c = *p++;
                    if (c == ']')
                        break;
                    if (c != ',')
                        return false;
                }
            }
        } else {
            if (!readInt(values[0]))
                return false;
            n = 1;
        }
        if (f) {
            WriteField(w, *f, std::span<const std::int64_t>(values.data(), n));
        } else if (unknown) {
            ++*unknown;
        }
        if (p == end)
            return false;
        const char c = *p++;
        if (c == '}')
            return p == end;
        if (c != ',')
            return false;
    }
}

}  // namespace

bool PackFieldsText(std::string_view text, std::uint32_t typeCode, LeWriter& w, int* unknown, std::string* error) {
    const ElementTypeInfo* type = FindElementType(typeCode);
    const std::span<const CatalogueField> fields = type ? type->fields : std::span<const CatalogueField>();
    const int unknownBefore = unknown ? *unknown : 0;
    if (PackCanonicalFieldsText(text, typeCode, fields, w, unknown)) {
        return true;
    }
    if (unknown)
        *unknown = unknownBefore;
    std::size_t next = 0;  // the text is written in catalogue order: try the following field first
    FieldTextReader reader(text);
    return reader.read(
        [&](std::string_view name, std::span<const std::int64_t> values) {
            const CatalogueField* f = nullptr;
            for (std::size_t i = next; i < fields.size() && !f; ++i) {
                if (NameIs(name, fields[i].pszName)) {
                    f = &fields[i];
                    next = i + 1;
                }
            }
            if (!f)
                f = FindField(typeCode, name);
            if (!f) {
                if (unknown)
                    ++*unknown;
                return;
            }
            WriteField(w, *f, values);
        },
        error);
}

std::optional<std::string> CheckElementFields(const ProjectMaskElement& e) {
    for (const auto& [name, values] : e.fields) {
        const CatalogueField* f = FindField(e.nType, name);
        if (!f) {
            const ElementTypeInfo* t = FindElementType(e.nType);
            return fmt::format("{}: no such field of element type {}", name,
                               t ? std::string(t->pszName) : std::to_string(e.nType));
        }
        if (!FieldCountFits(*f, values.size())) {
            if (f->kind == K::Text) {
                return fmt::format("{}: a text of {} characters is longer than the {} the field can carry", name,
                                   values.size(), f->nCount - 1);
            }
            return fmt::format("{}: {} value(s) expected, {} given", name, f->nCount, values.size());
        }
        for (std::int64_t v : values) {
            if (!FieldValueFits(f->kind, v)) {
                return fmt::format("{}: {} does not fit a {} field", name, v, FieldKindName(f->kind));
            }
        }
    }
    return std::nullopt;
}

}  // namespace tarvik
