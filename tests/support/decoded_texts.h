// The texts of an inspected image, read back from the inspector's decoded text
// tables, for tests that compare an image with the project it came from.
#pragma once

#include "image/container.h"
#include "image/dump.h"
#include "platform/text.h"

#include <cstdint>
#include <map>
#include <string>

namespace tarvik::test {

// A UTF-16LE text as the inspector shows it with --hex (the units' bytes in hexadecimal), as UTF-8.
inline std::string Utf16HexToUtf8(const std::string& hex) {
    std::u16string units;
    for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) {
        const auto lo = static_cast<char16_t>(std::stoul(hex.substr(i, 2), nullptr, 16));
        const auto hi = static_cast<char16_t>(std::stoul(hex.substr(i + 2, 2), nullptr, 16));
        units.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    return utf16ToUtf8(units);
}

// language index -> text ID -> text (UTF-8), from the decoded text tables. In
// UTF-16 mode a text whose bytes do not spell the same text is marked.
using DecodedTextMap = std::map<int, std::map<std::uint32_t, std::string>>;

inline DecodedTextMap DecodedTexts(const ImageInspection& in, bool unicode) {
    DecodedTextMap out;
    for (const InspectedRecord& r : in.records) {
        if (r.hdr.nTyp != RES_TYPE_TEXT_TABLE || !r.decoding) {
            continue;
        }
        int index = -1;
        for (const DecodedField& f : r.decoding->fields) {
            if (f.strName == "language index") {
                index = f.value.get<int>();
            } else if (f.strName.rfind("text ID ", 0) == 0) {
                const std::string text = f.value.get<std::string>();
                const bool bytesFit = !unicode || Utf16HexToUtf8(f.strHex) == text;
                out[index][static_cast<std::uint32_t>(std::stoul(f.strName.substr(8)))] =
                    bytesFit ? text : "bytes differ: " + f.strHex;
            }
        }
    }
    return out;
}

}  // namespace tarvik::test
