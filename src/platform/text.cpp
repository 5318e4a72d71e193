// UTF-8, UTF-16 and single-byte code pages; see text.h.
#include "platform/text.h"

#include <algorithm>
#include <atomic>

namespace tarvik {

namespace {

// Converts text between UTF-8, UTF-16 and single-byte code pages, and builds cutting, case
// folding, trimming and HTML escaping on top. Nearly all work on UTF-8 goes through decodeUtf8,
// which moves a position forward and yields this replacement for a bad byte, and appendUtf8, which
// writes a code point back. A code page is a table of 256 code points, read directly towards
// Unicode and searched the other way. The one piece of shared state is the active page, which the
// file-text functions consult, so setActive has to run before texts in another page are read or
// written.
constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252: 0x80-0x9F carry typographic characters; the five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control
// characters of the same value, as the platform's own conversion does, so every
// byte survives a round trip.
std::array<char32_t, 256> makeWindows1252() {
    std::array<char32_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        t[i] = static_cast<char32_t>(i);
    }
    // Entry i belongs to byte 0x80 + i: byte 0x99 is high[25], U+2122. The loop above has already
    // mapped the other bytes to themselves.
    static constexpr char32_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
    };
    for (int i = 0; i < 32; ++i) {
        t[0x80 + i] = high[i];
    }
    return t;
}

std::array<char32_t, 256> makeLatin1() {
    std::array<char32_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        t[i] = static_cast<char32_t>(i);
    }
    return t;
}

// Latin-1 with eight bytes reassigned. The characters those bytes had in Latin-1 then have no byte
// in this page: U+00A4 is not found by fromUnicode and turns into '?', while U+20AC gets byte
// 0xA4.
std::array<char32_t, 256> makeLatin9() {
    auto t = makeLatin1();
    t[0xA4] = 0x20AC;
    t[0xA6] = 0x0160;
    t[0xA8] = 0x0161;
    t[0xB4] = 0x017D;
    t[0xB8] = 0x017E;
    t[0xBC] = 0x0152;
    t[0xBD] = 0x0153;
    t[0xBE] = 0x0178;
    return t;
}

// Null until setActive is called, which active() reads as Windows-1252. The pointer does not own
// its page.
std::atomic<const CodePage*> g_active{nullptr};

char32_t foldChar(char32_t c) {
    if (c >= 'A' && c <= 'Z') {
        return c + 32;
    }
    // The capitals 0xC0-0xDE lie 32 below their small letters, as in ASCII. 0xD7 is the
    // multiplication sign in the middle of that range and has no case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
        return c + 32;
    }
    return c;
}

char32_t upperChar(char32_t c) {
    if (c >= 'a' && c <= 'z') {
        return c - 32;
    }
    // The mirror of foldChar: 0xF7 is the division sign. U+00DF and U+00FF stay as they are, since
    // neither has a single capital within Latin-1.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return c - 32;
    }
    return c;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// The caller must keep pos below s.size(), because the first byte is read unchecked. Each path
// advances pos by at least one, so loops over a text end. Example: E2 82 AC gives 0x02, then 0x82,
// then 0x20AC, and pos moves by 3.
char32_t decodeUtf8(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    // The smallest code point that needs a sequence of this length; anything lower is an overlong
    // form.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    // Tested before the continuation bytes are read, so a sequence cut off at the end of the text
    // is not read past it.
    if (pos + len > s.size()) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is consumed. The byte that broke the sequence may start a
            // character of its own and is decoded by the next call.
            ++pos;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // These limits can only be tested on the finished value: C0 AF, for example, yields 0x2F,
    // which is below the minimum of 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += len;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    // Surrogates and values past the Unicode range have no UTF-8 form, so they are replaced here
    // and the appended bytes are valid UTF-8 for any cp.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = kReplacement;
    }
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::size_t utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size(); ++n) {
        decodeUtf8(text, pos);
    }
    return n;
}

void Utf8Position::feed(std::string_view bytes) {
    const std::size_t newline = bytes.rfind('\n');
    if (newline != std::string_view::npos) {
        m_nNewlines += static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
        m_nColumn = 0;
        m_nPending = 0;
        bytes.remove_prefix(newline + 1);
    }
    for (const char c : bytes) byte(static_cast<unsigned char>(c));
}

