// The mask renderer; see mask_renderer.h.
#include "render/mask_renderer.h"

#include "graphics/bitmap_section.h"
#include "graphics/font_section.h"
#include "image/reader.h"
#include "masks/element_records.h"
#include "masks/record_types.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
// Under the leak checker: fontconfig keeps one block of its configuration parse unreachable once Qt's font
// database adds the first font file (a TrueType record's file); nothing of ours is left out.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this hook itself if the program defines it and ignores leaks whose call
    // stack matches the pattern.
    return "leak:libfontconfig.so\n";
}
#endif

namespace tarvik {

namespace {

// This offset and the next count from the start of the whole record, not from the end of its
// header, so they are added to spans that begin at the record.
constexpr std::size_t kBitmapPixels = 18;  // of a bitmap record: the pixel data
constexpr std::size_t kFontGlyphs = 20;    // of a raster font record: the glyphs
constexpr std::size_t kMaskHeaderSize = 12;
constexpr RgbColour kPlaceholder{128, 128, 128};
constexpr RgbColour kBlack{0, 0, 0};
constexpr RgbColour kWhite{255, 255, 255};
constexpr std::uint32_t kFontNumberRange = 1000000;  // the font ID offset is a multiple of it
constexpr std::int64_t kTrueTypePixels = 16;         // a TrueType text's size where the element gives none
constexpr std::uint32_t kLabelTextSwitch = 0x4000;   // a display field that shows text 1 or text 2
constexpr int kSampleShare = 60;                     // a bar graph's sample value: 60 % of its range

// The moment the date and time samples show: 24 December 2026, 13:45:30.
constexpr int kSampleDay = 24, kSampleMonth = 12, kSampleYear = 2026, kSampleHour = 13, kSampleMinute = 45,
              kSampleSecond = 30;

// The formats a sample takes where the image lacks the format text (a thinned built-in text).
constexpr std::u16string_view kDateFormat = u"DD.MM.YYYY", kTimeFormat = u"HH:MM:SS",
                              kDateTimeFormat = u"DD.MM.YYYY HH:MM:SS";

// The bytes of a decoder's hexadecimal text.
std::vector<std::uint8_t> HexBytes(std::string_view hex) {
    // Each pair of digits gives one byte, so "FF8000" becomes 255, 128, 0. A single digit left
    // over at the end is dropped, and a pair that does not start with a hexadecimal digit gives 0,
    // because from_chars then leaves `v` as it was.
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        unsigned v = 0;
        std::from_chars(hex.data() + i, hex.data() + i + 2, v, 16);
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

// The numbers and texts of a decoded record of the image's other sections, by the decoder's field name.
struct DecodedRecord {
    std::map<std::string, std::int64_t, std::less<>> numbers;
    std::map<std::string, std::string, std::less<>> texts;

    explicit DecodedRecord(const RecordDecoding& d) {
        // Values are sorted by kind into the two maps; those that are neither integers nor strings
        // are left out. If a name occurs twice, the later field replaces the earlier one.
        for (const DecodedField& f : d.fields) {
            if (f.value.is_number_integer()) {
                numbers[f.strName] = f.value.get<std::int64_t>();
            } else if (f.value.is_string()) {
                texts[f.strName] = f.value.get<std::string>();
            }
        }
    }
    std::int64_t Number(std::string_view name) const {
        const auto it = numbers.find(name);
        // A missing name reads as 0, the same as a stored 0. The constructor of MaskRenderer
        // therefore checks sizes and ranges before it uses them.
        return it == numbers.end() ? 0 : it->second;
    }
};

// An element record read by its declared fields; a field beyond the record (a level it does not hold) reads 0.
class RecordIn {
public:
    explicit RecordIn(std::span<const std::uint8_t> record) : m_r(record) {}

    std::uint32_t operator()(RecordSlot s) const {
        // The declared width decides how many bytes are read; a text slot yields one character per
        // call.
        const std::size_t n = s.width == ElementFieldWidth::U8 || s.width == ElementFieldWidth::Text ? 1
                              : s.width == ElementFieldWidth::U16                                    ? 2
                                                                                                     : 4;
        // The whole value must lie in the record. A field that is only partly there also reads 0,
        // never a value made of the bytes that remain.
        if (s.nOffset + n > m_r.size()) {
            return 0;
        }
        // The bytes are put together with the lowest first, so 34 12 in a 16-bit field gives
        // 0x1234. Nothing is sign-extended: a caller that wants a signed number casts the result,
        // as FieldText does.
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= static_cast<std::uint32_t>(m_r[s.nOffset + i]) << (8 * i);
        return v;
    }
    // Tells a field that the record lacks from one that holds 0, for callers where 0 would be the
    // wrong default.
    bool Has(RecordSlot s) const { return s.nOffset + s.EntrySize() <= m_r.size(); }
    float F32(RecordSlot s) const {
        const float f = std::bit_cast<float>((*this)(s));
        // NaN and infinities become 0, so the comparisons and sums for a bar graph work on finite
        // inputs.
        return std::isfinite(f) ? f : 0.0f;
    }

private:
    std::span<const std::uint8_t> m_r;
};

std::uint8_t Expand(std::uint32_t v, int bits) {
    // The top bits are repeated at the bottom so that the full range is reached: five bits 31 give
    // 248 | 7 = 255 and six bits 63 give 252 | 3 = 255. A plain shift would stop at 248 and 252,
    // and white would come out grey.
    return static_cast<std::uint8_t>(bits == 5 ? (v << 3) | (v >> 2) : (v << 2) | (v >> 4));
}

QColor Q(RgbColour c) {
    return QColor(c.red, c.green, c.blue);
}

int Clamp(std::int64_t v) {
    // Coordinates come from 32-bit record values and are summed in 64 bits. The limit makes the
    // cast to int lossless and leaves room for Qt to add a position and a size, while staying well
    // beyond the largest display of 8192 pixels.
    return static_cast<int>(std::clamp<std::int64_t>(v, -65536, 65536));
}

// The sample value of a number format: digits 1, 2, 3, ... before and after the point.
std::u16string SampleNumber(std::uint32_t pre, std::uint32_t post) {
    // The digits run on across the point and go from 9 to 0: 3 places before and 2 after give
    // "123.45", and 10 before give "1234567890". At least one digit is shown before the point, and
    // at most ten on either side.
    std::string text;
    int digit = 1;
    for (std::uint32_t i = 0; i < std::clamp<std::uint32_t>(pre, 1, 10); ++i, digit = (digit + 1) % 10) {
        text += static_cast<char>('0' + digit);
    }
    if (post > 0) {
        text += '.';
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(post, 10); ++i, digit = (digit + 1) % 10) {
            text += static_cast<char>('0' + digit);
        }
    }
    return utf8ToUtf16(text);
}

// The sample moment in a date or time format text: DD, MM, YYYY, YY, HH, MM (minutes after HH), SS; "%d",
// "%m", "%Y", "%y", "%H", "%M", "%S" alike. Other characters stay.
std::u16string FormatSample(const std::u16string& format) {
    const std::string f = utf16ToUtf8(format);
    std::string out;
    // "MM" can mean month or minutes. It is read as the month until an hour token has been seen
    // and as minutes from then on, so "DD.MM.YYYY HH:MM:SS" gives "24.12.2026 13:45:30".
    bool timeSeen = false;
    for (std::size_t i = 0; i < f.size();) {
        const auto starts = [&](std::string_view token) { return f.compare(i, token.size(), token) == 0; };
        // Four-digit years must be tested before two-digit ones; otherwise "YYYY" would match "YY"
        // twice and show "2626".
        if (starts("YYYY") || starts("yyyy") || starts("%Y")) {
            out += fmt::format("{}", kSampleYear);
            i += starts("%Y") ? 2 : 4;
        } else if (starts("YY") || starts("yy") || starts("%y")) {
            out += fmt::format("{:02}", kSampleYear % 100);
            i += 2;
        } else if (starts("DD") || starts("dd") || starts("%d")) {
            out += fmt::format("{:02}", kSampleDay);
            i += 2;
        } else if (starts("HH") || starts("hh") || starts("%H")) {
            out += fmt::format("{:02}", kSampleHour);
            timeSeen = true;
            i += 2;
        } else if (starts("%M") || (starts("MM") && timeSeen) || starts("mm")) {
            // This test stands before the one for the month, because both accept "MM" and the
            // first match wins. Small "mm" and "%M" are minutes even where no hour came before.
            out += fmt::format("{:02}", kSampleMinute);
            i += 2;
        } else if (starts("MM") || starts("%m")) {
            out += fmt::format("{:02}", kSampleMonth);
            i += 2;
        } else if (starts("SS") || starts("ss") || starts("%S")) {
            out += fmt::format("{:02}", kSampleSecond);
            i += 2;
        } else {
            // Copying byte by byte keeps characters of several UTF-8 bytes whole, since the tokens
            // are plain ASCII and cannot match inside one.
            out += f[i++];
        }
    }
    return utf8ToUtf16(out);
}

// The Qt application that TrueType fonts need, on the offscreen platform (a program without an application of its
// own shows no window); the program's own where it has one.
void EnsureGuiApplication() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    // QGuiApplication keeps references to argc and argv for as long as it lives, so the count, the
    // strings and the array are static rather than local to the call.
    static int argc = 3;
    static char name[] = "tarvik", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    static QGuiApplication* application = new QGuiApplication(argc, argv);  // lives to the end of the process
    (void)application;
}

// The element records of a mask record in record order; the walk stops at the end element or a damaged size.
std::vector<std::span<const std::uint8_t>> ElementRecords(std::span<const std::uint8_t> record) {
    std::vector<std::span<const std::uint8_t>> out;
    constexpr RecordSlot kSize = records::ElementHeader("size");
    std::size_t at = kMaskHeaderSize;
    // `at` is the start of an element, and the condition makes sure that its header can be read.
    // After a 12-byte mask header, elements of 40 and 24 bytes start at 12 and 52, and the next
    // header is looked for at 76.
    while (at + kElementHeaderSize <= record.size()) {
        const RecordIn header(record.subspan(at, kElementHeaderSize));
        const std::uint32_t size = header(kSize);
        if (header(records::ElementHeader("resource ID")) == 0xFFFFFFFF && size == 0xFFFFFFFF) {
            break;  // the end element
        }
        // An element's size includes its header. A size below that, 0 above all, would not move
        // the walk past the header; one that runs past the record would make the subspan below
        // invalid. The elements found before this point are kept and still drawn.
        if (size < kElementHeaderSize || size % 4 != 0 || at + size > record.size()) {
            break;
        }
        out.push_back(record.subspan(at, size));
        at += size;
    }
    return out;
}

// A field's value as its declared width holds it, for the viewer.
std::string FieldText(const RecordIn& r, const ElementField& f, RecordSlot slot) {
    using W = ElementFieldWidth;
    // RecordIn gives the raw bits, and the declared width decides how they read: the bytes FF FF
    // FF FF show as -1 in an I32 field and as 0xFFFFFFFF in a Hex32 field.
    const std::uint32_t v = r(slot);
    switch (f.width) {
        case W::I32:
            return fmt::format("{}", static_cast<std::int32_t>(v));
        case W::F32:
            return fmt::format("{}", r.F32(slot));
        case W::Hex32:
            return fmt::format("0x{:X}", v);
        default:
            return fmt::format("{}", v);
    }
}

}  // namespace

