// The mask preview; see mask_preview.h.
#include "export/mask_preview.h"

#include "graphics/bitmap_section.h"
#include "graphics/font_section.h"
#include "graphics/png_writer.h"
#include "masks/record_types.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/text.h"

#include <fmt/format.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <regex>

namespace tarvik {

namespace {

using json = nlohmann::ordered_json;

// Both offsets count from the start of the span that is cut out at a record's nOffset, so they are
// added to a position inside the record, not inside the image.
constexpr std::size_t kBitmapPixels = 18;  // of a bitmap record: the pixel data
constexpr std::size_t kFontGlyphs = 20;    // of a raster font record: the glyphs
constexpr RgbColour kPlaceholder{128, 128, 128};
constexpr RgbColour kBlack{0, 0, 0};
constexpr RgbColour kWhite{255, 255, 255};
constexpr std::uint32_t kFontNumberRange = 1000000;  // the font ID offset is a multiple of it

// The bytes of a decoder's hexadecimal text.
std::vector<std::uint8_t> HexBytes(std::string_view hex) {
    // Two digits make one byte, so "FF8000" gives 255, 128, 0. An odd last digit is dropped, and a
    // pair that is not hexadecimal gives 0 because strtoul finds nothing to convert.
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::strtoul(std::string(hex.substr(i, 2)).c_str(), nullptr, 16)));
    }
    return out;
}

// A record's decoded fields: numbers by name, texts by name.
struct DecodedRecord {
    // A field lands in one of the two maps by the type of its JSON value; values that are neither
    // integers nor strings are left out. When a name occurs twice, the later value wins.
    std::map<std::string, std::int64_t> numbers;
    std::map<std::string, std::string> texts;

    explicit DecodedRecord(const RecordDecoding& d) {
        for (const DecodedField& f : d.fields) {
            if (f.value.is_number_integer()) {
                numbers[f.strName] = f.value.get<std::int64_t>();
            } else if (f.value.is_string()) {
                texts[f.strName] = f.value.get<std::string>();
            }
        }
    }
    // A missing field reads as 0, so a caller cannot tell it from a stored 0. Code that needs the
    // difference has to look in the map itself.
    std::int64_t Number(const std::string& name) const {
        const auto it = numbers.find(name);
        return it == numbers.end() ? 0 : it->second;
    }
};

// The sample value of a number format: digits 1, 2, 3, ... before and after the point.
std::u16string SampleValue(std::int64_t pre, std::int64_t post) {
    // At least one and at most ten digits stand before the point, and at most ten after it. The
    // count runs on across the point and wraps from 9 to 0: pre 3 and post 2 give "123.45", pre 12
    // gives "1234567890". With post 0 there is no point.
    std::string text;
    int digit = 1;
    for (std::int64_t i = 0; i < std::clamp<std::int64_t>(pre, 1, 10); ++i, digit = (digit + 1) % 10) {
        text += static_cast<char>('0' + digit);
    }
    if (post > 0) {
        text += '.';
        for (std::int64_t i = 0; i < std::min<std::int64_t>(post, 10); ++i, digit = (digit + 1) % 10) {
            text += static_cast<char>('0' + digit);
        }
    }
    return utf8ToUtf16(text);
}

// Widens a colour component to 8 bits by repeating its top bits in the low ones, so that the full
// value becomes 255 and not 248: for 5 bits, 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132.
// Any `bits` other than 5 is taken as 6.
std::uint8_t Expand(std::uint32_t v, int bits) {
    return static_cast<std::uint8_t>(bits == 5 ? (v << 3) | (v >> 2) : (v << 2) | (v >> 4));
}

// Lays the text out from (x, y): each character drawn by `glyph(cp, x, y)`, which gives its advance; "\n"
// starts a new line. The width and height the text covers.
template <class Glyph>
std::pair<std::int64_t, std::int64_t> LayOut(const std::u16string& text, std::int64_t x, std::int64_t y,
                                             std::int64_t lineHeight, Glyph glyph) {
    std::int64_t cx = x, cy = y, widest = 0;
    const std::string utf8 = utf16ToUtf8(text);
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t cp = decodeUtf8(utf8, pos);
        if (cp == U'\n') {
            cx = x;
            cy += lineHeight;
            continue;
        }
        cx += glyph(cp, cx, cy);
        widest = std::max(widest, cx - x);
    }
    return {widest, cy - y + lineHeight};
}

}  // namespace

// --- canvas ---------------------------------------------------------------

PreviewCanvas::PreviewCanvas(std::uint32_t width, std::uint32_t height, RgbColour paper)
    : nWidth(width), nHeight(height), pixels(std::size_t{width} * height, paper) {}

