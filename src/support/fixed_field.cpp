// PadTo4 and the fixed-field copies; see fixed_field.h.
#include "support/fixed_field.h"

#include "platform/text.h"

namespace tarvik {

std::uint32_t PadTo4(std::int32_t n) {
    const std::int32_t r = ((n % 4) + 4) % 4;
    return r == 0 ? 0u : static_cast<std::uint32_t>(4 - r);
}

void CopyFixedField(LeWriter& dst, std::size_t offset, std::string_view src, std::size_t size, bool trimRight) {
    dst.fill(offset, size, 0);
    if (size == 0) {
        return;
    }
    std::string_view text = trimRight ? tarvik::trimRight(src) : src;
    const std::string bytes = CodePage::active().fromUtf8(cutToChars(text, size - 1));
    dst.bytes(offset, bytes);
}

void CopyFixedFieldW(LeWriter& dst, std::size_t offset, std::string_view src, std::size_t size, bool trimRight) {
    dst.fill(offset, size * 2, 0);
    if (size == 0) {
        return;
    }
    std::string_view text = trimRight ? tarvik::trimRight(src) : src;
    const std::u16string units = cutToUnits(utf8ToUtf16(text), size - 1);
    dst.bytes(offset, utf16ToLeBytes(units));
}

}  // namespace tarvik
