// The inspector's decoding of the device font record (type 15): the count and
// every (font, language, device font) entry.
#pragma once

#include "image/dump.h"

namespace tarvik {

void DecodeDeviceFonts(RecordFields& f);

}  // namespace tarvik