// Pixels lie row by row from the top. The coordinates are signed and checked here, so drawing code
// may pass positions left of, above or beyond the display and only the visible part appears.
void PreviewCanvas::Set(std::int64_t x, std::int64_t y, RgbColour c) {
    if (x >= 0 && y >= 0 && x < nWidth && y < nHeight) {
        pixels[static_cast<std::size_t>(y) * nWidth + static_cast<std::size_t>(x)] = c;
    }
}

// The box is cut to the canvas before the loops, so a huge box costs no more than the display has
// pixels. With x = -5 and w = 10 the columns 0 to 4 are filled; a width or height of 0 or less
// fills nothing.
void PreviewCanvas::Fill(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, RgbColour c) {
    const std::int64_t x0 = std::max<std::int64_t>(x, 0), y0 = std::max<std::int64_t>(y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(x + w, nWidth), y1 = std::min<std::int64_t>(y + h, nHeight);
    for (std::int64_t j = y0; j < y1; ++j) {
        for (std::int64_t i = x0; i < x1; ++i)
            Set(i, j, c);
    }
}

// The border lies inside the w by h box, so callers draw it after the filling, which would
// otherwise cover it. Without the check for an empty box, w = 0 would still draw a column at x -
// 1.
void PreviewCanvas::Frame(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, RgbColour c) {
    if (w <= 0 || h <= 0)
        return;
    Fill(x, y, w, 1, c);
    Fill(x, y + h - 1, w, 1, c);
    Fill(x, y, 1, h, c);
    Fill(x + w - 1, y, 1, h, c);
}

// Bresenham's line in whole numbers, both end points included; x1 and y1 serve as the moving
// position. From (0,0) to (4,2) it visits (0,0), (1,1), (2,1), (3,2), (4,2).
void PreviewCanvas::Line(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, std::uint32_t thickness,
                         RgbColour c) {
    // A thickness of 0 still draws one pixel. The pen is a square whose top left corner is the
    // current point, so a thick line grows to the right and downwards.
    const std::int64_t pen = std::clamp<std::int64_t>(thickness, 1, 64);
    const std::int64_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const std::int64_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    // dy is held as a negative number, so `err` balances both directions: adding dy pays for a
    // step in x, adding dx for a step in y. One round may do both, which gives a diagonal step.
    std::int64_t err = dx + dy;
    for (;;) {
        Fill(x1, y1, pen, pen, c);
        if (x1 == x2 && y1 == y2)
            break;
        const std::int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

// The place of the components depends on the depth: with 15 and 16 bits red is in the lowest bits,
// with 24 and 32 bits it is in bits 16 to 23. So 0x001F at depth 16 and 0xFF0000 at depth 24 both
// come out as full red.
RgbColour DeviceColour(std::uint32_t v, std::uint32_t depth, std::span<const RgbColour> palette) {
    switch (depth) {
        case 8:
            // Only the low byte serves as the index; an index past the end of a shorter palette
            // gives black.
            return (v & 0xFF) < palette.size() ? palette[v & 0xFF] : RgbColour{0, 0, 0};
        case 15:
            return RgbColour{Expand(v & 0x1F, 5), Expand((v >> 5) & 0x1F, 5), Expand((v >> 10) & 0x1F, 5)};
        case 16:
            return RgbColour{Expand(v & 0x1F, 5), Expand((v >> 5) & 0x3F, 6), Expand((v >> 11) & 0x1F, 5)};
        case 24:
        case 32:
            return RgbColour{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v)};
        default: {
            const std::uint8_t grey = v == 0 ? 0 : 255;  // a monochrome display: 0 black, else white
            return RgbColour{grey, grey, grey};
        }
    }
}

// --- reading the image ------------------------------------------------------

constexpr FT_UInt kTrueTypePixels = 16;  // the preview's size of a TrueType font

// Owns one FreeType face. The null check covers an object whose face could not be opened. It has
// to be destroyed while the library that made the face still exists.
struct MaskPreviewer::TrueTypeFace {
    FT_Face face = nullptr;
    ~TrueTypeFace() {
        if (face != nullptr)
            FT_Done_Face(face);
    }
};

// FT_Done_FreeType also frees the faces that are still open in the library. If the fonts kept
// theirs until the members are destroyed after this body, each would be freed a second time. The
// library pointer is null when no TrueType file was ever found.
MaskPreviewer::~MaskPreviewer() {
    for (auto& [id, font] : m_fonts)
        font.trueType.reset();  // the faces before their library
    if (m_pFreeType != nullptr)
        FT_Done_FreeType(static_cast<FT_Library>(m_pFreeType));
}

// Long on purpose: one pass over the image's records in image order, gathering what the drawing needs of each
// record type (system info, palette, bitmaps, fonts, texts, masks); each case is short and reads on its own.
MaskPreviewer::MaskPreviewer(const ImageInspection& inspection, std::span<const std::uint8_t> image,
                             std::vector<std::filesystem::path> fontFolders)
    : m_palette(256) {
    // A grey ramp stands in for the palette until a palette record replaces entries, so an image
    // without one still shows its colour indexes as brightness.
    for (std::size_t i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        m_palette[i] = RgbColour{v, v, v};
    }
    // The whole field name has to match. "element[3].entry texts[0]" gives index 3 and the name
    // "entry texts[0]", since the second group takes everything after the first point.
    static const std::regex kElementField(R"(element\[(\d+)\]\.(.*))");
    static const std::regex kTextField(R"(text ID (\d+))");
    bool defaultsSeen = false;
    // The pass only gathers; colours, fonts and texts are looked up when a mask is drawn. A mask
    // record may therefore stand before the palette, fonts or texts it uses.
    for (const InspectedRecord& rec : inspection.records) {
        // Records without a decoding, with a reported problem or reaching past the end of the
        // image are passed over. The length check has to come before subspan, which requires a
        // range inside the image.
        if (!rec.decoding || !rec.strProblem.empty() || rec.nOffset + rec.hdr.nLength > image.size()) {
            continue;
        }
        const std::span<const std::uint8_t> bytes = image.subspan(rec.nOffset, rec.hdr.nLength);
        const DecodedRecord d(*rec.decoding);
        switch (rec.hdr.nTyp) {
            case RES_TYPE_SYSTEM_INFO:
                m_nWidth = static_cast<std::uint32_t>(d.Number("display value 1"));
                m_nHeight = static_cast<std::uint32_t>(d.Number("display value 2"));
                m_nDepth = static_cast<std::uint32_t>(d.Number("colour depth (bits per pixel)"));
                break;
            case RES_TYPE_PALETTE:
                // An entry is taken only when its text gives exactly three bytes; otherwise the
                // grey value set above stays.
                for (std::size_t i = 0; i < 256; ++i) {
                    const auto it = d.texts.find(fmt::format("entry[{}] red green blue", i));
                    const std::vector<std::uint8_t> rgb =
                        it == d.texts.end() ? std::vector<std::uint8_t>{} : HexBytes(it->second);
                    if (rgb.size() == 3)
                        m_palette[i] = RgbColour{rgb[0], rgb[1], rgb[2]};
                }
                break;
            case RES_TYPE_BITMAP: {
                BitmapEntry b{static_cast<std::uint32_t>(d.Number("width")),
                              static_cast<std::uint32_t>(d.Number("height")),
                              static_cast<std::uint32_t>(d.Number("bits per pixel")),
                              {}};
                // The end of the pixel data, counted from the start of the record. DrawBitmap
                // reads its rows without checking lengths and relies on the comparison below.
                const std::uint64_t end = kBitmapPixels + DibRowBytes(b.nBits, b.nWidth) * b.nHeight;
                if (d.Number("kind") == kBitmapEmbedded && (b.nBits == 1 || b.nBits == 4 || b.nBits == 8) &&
                    end <= bytes.size()) {
                    // Only embedded bitmaps of 1, 4 or 8 bits whose pixels lie wholly in the
                    // record are entered. For any other ID DrawBitmap draws nothing, and a button
                    // shows its text instead.
                    b.record = bytes;
                    m_bitmaps[rec.hdr.nResID] = b;
                }
                break;
            }
            case RES_TYPE_FONT: {
                FontEntry f;
                if (d.Number("kind") == CResFont::kRaster) {
                    RasterGlyphs g{static_cast<std::uint32_t>(d.Number("width")),
                                   static_cast<std::uint32_t>(d.Number("height")),
                                   static_cast<std::uint32_t>(d.Number("first character")),
                                   static_cast<std::uint32_t>(d.Number("last character")),
                                   static_cast<std::uint32_t>(d.Number("bytes per glyph")),
                                   bytes};
                    // DrawText indexes glyphs without further checks, so the whole table has to
                    // fit here. A glyph 12 wide and 16 high needs 2 * 16 = 32 bytes; the
                    // characters 32 to 126 at 16 bytes each need 20 + 95 * 16 = 1540. A font that
                    // fails is still entered, without glyphs, and its texts appear as placeholder
                    // boxes.
                    if (g.nLast >= g.nFirst && g.nGlyphBytes >= (g.nWidth + 7) / 8 * g.nHeight &&
                        kFontGlyphs + std::size_t{g.nLast - g.nFirst + 1} * g.nGlyphBytes <= bytes.size()) {
                        f.raster = g;
                    }
                } else {
                    if (const auto it = d.texts.find("face name"); it != d.texts.end())
                        f.strFace = it->second;
                    if (const auto it = d.texts.find("file name"); it != d.texts.end())
                        f.strFile = it->second;
                }
                // The remainder strips the ID offset, whatever multiple it is: 3000005 gives 5.
                // m_defaultFont keeps the full resource ID, and 0 in it means that the image has
                // no default font.
                if (rec.hdr.nResID % kFontNumberRange == CResFontList::kDefaultFontNumber) {
                    m_defaultFont = rec.hdr.nResID;
                }
                m_fonts[rec.hdr.nResID] = std::move(f);
                break;
            }
            case RES_TYPE_DEVICE_FONTS:
                // The key is the pair of font and language, so one font can lead to a different
                // device font in each language. DeviceFont does the look-up.
                for (std::int64_t i = 0; i < d.Number("entries"); ++i) {
                    const std::string at = fmt::format("entry[{}].", i);
                    m_deviceFonts[{static_cast<std::uint32_t>(d.Number(at + "font ID")),
                                   static_cast<std::uint16_t>(d.Number(at + "language ID"))}] =
                        static_cast<std::uint32_t>(d.Number(at + "device font ID"));
                }
                break;
            case RES_TYPE_TEXT_TABLE: {
                // The language ID is put together as Windows does it, the sublanguage above the
                // ten bits of the primary language: primary 7 and sublanguage 1 give 7 + 1024 =
                // 1031.
                const auto language =
                    static_cast<std::uint16_t>(d.Number("primary language") | (d.Number("sublanguage") << 10));
                // The order of the tables matters: the first language is the one that Text falls
                // back to.
                m_languages.push_back(language);
                auto& texts = m_texts[language];
                for (const auto& [name, value] : d.texts) {
                    std::smatch m;
                    if (!std::regex_match(name, m, kTextField))
                        continue;
                    // The inspector gives every text as text, in UTF-16 and in 8-bit tables alike.
                    texts[static_cast<std::uint32_t>(std::stoul(m[1].str()))] = utf8ToUtf16(value);
                }
                break;
            }
            case RES_TYPE_MASK: {
                // This record is not entered in m_masks, so it gets no preview. The break leaves
                // the switch only; the loop goes on with the next record.
                if (!defaultsSeen) {
                    defaultsSeen = true;  // the default components
                    break;
                }
                // The decoded fields are one flat list; the index in the name sorts them into one
                // map per element. "element[2].nX" becomes "nX" in elements[2], and an index that
                // is skipped leaves an empty map. The index is also the drawing order. Unlike in
                // DecodedRecord, the first value of a repeated name stays.
                std::vector<Fields> elements;
                for (const DecodedField& f : rec.decoding->fields) {
                    std::smatch m;
                    if (!f.value.is_number_integer() || !std::regex_match(f.strName, m, kElementField))
                        continue;
                    const std::size_t index = std::stoul(m[1].str());
                    if (index >= elements.size())
                        elements.resize(index + 1);
                    elements[index].emplace(m[2].str(), f.value.get<std::int64_t>());
                }
                m_masks.emplace_back(rec.hdr.nResID, std::move(elements));
                break;
            }
            default:
                break;
        }
    }
    // Text calls front() on this list, and the export draws one picture per language. The entry 0
    // keeps the list from being empty when the image has no text table.
    if (m_languages.empty()) {
        m_languages.push_back(0);
    }
    // TrueType fonts are opened after the pass. Only the file name from the record counts, not its
    // folder, and the folders are tried in the given order until one holds a file that FreeType
    // can open. A font found nowhere keeps its face name for the placeholder.
    for (auto& [id, font] : m_fonts) {
        if (font.raster || font.strFile.empty())
            continue;
        for (const std::filesystem::path& folder : fontFolders) {
            const auto file = FileSystem::instance().resolve(folder / std::filesystem::path(font.strFile).filename());
            if (!file)
                continue;
            // The library is started when the first font file is found, so images with raster
            // fonts alone never need it. If the start fails, the font stays without a face.
            if (m_pFreeType == nullptr) {
                FT_Library library = nullptr;
                if (FT_Init_FreeType(&library) != 0)
                    break;
                m_pFreeType = library;
            }
            // The owner exists before the face is opened, so a face that opens but refuses the
            // pixel size is released on the way to the next folder. The width 0 means the same as
            // the height to FreeType.
            auto face = std::make_shared<TrueTypeFace>();
            if (FT_New_Face(static_cast<FT_Library>(m_pFreeType), file->c_str(), 0, &face->face) == 0 &&
                FT_Set_Pixel_Sizes(face->face, 0, kTrueTypePixels) == 0) {
                font.trueType = std::move(face);
                break;
            }
        }
    }
    // Each preview allocates a full canvas of this size, so the upper limit also bounds the
    // memory: 8192 by 8192 is already 67 million pixels.
    if (m_nWidth == 0 || m_nHeight == 0 || m_nWidth > 8192 || m_nHeight > 8192) {
        m_nWidth = 320;  // no usable display size: a small display
        m_nHeight = 240;
    }
}

std::vector<std::uint32_t> MaskPreviewer::MaskIds() const {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, elements] : m_masks)
        ids.push_back(id);
    return ids;
}

