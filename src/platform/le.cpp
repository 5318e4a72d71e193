// Bounds-checked little-endian access; see le.h.
#include "platform/le.h"

#include <bit>
#include <cstring>
#include <fmt/format.h>

namespace tarvik {

// Moves floats, byte runs and text between a caller's buffer and little-endian fields at given
// offsets. Each operation passes check() before it touches memory, directly or through the method
// it forwards to, so a refused write changes nothing; the failure surfaces as a LeBoundsError
// carrying offset, width and buffer size. Writer and reader hold only a span, so the buffer must
// outlive them and the spans they hand out. No position is kept, so calls may come in any order.
LeBoundsError::LeBoundsError(std::size_t offset, std::size_t width, std::size_t size)
    : std::out_of_range(fmt::format("field of {} bytes at offset {} lies outside a buffer of {} bytes",
                                    width, offset, size)),
      m_nOffset(offset) {}

void LeWriter::fail(std::size_t offset, std::size_t width) const { throw LeBoundsError(offset, width, m_buf.size()); }

void LeWriter::f32(std::size_t offset, float v) { u32(offset, std::bit_cast<std::uint32_t>(v)); }

void LeWriter::bytes(std::size_t offset, std::span<const std::uint8_t> data) {
    check(offset, data.size());
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!data.empty()) {
        std::memcpy(m_buf.data() + offset, data.data(), data.size());
    }
}

void LeWriter::bytes(std::size_t offset, std::string_view data) {
    bytes(offset, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

void LeWriter::utf16(std::size_t offset, std::u16string_view text) {
    check(offset, 2 * text.size());
    std::uint8_t* p = m_buf.data() + offset;
    for (const char16_t c : text) {
        *p++ = static_cast<std::uint8_t>(c & 0xFF);
        *p++ = static_cast<std::uint8_t>(c >> 8);
    }
}

void LeWriter::fill(std::size_t offset, std::size_t count, std::uint8_t value) {
    check(offset, count);
    if (count != 0) {
        std::memset(m_buf.data() + offset, value, count);
    }
}

void LeWriter::fixedText(std::size_t offset, std::size_t size, std::string_view data) {
    check(offset, size);
    fill(offset, size, 0);
    if (size == 0) {
        return;
    }
    // Text that is too long is cut without an error, so the last byte stays zero: with size 8 and
    // 10 bytes of data, 7 are copied.
    bytes(offset, data.substr(0, size - 1));
}

LeWriter LeWriter::sub(std::size_t offset, std::size_t count) const {
    check(offset, count);
    // The part shares this buffer's memory but counts offsets from its own start, also in the
    // errors it throws.
    return LeWriter(m_buf.subspan(offset, count));
}

void LeReader::fail(std::size_t offset, std::size_t width) const { throw LeBoundsError(offset, width, m_buf.size()); }

float LeReader::f32(std::size_t offset) const { return std::bit_cast<float>(u32(offset)); }

std::span<const std::uint8_t> LeReader::bytes(std::size_t offset, std::size_t count) const {
    check(offset, count);
    // A view into the buffer, not a copy.
    return m_buf.subspan(offset, count);
}

std::string LeReader::fixedText(std::size_t offset, std::size_t size) const {
    const auto field = bytes(offset, size);
    const void* end = std::memchr(field.data(), 0, field.size());
    // A field filled to the end without a zero yields all its bytes.
    const std::size_t length =
        end == nullptr ? field.size() : static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - field.data());
    return std::string(reinterpret_cast<const char*>(field.data()), length);
}

std::u16string LeReader::fixedTextW(std::size_t offset, std::size_t units) const {
    std::u16string out;
    fixedTextW(offset, units, out);
    return out;
}

void LeReader::fixedTextW(std::size_t offset, std::size_t units, std::u16string& out) const {
    check(offset, units * 2);  // the whole field once; the units inside it need no check of their own
    const std::uint8_t* p = m_buf.data() + offset;
    auto unit = [p](std::size_t i) { return static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8)); };
    std::size_t length = 0;
    // The length test comes first, so a field without a zero unit is never read past its end.
    while (length < units && unit(length) != 0) {
        ++length;
    }
    out.resize(length);
    for (std::size_t i = 0; i < length; ++i) {
        out[i] = unit(i);
    }
}

}  // namespace tarvik
