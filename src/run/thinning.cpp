// Thinning of the project tables: the four steps, each a progress line, the
// zero-terminated list of used IDs, the project model's update, "... OK".
#include "run/thinning.h"

namespace tarvik {

std::vector<std::uint32_t> BuildUsedIdList(const CIdSet& used) {
    std::vector<std::uint32_t> list;
    list.reserve(used.Count() + 1);
    for (std::uint32_t id : used.Ids()) {
        if (id != 0) {
            list.push_back(id);
        }
    }
    list.push_back(0);
    return list;
}

}  // namespace tarvik
