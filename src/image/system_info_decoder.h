// The inspector's decoding of the 600-byte system info record (type 9), the
// first record of every image.
#pragma once

#include "image/dump.h"

namespace tarvik {

void DecodeSystemInfo(RecordFields& f);

}  // namespace tarvik
