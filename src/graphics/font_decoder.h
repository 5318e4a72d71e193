// The inspector's decoding of a font record (type 4): the raster font header
// or the TrueType names, by the kind in payload byte 5.
#pragma once

#include "image/dump.h"

namespace tarvik {

void DecodeFont(RecordFields& f);

}  // namespace tarvik