// The result is empty when neither language has the text. A text that is present but empty is
// returned as it is and does not lead to the first language.
std::u16string MaskPreviewer::Text(std::uint32_t id, std::uint16_t language) const {
    const auto lang = m_texts.find(language);
    if (lang != m_texts.end()) {
        if (const auto it = lang->second.find(id); it != lang->second.end())
            return it->second;
    }
    // A text missing in the language: the first language's.
    const auto first = m_texts.find(m_languages.front());
    if (first != m_texts.end()) {
        if (const auto it = first->second.find(id); it != first->second.end())
            return it->second;
    }
    return {};
}

// `absent` is a finished RGB colour and is returned unconverted. A field that holds 0 counts as
// present and is converted, which is why the map is searched here instead of reading a missing
// field as 0.
RgbColour MaskPreviewer::Colour(const Fields& e, const char* name, RgbColour absent) const {
    const auto it = e.find(name);
    return it == e.end() ? absent : DeviceColour(static_cast<std::uint32_t>(it->second), m_nDepth, m_palette);
}

// The default font is put in before the table is asked, so it is mapped for the language like any
// other. A pair without an entry in the table keeps its font ID.
std::uint32_t MaskPreviewer::DeviceFont(std::uint32_t fontId, std::uint16_t language) const {
    if (m_fonts.count(fontId) == 0 && m_defaultFont != 0) {
        fontId = m_defaultFont;  // no font of its own (a record without the font level): the device's default font
    }
    const auto it = m_deviceFonts.find({fontId, language});
    return it == m_deviceFonts.end() ? fontId : it->second;
}

