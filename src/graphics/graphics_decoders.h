// The inspector's decoders of the graphics records, bitmaps (type 7) and the
// palette (type 13), and the extraction of the embedded bitmaps of an image as
// PNG files (tarvik-dump --extract).
#pragma once

#include "image/dump.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

void DecodeBitmap(RecordFields& f);
void DecodePalette(RecordFields& f);

struct ExtractResult {
    std::vector<std::filesystem::path> files;  // written, in record order
    std::vector<std::string> astrProblems;     // records that could not be written
};

// Writes every embedded bitmap of the image into `folder` as "<resource ID>.png":
// 8- and 4-bit pictures with the colours of the image's palette record (a grey
// ramp when it has none), 1-bit pictures black and white. External images have no pixels to write.
ExtractResult ExtractBitmaps(std::span<const std::uint8_t> image, const std::filesystem::path& folder);

}  // namespace tarvik
