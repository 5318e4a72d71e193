// The inspector's record decoders, one row per record type that has one.
// A section adds its row here together with its decoder.
#include "decoders.h"

#include "graphics/font_decoder.h"
#include "graphics/graphics_decoders.h"
#include "image/system_info_decoder.h"
#include "masks/mask_decoder.h"
#include "plant/logid_table_decoder.h"
#include "plant/plant_decoders.h"
#include "sections/section_decoders.h"
#include "texts/lang_font_decoder.h"
#include "texts/multilanguage_decoder.h"

namespace tarvik {
namespace {

// Pairs record type codes with the functions that decode them, as a constant table with one row
// per code. The table stays private to this unit, so callers such as InspectImage's get it through
// DumpDecoders and a new row reaches them without other changes. A row needs both its RES_TYPE
// constant and its decoder declared by one of the included headers.
constexpr SectionDecoder kDecoders[] = {
    {RES_TYPE_DRIVER, DecodeDriver},
    {RES_TYPE_DEVICE, DecodeDevice},
    {RES_TYPE_DATAPOINT_TABLE, DecodeDatapointTable},
    {RES_TYPE_SYSTEM_INFO, DecodeSystemInfo},
    {RES_TYPE_MASK, DecodeMaskRecord},
    {RES_TYPE_MULTILANGUAGE_ID_TABLE, DecodeMultilanguageIdTable},
    {RES_TYPE_TEXT_TABLE, DecodeLanguageTextTable},
    {RES_TYPE_BITMAP, DecodeBitmap},
    {RES_TYPE_LOGID_TABLE, DecodeLogIDTable},
    {RES_TYPE_FONT, DecodeFont},
    {RES_TYPE_DEVICE_FONTS, DecodeDeviceFonts},
    {RES_TYPE_PALETTE, DecodePalette},
    {RES_TYPE_DATAPOINT_EXTENSION_TABLE, DecodeDatapointBlockTable},
    {RES_TYPE_RECIPE_DEFINITIONS, DecodeRecipeDefinitions},
    {RES_TYPE_ALARM_DEFINITIONS, DecodeAlarmDefinitions},
    {RES_TYPE_MENU, DecodeMenu},
    {RES_TYPE_CALENDAR, DecodeCalendar},
};

}  // namespace

DecoderTable DumpDecoders() {
    // kDecoders has static storage duration, so its rows outlive every caller.
    return kDecoders;
}

}  // namespace tarvik
