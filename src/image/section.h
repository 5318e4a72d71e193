// The section generator contract that every section of the image implements,
// and the one call through which the build step lets a section write: the
// section gets a writer bounded to exactly the bytes it announced.
#pragma once

#include "platform/le.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarvik {

// A section generator: collects its data from the project (Generate), announces
// the bytes it will occupy (Size, padding included), and writes whole records
// (Write). Collaborators that Generate needs (another section's results, the
// logical ID table) come through the constructor or a setter of the section;
// the pipeline calls Generate in its fixed collect order.
class CSectionGenerator {
public:
    virtual ~CSectionGenerator() = default;

    // Collects from the project and reports problems as numbered messages: 1 or 0.
    virtual int Generate() = 0;
    // The number of bytes Write will occupy: all records with their padding, a multiple of 4.
    virtual std::uint32_t Size() const = 0;
    // Writes the records at `destination` (a writer over exactly Size() bytes, its
    // offset 0 at image offset `nOffset`) and returns nOffset + the bytes written,
    // never more than nOffset + Size(). Records start at multiples of 4.
    virtual std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) = 0;
};

struct SectionWriteResult {
    std::uint32_t nPos = 0;  // the image offset after the section
    bool bOk = true;         // false: the section broke its contract; nothing of it stays in the image
    std::string strError;    // what it broke, for the message of ours the pipeline logs
};

// Lets `section` write at image offset `nOffset` of `image`, where the sections'
// area is the image without the end marker and trailer (the last 15 bytes).
// The section's writer covers exactly its announced Size. A section that
// announces more than fits, writes beyond its Size, returns an offset beyond
// it or before nOffset, or leaves the offset off a multiple of 4 is reported in
// the result: its bytes are reset to the fill value 0xFF and the position stays
// at nOffset, so the image stays walkable. Nothing is ever written outside the area.
SectionWriteResult WriteSection(CSectionGenerator& section, std::string_view strName, std::span<std::uint8_t> image,
                                std::uint32_t nOffset);

}  // namespace tarvik