RgbColour DeviceColour(std::uint32_t v, std::uint32_t depth, std::span<const RgbColour> palette) {
    switch (depth) {
        case 1:
        case 2:
        case 4:
        case 8:
            // At palette depths the low byte of the value is an index, and an index beyond the
            // palette gives black.
            return (v & 0xFF) < palette.size() ? palette[v & 0xFF] : RgbColour{0, 0, 0};
        case 15:
            // Red sits in the lowest five bits here, so 0x001F is full red (255, 0, 0) and 0x7C00
            // is full blue.
            return RgbColour{Expand(v & 0x1F, 5), Expand((v >> 5) & 0x1F, 5), Expand((v >> 10) & 0x1F, 5)};
        case 16:
            // Green has six bits at this depth, which moves blue up by one: 0x07E0 is full green
            // (0, 255, 0) and 0xF800 full blue.
            return RgbColour{Expand(v & 0x1F, 5), Expand((v >> 5) & 0x3F, 6), Expand((v >> 11) & 0x1F, 5)};
        case 24:
        case 32:
            // In the true-colour depths red is in the third byte and blue in the lowest, the
            // reverse of the 15- and 16-bit order: 0xFF8000 gives (255, 128, 0). The casts drop
            // the higher bits.
            return RgbColour{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v)};
        default: {
            const std::uint8_t grey = v == 0 ? 0 : 255;  // a monochrome display: 0 black, else white
            return RgbColour{grey, grey, grey};
        }
    }
}

RgbColour ShownColour(RgbColour c, std::uint32_t depth) {
    // Each channel is cut to the bits of the display and widened again: at depth 15, red 200
    // becomes 25 and then 206. A colour that DeviceColour made at the same depth comes out
    // unchanged, so a second pass does no harm.
    if (depth == 15) {
        return {Expand(c.red >> 3u, 5), Expand(c.green >> 3u, 5), Expand(c.blue >> 3u, 5)};
    }
    if (depth == 16) {
        return {Expand(c.red >> 3u, 5), Expand(c.green >> 2u, 6), Expand(c.blue >> 3u, 5)};
    }
    return c;
}

// --- the painter --------------------------------------------------------------

struct MaskRenderer::TextStyle {
    // DrawElement fills this struct by position, so the order of the fields matters. The values
    // come from the records without a check; DrawText limits the scale to 1 to 8 and the pixel
    // size to 4 to 512.
    std::uint32_t nFont = 0;
    std::uint32_t nScale = 1;  // a raster font's pixels drawn as squares of this size
    std::int64_t nPixels = 0;  // a TrueType font's pixel size (0: kTrueTypePixels)
    std::uint32_t nStyle = 0;  // the font style bits: bit 0 bold, bit 1 italic
};

// Drawing tools over one QPainter, which stays active on the image as long as the object lives.
// Positions are 64-bit so that callers can add record values freely; Fill clamps them at the end.
// Code that goes to the pixels directly must first let the canvas go out of scope.
class MaskRenderer::Canvas {
public:
    explicit Canvas(QImage& image) : m_p(&image) { m_p.setRenderHint(QPainter::Antialiasing, false); }
    QPainter& Painter() { return m_p; }

