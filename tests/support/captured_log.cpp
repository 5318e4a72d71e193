// The numbered messages of a captured log; see captured_log.h.
#include "support/captured_log.h"

namespace tarvik::test {

// Keeps captured lines whose code is not negative and drops the text up to the first ": ", so
// "RG0007: x" gives (7, "x"). A line without that separator stays whole.
std::vector<std::pair<int, std::string>> CapturedLog::Messages() const {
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

}  // namespace tarvik::test
