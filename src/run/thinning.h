// Thinning of the project tables: after the collection the sets of used
// bitmaps, fonts, menus and texts go to the project model, which marks the
// entries of its tables that the image no longer uses (nothing is deleted).
#pragma once

#include "app/id_set.h"

#include <cstdint>
#include <vector>

namespace tarvik {

// The list handed to the project model: every ID of the set that is not 0, in
// the set's order (each once), followed by the terminator 0.
std::vector<std::uint32_t> BuildUsedIdList(const CIdSet& used);

}  // namespace tarvik
