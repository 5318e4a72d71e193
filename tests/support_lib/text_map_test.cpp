// The compact key-to-text map of the data point names: the look-ups and the key
// order of an ordered map of strings, whatever order the keys arrive in.
#include "support/text_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <utility>

#include <map>
#include <string>
#include <vector>

namespace tarvik {
namespace {

std::vector<std::pair<std::string, std::string>> Items(const CTextMap& map) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [key, text] : map) {
        out.emplace_back(key, text);
    }
    return out;
}

TEST(TextMapTest, LooksUpAndIteratesAsAnOrderedMapOfStrings) {
    // Ascending IDs that change their number of digits, a key assigned twice,
    // an empty text and keys out of order.
    const std::vector<std::pair<std::string, std::string>> assignments = {{"998", "a"},   {"999", "b"},  {"1000", "c"},
                                                                          {"1001", ""},   {"999", "b2"}, {"5", "e"},
                                                                          {"1000", "c2"}, {"1002", "f"}};
    CTextMap map;
    std::map<std::string, std::string> reference;
    for (const auto& [key, text] : assignments) {
        map.Assign(key, text);
        reference.insert_or_assign(key, text);
        EXPECT_EQ(map.Find(key), std::optional<std::string_view>(text)) << key;
    }
    const std::vector<std::pair<std::string, std::string>> expected(reference.begin(), reference.end());
    EXPECT_EQ(Items(map), expected);
    EXPECT_EQ(map.Size(), reference.size());
    EXPECT_EQ(map.Find("999"), std::optional<std::string_view>("b2"));
    EXPECT_EQ(map.Find("1001"), std::optional<std::string_view>(""));
    EXPECT_FALSE(map.Find("99").has_value());
    EXPECT_FALSE(map.Contains(""));

    // Appending after the look-ups goes on in order.
    map.Assign("0", "z");
    map.Assign("9999", "y");
    EXPECT_EQ(Items(map).front(), (std::pair<std::string, std::string>("0", "z")));
    EXPECT_EQ(Items(map).back(), (std::pair<std::string, std::string>("9999", "y")));

    map.Clear();
    EXPECT_TRUE(map.Empty());
    EXPECT_FALSE(map.Contains("999"));
    EXPECT_TRUE(Items(map).empty());
}

TEST(TextMapTest, TheLastOfManyAssignmentsOfAKeyStays) {
    CTextMap map;
    for (int i = 0; i < 1000; ++i) {
        map.Assign(std::to_string(i % 10), std::to_string(i));
    }
    ASSERT_EQ(map.Size(), 10u);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(map.Find(std::to_string(k)), std::optional<std::string_view>(std::to_string(990 + k)));
    }
}

}  // namespace
}  // namespace tarvik
