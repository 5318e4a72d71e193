// The thinning of the project tables: the lists handed over and the marks they
// leave in a real project database.
#include "run/thinning.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvik {
namespace {

TEST(ThinningTest, UsedIdListsHoldEachIdOnceWithoutZeroAndEndWithZero) {
    struct Case {
        std::vector<std::uint32_t> recorded;
        std::vector<std::uint32_t> list;
    };
    const Case cases[] = {
        {{}, {0}},                                // an empty set: only the terminator
        {{0}, {0}},                               // a recorded 0 is not handed over
        {{5, 0, 3}, {5, 3, 0}},                   // in the set's order
        {{7, 7, 2, 7, 2}, {7, 2, 0}},             // recorded several times, handed over once
        {{4000000000u, 1}, {4000000000u, 1, 0}},  // 32-bit project IDs
    };
    for (const Case& c : cases) {
        CIdSet set;
        for (std::uint32_t id : c.recorded) {
            set.Add(id);
        }
        EXPECT_EQ(BuildUsedIdList(set), c.list);
    }
}

}  // namespace
}  // namespace tarvik
