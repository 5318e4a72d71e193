// Writes the generated parts of the documentation again from the field
// catalogue (scripts/gen-docs.sh): the element field tables of
// docs/project-model.md and the field definitions of docs/project.schema.json.
// Usage: gen_docs PROJECT_MODEL_PAGE PROJECT_SCHEMA
#include "support/catalogue_doc.h"

#include "platform/fs.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// Regenerates two documents from the same catalogue, the Markdown page first and the schema only
// once the page has succeeded. Each is read whole, its new text is built in memory, and the file
// is replaced only at the end, so a missing marker or a catalogue fault leaves it untouched.
std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // An empty file gives an empty string; nullopt means only that the file could not be opened.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The catalogue's parts of the JSON Schema of the project format.
int WriteSchema(const std::string& path) {
    const std::optional<std::string> schema = ReadText(path);
    if (!schema) {
        std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
        return 1;
    }
    const std::optional<std::string> written = tarvik::test::SchemaWithCatalogueFields(*schema);
    if (!written) {
        std::fprintf(stderr, "%s: no JSON Schema with \"$defs\" and \"element\"\n", path.c_str());
        return 1;
    }
    // The comparison comes first, so replaceFile runs only for changed text and an up-to-date
    // schema is not rewritten.
    if (*written != *schema && !tarvik::FileSystem::instance().replaceFile(path, *written, nullptr)) {
        std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // argc counts the program name, so two paths make 3; exit code 2 marks wrong usage, 1 a failed
    // step.
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_docs docs/project-model.md docs/project.schema.json\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::string schemaPath = argv[2];
    const std::optional<std::string> read = ReadText(path);
    if (!read) {
        std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
        return 1;
    }
    const std::string& page = *read;
    std::vector<std::string> faults;
    const std::string tables = tarvik::test::CatalogueTablesMarkdown(&faults);
    // Prints all faults before stopping, so one run shows the whole list.
    for (const std::string& f : faults)
        std::fprintf(stderr, "%s: %s\n", path.c_str(), f.c_str());
    if (!faults.empty())
        return 1;
    const auto written = tarvik::test::ReplaceGeneratedPart(page, tables);
    if (!written) {
        std::fprintf(stderr, "%s: the marker lines of the generated tables are missing\n", path.c_str());
        return 1;
    }
    if (*written != page && !tarvik::FileSystem::instance().replaceFile(path, *written, nullptr)) {
        std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
        return 1;
    }
    // The page is already in place here: if the schema fails, the exit code is 1 but the new page
    // stays.
    return WriteSchema(schemaPath);
}