// decodeUtf8 one byte at a time: a sequence counts one character when it ends
// well, and one per byte when a byte breaks it or its code point is not allowed.
void Utf8Position::byte(unsigned char b) {
    if (m_nPending > 0) {
        if ((b & 0xC0) == 0x80) {
            m_cp = (m_cp << 6) | (b & 0x3F);
            if (++m_nPending == m_nLength) {
                // The same limits as in decodeUtf8; the two must stay in step, or column() would
                // differ from utf8Length. A rejected sequence counts one per byte, because
                // decodeUtf8 would step through it byte by byte.
                const bool valid = m_cp >= m_min && m_cp <= 0x10FFFF && !(m_cp >= 0xD800 && m_cp <= 0xDFFF);
                m_nColumn += valid ? 1 : static_cast<std::size_t>(m_nPending);
                m_nPending = 0;
            }
            return;
        }
        // The sequence ended early: its bytes count one each, and b itself goes on below as a
        // possible new start.
        m_nColumn += static_cast<std::size_t>(m_nPending);
        m_nPending = 0;
    }
    auto start = [&](int length, char32_t bits, char32_t min) {
        m_nPending = 1;
        m_nLength = length;
        m_cp = bits;
        m_min = min;
    };
    if ((b & 0xE0) == 0xC0) {
        start(2, b & 0x1F, 0x80);
    } else if ((b & 0xF0) == 0xE0) {
        start(3, b & 0x0F, 0x800);
    } else if ((b & 0xF8) == 0xF0) {
        start(4, b & 0x07, 0x10000);
    } else {
        ++m_nColumn;  // ASCII, or a byte that starts no sequence
    }
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input: a sequence of one to three bytes gives one unit, and one of four bytes
    // gives two.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = decodeUtf8(text, pos);
        if (cp >= 0x10000) {
            // What remains after the subtraction is 20 bits, ten for each half. U+1F600 leaves
            // 0xF600, which gives D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    forEachCodePoint(text, [&out](char32_t c) { appendUtf8(out, c); });
    return out;
}

// Units are split without being decoded, so an unpaired surrogate passes through unchanged. No
// byte order mark or terminator is added: 0x20AC becomes AC 20.
std::string utf16ToLeBytes(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

CodePage::CodePage(std::string name, const std::array<char32_t, 256>& table)
    : m_strName(std::move(name)), m_table(table) {}

const CodePage& CodePage::windows1252() {
    static const CodePage page("1252", makeWindows1252());
    return page;
}

// Blanks around the name and the case of ASCII letters do not matter, so " CP1252 " is found. The
// pages are function statics, so the returned pointer stays good for setActive until the program
// shuts down.
const CodePage* CodePage::byName(std::string_view name) {
    static const CodePage latin1("28591", makeLatin1());
    static const CodePage latin9("28605", makeLatin9());
    const std::string n = toLowerAscii(trim(name));
    if (n == "1252" || n == "cp1252" || n == "windows-1252") {
        return &windows1252();
    }
    if (n == "28591" || n == "iso-8859-1" || n == "latin1") {
        return &latin1;
    }
    if (n == "28605" || n == "iso-8859-15" || n == "latin9") {
        return &latin9;
    }
    return nullptr;
}

const CodePage& CodePage::active() {
    const CodePage* p = g_active.load();
    return p ? *p : windows1252();
}

// Keeps the address, not a copy: the page must outlive every later use of active(). References
// handed out earlier still point to the previous page.
void CodePage::setActive(const CodePage& page) {
    g_active.store(&page);
}

std::uint8_t CodePage::fromUnicode(char32_t cp, bool* mapped) const {
    // Most characters map to themselves in the low half; look that up first.
    if (cp < 256 && m_table[cp] == cp) {
        if (mapped) {
            *mapped = true;
        }
        return static_cast<std::uint8_t>(cp);
    }
    // Reverse lookup by search; the lowest matching byte wins. In Windows-1252, U+20AC is found at
    // 0x80, while U+0080 is in no entry and ends as '?'.
    for (int i = 0; i < 256; ++i) {
        if (m_table[i] == cp) {
            if (mapped) {
                *mapped = true;
            }
            return static_cast<std::uint8_t>(i);
        }
    }
    if (mapped) {
        *mapped = false;
    }
    // A '?' in the text gives the same byte, so only `mapped` tells a real one from a substitute.
    return '?';
}

std::string CodePage::fromUtf8(std::string_view utf8, bool* allMapped) const {
    std::string out;
    out.reserve(utf8.size());
    if (allMapped) {
        *allMapped = true;
    }
    for (std::size_t pos = 0; pos < utf8.size();) {
        // A run of ASCII bytes that the page maps to themselves is copied as it stands:
        // each is its own code point and its own byte.
        std::size_t end = pos;
        while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80 &&
               m_table[static_cast<unsigned char>(utf8[end])] == static_cast<unsigned char>(utf8[end])) {
            ++end;
        }
        if (end > pos) {
            out.append(utf8.substr(pos, end - pos));
            pos = end;
            continue;
        }
        // A malformed byte arrives here as U+FFFD, which none of the built-in pages contains, so
        // it becomes '?' and clears allMapped.
        bool mapped = true;
        out.push_back(static_cast<char>(fromUnicode(decodeUtf8(utf8, pos), &mapped)));
        if (!mapped && allMapped) {
            *allMapped = false;
        }
    }
    return out;
}

std::string CodePage::toUtf8(std::string_view bytes) const {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // The cast matters where char is signed: a byte from 0x80 up would otherwise be a negative
        // index.
        appendUtf8(out, m_table[static_cast<unsigned char>(c)]);
    }
    return out;
}

bool isValidUtf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t start = pos;
        // A correctly encoded U+FFFD decodes to the same value as an error, so the raw bytes
        // decide: EF BF BD in the text is valid.
        if (decodeUtf8(bytes, pos) == kReplacement && bytes.substr(start, 3) != "\xEF\xBF\xBD") {
            return false;
        }
    }
    return true;
}

