// TrueType font files on arbitrary bytes: the test whether a file is a
// TrueType font and the face name a font record names never fail; a file called
// TrueType starts with an sfnt tag, and a face name is UTF-8 without zero bytes.
#include "fuzz_support.h"
#include "platform/text.h"
#include "services/font_face.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const std::filesystem::path path = fuzz::WriteInput("font.ttf", data, size);
    const bool bTrueType = IsTrueTypeFile(path);
    if (bTrueType) {
        const std::string_view tag = fuzz::AsText(data, std::min<std::size_t>(size, 4));
        fuzz::Check(tag == std::string_view("\x00\x01\x00\x00", 4) || tag == "true" || tag == "OTTO" || tag == "ttcf",
                    "a TrueType file starts with an sfnt tag");
    }
    if (const std::optional<std::string> face = GetFontFaceName(path)) {
        fuzz::Check(isValidUtf8(*face), "the face name is UTF-8");
        fuzz::Check(face->find('\0') == std::string::npos, "the face name holds no zero byte");
    }
    return 0;
}
