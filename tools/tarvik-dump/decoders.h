// The inspector's table of record decoders: type code -> decoder.
#pragma once

#include "image/inspect.h"

namespace tarvik {

DecoderTable DumpDecoders();

}  // namespace tarvik
