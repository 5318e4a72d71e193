// The XLIFF form of a project's texts: the document export writes, what import
// takes, and what it refuses without changing anything.
#include "export/xliff.h"
#include "services/project_json.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

ProjectData Texts() {
    ProjectData data;
    data.nDefaultLanguage = 1031;
    data.texts = {
        {1, 0, false, {{1031, "Kessel & Pumpe <1>"}, {1033, "Boiler & pump <1>"}}},
        {2, 0, false, {{1031, "  Leer  "}}},
        {0x8000, 0, false, {{1031, "%d.%m.%Y"}}},
    };
    return data;
}

TEST(XliffTest, ExportGivesOneUnitPerProjectTextWithItsTarget) {
    const std::string xliff = ExportXliff(Texts(), 1033);
    EXPECT_NE(xliff.find("<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">"), std::string::npos)
        << xliff;
    EXPECT_NE(xliff.find("source-language=\"de-DE\" target-language=\"en-US\""), std::string::npos) << xliff;
    EXPECT_NE(xliff.find("<trans-unit id=\"1\" xml:space=\"preserve\">\n"
                         "        <source>Kessel &amp; Pumpe &lt;1&gt;</source>\n"
                         "        <target>Boiler &amp; pump &lt;1&gt;</target>"),
              std::string::npos)
        << xliff;
    // No target where the language has no text yet; the built-in formats are left out.
    EXPECT_NE(xliff.find("<source>  Leer  </source>\n      </trans-unit>"), std::string::npos) << xliff;
    EXPECT_EQ(xliff.find("id=\"32768\""), std::string::npos) << xliff;
}

TEST(XliffTest, ImportTakesTheTargetsAsWritten) {
    ProjectData data = Texts();
    std::string xliff = ExportXliff(data, 1033);
    xliff.replace(xliff.find("<source>  Leer  </source>"), 25, "<source>  Leer  </source><target> Empty </target>");
    std::string error;
    const auto result = ImportXliff(xliff, data, &error);
    ASSERT_TRUE(result) << error;
    EXPECT_EQ(result->nLanguage, 1033);
    EXPECT_EQ(result->nChanged, 1u);
    EXPECT_EQ(data.texts[0].mapTexts.at(1033), "Boiler & pump <1>");
    EXPECT_EQ(data.texts[1].mapTexts.at(1033), " Empty ");
    EXPECT_EQ(data.texts[1].mapTexts.at(1031), "  Leer  ");
}

TEST(XliffTest, ImportReportsTextsLongerThanThePanelKeeps) {
    ProjectData data = Texts();
    std::string xliff = ExportXliff(data, 1033);
    xliff.replace(xliff.find("Boiler &amp; pump &lt;1&gt;"), 27, std::string(256, 'x'));
    std::string error;
    const auto result = ImportXliff(xliff, data, &error);
    ASSERT_TRUE(result) << error;
    EXPECT_EQ(result->longTexts, std::vector<std::uint32_t>{1});
    EXPECT_EQ(data.texts[0].mapTexts.at(1033), std::string(256, 'x'));
}

TEST(XliffTest, ImportRefusesAndChangesNothing) {
    const std::string good = ExportXliff(Texts(), 1033);
    const auto with = [&good](std::string_view from, std::string_view to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    const struct {
        std::string strDocument;
        const char* pszReason;
    } cases[] = {
        {with("id=\"2\"", "id=\"7\""), "trans-unit '7' names no text of the project"},
        {with("id=\"2\"", "id=\"32768\""), "trans-unit '32768' names no text of the project"},
        {with("id=\"2\"", "id=\"two\""), "trans-unit 'two' names no text of the project"},
        {with("target-language=\"en-US\"", "target-language=\"de-DE\""), "the default language"},
        {with("target-language=\"en-US\"", "target-language=\"xx\""), "unknown target language 'xx'"},
        {with("version=\"1.2\"", "version=\"2.0\""), "not an XLIFF 1.2 document"},
        {with("</xliff>", ""), "not an XML document"},
        {with("Boiler &amp; pump &lt;1&gt;", std::string(261, 'x')), "longer than the 260 UTF-16 units"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszReason);
        ProjectData data = Texts();
        std::string error;
        EXPECT_FALSE(ImportXliff(c.strDocument, data, &error));
        EXPECT_NE(error.find(c.pszReason), std::string::npos) << error;
        EXPECT_EQ(data, Texts());
    }
}

TEST(XliffTest, LanguageTagsAndCodes) {
    EXPECT_EQ(LanguageTag(1036), "fr-FR");
    EXPECT_EQ(LanguageTag(1234), "x-lcid-1234");
    EXPECT_EQ(LanguageCodeOf("EN-us"), 1033);
    EXPECT_EQ(LanguageCodeOf("1040"), 1040);
    EXPECT_EQ(LanguageCodeOf("x-lcid-1234"), 1234);
    EXPECT_FALSE(LanguageCodeOf("x-lcid-"));
    EXPECT_FALSE(LanguageCodeOf("70000"));
    EXPECT_FALSE(LanguageCodeOf("klingon"));
}

}  // namespace
}  // namespace tarvik
