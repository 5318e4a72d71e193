// The inspector's table of record decoders: type code -> decoder.
#pragma once

#include "image/dump.h"

namespace tarvik {

DecoderTable DumpDecoders();

}  // namespace tarvik