// Gives line heights before anything is drawn. The 16 for fonts without glyphs matches
// kTrueTypePixels and the height of the placeholder box in DrawText.
std::int64_t MaskPreviewer::FontHeight(std::uint32_t fontId, std::uint16_t language) const {
    const auto it = m_fonts.find(DeviceFont(fontId, language));
    return it != m_fonts.end() && it->second.raster ? it->second.raster->nHeight : 16;
}

// --- drawing ------------------------------------------------------------------

void MaskPreviewer::DrawBitmap(PreviewCanvas& canvas, std::int64_t x, std::int64_t y, std::uint32_t id) const {
    const auto it = m_bitmaps.find(id);
    if (it == m_bitmaps.end()) {
        return;
    }
    const BitmapEntry& b = it->second;
    const LeReader r(b.record);
    const std::size_t rowBytes = static_cast<std::size_t>(DibRowBytes(b.nBits, b.nWidth));
    for (std::uint32_t row = 0; row < b.nHeight; ++row) {
        // The record holds the bottom row first.
        const std::span<const std::uint8_t> line =
            r.bytes(kBitmapPixels + std::size_t{b.nHeight - 1 - row} * rowBytes, rowBytes);
        for (std::uint32_t col = 0; col < b.nWidth; ++col) {
            // The leftmost pixel is in the highest bits of its byte. With 4 bits, column 0 is
            // shifted by 4 and column 1 by 0; with 1 bit, column 10 is in byte 1, shifted by 5. A
            // pixel never crosses a byte because only 1, 4 and 8 bits are loaded.
            const std::uint32_t bit = col * b.nBits;
            const std::uint32_t value = (line[bit / 8] >> (8 - b.nBits - bit % 8)) & ((1u << b.nBits) - 1);
            // One-bit bitmaps are black and white whatever the palette says. The other values are
            // at most 255 and so stay within the 256 palette entries.
            const RgbColour c =
                b.nBits == 1 ? (value != 0 ? RgbColour{255, 255, 255} : RgbColour{0, 0, 0}) : m_palette[value];
            canvas.Set(x + col, y + row, c);
        }
    }
}