// ASCII and empty texts are valid UTF-8 and come back unchanged. A lone E9 is not, so under
// Windows-1252 it is read as U+00E9 and returned as C3 A9.
std::string fileTextToUtf8(std::string_view bytes) {
    return isValidUtf8(bytes) ? std::string(bytes) : CodePage::active().toUtf8(bytes);
}

std::string utf8ToFileText(std::string_view utf8, bool codePage) {
    if (codePage) {
        bool allMapped = true;
        std::string bytes = CodePage::active().fromUtf8(utf8, &allMapped);
        // Mapping alone is not enough. The characters U+00C3 U+00A9 become the bytes C3 A9 in
        // Windows-1252, which would be read back as the single character U+00E9; such a value is
        // written as UTF-8 instead.
        if (allMapped && fileTextToUtf8(bytes) == utf8) {
            return bytes;
        }
    }
    return std::string(utf8);
}

// A file holding just the mark gives an empty text, not nullopt. When there is no mark, neither
// output parameter is written.
std::optional<std::string> utf16FileText(std::string_view bytes, bool* bigEndian, bool* exact) {
    const bool le = bytes.starts_with("\xFF\xFE");
    const bool be = bytes.starts_with("\xFE\xFF");
    if (!le && !be) {
        return std::nullopt;
    }
    const std::string_view body = bytes.substr(2);
    std::u16string units;
    units.reserve(body.size() / 2);
    // Takes whole pairs only, so an odd last byte is left out of the text; the comparison for
    // `exact` then fails. Big-endian 20 AC gives hi 0x20 and lo 0xAC, the unit 0x20AC.
    for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
        const auto lo = static_cast<std::uint8_t>(body[le ? i : i + 1]);
        const auto hi = static_cast<std::uint8_t>(body[le ? i + 1 : i]);
        units.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    std::string text = utf16ToUtf8(units);
    if (bigEndian != nullptr) {
        *bigEndian = be;
    }
    if (exact != nullptr) {
        *exact = utf16FileBytes(text, be) == bytes;
    }
    return text;
}

std::string utf16FileBytes(std::string_view utf8, bool bigEndian) {
    const std::u16string units = utf8ToUtf16(utf8);
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    out.reserve(2 + units.size() * 2);
    for (const char16_t u : units) {
        const char lo = static_cast<char>(u & 0xFF);
        const char hi = static_cast<char>(u >> 8);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// Decoding only finds where to cut; the bytes kept are copied as they stand, malformed ones
// included. For n = 2, "a" followed by U+20AC and "b" keeps four bytes.
std::string cutToChars(std::string_view utf8, std::size_t n) {
    std::size_t pos = 0;
    for (std::size_t count = 0; pos < utf8.size() && count < n; ++count) {
        decodeUtf8(utf8, pos);
    }
    return std::string(utf8.substr(0, pos));
}

std::u16string cutToUnits(std::u16string_view text, std::size_t n) {
    return std::u16string(cutToUnitsView(text, n));
}

// The result points into `text` and must not outlive it.
std::u16string_view cutToUnitsView(std::u16string_view text, std::size_t n) {
    if (text.size() <= n) {
        return text;
    }
    // The last unit kept would be the first half of a pair, so it goes as well: 0061 D83D DE00 cut
    // to 2 leaves only 0061.
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) {
        --n;
    }
    return text.substr(0, n);
}

// Malformed bytes come out as U+FFFD, three bytes for one, so the result can be longer than the
// input.
std::string foldCase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        appendUtf8(out, foldChar(decodeUtf8(utf8, pos)));
    }
    return out;
}

// Compares as foldCase would, but without building the folded strings, and stops at the first
// difference. Each text has its own position, since equal characters can follow sequences of
// different lengths.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (foldChar(decodeUtf8(a, i)) != foldChar(decodeUtf8(b, j))) {
            return false;
        }
    }
    // Both must be used up, or "ab" would equal "abc".
    return i == a.size() && j == b.size();
}

// Safe on UTF-8 as well: bytes of multi-byte sequences lie outside 'A'-'Z' and stay untouched, so
// the length never changes.
std::string toLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    return out;
}

std::string toUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
    return out;
}

std::string toLowerText(std::string_view utf8) {
    return foldCase(utf8);
}

std::string toUpperText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        appendUtf8(out, upperChar(decodeUtf8(utf8, pos)));
    }
    return out;
}

// Returns a view into the caller's text, as trimLeft and trim do, so that text must outlive the
// result. A text of nothing but white space gives an empty view.
std::string_view trimRight(std::string_view text) {
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view trimLeft(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

std::string_view trim(std::string_view text) {
    return trimLeft(trimRight(text));
}

// One pass over the input, so the "&" of a reference just written is not escaped again; a
// reference already in the input is, and "&lt;" becomes "&amp;lt;". UTF-8 sequences pass through
// the default case byte by byte.
std::string htmlEscaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace tarvik
