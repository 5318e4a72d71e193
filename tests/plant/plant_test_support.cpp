// Helpers of the plant tests; see plant_test_support.h.
#include "plant_test_support.h"

#include "platform/le.h"

namespace tarvik::test {

// Zero-fills the whole record first, then puts each text in its own fixed field. The fields touch:
// 280+9=289, 289+400=689, 689+11=700, 700+76=776, the size stored at offset 0.
DataPointInfoBytes MakeDataPointInfo(std::string_view dll, std::string_view textA, std::string_view node,
                                std::string_view textB) {
    DataPointInfoBytes info{};
    LeWriter w(std::span<std::uint8_t>(info.data(), info.size()));
    w.u32(0, 776);
    w.fixedText(280, 9, dll);
    w.fixedText(289, 400, textA);
    w.fixedText(689, 11, node);
    w.fixedText(700, 76, textB);
    return info;
}

}  // namespace tarvik::test
