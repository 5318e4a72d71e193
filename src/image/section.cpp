// The bounded write of one section; see section.h.
#include "image/section.h"

#include "image/container.h"

#include <fmt/format.h>

namespace tarvik {

namespace {

// Wipes the whole area, so no half-written record remains, and keeps the position at nOffset for
// the next section.
SectionWriteResult Broken(std::span<std::uint8_t> area, std::uint32_t nOffset, std::string strError) {
    LeWriter(area).fill(0, area.size(), kImageFill);
    return SectionWriteResult{nOffset, false, std::move(strError)};
}

}  // namespace

SectionWriteResult WriteSection(CSectionGenerator& section, std::string_view strName, std::span<std::uint8_t> image,
                                std::uint32_t nOffset) {
    // An image shorter than the overhead has room for 0 bytes; the plain subtraction would wrap.
    const std::size_t nSectionsEnd = image.size() >= kImageOverhead ? image.size() - kImageOverhead : 0;
    const std::uint32_t nSize = section.Size();
    // The offset is tested first so that the subtraction cannot wrap. With 985 bytes for sections,
    // 8 bytes at offset 980 fail because 5 are left. There is no valid area yet, so nothing is
    // reset.
    if (nOffset > nSectionsEnd || nSize > nSectionsEnd - nOffset) {
        return SectionWriteResult{
            nOffset, false,
            fmt::format("internal error: section {} announces {} bytes at offset {}, but the "
                        "image has room for {} bytes there",
                        strName, nSize, nOffset, nOffset > nSectionsEnd ? 0 : nSectionsEnd - nOffset)};
    }
    std::span<std::uint8_t> area = image.subspan(nOffset, nSize);
    if (nSize % 4 != 0 || nOffset % 4 != 0) {
        return Broken(area, nOffset,
                      fmt::format("internal error: section {} announces {} bytes at offset {}, not a multiple of 4",
                                  strName, nSize, nOffset));
    }
    LeWriter destination(area);
    std::uint32_t nPos = 0;
    try {
        // The writer counts from 0 within the area, but the return value is an image offset. Only
        // LeBoundsError becomes a result; another exception passes through.
        nPos = section.Write(destination, nOffset);
    } catch (const LeBoundsError& e) {
        return Broken(area, nOffset,
                      fmt::format("internal error: section {} writes beyond the {} bytes it announced ({})", strName,
                                  nSize, e.what()));
    }
    if (nPos < nOffset || nPos - nOffset > nSize) {
        return Broken(area, nOffset,
                      fmt::format("internal error: section {} returned offset {} outside its {} bytes at offset {}",
                                  strName, nPos, nSize, nOffset));
    }
    // From offset 600, a return of 646 means 46 bytes, which would put the next section off its
    // alignment.
    if ((nPos - nOffset) % 4 != 0) {
        return Broken(
            area, nOffset,
            fmt::format("internal error: section {} wrote {} bytes, not a multiple of 4", strName, nPos - nOffset));
    }
    return SectionWriteResult{nPos, true, {}};
}

}  // namespace tarvik
