// The element field tables of docs/project-model.md against the field
// catalogue: the page holds exactly what the generator writes from it
// (scripts/gen-docs.sh), and the generator covers every type and field.
#include "support/catalogue_doc.h"
#include "services/project_catalogue.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvik {
namespace {

std::string ProjectModelPage() {
    return test::readBytes(std::filesystem::path(TARVIK_SOURCE_DIR) / "docs" / "project-model.md");
}

TEST(CatalogueDocTest, TheFieldTablesOfThePageAreTheCatalogues) {
    std::vector<std::string> faults;
    const std::string tables = test::CatalogueTablesMarkdown(&faults);
    EXPECT_EQ(faults, std::vector<std::string>{});
    const std::optional<std::string> part = test::GeneratedPart(ProjectModelPage());
    ASSERT_TRUE(part) << "the marker lines of the generated tables are missing";
    EXPECT_EQ(*part, tables) << "docs/project-model.md differs from the catalogue: run scripts/gen-docs.sh";
}

// The field definitions of the JSON Schema are the catalogue's, as the
// generator writes them (scripts/gen-docs.sh).
TEST(CatalogueDocTest, TheFieldDefinitionsOfTheSchemaAreTheCatalogues) {
    const std::string schema =
        test::readBytes(std::filesystem::path(TARVIK_SOURCE_DIR) / "docs" / "project.schema.json");
    const std::optional<std::string> written = test::SchemaWithCatalogueFields(schema);
    ASSERT_TRUE(written);
    EXPECT_TRUE(*written == schema) << "docs/project.schema.json differs from the catalogue: run scripts/gen-docs.sh";
    EXPECT_FALSE(test::SchemaWithCatalogueFields("[1]"));
    EXPECT_FALSE(test::SchemaWithCatalogueFields("{\"$defs\": {}}"));
}

// Every field of every type stands in its type's table with its offset and
// width; the colour automation with all its eight fields.
TEST(CatalogueDocTest, EveryFieldHasItsRow) {
    const std::string tables = test::CatalogueTablesMarkdown();
    for (const ElementTypeInfo& t : ElementTypes()) {
        const std::string heading = "#### Type " + std::to_string(t.nCode) + " `" + t.pszName + "`";
        const std::size_t at = tables.find(heading);
        if (t.fields.empty()) {
            EXPECT_EQ(at, std::string::npos) << heading;
            EXPECT_NE(tables.find(" `" + std::string(t.pszName) + "`"), std::string::npos) << t.pszName;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << heading;
        const std::size_t next = tables.find("#### ", at + 1);
        const std::string table = tables.substr(at, next == std::string::npos ? std::string::npos : next - at);
        for (const CatalogueField& f : t.fields) {
            char offset[16];
            std::snprintf(offset, sizeof offset, "0x%02x", f.nOffset);
            EXPECT_NE(table.find("| `" + std::string(f.pszName) + "` | " + offset + " | "), std::string::npos)
                << t.pszName << "." << f.pszName;
        }
    }
    const std::size_t colour = tables.find("#### Type 7 `colourAutomation`");
    ASSERT_NE(colour, std::string::npos);
    EXPECT_NE(tables.find("| Field | Offset | Width |\n|---|---|---|\n"
                          "| `pollTime` | 0x48 | u32 |\n"
                          "| `defaultColor` | 0x4c | u32 |\n"
                          "| `count` | 0x50 | u16 |\n"
                          "| `from` | 0x54 | f32 ×10 |\n"
                          "| `to` | 0x7c | f32 ×10 |\n"
                          "| `colors` | 0xa4 | u32 ×10 |\n"
                          "| `parameterSwitch` | 0xcc | u16 |\n"
                          "| `parameter` | 0xce | u16 |\n\n",
                          colour),
              std::string::npos);
}

// The generator program rewrites only the part between the markers, and
// refuses a page without them.
TEST(CatalogueDocTest, TheGeneratorReplacesOnlyTheMarkedPart) {
    const std::string page = "# Page\n\nbefore\n" + std::string(test::kCatalogueBegin) + "\nold tables\n" +
                             std::string(test::kCatalogueEnd) + "\nafter\n";
    const std::optional<std::string> written = test::ReplaceGeneratedPart(page, "new\n");
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, "# Page\n\nbefore\n" + std::string(test::kCatalogueBegin) + "\nnew\n" +
                            std::string(test::kCatalogueEnd) + "\nafter\n");
    EXPECT_EQ(test::GeneratedPart(*written), "new\n");
    EXPECT_FALSE(test::ReplaceGeneratedPart("# Page\n", "new\n"));
    EXPECT_FALSE(
        test::GeneratedPart(std::string(test::kCatalogueEnd) + "\n" + std::string(test::kCatalogueBegin) + "\n"));
}

}  // namespace
}  // namespace tarvik