std::pair<std::int64_t, std::int64_t> MaskPreviewer::DrawText(PreviewCanvas& canvas, std::int64_t x, std::int64_t y,
                                                              const std::u16string& text, std::uint32_t fontId,
                                                              std::uint16_t language, RgbColour ink) const {
    // The font decides between three ways: a TrueType face, a placeholder when there is nothing to
    // draw with, or the raster glyphs. Each returns the size covered, which the lists in
    // DrawElement use to place the next entry.
    const auto font = m_fonts.find(DeviceFont(fontId, language));
    if (font != m_fonts.end() && font->second.trueType) {
        return DrawTrueType(canvas, x, y, text, *font->second.trueType, ink);
    }
    if (font == m_fonts.end() || !font->second.raster) {
        // No font to draw with: a box of the text's size, with the face name in the default font.
        const std::int64_t w = std::max<std::int64_t>(static_cast<std::int64_t>(text.size()) * 8, 8);
        canvas.Frame(x, y, w, 16, kPlaceholder);
        const auto fallback = m_fonts.find(m_defaultFont);
        // The face name is written into the box only when the record gives one and the default
        // font has glyphs; otherwise a diagonal line marks the box.
        if (font != m_fonts.end() && !font->second.strFace.empty() && fallback != m_fonts.end() &&
            fallback->second.raster) {
            DrawText(canvas, x + 1, y + 1, utf8ToUtf16(font->second.strFace), m_defaultFont, language, kPlaceholder);
        } else {
            canvas.Line(x, y, x + w - 1, y + 15, 1, kPlaceholder);
        }
        return {w, 16};
    }
    const RasterGlyphs& g = *font->second.raster;
    const LeReader r(g.record);
    const std::uint32_t rowBytes = (g.nWidth + 7) / 8;
    return LayOut(text, x, y, g.nHeight, [&](char32_t cp, std::int64_t cx, std::int64_t cy) {
        // Glyphs are numbered by the active code page, not by Unicode. A character outside the
        // font's range draws nothing but still takes a full width, so the characters after it keep
        // their places.
        const std::uint32_t code = CodePage::active().fromUnicode(cp);
        if (code >= g.nFirst && code <= g.nLast) {
            // Glyphs follow each other from nFirst on. With nFirst 32 and 16 bytes per glyph, code
            // 65 starts at 20 + 33 * 16 = 548.
            const std::span<const std::uint8_t> glyph =
                r.bytes(kFontGlyphs + std::size_t{code - g.nFirst} * g.nGlyphBytes, g.nGlyphBytes);
            for (std::uint32_t row = 0; row < g.nHeight; ++row) {
                for (std::uint32_t col = 0; col < g.nWidth; ++col) {
                    // Each row starts on a new byte with its leftmost pixel in the highest bit:
                    // column 9 is bit 0x40 of the row's second byte.
                    if ((glyph[row * rowBytes + col / 8] & (0x80u >> (col % 8))) != 0)
                        canvas.Set(cx + col, cy + row, ink);
                }
            }
        }
        return static_cast<std::int64_t>(g.nWidth);
    });
}

