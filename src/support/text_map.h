// A compact map from short keys to texts, in the key order of an ordered map
// of strings: every key and text lies in one byte buffer, and a sorted table of
// 16-byte entries points into it. For the data point names and descriptions of
// a run (100 000 and more), where a node per entry cost several times the texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {

class CTextMap {
    struct Entry {
        std::size_t nAt;  // the key's first byte in m_strBytes; the text follows the key
        std::uint32_t nKeyLen;
        std::uint32_t nTextLen;
    };

public:
    using value_type = std::pair<std::string_view, std::string_view>;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CTextMap::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        const_iterator() = default;
        value_type operator*() const { return m_pMap->Item(m_nIndex); }
        const_iterator& operator++() {
            ++m_nIndex;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++m_nIndex;
            return old;
        }
        bool operator==(const const_iterator& other) const = default;

    private:
        friend class CTextMap;
        const_iterator(const CTextMap* map, std::size_t index) : m_pMap(map), m_nIndex(index) {}
        const CTextMap* m_pMap = nullptr;
        std::size_t m_nIndex = 0;
    };

    // Sets the text of `key` (a later assignment replaces the text, as insert_or_assign).
    void Assign(std::string_view key, std::string_view text);
    // The text of `key`, nothing when the key is not there.
    std::optional<std::string_view> Find(std::string_view key) const;
    bool Contains(std::string_view key) const { return Find(key).has_value(); }
    std::size_t Size() const;
    bool Empty() const { return m_entries.empty(); }
    void Clear();
    // Gives back the room the buffers grew beyond what they hold (once the map is complete).
    void Compact() {
        m_entries.shrink_to_fit();
        m_strBytes.shrink_to_fit();
    }

    // The keys and texts in ascending byte order of the keys.
    const_iterator begin() const {
        Order();
        return const_iterator(this, 0);
    }
    const_iterator end() const {
        Order();
        return const_iterator(this, m_entries.size());
    }

private:
    std::string_view Key(const Entry& e) const { return std::string_view(m_strBytes).substr(e.nAt, e.nKeyLen); }
    std::string_view Text(const Entry& e) const {
        return std::string_view(m_strBytes).substr(e.nAt + e.nKeyLen, e.nTextLen);
    }
    value_type Item(std::size_t index) const { return {Key(m_entries[index]), Text(m_entries[index])}; }
    // Sorts the entries appended out of order; of equal keys the last assigned stays.
    void Order() const;

    // Mostly appended in order; sorted at the first look-up after an entry out of order.
    mutable std::vector<Entry> m_entries;
    mutable bool m_bOrdered = true;
    std::string m_strBytes;
};

}  // namespace tarvik
