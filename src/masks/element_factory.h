// The one place where an element object is created by its element type: the
// mask compiler and the default components both go through CreateElement.
#pragma once

#include "masks/msk_base.h"

#include <cstdint>
#include <memory>

namespace tarvik {

// The element object for an element structure's type (0x30) and kind (0x44),
// or nullptr for a type without an element class (6, 8, above 16, and the
// types whose classes are not plugged in here yet). The element reads and marks
// `app`, the application object of the run, while it fills.
std::unique_ptr<CMSKBase> CreateElement(std::uint32_t elementType, std::uint32_t kind, CTarvikApp& app);

}  // namespace tarvik
