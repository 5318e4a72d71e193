// Face names of TrueType files over FreeType's access to the naming table; see
// font_face.h.
#include "services/font_face.h"

#include "platform/fs.h"
#include "platform/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <memory>

namespace tarvik {

namespace {

// Opens a font file through FreeType and picks the family name that best identifies it. openFace
// loads the bytes, checks size and signature and creates the face; a null result means the file is
// not a usable TrueType or OpenType font. GetFontFaceName then walks the naming table and prefers
// a US English Windows name, then another Windows name, then a Macintosh Roman one, then
// FreeType's own. IsTrueTypeFile needs only the opening step, and IsTrueTypeFileName looks at
// nothing but the extension.
constexpr std::size_t kMaxFontBytes = 64 * 1024 * 1024;

struct LibraryDeleter {
    void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryPtr = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter>;
using FacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

bool hasSfntSignature(std::string_view bytes) {
    // An sfnt header takes 12 bytes, so a shorter file cannot be a font.
    if (bytes.size() < 12) {
        return false;
    }
    const std::string_view tag = bytes.substr(0, 4);
    // The explicit length 4 is needed because the first signature begins with a zero byte, which
    // would end a plain C string at once.
    return tag == std::string_view("\x00\x01\x00\x00", 4) || tag == "true" || tag == "OTTO" || tag == "ttcf";
}

// The font file's bytes and its first face; the bytes must outlive the face.
struct OpenFace {
    // The order of the members matters: they are destroyed from last to first, so the face goes
    // before the library and the library before the bytes. FT_Done_FreeType also frees the faces
    // still open, so the reverse order would free the face twice.
    std::string bytes;
    LibraryPtr library;
    FacePtr face;
};

std::unique_ptr<OpenFace> openFace(const std::filesystem::path& path) {
    auto open = std::make_unique<OpenFace>();
    std::optional<std::string> bytes = FileSystem::instance().readFile(path);
    if (!bytes || bytes->size() > kMaxFontBytes || !hasSfntSignature(*bytes)) {
        return nullptr;
    }
    // The bytes move to their final place before the face is created, because FreeType keeps
    // reading from this buffer and makes no copy.
    open->bytes = std::move(*bytes);
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        return nullptr;
    }
    open->library.reset(lib);
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(open->bytes.data()),
                           static_cast<FT_Long>(open->bytes.size()), 0, &face) != 0) {
        return nullptr;
    }
    open->face.reset(face);
    if (!FT_IS_SFNT(face)) {
        return nullptr;
    }
    return open;
}

// A name ends at its first zero character, as the font record's text field is read.
std::string utf16BeToUtf8(const FT_Byte* p, FT_UInt len) {
    std::u16string units;
    // Takes two bytes at a time, high byte first: 0x00 0x41 gives "A". The test on i + 1 leaves
    // out a stray last byte of an odd length.
    for (FT_UInt i = 0; i + 1 < len; i += 2) {
        const auto unit = static_cast<char16_t>((p[i] << 8) | p[i + 1]);
        if (unit == 0) {
            break;
        }
        units.push_back(unit);
    }
    return utf16ToUtf8(units);
}

// Macintosh Roman: ASCII as it is; the upper half is rare in family names and
// becomes U+FFFD rather than a wrong letter.
std::string macRomanToUtf8(const FT_Byte* p, FT_UInt len) {
    std::string out;
    for (FT_UInt i = 0; i < len && p[i] != 0; ++i) {
        if (p[i] < 0x80) {
            out.push_back(static_cast<char>(p[i]));
        } else {
            appendUtf8(out, U'\uFFFD');
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> GetFontFaceName(const std::filesystem::path& path) {
    const std::unique_ptr<OpenFace> open = openFace(path);
    if (!open) {
        return std::nullopt;
    }
    FT_Face face = open->face.get();
    std::optional<std::string> windowsUs;
    std::optional<std::string> windowsAny;
    std::optional<std::string> mac;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name{};
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != TT_NAME_ID_FONT_FAMILY) {
            continue;
        }
        if (name.platform_id == TT_PLATFORM_MICROSOFT &&
            (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_UCS_4 ||
             name.encoding_id == TT_MS_ID_SYMBOL_CS)) {
            std::string text = utf16BeToUtf8(name.string, name.string_len);
            // The text is copied here, not moved, since the same record may also have to fill
            // windowsAny below.
            if (name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES && !windowsUs) {
                windowsUs = text;
            }
            if (!windowsAny) {
                windowsAny = std::move(text);
            }
        } else if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN && !mac) {
            mac = macRomanToUtf8(name.string, name.string_len);
        }
    }
    // A name that is present but empty does not count, and the next source in the order is tried.
    if (windowsUs && !windowsUs->empty()) {
        return windowsUs;
    }
    if (windowsAny && !windowsAny->empty()) {
        return windowsAny;
    }
    if (mac && !mac->empty()) {
        return mac;
    }
    if (face->family_name != nullptr && *face->family_name != '\0') {
        return std::string(face->family_name);
    }
    return std::nullopt;
}

bool IsTrueTypeFile(const std::filesystem::path& path) {
    // Loads and opens the whole file, so it costs far more than the name test below.
    return openFace(path) != nullptr;
}

bool IsTrueTypeFileName(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    // The extension starts at the last dot, so "arial.ttf.bak" is refused and "my.font.TTF"
    // accepted.
    const std::string_view ext = fileName.substr(dot);
    return equalsIgnoreCase(ext, ".ttf") || equalsIgnoreCase(ext, ".ttc") || equalsIgnoreCase(ext, ".otf");
}

}  // namespace tarvik
