// Writes the generated parts of the documentation again: the element field
// tables of docs/project-model.md from the field catalogue (scripts/gen-docs.sh).
// Usage: gen_docs PROJECT_MODEL_PAGE
#include "support/catalogue_doc.h"

#include "platform/fs.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_docs docs/project-model.md\n");
        return 2;
    }
    const std::string path = argv[1];
    std::ifstream in(path, std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
        return 1;
    }
    std::vector<std::string> faults;
    const std::string tables = tarvik::test::CatalogueTablesMarkdown(&faults);
    for (const std::string& f : faults) std::fprintf(stderr, "%s: %s\n", path.c_str(), f.c_str());
    if (!faults.empty()) return 1;
    const auto written = tarvik::test::ReplaceGeneratedPart(page, tables);
    if (!written) {
        std::fprintf(stderr, "%s: the marker lines of the generated tables are missing\n", path.c_str());
        return 1;
    }
    if (*written != page && !tarvik::FileSystem::instance().replaceFile(path, *written, nullptr)) {
        std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
        return 1;
    }
    return 0;
}
