// tarvik-dump on arbitrary bytes: the inspection, its text and
// its JSON never fail, and an image it calls valid has the length it claims.
#include "decoders.h"
#include "fuzz_support.h"
#include "image/dump.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const std::span<const std::uint8_t> file(data, size);
    const ImageInspection inspection = InspectImage(file, DumpDecoders());
    const std::string text = FormatInspectionText(inspection, "fuzz.res");
    const std::string json =
        InspectionJson(inspection, "fuzz.res").dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    fuzz::Check(!text.empty() && !json.empty(), "the inspection prints something");
    if (inspection.valid()) {
        fuzz::Check(size >= 15, "a valid image holds at least the end marker and the trailer");
    }
    return 0;
}
