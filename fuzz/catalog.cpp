// Language catalogs (lang/NAME.txt): any file reads as entries or as no catalog;
// an entry's text escaped and read again is the same text.
#include "fuzz_support.h"
#include "services/localisation.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    const std::filesystem::path file = fuzz::WriteInput("lang/FUZ.txt", data, size);
    int badLines = 0;
    const auto entries = ReadCatalogFile(file, &badLines);
    if (!entries) {
        return 0;
    }
    fuzz::Check(entries->size() <= size, "no more entries than bytes");
    for (const CatalogEntry& e : *entries) {
        const std::string line = std::to_string(e.nId) + "\t" + EscapeCatalogText(e.strText) + "\n";
        const std::filesystem::path one =
            fuzz::WriteInput("lang/ONE.txt", reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
        const auto reread = ReadCatalogFile(one);
        fuzz::Check(reread && reread->size() == 1 && (*reread)[0].strText == e.strText,
                    "an escaped text reads back as itself");
    }
    return 0;
}
