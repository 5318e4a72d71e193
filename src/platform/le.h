// The one little-endian writer and reader of the system. Every record of the
// image is written through LeWriter and every image byte is read through
// LeReader; both check each access against the span they were given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvik {

// Thrown when a field would lie outside the span. Writers and readers are
// internal to a layer; the layer's edge turns this into the message it owes.
class LeBoundsError : public std::out_of_range {
public:
    LeBoundsError(std::size_t offset, std::size_t width, std::size_t size);
    std::size_t offset() const { return m_nOffset; }

private:
    std::size_t m_nOffset;
};

class LeWriter {
public:
    explicit LeWriter(std::span<std::uint8_t> buffer) : m_buf(buffer) {}

    void u8(std::size_t offset, std::uint8_t v) {
        check(offset, 1);
        m_buf[offset] = v;
    }
    void u16(std::size_t offset, std::uint16_t v) {
        check(offset, 2);
        m_buf[offset] = static_cast<std::uint8_t>(v);
        m_buf[offset + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void i16(std::size_t offset, std::int16_t v) { u16(offset, static_cast<std::uint16_t>(v)); }
    void u32(std::size_t offset, std::uint32_t v) {
        check(offset, 4);
        m_buf[offset] = static_cast<std::uint8_t>(v);
        m_buf[offset + 1] = static_cast<std::uint8_t>(v >> 8);
        m_buf[offset + 2] = static_cast<std::uint8_t>(v >> 16);
        m_buf[offset + 3] = static_cast<std::uint8_t>(v >> 24);
    }
    void i32(std::size_t offset, std::int32_t v) { u32(offset, static_cast<std::uint32_t>(v)); }
    void f32(std::size_t offset, float v);
    // Raw bytes at an offset.
    void bytes(std::size_t offset, std::span<const std::uint8_t> data);
    void bytes(std::size_t offset, std::string_view data);
    // UTF-16 code units, each as a little-endian 16-bit field, one after the other.
    void utf16(std::size_t offset, std::u16string_view text);
    // Sets `count` bytes to `value`.
    void fill(std::size_t offset, std::size_t count, std::uint8_t value);
    // A fixed text field of `size` bytes: cleared to zero, then `data` (already
    // in the field's encoding and at most size - 1 bytes long) copied in.
    void fixedText(std::size_t offset, std::size_t size, std::string_view data);

    std::size_t size() const { return m_buf.size(); }
    std::span<std::uint8_t> span() const { return m_buf; }
    // A writer over the part of the buffer from `offset` on, `count` bytes long.
    LeWriter sub(std::size_t offset, std::size_t count) const;

private:
    // Inline so that the common fields cost a compare; the throw stays out of line.
    void check(std::size_t offset, std::size_t width) const {
        if (offset > m_buf.size() || width > m_buf.size() - offset) [[unlikely]] {
            fail(offset, width);
        }
    }
    [[noreturn]] void fail(std::size_t offset, std::size_t width) const;
    std::span<std::uint8_t> m_buf;
};

class LeReader {
public:
    explicit LeReader(std::span<const std::uint8_t> buffer) : m_buf(buffer) {}
    explicit LeReader(std::string_view buffer)
        : m_buf(reinterpret_cast<const std::uint8_t*>(buffer.data()), buffer.size()) {}

    // True when `width` bytes at `offset` lie inside the span (no overflow).
    bool has(std::size_t offset, std::size_t width) const {
        return offset <= m_buf.size() && width <= m_buf.size() - offset;
    }
    std::uint8_t u8(std::size_t offset) const {
        check(offset, 1);
        return m_buf[offset];
    }
    std::uint16_t u16(std::size_t offset) const {
        check(offset, 2);
        return static_cast<std::uint16_t>(m_buf[offset] | (m_buf[offset + 1] << 8));
    }
    std::int16_t i16(std::size_t offset) const { return static_cast<std::int16_t>(u16(offset)); }
    std::uint32_t u32(std::size_t offset) const {
        check(offset, 4);
        return static_cast<std::uint32_t>(m_buf[offset]) | (static_cast<std::uint32_t>(m_buf[offset + 1]) << 8) |
               (static_cast<std::uint32_t>(m_buf[offset + 2]) << 16) |
               (static_cast<std::uint32_t>(m_buf[offset + 3]) << 24);
    }
    std::int32_t i32(std::size_t offset) const { return static_cast<std::int32_t>(u32(offset)); }
    float f32(std::size_t offset) const;
    std::span<const std::uint8_t> bytes(std::size_t offset, std::size_t count) const;
    // A zero-terminated text in a fixed field of `size` bytes (without the zero).
    std::string fixedText(std::size_t offset, std::size_t size) const;
    // A zero-terminated UTF-16LE text in a field of `units` code units, as UTF-16.
    std::u16string fixedTextW(std::size_t offset, std::size_t units) const;
    // The same into `out`, whose storage is reused.
    void fixedTextW(std::size_t offset, std::size_t units, std::u16string& out) const;

    std::size_t size() const { return m_buf.size(); }
    std::span<const std::uint8_t> span() const { return m_buf; }

private:
    void check(std::size_t offset, std::size_t width) const {
        if (!has(offset, width)) [[unlikely]] {
            fail(offset, width);
        }
    }
    [[noreturn]] void fail(std::size_t offset, std::size_t width) const;
    std::span<const std::uint8_t> m_buf;
};

}  // namespace tarvik
