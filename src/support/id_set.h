// A set of project IDs that keeps the order of first insertion, so that lists
// handed to the project model and written files come out the same every run.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace tarvik {

class CIdSet {
public:
    // Adds the ID; false when it was already there.
    bool Add(std::uint32_t id) {
        if (!m_set.insert(id).second) {
            return false;
        }
        m_order.push_back(id);
        return true;
    }
    bool Contains(std::uint32_t id) const { return m_set.count(id) != 0; }
    std::size_t Count() const { return m_order.size(); }
    bool Empty() const { return m_order.empty(); }
    void Clear() {
        m_set.clear();
        m_order.clear();
    }
    // The IDs in order of first insertion.
    const std::vector<std::uint32_t>& Ids() const { return m_order; }

private:
    std::unordered_set<std::uint32_t> m_set;
    std::vector<std::uint32_t> m_order;
};

}  // namespace tarvik
