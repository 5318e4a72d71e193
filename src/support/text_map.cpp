// The compact key-to-text map: appending, ordering on demand, binary search.
#include "support/text_map.h"

#include <algorithm>
#include <stdexcept>

namespace tarvik {

void CTextMap::Assign(std::string_view key, std::string_view text) {
    if (key.size() > UINT32_MAX || text.size() > UINT32_MAX) {
        throw std::length_error("CTextMap: key or text too long");
    }
    // While the table is ordered, comparing with the last key is enough to keep the keys strictly
    // ascending; once it is not, duplicates pile up until Order().
    if (m_bOrdered && !m_entries.empty()) {
        const std::string_view last = Key(m_entries.back());
        if (key == last) {
            m_entries.pop_back();  // the newer text replaces it (its bytes stay unused)
        } else if (key < last) {
            m_bOrdered = false;
        }
    }
    // The offset is taken before the appends: with 10 bytes held, "ab" and "xyz" give {10, 2, 3},
    // the text at 12.
    Entry e{m_strBytes.size(), static_cast<std::uint32_t>(key.size()), static_cast<std::uint32_t>(text.size())};
    m_strBytes.append(key);
    m_strBytes.append(text);
    m_entries.push_back(e);
}

void CTextMap::Order() const {
    if (m_bOrdered) {
        return;
    }
    // Stable: of equal keys the last assigned comes last and is the one kept.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [this](const Entry& a, const Entry& b) { return Key(a) < Key(b); });
    std::size_t out = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // Keys a, b, b, c skip the first b; out never passes i, so no unread entry is overwritten.
        if (i + 1 < m_entries.size() && Key(m_entries[i]) == Key(m_entries[i + 1])) {
            continue;
        }
        m_entries[out++] = m_entries[i];
    }
    m_entries.resize(out);
    m_bOrdered = true;
}

std::optional<std::string_view> CTextMap::Find(std::string_view key) const {
    Order();
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                     [this](const Entry& e, std::string_view k) { return Key(e) < k; });
    // lower_bound may stop at a greater key, hence the equality test.
    if (it == m_entries.end() || Key(*it) != key) {
        return std::nullopt;
    }
    // The view points into m_strBytes, so a later Assign or Clear can invalidate it.
    return Text(*it);
}

std::size_t CTextMap::Size() const {
    // Assigning b, a, b leaves three entries, two once ordered.
    Order();
    return m_entries.size();
}

void CTextMap::Clear() {
    m_entries.clear();
    m_strBytes.clear();
    m_bOrdered = true;
}

}  // namespace tarvik