std::pair<std::int64_t, std::int64_t> MaskPreviewer::DrawTrueType(PreviewCanvas& canvas, std::int64_t x, std::int64_t y,
                                                                  const std::u16string& text, TrueTypeFace& face,
                                                                  RgbColour ink) const {
    // FreeType gives these measures in 64ths of a pixel, so 960 becomes 15. The line height is at
    // least 1 so that a line break always moves down.
    const std::int64_t ascender = face.face->size->metrics.ascender >> 6;
    const std::int64_t lineHeight = std::max<std::int64_t>(face.face->size->metrics.height >> 6, 1);
    return LayOut(text, x, y, lineHeight, [&](char32_t cp, std::int64_t cx, std::int64_t cy) -> std::int64_t {
        // A character that cannot be loaded draws nothing and takes no width.
        if (FT_Load_Char(face.face, cp, FT_LOAD_RENDER) != 0)
            return 0;
        const FT_GlyphSlot g = face.face->glyph;
        const FT_Bitmap& b = g->bitmap;
        for (unsigned row = 0; row < b.rows; ++row) {
            for (unsigned col = 0; col < b.width; ++col) {
                // Grey levels from the half up are ink: the panel draws without blending.
                if (b.buffer[static_cast<std::ptrdiff_t>(row) * b.pitch + col] >= 128) {
                    // cy is the top of the line and the baseline lies `ascender` below it;
                    // bitmap_top counts upwards from the baseline. With an ascender of 15 and a
                    // bitmap_top of 12 the first glyph row lands at cy + 3.
                    canvas.Set(cx + g->bitmap_left + col, cy + ascender - g->bitmap_top + row, ink);
                }
            }
        }
        return g->advance.x >> 6;
    });
}