    void Fill(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, RgbColour c) {
        if (w > 0 && h > 0)
            m_p.fillRect(QRect(Clamp(x), Clamp(y), Clamp(w), Clamp(h)), Q(c));
    }
    // A one-pixel outline inside the box.
    void Frame(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, RgbColour c) {
        if (w <= 0 || h <= 0)
            return;
        // The four sides are strips of Fill that lie wholly inside the box; in a box one pixel
        // high the top and bottom strips coincide.
        Fill(x, y, w, 1, c);
        Fill(x, y + h - 1, w, 1, c);
        Fill(x, y, 1, h, c);
        Fill(x + w - 1, y, 1, h, c);
    }
    // A line from (x1, y1) to (x2, y2) with a square pen of `thickness` pixels from the line's pixel to the
    // right and down, as the panel draws it.
    void Line(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, std::uint32_t thickness,
              RgbColour c) {
        const std::int64_t pen = std::clamp<std::int64_t>(thickness, 1, 64);
        const std::int64_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
        const std::int64_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
        // This is Bresenham's line: `err` holds the distance from the ideal line, and each turn
        // steps in x, in y or in both. From (0, 0) to (4, 2) it starts at 4 - 2 = 2 and sets (0,
        // 0), (1, 1), (2, 1), (3, 2) and (4, 2). Both end points are drawn, and a line of no
        // length gives one pen square.
        std::int64_t err = dx + dy;
        for (;;) {
            Fill(x1, y1, pen, pen, c);
            if (x1 == x2 && y1 == y2)
                break;
            const std::int64_t e2 = 2 * err;
            // Both tests use the `e2` taken before either step, which is what permits a diagonal
            // step in a single turn.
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

private:
    QPainter m_p;
};

// --- reading the image ----------------------------------------------------------

MaskRenderer::~MaskRenderer() {
    // Application fonts are registered for the whole process, so a renderer takes out those it
    // added, or they would pile up from one image to the next.
    for (const int id : m_appFonts)
        QFontDatabase::removeApplicationFont(id);
}

// Long on purpose: one pass over the image's records in image order, gathering what the drawing needs of each
// record type (system info, palette, bitmaps, fonts, texts, masks); each case is short and reads on its own.
MaskRenderer::MaskRenderer(const ImageInspection& inspection, std::span<const std::uint8_t> image,
                           std::vector<std::filesystem::path> fontFolders)
    : m_palette(256) {
    // A grey ramp fills the palette first, so an image without a palette record, or with entries
    // missing from it, still gets distinct colours. The palette keeps its 256 entries from here
    // on, which lets DrawBitmap index it with any 8-bit value.
    for (std::size_t i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        m_palette[i] = RgbColour{v, v, v};
    }
    constexpr std::string_view kTextField = "text ID ";
    bool defaultsSeen = false;
    for (const InspectedRecord& rec : inspection.records) {
        // Damaged records and those that reach past the end of the image are passed over, so the
        // subspan below is within bounds and one bad record does not stop the rest.
        if (!rec.strProblem.empty() || rec.nOffset + rec.hdr.nLength > image.size()) {
            continue;
        }
        const std::span<const std::uint8_t> bytes = image.subspan(rec.nOffset, rec.hdr.nLength);
        // Masks are handled ahead of the test for a decoding because ElementRecords walks their
        // raw bytes and needs no decoded fields.
        if (rec.hdr.nTyp == RES_TYPE_MASK) {
            if (!defaultsSeen) {
                // The first mask record in image order is not a mask to show. It is left out of
                // m_masks, and so out of MaskIds, HasMask and the pictures.
                defaultsSeen = true;  // the default components
            } else {
                m_masks.push_back({rec.hdr.nResID, bytes});
            }
            continue;
        }
        if (!rec.decoding) {
            continue;
        }
        const DecodedRecord d(*rec.decoding);
        switch (rec.hdr.nTyp) {
            case RES_TYPE_SYSTEM_INFO:
                // The size is taken as it stands and checked only after all records are read.
                m_nWidth = static_cast<std::uint32_t>(d.Number("display value 1"));
                m_nHeight = static_cast<std::uint32_t>(d.Number("display value 2"));
                m_nDepth = static_cast<std::uint32_t>(d.Number("colour depth (bits per pixel)"));
                break;
            case RES_TYPE_PALETTE:
                for (std::size_t i = 0; i < 256; ++i) {
                    const auto it = d.texts.find(fmt::format("entry[{}] red green blue", i));
                    const std::vector<std::uint8_t> rgb =
                        it == d.texts.end() ? std::vector<std::uint8_t>{} : HexBytes(it->second);
                    // An entry counts only as exactly three bytes, six digits of text; otherwise
                    // the colour already in that place stays.
                    if (rgb.size() == 3)
                        m_palette[i] = RgbColour{rgb[0], rgb[1], rgb[2]};
                }
                break;
            case RES_TYPE_BITMAP: {
                BitmapEntry b{static_cast<std::uint32_t>(d.Number("width")),
                              static_cast<std::uint32_t>(d.Number("height")),
                              static_cast<std::uint32_t>(d.Number("bits per pixel")),
                              {}};
                // This is the end of the pixel rows counted from the start of the record. Checking
                // it once here lets DrawBitmap cut out its rows without a test of its own. A
                // bitmap of another kind or depth is not stored, and drawing its ID then does
                // nothing.
                const std::uint64_t end = kBitmapPixels + DibRowBytes(b.nBits, b.nWidth) * b.nHeight;
                if (d.Number("kind") == kBitmapEmbedded && (b.nBits == 1 || b.nBits == 4 || b.nBits == 8) &&
                    end <= bytes.size()) {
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
                    // The first test keeps the unsigned difference from wrapping, the second makes
                    // room for all rows of a glyph, and the third for all glyphs. For 8 x 16
                    // pixels and characters 32 to 255 that is 16 bytes a glyph and 20 + 224 * 16 =
                    // 3604 bytes in all. DrawText reads glyphs relying on this.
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
                // The remainder strips the offset from the ID, so 3000001 counts as font 1. This
                // way the default font is found whatever offset the image uses.
                if (rec.hdr.nResID % kFontNumberRange == CResFontList::kDefaultFontNumber) {
                    m_defaultFont = rec.hdr.nResID;
                }
                // The font is stored even when its glyphs failed the check above. DrawText then
                // finds an entry with neither glyphs nor family and draws a placeholder.
                m_fonts[rec.hdr.nResID] = std::move(f);
                break;
            }
            case RES_TYPE_DEVICE_FONTS:
                for (std::int64_t i = 0; i < d.Number("entries"); ++i) {
                    const std::string at = fmt::format("entry[{}].", i);
                    // The key is the pair of font and language, so one font ID can lead to a
                    // different device font in each language.
                    m_deviceFonts[{static_cast<std::uint32_t>(d.Number(at + "font ID")),
                                   static_cast<std::uint16_t>(d.Number(at + "language ID"))}] =
                        static_cast<std::uint32_t>(d.Number(at + "device font ID"));
                }
                break;
            case RES_TYPE_TEXT_TABLE: {
                // This packs a Windows language ID: primary language 7 with sublanguage 1 gives 7
                // | 1024 = 1031.
                const auto language =
                    static_cast<std::uint16_t>(d.Number("primary language") | (d.Number("sublanguage") << 10));
                // The order of the tables matters: the first language is the one Text falls back
                // to and the one that sets font heights in Elements.
                m_languages.push_back(language);
                auto& texts = m_texts[language];
                for (const DecodedField& f : rec.decoding->fields) {
                    // The inspector gives every text as text, in UTF-16 and in 8-bit tables alike.
                    if (!f.value.is_string() || !f.strName.starts_with(kTextField))
                        continue;
                    std::uint32_t id = 0;
                    const char* first = f.strName.data() + kTextField.size();
                    const char* last = f.strName.data() + f.strName.size();
                    // Only a name that is a number right to its end is taken: "text ID 12" stores
                    // text 12, while further characters after the digits leave `end` short of
                    // `last` and the field is skipped.
                    if (const auto [end, ec] = std::from_chars(first, last, id); ec == std::errc{} && end == last)
                        texts[id] = utf8ToUtf16(f.value.get<std::string>());
                }
                break;
            }
            default:
                break;
        }
    }
    // The list of languages must not be empty, because other methods call front() on it without a
    // test. An image without text tables therefore gets one language, 0, and still one picture per
    // mask.
    if (m_languages.empty()) {
        m_languages.push_back(0);
    }
    for (auto& [id, font] : m_fonts) {
        if (font.raster || font.strFile.empty())
            continue;
        for (const std::filesystem::path& folder : fontFolders) {
            // Only the last part of the stored file name is used, so a folder in the record has no
            // effect and the search stays with the given folders. They are tried in order until
            // one yields a family.
            const auto file = FileSystem::instance().resolve(folder / std::filesystem::path(font.strFile).filename());
            if (!file)
                continue;
            // The Qt application is made only once a font file has been found; an image with
            // raster fonts alone never gets here.
            EnsureGuiApplication();
            const int app = QFontDatabase::addApplicationFont(QString::fromStdString(file->string()));
            if (app < 0)
                continue;
            // The ID is noted before the families are looked at, so the destructor also removes a
            // font that turns out to have none.
            m_appFonts.push_back(app);
            const QStringList families = QFontDatabase::applicationFontFamilies(app);
            if (!families.isEmpty()) {
                font.family = families.front();
                break;
            }
        }
    }
    // If either side is unusable both are replaced, since one good number alone gives no sensible
    // shape. The upper limit also bounds the memory for the picture that Render creates.
    if (m_nWidth == 0 || m_nHeight == 0 || m_nWidth > 8192 || m_nHeight > 8192) {
        m_nWidth = 320;  // no usable display size: a small display
        m_nHeight = 240;
    }
}

std::vector<std::uint32_t> MaskRenderer::MaskIds() const {
    // The IDs keep the order of the records in the image, which is also the order of the sections
    // in the index.
    std::vector<std::uint32_t> ids;
    for (const MaskSpan& m : m_masks)
        ids.push_back(m.nResId);
    return ids;
}

bool MaskRenderer::HasMask(std::uint32_t maskId) const {
    return std::any_of(m_masks.begin(), m_masks.end(), [maskId](const MaskSpan& m) { return m.nResId == maskId; });
}

std::u16string MaskRenderer::Text(std::uint32_t id, std::uint16_t language) const {
    // The asked language is tried first, then the first language of the image, and an empty text
    // is the last resort. With tables 1031 and 1033 in that order, a text that is missing in 1033
    // is shown from 1031.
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

RgbColour MaskRenderer::Colour(std::uint32_t value) const {
    return DeviceColour(value, m_nDepth, m_palette);
}

std::uint32_t MaskRenderer::DeviceFont(std::uint32_t fontId, std::uint16_t language) const {
    // The default font is put in before the device table is searched, so the replacement is itself
    // subject to the table. The result may still be an ID without an entry in m_fonts, and callers
    // have to test for that.
    if (m_fonts.count(fontId) == 0 && m_defaultFont != 0) {
        fontId = m_defaultFont;  // no font of its own (a record without the font level): the device's default font
    }
    const auto it = m_deviceFonts.find({fontId, language});
    return it == m_deviceFonts.end() ? fontId : it->second;
}

std::int64_t MaskRenderer::FontHeight(std::uint32_t fontId, std::uint16_t language) const {
    const auto it = m_fonts.find(DeviceFont(fontId, language));
    // Only raster fonts have a height of their own here. Others, and fonts that are not found,
    // count as 16 pixels, the size DrawText uses when a style gives none.
    return it != m_fonts.end() && it->second.raster ? it->second.raster->nHeight : kTrueTypePixels;
}

std::u16string MaskRenderer::DateTimeSample(std::uint32_t formatId, std::uint16_t language,
                                            std::u16string_view absent) const {
    const std::u16string format = Text(formatId, language);
    // An empty text is treated like a missing one, so the sample always has a format to fill in.
    return FormatSample(format.empty() ? std::u16string(absent) : format);
}

// --- the elements -------------------------------------------------------------

// Long on purpose: the place, the follow-up mask and the key code of every record type, one case each.
std::vector<MaskElement> MaskRenderer::Elements(std::uint32_t maskId) const {
    std::vector<MaskElement> out;
    const auto mask =
        std::find_if(m_masks.begin(), m_masks.end(), [maskId](const MaskSpan& m) { return m.nResId == maskId; });
    if (mask == m_masks.end()) {
        return out;
    }
    // The elements come out in record order, which is also the order of drawing. Each one keeps a
    // view of its record, so the result must not outlive the image bytes.
    for (const std::span<const std::uint8_t> record : ElementRecords(mask->record)) {
        const RecordIn r(record);
        MaskElement e;
        e.nIndex = out.size();
        e.nTyp = static_cast<std::uint8_t>(r(records::ElementHeader("nTyp")));
        e.nResId = r(records::ElementHeader("resource ID"));
        e.record = record;
        // `R` is a tag object of one record type that turns a field name into its place in that
        // type. The same four names can thus lie at different offsets from case to case.
        const auto box = [&](auto R) {
            e.box = QRect(static_cast<int>(r(R("nX"))), static_cast<int>(r(R("nY"))), static_cast<int>(r(R("nWidth"))),
                          static_cast<int>(r(R("nHeight"))));
        };
        switch (e.nTyp) {
            case kTypBackground:
                box(records::RecordOf<kTypBackground>{});
                // A background without a size covers the whole display.
                if (e.box.isEmpty())
                    e.box = QRect(0, 0, static_cast<int>(m_nWidth), static_cast<int>(m_nHeight));
                break;
            case kTypLabel:
                box(records::RecordOf<kTypLabel>{});
                break;
            case kTypStaticlabel:
                box(records::RecordOf<kTypStaticlabel>{});
                break;
            case kTypEdit: {
                constexpr records::RecordOf<kTypEdit> R;
                // The height of an input field is taken from its font. The first language decides,
                // so the box is the same in the pictures of all languages.
                e.box =
                    QRect(static_cast<int>(r(R("nX"))), static_cast<int>(r(R("nY"))), static_cast<int>(r(R("nWidth"))),
                          static_cast<int>(FontHeight(r(R("nFontVectorID")), m_languages.front())));
                break;
            }
            case kTypProgressbar:
                box(records::RecordOf<kTypProgressbar>{});
                break;
            case kTypSoftButton:
                box(records::RecordOf<kTypSoftButton>{});
                break;
            case kTypDataLogger:
                box(records::RecordOf<kTypDataLogger>{});
                break;
            case kTypComboBox: {
                constexpr records::RecordOf<kTypComboBox> R;
                // The two extra pixels hold the frame above and below the text: a 16-pixel font
                // gives a box 18 high, and DrawElement starts the text one pixel down.
                e.box =
                    QRect(static_cast<int>(r(R("nX"))), static_cast<int>(r(R("nY"))), static_cast<int>(r(R("nWidth"))),
                          static_cast<int>(FontHeight(r(R("nIDFont")), m_languages.front()) + 2));
                break;
            }
            case kTypTouchKey: {
                constexpr records::RecordOf<kTypTouchKey> R;
                box(R);
                // A key that leads to a mask the image does not hold keeps 0 and gets no link in
                // the index.
                if (HasMask(r(R("nMaskID"))))
                    e.nFollowUpMask = r(R("nMaskID"));
                break;
            }
            case kTypButton: {
                constexpr records::RecordOf<kTypButton> R;
                // This type gets no box, so its key code is kept to name it in the list of links
                // beneath the picture.
                e.nKeyCode = r(R("nKeyCode"));
                if (HasMask(r(R("nMaskID"))))
                    e.nFollowUpMask = r(R("nMaskID"));
                break;
            }
            case kTypList:
                box(records::RecordOf<kTypList>{});
                break;
            case kTypListBox:
                box(records::RecordOf<kTypListBox>{});
                break;
            case kTypRectangle:
                box(records::RecordOf<kTypRectangle>{});
                break;
            case kTypLine: {
                constexpr records::RecordOf<kTypLine> R;
                const QPoint a(static_cast<int>(r(R("nX"))), static_cast<int>(r(R("nY"))));
                const QPoint b(static_cast<int>(r(R("nX2"))), static_cast<int>(r(R("nY2"))));
                const int pen = std::max<int>(1, static_cast<int>(r(R("nThickness"))));
                // The box takes in the pen, which grows to the right and down from each point. A
                // line from (10, 20) to (50, 20) with thickness 3 covers x 10 to 52 and y 20 to
                // 22, a box of 43 x 3.
                e.box = QRect(a, b).normalized().adjusted(0, 0, pen - 1, pen - 1);
                break;
            }
            case kTypBitmap: {
                constexpr records::RecordOf<kTypBitmap> R;
                // The size comes from the bitmap and not from the element; if the bitmap was not
                // stored, the box is empty but keeps its position.
                const auto bitmap = m_bitmaps.find(r(R("nBitmapID")));
                e.box = QRect(static_cast<int>(r(R("nX"))), static_cast<int>(r(R("nY"))),
                              bitmap == m_bitmaps.end() ? 0 : static_cast<int>(bitmap->second.nWidth),
                              bitmap == m_bitmaps.end() ? 0 : static_cast<int>(bitmap->second.nHeight));
                break;
            }
            default:
                break;  // colour automations: no place of their own
        }
        out.push_back(e);
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> MaskRenderer::ElementFields(const MaskElement& element) {
    std::vector<std::pair<std::string, std::string>> out;
    const RecordIn r(element.record);
    const auto add = [&](std::span<const ElementField> table) {
        for (const ElementField& f : table) {
            // The table entry becomes a slot, so the values shown go through the same bounds check
            // and byte order as those used for drawing.
            const RecordSlot slot{f.nOffset, f.width, f.nCount};
            if (f.width == ElementFieldWidth::Text) {
                if (!r.Has(slot))
                    continue;
                std::string text;
                // The text ends at the first zero byte or at its full declared length, and is then
                // converted from the active code page.
                for (std::size_t q = 0; q < f.nCount && r(slot[q]) != 0; ++q)
                    text += static_cast<char>(r(slot[q]));
                out.emplace_back(f.pszName, CodePage::active().toUtf8(text));
                continue;
            }
            for (std::size_t q = 0; q < f.nCount; ++q) {
                const RecordSlot entry = f.nCount > 1 ? slot[q] : slot;
                // Arrays are listed entry by entry, so a record that ends inside one shows the
                // entries it does hold.
                if (!r.Has(entry))
                    break;  // a level the record does not hold
                out.emplace_back(f.nCount > 1 ? fmt::format("{}[{}]", f.pszName, q) : std::string(f.pszName),
                                 FieldText(r, f, entry));
            }
        }
    };
    add(records::kElementHeader);
    // A type number beyond the table gets the header fields alone.
    if (element.nTyp < records::kTypeRecords.size())
        add(records::kTypeRecords[element.nTyp]);
    return out;
}

// --- drawing ------------------------------------------------------------------

void MaskRenderer::DrawBitmap(Canvas& canvas, std::int64_t x, std::int64_t y, std::uint32_t id) const {
    const auto it = m_bitmaps.find(id);
    if (it == m_bitmaps.end()) {
        return;
    }
    const BitmapEntry& b = it->second;
    const std::size_t rowBytes = static_cast<std::size_t>(DibRowBytes(b.nBits, b.nWidth));
    QImage picture(static_cast<int>(b.nWidth), static_cast<int>(b.nHeight), QImage::Format_RGB32);
    for (std::uint32_t row = 0; row < b.nHeight; ++row) {
        // The record holds the bottom row first. Every depth takes its indices into the device palette: the
        // panel shows a 1- or 4-bit bitmap in the palette's first colours, whatever its own colour table says.
        const std::span<const std::uint8_t> line =
            b.record.subspan(kBitmapPixels + std::size_t{b.nHeight - 1 - row} * rowBytes, rowBytes);
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(static_cast<int>(row)));
        for (std::uint32_t col = 0; col < b.nWidth; ++col) {
            const std::uint32_t bit = col * b.nBits;
            // Pixels are packed from the highest bit down. At 4 bits, column 2 starts at bit 8 and
            // takes the upper half of byte 1 with a shift of 4; column 3 starts at bit 12 and
            // takes the lower half with a shift of 0. This works because 1, 4 and 8 bits never
            // cross a byte, and the constructor admits no others.
            const std::uint32_t value = (line[bit / 8] >> (8 - b.nBits - bit % 8)) & ((1u << b.nBits) - 1);
            const RgbColour c = m_palette[value];
            out[col] = qRgb(c.red, c.green, c.blue);
        }
    }
    canvas.Painter().drawImage(QPoint(Clamp(x), Clamp(y)), picture);
}

QSize MaskRenderer::TextSize(const std::u16string& text, const TextStyle& style, std::uint16_t language) const {
    QImage scratch(1, 1, QImage::Format_RGB32);
    Canvas canvas(scratch);
    // The text is measured by drawing it far outside a one-pixel image, so size and drawing share
    // one layout and cannot drift apart. The position is clamped to -65536, which is still well
    // off the image.
    return DrawText(canvas, -100000, -100000, text, style, language, kBlack);
}

// Long on purpose: the three ways a text is drawn (raster glyphs, a TrueType font through Qt, a placeholder for a
// font that is not at hand) share the line layout.
QSize MaskRenderer::DrawText(Canvas& canvas, std::int64_t x, std::int64_t y, const std::u16string& text,
                             const TextStyle& style, std::uint16_t language, RgbColour ink) const {
    const auto font = m_fonts.find(DeviceFont(style.nFont, language));
    // The list starts with one empty line, so an empty text still has the height of one line.
    // Callers use that for title bars and list rows.
    std::vector<std::u16string> lines(1);
    for (const char16_t c : text) {
        if (c == u'\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    // A family is set only for a font without raster glyphs whose file was loaded, so the three
    // ways of drawing exclude each other.
    if (font != m_fonts.end() && !font->second.family.isEmpty()) {
        QFont qfont(font->second.family);
        qfont.setPixelSize(
            static_cast<int>(std::clamp<std::int64_t>(style.nPixels > 0 ? style.nPixels : kTrueTypePixels, 4, 512)));
        qfont.setBold((style.nStyle & 1) != 0);
        qfont.setItalic((style.nStyle & 2) != 0);
        qfont.setStyleStrategy(QFont::NoAntialias);  // the panel draws without blending
        const QFontMetrics metrics(qfont);
        QPainter& p = canvas.Painter();
        p.setFont(qfont);
        p.setPen(Q(ink));
        int widest = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const QString line = QString::fromStdU16String(lines[i]);
            // Qt places text by its baseline, so the ascent is added to make `y` the top of the
            // line, as it is for raster glyphs. Line i is moved down by i line heights.
            p.drawText(QPoint(Clamp(x), Clamp(y + metrics.ascent() + static_cast<std::int64_t>(i) * metrics.height())),
                       line);
            widest = std::max(widest, metrics.horizontalAdvance(line));
        }
        return {widest, metrics.height() * static_cast<int>(lines.size())};
    }
    // This covers an unknown font as well as one whose glyphs were rejected or whose file was not
    // in the font folders. The box takes 8 pixels a character, so "Alarm" gives 40 x 16. Where the
    // face name cannot be written, a diagonal marks the box instead.
    if (font == m_fonts.end() || !font->second.raster) {
        // No font to draw with: a box of the text's size, with the face name in the default font.
        const std::int64_t w = std::max<std::int64_t>(static_cast<std::int64_t>(text.size()) * 8, 8);
        canvas.Frame(x, y, w, kTrueTypePixels, kPlaceholder);
        const auto fallback = m_fonts.find(m_defaultFont);
        if (font != m_fonts.end() && !font->second.strFace.empty() && fallback != m_fonts.end() &&
            fallback->second.raster) {
            DrawText(canvas, x + 1, y + 1, utf8ToUtf16(font->second.strFace), TextStyle{m_defaultFont}, language,
                     kPlaceholder);
        } else {
            canvas.Line(x, y, x + w - 1, y + kTrueTypePixels - 1, 1, kPlaceholder);
        }
        return {static_cast<int>(w), static_cast<int>(kTrueTypePixels)};
    }
    const RasterGlyphs& g = *font->second.raster;
    const std::uint32_t rowBytes = (g.nWidth + 7) / 8;
    // A stored scale of 0 counts as 1, so text from a record without that field is still visible.
    const std::int64_t scale = std::clamp<std::uint32_t>(style.nScale, 1, 8);
    std::int64_t widest = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::int64_t cx = x;
        const std::int64_t cy = y + static_cast<std::int64_t>(i) * g.nHeight * scale;
        const std::string utf8 = utf16ToUtf8(lines[i]);
        for (std::size_t pos = 0; pos < utf8.size();) {
            // Glyphs are stored by code page number and not by Unicode, so each character is
            // converted first. decodeUtf8 moves `pos` on; the loop has no other step.
            const std::uint32_t code = CodePage::active().fromUnicode(decodeUtf8(utf8, pos));
            // A character outside the font's range draws nothing but still takes up its cell, so
            // those after it keep their places.
            if (code >= g.nFirst && code <= g.nLast) {
                const std::span<const std::uint8_t> glyph =
                    g.record.subspan(kFontGlyphs + std::size_t{code - g.nFirst} * g.nGlyphBytes, g.nGlyphBytes);
                for (std::uint32_t row = 0; row < g.nHeight; ++row) {
                    for (std::uint32_t col = 0; col < g.nWidth; ++col) {
                        // A glyph row starts on a whole byte with the leftmost pixel in the
                        // highest bit: column 10 is bit 0x20 of the row's second byte. Only set
                        // bits are painted, so the background shows through the rest.
                        if ((glyph[row * rowBytes + col / 8] & (0x80u >> (col % 8))) != 0)
                            canvas.Fill(cx + col * scale, cy + row * scale, scale, scale, ink);
                    }
                }
            }
            cx += g.nWidth * scale;
        }
        widest = std::max(widest, cx - x);
    }
    // Three characters of an 8 x 16 font at scale 2 measure 48 x 32. The width is that of the
    // longest line.
    return {static_cast<int>(widest), static_cast<int>(g.nHeight * scale * lines.size())};
}

// Long on purpose: one case per record type, each reading its own declared fields; the sample values show each
// element's format.
void MaskRenderer::DrawElement(Canvas& canvas, const MaskElement& e, std::uint16_t language) const {
    // Fields that a short record lacks read as 0, so the cases below take 0 as "none" or as a
    // harmless default. Within a case the order is background, frame, then content, because later
    // drawing covers earlier.
    const RecordIn r(e.record);
    const std::int64_t x = e.box.x(), y = e.box.y(), w = e.box.width(), h = e.box.height();
    switch (e.nTyp) {
        case kTypBackground: {
            constexpr records::RecordOf<kTypBackground> R;
            // Has is needed here because a missing colour would read as 0 and be painted as colour
            // 0 instead of white.
            canvas.Fill(x, y, w, h, r.Has(R("nBGColor")) ? Colour(r(R("nBGColor"))) : kWhite);
            if (r(R("nBitmapID")) != 0)
                DrawBitmap(canvas, x, y, r(R("nBitmapID")));
            if (r(R("nCaptionID")) != 0) {
                // The title bar: the caption in the title colours across the top.
                const TextStyle style{r(R("nFontVectorID")), 1, r(R("TrueType parameter")), r(R("switches"))};
                const std::u16string caption = Text(r(R("nCaptionID")), language);
                // The bar is the measured caption plus one pixel above and below, 18 high for a
                // 16-pixel font. It is measured first because it must be filled before the caption
                // goes on top.
                const std::int64_t bar = TextSize(caption, style, language).height() + 2;
                canvas.Fill(x, y, w, bar, Colour(r(R("nTitleBGColor"))));
                DrawText(canvas, x + 2, y + 1, caption, style, language, Colour(r(R("nTitleFGColor"))));
            }
            break;
        }
        case kTypBitmap: {
            constexpr records::RecordOf<kTypBitmap> R;
            // With range switches the sample value lies in the first range: its bitmap.
            const std::uint32_t ranged = r(R("nBMPCount")) > 0 ? r(R("nBitmapIDs")[0]) : 0;
            // The list of ranges counts only if it is not empty and its first entry is not 0;
            // otherwise the element's single bitmap is drawn.
            DrawBitmap(canvas, x, y, ranged != 0 ? ranged : r(R("nBitmapID")));
            break;
        }
        case kTypLabel: {
            constexpr records::RecordOf<kTypLabel> R;
            // The box height serves as the pixel size of a TrueType font. Raster fonts ignore it
            // and go by the scale factor.
            const TextStyle style{r(R("nFontVectorID")), r(R("nFontScaleFactor")), h, r(R("font style bits"))};
            const std::int64_t height = h > 0 ? h : FontHeight(style.nFont, language);
            canvas.Fill(x, y, w, height, Colour(r(R("nBGColor"))));
            std::u16string value;
            // The order of the tests decides the kind of field: the switch bit for texts comes
            // first, then a date or time format, and a number is what remains.
            if ((r(records::ElementHeader("nFlags")) & kLabelTextSwitch) != 0) {
                value = Text(r(R("nText1ID")), language);  // the sample state: text 1
            } else if (r(R("nFormatTextID")) != 0) {
                value = DateTimeSample(r(R("nFormatTextID")), language, kDateTimeFormat);
            } else {
                value = SampleNumber(r(R("nPrePrecision")), r(R("nPostPrecision")));
            }
            DrawText(canvas, x + 1, y, value, style, language, Colour(r(R("nFGColor"))));
            break;
        }
        case kTypEdit: {
            constexpr records::RecordOf<kTypEdit> R;
            // The pixel size is left at 0, so a TrueType text takes 16 pixels, the same height
            // that Elements gave the box through FontHeight.
            const TextStyle style{r(R("nFontVectorID")), r(R("nFontScaleFactor")), 0, r(R("font style bits"))};
            canvas.Fill(x, y, w, h, Colour(r(R("nBGColor"))));
            canvas.Frame(x, y, w, h, Colour(r(R("nFGColor"))));
            const std::u16string value = r(R("nFormatTextID")) != 0
                                             ? DateTimeSample(r(R("nFormatTextID")), language, kDateTimeFormat)
                                             : SampleNumber(r(R("nPrePrecision")), r(R("nPostPrecision")));
            DrawText(canvas, x + 1, y, value, style, language, Colour(r(R("nFGColor"))));
            break;
        }
        case kTypStaticlabel: {
            constexpr records::RecordOf<kTypStaticlabel> R;
            const TextStyle style{r(R("nFontVectorID")), r(R("nFontScaleFactor")), h, r(R("font style bits"))};
            // Without a size there is no area to fill, and the text alone is drawn over what lies
            // beneath it.
            if (w > 0 && h > 0)
                canvas.Fill(x, y, w, h, Colour(r(R("nBGColor"))));
            DrawText(canvas, x, y, Text(r(R("nTextID")), language), style, language, Colour(r(R("nFGColor"))));
            break;
        }
        case kTypProgressbar: {
            constexpr records::RecordOf<kTypProgressbar> R;
            canvas.Fill(x, y, w, h, Colour(r(R("nBGColor"))));
            // The sample value at 60 % of the range, in the colour of the first range that reaches it.
            const float from = r.F32(R("fFrom")), to = r.F32(R("fTo"));
            // A range from 0 to 200 gives the value 120.
            const float value = from + (to - from) * kSampleShare / 100.0f;
            RgbColour bar = Colour(r(R("nFGScaleColor")));
            for (std::uint32_t i = 0; i < std::min<std::uint32_t>(r(R("nCount")), 3); ++i) {
                // The first range whose upper limit reaches the value gives the colour, and the
                // last one is taken when none does. With limits 50, 100 and 200 the value 120
                // falls in the third. At most three ranges are read, and with none the scale
                // colour stays.
                if (value <= r.F32(R("fTo ranges")[i]) || i + 1 == std::min<std::uint32_t>(r(R("nCount")), 3)) {
                    bar = Colour(r(R("nRangeColor")[i]));
                    break;
                }
            }
            // A bar taller than it is wide fills from the bottom up: of 100 rows the lower 60 are
            // painted, starting at y + 40. Other bars, square ones included, fill from the left.
            if (h > w) {
                const std::int64_t filled = h * kSampleShare / 100;
                canvas.Fill(x, y + h - filled, w, filled, bar);
            } else {
                canvas.Fill(x, y, w * kSampleShare / 100, h, bar);
            }
            // The frame is drawn after the bar, which would otherwise cover part of it.
            canvas.Frame(x, y, w, h, Colour(r(R("nFGScaleColor"))));
            break;
        }
        case kTypSoftButton: {
            constexpr records::RecordOf<kTypSoftButton> R;
            // Released: its background, its frame, its first bitmap or its first text.
            canvas.Fill(x, y, w, h, Colour(r(R("nBGColor"))));
            canvas.Frame(x, y, w, h, Colour(r(R("nFGColor"))));
            // The test asks for a stored bitmap and not just for an ID, so a button whose bitmap
            // was not usable falls back to its text.
            if (m_bitmaps.count(r(R("nBitmapIDs")[0])) != 0) {
                DrawBitmap(canvas, x + 1, y + 1, r(R("nBitmapIDs")[0]));
            } else if (r(R("nTextID1")) != 0) {
                const TextStyle style{r(R("nFontVectorID")), r(R("nFontScaleFactor")), 0, r(R("font style bits"))};
                const std::u16string text = Text(r(R("nTextID1")), language);
                const QSize size = TextSize(text, style, language);
                // The text is centred, but never starts less than 2 pixels from the left or above
                // the top. In a width of 60 a text of 40 starts at 10; in a width of 30 it would
                // start at -5 and is moved to 2, so its beginning stays readable.
                DrawText(canvas, x + std::max<std::int64_t>((w - size.width()) / 2, 2),
                         y + std::max<std::int64_t>((h - size.height()) / 2, 0), text, style, language,
                         Colour(r(R("nFGColor"))));
            }
            break;
        }
        case kTypTouchKey: {
            constexpr records::RecordOf<kTypTouchKey> R;
            canvas.Fill(x, y, w, h, Colour(r(R("nBGColor"))));
            canvas.Frame(x, y, w, h, Colour(r(R("nFGColor"))));
            // One field holds either a bitmap ID or a text ID. Whether a bitmap with that ID was
            // stored decides which it is, and 0 leaves the key blank.
            const std::uint32_t shown = r(R("nBitmapTextIDs")[0]);
            if (m_bitmaps.count(shown) != 0) {
                DrawBitmap(canvas, x + 1, y + 1, shown);
            } else if (shown != 0) {
                const TextStyle style{r(R("nFontID")), r(R("nFontScaleFactor")), 0, r(R("font style bits"))};
                const std::u16string text = Text(shown, language);
                const QSize size = TextSize(text, style, language);
                DrawText(canvas, x + std::max<std::int64_t>((w - size.width()) / 2, 2),
                         y + std::max<std::int64_t>((h - size.height()) / 2, 0), text, style, language,
                         Colour(r(R("nFGColor"))));
            }
            break;
        }
        case kTypDataLogger: {
            constexpr records::RecordOf<kTypDataLogger> R;
            const RgbColour graphic = Colour(r(R("nGraphicColor")));
            canvas.Fill(x, y, w, h, Colour(r(R("nBGColor"))));
            canvas.Frame(x, y, w, h, graphic);
            // A sample trend: one period of a sine wave across the box, with a tick on the time axis every tenth.
            for (int i = 1; i < 10; ++i)
                canvas.Fill(x + w * i / 10, y + h - 4, 1, 3, graphic);
            // A curve colour of 0 is taken as not set, and the curve then uses the colour of the
            // frame.
            const RgbColour curve = r(R("nGraphicColor1")) != 0 ? Colour(r(R("nGraphicColor1"))) : graphic;
            std::int64_t px = x + 1, py = y + h / 2;
            for (std::int64_t i = 1; i < w - 1; ++i) {
                // The loop runs from 1 to w - 2, so the last step completes the full period. For a
                // width of 2 or less it does not run at all, and the divisor is never 0.
                const double phase = 2.0 * 3.141592653589793 * static_cast<double>(i) / static_cast<double>(w - 2);
                // The sine is subtracted because y grows downwards, so the curve rises first. Its
                // height is half the box less 3 pixels: in a box 100 high it stays between y + 3
                // and y + 97, clear of the frame.
                const auto qy = static_cast<std::int64_t>(
                    std::lround(static_cast<double>(y) + h / 2.0 - std::sin(phase) * (h / 2.0 - 3.0)));
                // Each point is joined to the one before, since single pixels would leave gaps
                // where the curve is steep.
                canvas.Line(px, py, x + 1 + i, qy, 1, curve);
                px = x + 1 + i;
                py = qy;
            }
            break;
        }
        case kTypComboBox: {
            constexpr records::RecordOf<kTypComboBox> R;
            const TextStyle style{r(R("nIDFont")), 1, r(R("TrueType parameter")), r(R("font style bits"))};
            const RgbColour ink = Colour(r(R("nFGColor")));
            canvas.Fill(x, y, w, h, Colour(r(R("nBGColor"))));
            canvas.Frame(x, y, w, h, ink);
            // The closed box: the first entry and the button that opens the list.
            DrawText(canvas, x + 1, y + 1, Text(r(R("entry texts")[0]), language), style, language, ink);
            // The button is a square at the right end, with the height of the box as its side.
            canvas.Frame(x + w - h, y, h, h, ink);
            // The arrow is built of rows that lose one pixel on each side. For a box 18 high these
            // are four rows, 9, 7, 5 and 3 pixels wide, starting 6 pixels down.
            for (std::int64_t i = 0; i < h / 4; ++i)
                canvas.Fill(x + w - h + h / 4 + i, y + h * 3 / 8 + i, h / 2 - 2 * i, 1, ink);
            break;
        }
        case kTypList: {
            constexpr records::RecordOf<kTypList> R;
            const TextStyle style{r(R("nIDFont")), 1, r(R("TrueType parameter")), r(R("font style bits"))};
            const RgbColour ink = Colour(r(R("nFGColor")));
            canvas.Fill(x, y, w, h, Colour(r(R("nBGColor"))));
            canvas.Frame(x, y, w, h, ink);
            // The column headers side by side, a rule beneath them, then two sample entries: date, time,
            // state, class and text in the list's own formats.
            const std::array<std::uint32_t, 4> widths = {r(R("widthDateColumn")), r(R("widthTimeColumn")),
                                                         r(R("widthStateColumn")), r(R("widthClassColumn"))};
            // A format ID of 0 leaves that entry empty, whereas an ID whose text is missing gets
            // the built-in format.
            const std::array<std::u16string, 5> sample = {
                r(R("nDateFormatID")) != 0 ? DateTimeSample(r(R("nDateFormatID")), language, kDateFormat) : u"",
                r(R("nTimeFormatID")) != 0 ? DateTimeSample(r(R("nTimeFormatID")), language, kTimeFormat) : u"", u"K",
                u"1", u"Alarm"};
            std::vector<std::int64_t> columns;
            std::int64_t cx = x + 2;
            const std::int64_t line = FontHeight(style.nFont, language);
            // Ten header slots are read, and one with text ID 0 makes no column, so `columns`
            // holds the left edges of the columns actually drawn.
            for (std::size_t q = 0; q < 10; ++q) {
                const std::uint32_t header = r(R("column texts")[q]);
                if (header == 0)
                    continue;
                // The column as wide as the record says, its header or its sample entry, whichever is widest.
                columns.push_back(cx);
                const QSize size = DrawText(canvas, cx, y + 1, Text(header, language), style, language, ink);
                const std::int64_t entry =
                    columns.size() <= sample.size() ? TextSize(sample[columns.size() - 1], style, language).width() : 0;
                // With 60 in the record, a header of 48 pixels and the date "24.12.2026" at 8
                // pixels a character, the date wins with 80, and the next column starts 88 further
                // right. The 8 pixels are the gap between columns.
                cx += std::max<std::int64_t>({q < widths.size() ? widths[q] : 0, size.width(), entry}) + 8;
            }
            canvas.Fill(x, y + line + 2, w, 1, ink);
            // A row is drawn only if it fits whole. With 16-pixel lines the rule is at y + 18 and
            // the entries start at y + 19 and y + 37, which takes a box at least 36 and 54 high.
            // Columns beyond the five sample entries show just their header.
            for (int row = 0; row < 2 && y + (row + 2) * (line + 2) <= y + h; ++row) {
                for (std::size_t c = 0; c < columns.size() && c < sample.size(); ++c)
                    DrawText(canvas, columns[c], y + (row + 1) * (line + 2) + 1, sample[c], style, language, ink);
            }
            break;
        }
        case kTypListBox: {
            constexpr records::RecordOf<kTypListBox> R;
            const TextStyle style{r(R("nIDFont")), 1, r(R("TrueType parameter")), r(R("font style bits"))};
            const RgbColour ink = Colour(r(R("nFGColor"))), paper = Colour(r(R("nBGColor")));
            canvas.Fill(x, y, w, h, paper);
            canvas.Frame(x, y, w, h, ink);
            // The entries one per line, the first one selected (in the inverted colours).
            std::int64_t cy = y + 1;
            for (std::size_t i = 0; i < 20; ++i) {
                const std::uint32_t text = r(R("entry texts")[i]);
                if (text == 0)
                    continue;
                const std::u16string entry = Text(text, language);
                // A height of at least 1 makes `cy` move on with each entry, which the test for
                // the selected one depends on.
                const std::int64_t lineHeight = std::max<std::int64_t>(TextSize(entry, style, language).height(), 1);
                // An entry that would touch the lower frame ends the list. With 16-pixel lines a
                // box 50 high holds three entries, from y + 1, y + 17 and y + 33.
                if (cy + lineHeight > y + h - 1)
                    break;
                // The position is compared and not the index, so the first entry drawn is the
                // selected one even when the slots before it are empty.
                const bool selected = cy == y + 1;
                if (selected)
                    canvas.Fill(x + 1, cy, w - 2, lineHeight, ink);
                std::int64_t cx = x + 2;
                if (m_bitmaps.count(r(R("entry bitmaps")[i])) != 0) {
                    DrawBitmap(canvas, cx, cy, r(R("entry bitmaps")[i]));
                    // The text moves right by the bitmap's width and a gap of 2 pixels; entries
                    // without a stored bitmap start at the margin.
                    cx += m_bitmaps.at(r(R("entry bitmaps")[i])).nWidth + 2;
                }
                DrawText(canvas, cx, cy, entry, style, language, selected ? paper : ink);
                cy += lineHeight;
            }
            break;
        }
        case kTypRectangle: {
            constexpr records::RecordOf<kTypRectangle> R;
            canvas.Fill(x, y, w, h, Colour(r(R("nColor"))));
            // A frame in the same stored colour as the area would not be seen, so it is left out.
            if (r(R("nColorFrame1")) != r(R("nColor")))
                canvas.Frame(x, y, w, h, Colour(r(R("nColorFrame1"))));
            break;
        }
        case kTypLine: {
            constexpr records::RecordOf<kTypLine> R;
            // The end points are read from the record again because the box no longer tells which
            // diagonal the line runs along.
            canvas.Line(r(R("nX")), r(R("nY")), r(R("nX2")), r(R("nY2")), r(R("nThickness")), Colour(r(R("nColor"))));
            break;
        }
        default:
            break;  // keys, colour automations: nothing of their own to see
    }
}

namespace {

template <std::uint8_t Typ>
std::uint32_t LevelOf(const RecordIn& r) {
    // The field has the same name in these records but a place that depends on the type, so the
    // type is a template parameter. A record too short to hold it gives 0.
    return r(records::RecordOf<Typ>{}("nSichtbarKennwortebene"));
}

// The visibility password level of an element record; 0 for a record without one.
std::uint32_t VisibilityLevel(const MaskElement& e) {
    const RecordIn r(e.record);
    switch (e.nTyp) {
        case kTypLabel:
            return LevelOf<kTypLabel>(r);
        case kTypEdit:
            return LevelOf<kTypEdit>(r);
        case kTypStaticlabel:
            return LevelOf<kTypStaticlabel>(r);
        case kTypBitmap:
            return LevelOf<kTypBitmap>(r);
        case kTypProgressbar:
            return LevelOf<kTypProgressbar>(r);
        case kTypSoftButton:
            return LevelOf<kTypSoftButton>(r);
        case kTypDataLogger:
            return LevelOf<kTypDataLogger>(r);
        case kTypComboBox:
            return LevelOf<kTypComboBox>(r);
        case kTypTouchKey:
            return LevelOf<kTypTouchKey>(r);
        case kTypList:
            return LevelOf<kTypList>(r);
        case kTypRectangle:
            return LevelOf<kTypRectangle>(r);
        case kTypLine:
            return LevelOf<kTypLine>(r);
        case kTypListBox:
            return LevelOf<kTypListBox>(r);
        default:
            // Backgrounds, keys without a place and colour automations end here. Level 0 is not
            // above any level of 0 or more, so a background is not hidden by the option.
            return 0;
    }
}

}  // namespace

QImage MaskRenderer::Render(std::uint32_t maskId, std::uint16_t language, const RenderOptions& options) const {
    // An ID that the image does not hold has no elements and yields a plain white picture of the
    // display's size.
    QImage picture(static_cast<int>(m_nWidth), static_cast<int>(m_nHeight), QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read and changed below and before
        // the picture is returned.
        Canvas canvas(picture);
        for (const MaskElement& e : Elements(maskId)) {
            // Without a level in the options nothing is held back; with level 3, elements of level
            // 4 and above are skipped.
            if (options.nVisibilityLevel && VisibilityLevel(e) > *options.nVisibilityLevel)
                continue;
            DrawElement(canvas, e, language);
        }
    }
    // Palette colours, and the fixed grey of placeholders, have 8 bits a channel and were not
    // reduced when drawn. This pass brings the whole picture to what the display can show: at
    // depth 16, grey (128, 128, 128) becomes (132, 130, 132), while black and white stay as they
    // are.
    if (m_nDepth == 15 || m_nDepth == 16) {
        for (int row = 0; row < picture.height(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
            for (int col = 0; col < picture.width(); ++col) {
                const RgbColour c = ShownColour(
                    {static_cast<std::uint8_t>(qRed(line[col])), static_cast<std::uint8_t>(qGreen(line[col])),
                     static_cast<std::uint8_t>(qBlue(line[col]))},
                    m_nDepth);
                line[col] = qRgb(c.red, c.green, c.blue);
            }
        }
    }
    return picture;
}

}  // namespace tarvik
