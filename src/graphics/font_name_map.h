// The font list's name map: upper-case font name to font resource ID (font ID
// offset applied). The font section fills it; the texts, the language fonts and
// the mask compiler look names up in it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace tarvik {

using FontNameMap = std::map<std::string, std::uint32_t>;

}  // namespace tarvik