void MaskPreviewer::DrawElement(PreviewCanvas& canvas, const Fields& e, std::uint16_t language) const {
    // A missing field reads as 0, so the cases below take 0 as "not given" for sizes and IDs.
    // Colours go through Colour instead, where 0 is a real value.
    const auto n = [&e](const char* name) {
        const auto it = e.find(name);
        return it == e.end() ? std::int64_t{0} : it->second;
    };
    const auto id = [&n](const char* name) { return static_cast<std::uint32_t>(n(name)); };
    const std::int64_t x = n("nX"), y = n("nY"), w = n("nWidth"), h = n("nHeight");
    switch (n("nTyp")) {
        case kTypBackground:
            // A background without a size covers the whole display.
            canvas.Fill(x, y, w > 0 ? w : canvas.nWidth, h > 0 ? h : canvas.nHeight, Colour(e, "nBGColor", kWhite));
            if (n("nBitmapID") != 0)
                DrawBitmap(canvas, x, y, id("nBitmapID"));
            break;
        case kTypBitmap:
            DrawBitmap(canvas, x, y, id("nBitmapID"));
            break;
        case kTypLabel:
        case kTypEdit: {
            const std::uint32_t font = id("nFontVectorID");
            // Without a height of its own the field is one line of its font high. The image holds
            // no live value, so the sample digits stand in for it, one pixel in from the left to
            // clear the frame of an edit field.
            const std::int64_t height = h > 0 ? h : FontHeight(font, language);
            canvas.Fill(x, y, w, height, Colour(e, "nBGColor", kWhite));
            if (n("nTyp") == kTypEdit)
                canvas.Frame(x, y, w, height, Colour(e, "nFGColor", kBlack));
            DrawText(canvas, x + 1, y, SampleValue(n("nPrePrecision"), n("nPostPrecision")), font, language,
                     Colour(e, "nFGColor", kBlack));
            break;
        }
        case kTypStaticlabel:
            // The paper is drawn only when the element has a size; the text appears in either
            // case.
            if (w > 0 && h > 0)
                canvas.Fill(x, y, w, h, Colour(e, "nBGColor", kWhite));
            DrawText(canvas, x, y, Text(id("nTextID"), language), id("nFontVectorID"), language,
                     Colour(e, "nFGColor", kBlack));
            break;
        case kTypProgressbar: {
            canvas.Fill(x, y, w, h, Colour(e, "nBGColor", kWhite));
            const RgbColour bar =
                n("nCount") > 0 ? Colour(e, "nRangeColor[0]", kWhite) : Colour(e, "nFGScaleColor", kBlack);
            // A bar taller than wide fills from the bottom, any other from the left. For y = 10
            // and h = 100, `filled` is 60 and the bar covers rows 50 to 109. The multiplication
            // comes first because 6 / 10 in whole numbers is 0.
            if (h > w) {
                const std::int64_t filled = h * 6 / 10;  // the sample value: 60 % of the range
                canvas.Fill(x, y + h - filled, w, filled, bar);
            } else {
                canvas.Fill(x, y, w * 6 / 10, h, bar);
            }
            canvas.Frame(x, y, w, h, Colour(e, "nFGScaleColor", kBlack));
            break;
        }
        case kTypSoftButton:
        case kTypTouchKey: {
            canvas.Fill(x, y, w, h, Colour(e, "nBGColor", kWhite));
            canvas.Frame(x, y, w, h, Colour(e, "nFGColor", kBlack));
            // A touch key has one field for either a bitmap or a text, so the same ID is tried as
            // both and the loaded bitmaps decide. A soft button has a field for each, and its
            // bitmap goes first.
            const std::uint32_t shown = n("nTyp") == kTypSoftButton ? id("nTextID1") : id("nBitmapTextIDs[0]");
            const std::uint32_t bitmap = n("nTyp") == kTypSoftButton ? id("nBitmapIDs[0]") : shown;
            if (m_bitmaps.count(bitmap) != 0) {
                DrawBitmap(canvas, x + 1, y + 1, bitmap);
            } else if (shown != 0) {
                const std::uint32_t font = n("nTyp") == kTypSoftButton ? id("nFontVectorID") : id("nFontID");
                // The text is centred in the height: with h = 40 and a font of 16 it starts 12
                // below the top. A font taller than the key starts at the top edge and not above
                // it.
                DrawText(canvas, x + 2, y + std::max<std::int64_t>((h - FontHeight(font, language)) / 2, 0),
                         Text(shown, language), font, language, Colour(e, "nFGColor", kBlack));
            }
            break;
        }
        case kTypDataLogger:
            canvas.Fill(x, y, w, h, Colour(e, "nBGColor", kWhite));
            canvas.Frame(x, y, w, h, Colour(e, "nGraphicColor", kBlack));
            canvas.Line(x, y + h - 1, x + w - 1, y, 1, Colour(e, "nGraphicColor", kBlack));  // a sample curve
            break;
        case kTypComboBox:
        case kTypListBox:
        case kTypList: {
            const std::uint32_t font = id("nIDFont");
            const std::int64_t line = FontHeight(font, language);
            // A combo box is shown closed: one line with a pixel of frame above and below. The
            // other two use their full height.
            const std::int64_t height = n("nTyp") == kTypComboBox ? line + 2 : h;
            canvas.Fill(x, y, w, height, Colour(e, "nBGColor", kWhite));
            canvas.Frame(x, y, w, height, Colour(e, "nFGColor", kBlack));
            const char* entries = n("nTyp") == kTypList ? "column texts[{}]" : "entry texts[{}]";
            std::int64_t cx = x + 1, cy = y + 1;
            const int count = n("nTyp") == kTypComboBox ? 1 : n("nTyp") == kTypList ? 10 : 20;
            // An entry is drawn only if a whole line still fits. With y = 0, a height of 50 and
            // lines of 16, entries start at 1, 17 and 33, and the next at 49 would end at 65.
            // Entries with text ID 0 are passed over and leave no gap.
            for (int i = 0; i < count && cy + line <= y + height; ++i) {
                const std::uint32_t text = id(fmt::format(fmt::runtime(entries), i).c_str());
                if (text == 0)
                    continue;
                const auto [tw, th] =
                    DrawText(canvas, cx, cy, Text(text, language), font, language, Colour(e, "nFGColor", kBlack));
                if (n("nTyp") == kTypList) {
                    cx += tw + 8;  // the column heads side by side
                } else {
                    // The measured height is added instead of `line`, so an entry with line breaks
                    // pushes the following ones down.
                    cy += th;
                }
            }
            break;
        }
        case kTypRectangle:
            canvas.Fill(x, y, w, h, Colour(e, "nColor", kWhite));
            // The raw device values are compared, so a frame in the colour of the area is left
            // out.
            if (n("nColorFrame1") != n("nColor"))
                canvas.Frame(x, y, w, h, Colour(e, "nColorFrame1", kBlack));
            break;
        case kTypLine:
            canvas.Line(x, y, n("nX2"), n("nY2"), static_cast<std::uint32_t>(n("nThickness")),
                        Colour(e, "nColor", kWhite));
            break;
        default:
            break;  // keys, colour automations: nothing of their own to see
    }
}

