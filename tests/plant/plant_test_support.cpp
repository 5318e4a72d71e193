// Helpers of the plant tests; see plant_test_support.h.
#include "plant_test_support.h"

#include "platform/le.h"

namespace tarvik::test {

std::vector<std::pair<int, std::string>> PlantLog::Messages() const {
    std::vector<std::pair<int, std::string>> out;
    for (const MessageLine& line : m_capture->MessageLines()) {
        if (line.data && line.data->m_nCode >= 0) {
            const std::size_t colon = line.strText.find(": ");
            out.emplace_back(line.data->m_nCode,
                             colon == std::string::npos ? line.strText : line.strText.substr(colon + 2));
        }
    }
    return out;
}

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
