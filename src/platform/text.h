// Text conversions of the system: strings are UTF-8 inside, UTF-16LE or the
// project's single-byte code page (Windows-1252 unless a setting names
// another) where the image or a file wants them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// UTF-8 to UTF-16 and back. Malformed UTF-8 (a stray byte, an overlong form, an
// encoded surrogate) becomes U+FFFD, one per bad byte; an unpaired surrogate in
// UTF-16 becomes U+FFFD too. Nothing is dropped silently.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);
// Calls `f` with each code point of a UTF-16 text in turn: a surrogate pair is
// one code point, an unpaired surrogate U+FFFD.
template <typename F>
void forEachCodePoint(std::u16string_view text, F&& f) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        }
        f(c);
    }
}
// UTF-16 as little-endian bytes, the form of the image.
std::string utf16ToLeBytes(std::u16string_view text);

// Decodes one code point from `text` at `pos` and advances `pos`; U+FFFD for
// a malformed sequence (advancing one byte).
char32_t decodeUtf8(std::string_view text, std::size_t& pos);
void appendUtf8(std::string& out, char32_t cp);
// Number of code points in a UTF-8 text.
std::size_t utf8Length(std::string_view text);

// Line and column in a UTF-8 text that arrives in pieces, without keeping it:
// after the text so far was fed, the line is 1 + its newlines and the column
// utf8Length of what follows the last newline (a sequence cut off at the end
// counts one character per byte, as utf8Length counts it).
class Utf8Position {
public:
    void feed(std::string_view bytes);
    std::size_t line() const { return m_nNewlines + 1; }
    std::size_t column() const { return m_nColumn + m_nPending; }

private:
    void byte(unsigned char b);

    std::size_t m_nNewlines = 0;
    std::size_t m_nColumn = 0;  // characters of the line before an unfinished sequence
    int m_nPending = 0;         // bytes of the unfinished sequence
    int m_nLength = 0;          // its length as its lead byte gives it
    char32_t m_cp = 0;
    char32_t m_min = 0;
};

// A single-byte code page: 256 byte values to code points and back.
class CodePage {
public:
    // The code page of the given name or number ("1252", "cp1252",
    // "windows-1252"; "28591" or "iso-8859-1"; "28605" or "iso-8859-15").
    // nullptr for a name we do not know.
    static const CodePage* byName(std::string_view name);
    static const CodePage& windows1252();
    // The code page that single-byte record texts use in this run.
    static const CodePage& active();
    static void setActive(const CodePage& page);

    std::string_view name() const { return m_strName; }
    // The code point of a byte value.
    char32_t toUnicode(std::uint8_t byte) const { return m_table[byte]; }
    // The byte for a code point, or '?' (the platform's default character) when
    // the code page lacks it. `mapped` (optional) tells which it was.
    std::uint8_t fromUnicode(char32_t cp, bool* mapped = nullptr) const;
    // Whole texts. `allMapped` (optional) is cleared when a character became "?".
    std::string fromUtf8(std::string_view utf8, bool* allMapped = nullptr) const;
    std::string toUtf8(std::string_view bytes) const;

    CodePage(std::string name, const std::array<char32_t, 256>& table);

private:
    std::string m_strName;
    std::array<char32_t, 256> m_table;
};

// Text in files of either kind of tool (settings files, symbol files): each
// value is decoded on its own, so that one value never changes how another
// reads. A value that is valid UTF-8 is UTF-8; any other comes from an older
// tool and is in the active code page.
bool isValidUtf8(std::string_view bytes);
std::string fileTextToUtf8(std::string_view bytes);
// The bytes for a value written into such a file: in the code page when
// `codePage` is set and the code page's bytes read back as the same value
// (every character mapped, and the bytes not taken for UTF-8), else UTF-8, so
// a written value always reads back as written.
std::string utf8ToFileText(std::string_view utf8, bool codePage);

// A text file that starts with a UTF-16 byte order mark (FF FE little-endian,
// FE FF big-endian), as the platform's profile functions read them: its text
// as UTF-8, the mark left out. Nothing for any other file. `bigEndian`
// (optional) tells the byte order; `exact` (optional) is cleared when the bytes
// do not come back the same from utf16FileBytes (an odd last byte, an unpaired
// surrogate).
std::optional<std::string> utf16FileText(std::string_view bytes, bool* bigEndian = nullptr, bool* exact = nullptr);
// UTF-8 text as the bytes of a UTF-16 file, the byte order mark first.
std::string utf16FileBytes(std::string_view utf8, bool bigEndian);

// Cuts a UTF-8 text to at most `n` characters of the code page (one code point
// is one single-byte character), never inside a UTF-8 sequence.
std::string cutToChars(std::string_view utf8, std::size_t n);
// Cuts a UTF-16 text to at most `n` code units, never between the two halves
// of a surrogate pair (the pair is dropped whole); the second form gives the
// part of `text` that the cut keeps.
std::u16string cutToUnits(std::u16string_view text, std::size_t n);
std::u16string_view cutToUnitsView(std::u16string_view text, std::size_t n);

// ASCII and Latin-1 case folding of a UTF-8 text, the way names are compared
// ignoring case (file names, section and key names).
std::string foldCase(std::string_view utf8);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
// Whether every byte is ASCII (below 0x80): such a text reads the same in every code page and in UTF-8.
inline bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
std::string toLowerAscii(std::string_view text);
std::string toUpperAscii(std::string_view text);
// Upper and lower case for Latin-1 letters too, as the platform's string
// classes do for a Western code page (device folder lower-cased, bitmap paths
// upper-cased).
std::string toLowerText(std::string_view utf8);
std::string toUpperText(std::string_view utf8);

// Removes trailing white space (blank, tab, line feed, vertical tab, form feed,
// carriage return) and, for trim(), leading white space as well.
std::string_view trimRight(std::string_view text);
std::string_view trimLeft(std::string_view text);
std::string_view trim(std::string_view text);

// The text for an HTML page: "&", "<", ">" and '"' as character references.
std::string htmlEscaped(std::string_view text);

}  // namespace tarvik
