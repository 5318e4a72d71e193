// The inspector's decoding of the logical ID section (type 11): every table with
// its kind and ID offset, every entry with the resource ID it stands for.
#pragma once

#include "image/dump.h"

namespace tarvik {

void DecodeLogIDTable(RecordFields& f);

}  // namespace tarvik