MaskPreview MaskPreviewer::Render(std::uint32_t maskId, std::uint16_t language) const {
    // An ID that is not among the masks gives the blank canvas. The elements are painted in index
    // order, so a later one covers an earlier one.
    MaskPreview preview{maskId, language, PreviewCanvas(m_nWidth, m_nHeight)};
    const auto mask =
        std::find_if(m_masks.begin(), m_masks.end(), [maskId](const auto& m) { return m.first == maskId; });
    if (mask != m_masks.end()) {
        for (const Fields& e : mask->second)
            DrawElement(preview.canvas, e, language);
    }
    return preview;
}

bool RenderMaskPreviews(const ImageInspection& inspection, std::span<const std::uint8_t> image,
                        const std::filesystem::path& folder, const std::vector<std::filesystem::path>& fontFolders,
                        const std::function<std::string(std::uint32_t)>& maskName, std::string* error) {
    // Writes one picture per mask and language and, last of all, the index page, so a new index
    // refers only to pictures that were written. The first failure ends the export and leaves the
    // pictures made so far in the folder. `error` may be null and is set only on failure.
    if (!FileSystem::instance().createDirectories(folder)) {
        if (error)
            *error = fmt::format("cannot create '{}'", folder.string());
        return false;
    }
    const MaskPreviewer previewer(inspection, image, fontFolders);
    std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Masks</title>\n"
        "<style>body{font-family:sans-serif} figure{display:inline-block;margin:8px;vertical-align:top}"
        " img{border:1px solid #888}</style></head><body>\n";
    html += fmt::format("<h1>Masks</h1>\n<p>Display {} x {}, {} bits per pixel</p>\n", previewer.DisplayWidth(),
                        previewer.DisplayHeight(), previewer.ColourDepth());
    for (const std::uint32_t id : previewer.MaskIds()) {
        // `maskName` may be an empty function or return an empty name; the heading then shows the
        // ID alone. A name is free text and so is escaped for the page, while the file names below
        // are built from numbers and need no escaping.
        const std::string name = maskName ? maskName(id) : std::string();
        html += "<section>\n<h2>";
        html += htmlEscaped(name.empty() ? fmt::format("Mask {}", id) : fmt::format("{} (ID {})", name, id));
        html += "</h2>\n";
        for (const std::uint16_t language : previewer.Languages()) {
            const MaskPreview preview = previewer.Render(id, language);
            const std::string file = fmt::format("mask_{}_{}.png", id, language);
            PngPicture png;
            png.nWidth = preview.canvas.nWidth;
            png.nHeight = preview.canvas.nHeight;
            png.nBitDepth = 8;
            png.eColour = PngPicture::Colour::Rgb;
            // Three bytes per pixel without padding: a display of 320 by 240 has rows of 960 bytes
            // and 230400 bytes in all. The canvas already lies row by row from the top, so its
            // pixels are appended in their order.
            png.nStride = std::size_t{png.nWidth} * 3;
            png.abRows.reserve(png.nStride * png.nHeight);
            for (const RgbColour& c : preview.canvas.pixels) {
                png.abRows.insert(png.abRows.end(), {c.red, c.green, c.blue});
            }
            std::string reason;
            if (!WritePng(folder / file, png, &reason)) {
                if (error)
                    *error = fmt::format("cannot write '{}': {}", (folder / file).string(), reason);
                return false;
            }
            html += fmt::format(
                "<figure><img src=\"{}\" alt=\"mask {} language {}\"><figcaption>language {}"
                "</figcaption></figure>\n",
                file, id, language, language);
        }
        html += "</section>\n";
    }
    html += "</body></html>\n";
    std::string reason;
    if (!FileSystem::instance().replaceFile(folder / "index.html", html, &reason)) {
        if (error)
            *error = fmt::format("cannot write '{}': {}", (folder / "index.html").string(), reason);
        return false;
    }
    return true;
}

}  // namespace tarvik
