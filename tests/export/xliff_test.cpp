// The XLIFF form of a project's texts: the document export writes, what import
// takes, and what it refuses without changing anything.
#include "export/xliff.h"
#include "services/project_json.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include <string>

namespace tarvik {
namespace {

// The tests reach these texts by position: texts[0] is id 1, translated into 1033, and texts[1] is
// id 2, which has no 1033 entry and starts and ends with blanks that must survive. Text 1 holds &
// and < so that escaping shows. Id 0x8000 is 32768, the built-in format the export must skip. A
// change here also changes the strings that the import tests search for and replace.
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
    // The source language comes from nDefaultLanguage, 1031 giving de-DE, and the target language
    // from the argument, 1033 giving en-US.
    EXPECT_NE(xliff.find("source-language=\"de-DE\" target-language=\"en-US\""), std::string::npos) << xliff;
    // A translated text: approved, its target "translated"; every unit with the width the panel keeps.
    EXPECT_NE(xliff.find("<trans-unit id=\"1\" xml:space=\"preserve\" approved=\"yes\" maxwidth=\"255\" "
                         "size-unit=\"char\">\n"
                         "        <source>Kessel &amp; Pumpe &lt;1&gt;</source>\n"
                         "        <target state=\"translated\">Boiler &amp; pump &lt;1&gt;</target>\n"
                         "      </trans-unit>"),
              std::string::npos)
        << xliff;
    // An empty target that needs a translation where the language has no text yet, not approved;
    // the built-in formats are left out.
    EXPECT_NE(xliff.find("<trans-unit id=\"2\" xml:space=\"preserve\" maxwidth=\"255\" size-unit=\"char\">\n"
                         "        <source>  Leer  </source>\n"
                         "        <target state=\"needs-translation\" />\n"
                         "      </trans-unit>"),
              std::string::npos)
        << xliff;
    EXPECT_EQ(xliff.find("id=\"32768\""), std::string::npos) << xliff;
}

// An empty text of the language counts as none; the uses of a text go into one note for the translator.
TEST(XliffTest, ExportNotesWhereATextIsUsed) {
    ProjectData data = Texts();
    // The entry exists but is empty, and the unit still has to come out as needs-translation, just
    // as with no entry at all.
    data.texts[1].mapTexts[1033] = "";
    // The key is the text id. The two uses of text 1 are joined with "; " into one note, while id
    // 7 is not among the texts and must leave no trace.
    const TextUses uses = {{1, {"mask 'A', element 1 (ID 10), field text1", "alarm entry 2 (Alarm.adf, line 2)"}},
                           {7, {"menu 'm.mnu' (ID 1)"}}};
    const std::string xliff = ExportXliff(data, 1033, uses);
    EXPECT_NE(
        xliff.find("<target state=\"translated\">Boiler &amp; pump &lt;1&gt;</target>\n"
                   "        <note from=\"developer\">used by mask 'A', element 1 (ID 10), field text1; alarm entry 2 "
                   "(Alarm.adf, line 2)</note>\n"
                   "      </trans-unit>"),
        std::string::npos)
        << xliff;
    // Text 2 has no uses, so its unit closes straight after the target, without an empty note.
    EXPECT_NE(
        xliff.find("<source>  Leer  </source>\n        <target state=\"needs-translation\" />\n      </trans-unit>"),
        std::string::npos)
        << xliff;
    EXPECT_EQ(xliff.find("m.mnu"), std::string::npos) << "a use of a text the project lacks";
}

// The example's texts are used by its masks' elements (array fields with their entry), by the items of
// its menu file and by the lines of its Alarm.adf.
TEST(XliffTest, TheUsesOfTheExamplesTexts) {
    // The example is read from the source tree, so editing its masks, menu or Alarm.adf can change
    // the lists expected below.
    const std::filesystem::path device =
        std::filesystem::path(TARVIK_SOURCE_DIR) / "examples" / "Kesselhaus" / "Panel1";
    std::string error;
    const std::optional<ProjectData> data = ProjectFromJson(test::readBytes(device / "project.json"), &error);
    ASSERT_TRUE(data) << error;
    const TextUses uses = FindTextUses(*data, device);
    // A text without uses has no entry in the map. Returning an empty list lets the comparison
    // fail with a readable difference instead of an exception from at().
    const auto usesOf = [&uses](std::uint32_t id) {
        const auto it = uses.find(id);
        return it == uses.end() ? std::vector<std::string>{} : it->second;
    };
    // The order within a list counts too: the menu item comes before the alarm lines.
    EXPECT_EQ(usesOf(2), (std::vector<std::string>{"menu 'hauptmenue.mnu' (ID 1)", "alarm entry 1 (Alarm.adf, line 1)",
                                                   "alarm entry 2 (Alarm.adf, line 2)"}));
    EXPECT_EQ(usesOf(6), (std::vector<std::string>{"mask 'START', element 5 (ID 1305), field entryTexts[0]",
                                                   "mask 'LIST', element 2 (ID 1502), field entryTexts[0]"}));
    // Without the device folder only the masks count.
    EXPECT_EQ(FindTextUses(*data, {}).count(2), 0u);
    // Text 6 is used by masks alone, so its list stays the same without the folder. Text 2 is used
    // only by the menu and the alarms, so it loses its whole entry.
    EXPECT_EQ(FindTextUses(*data, {}).at(6), usesOf(6));
}

// What the import makes of a target's state and approval: an empty target that still needs its
// translation changes nothing; a target not yet approved is taken and named.
TEST(XliffTest, ImportReadsTheStatesBack) {
    const std::string good = ExportXliff(Texts(), 1033);
    const std::string kUntranslated = "<target state=\"needs-translation\" />";
    const struct {
        const char* pszName;
        // The views point into literals or into kUntranslated, which must therefore outlive the
        // table.
        std::string_view from, to;
        // No value means that the map has no 1033 entry, while "" means an entry that is empty.
        // The bare <target/> gives the second, an empty target in state "new" the first.
        std::optional<std::string> text2;  // text 2 in 1033 afterwards
        std::vector<std::pair<std::uint32_t, std::string>> unapproved;
    } cases[] = {
        {"left as exported", kUntranslated, kUntranslated, std::nullopt, {}},
        {"a new unit", kUntranslated, "<target state=\"new\"></target>", std::nullopt, {}},
        {"translated", kUntranslated, "<target state=\"translated\">Empty</target>", "Empty", {}},
        {"emptied on purpose", kUntranslated, "<target/>", "", {}},
        {"to be reviewed",
         kUntranslated,
         "<target state=\"needs-review-translation\">Empty?</target>",
         "Empty?",
         {{2, "state 'needs-review-translation'"}}},
        {"not approved",
         "maxwidth=\"255\" size-unit=\"char\">\n        <source>  Leer",
         "approved=\"no\">\n        <source>  Leer",
         std::nullopt,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::string xliff = good;
        ASSERT_NE(xliff.find(c.from), std::string::npos);
        // Only the first match is replaced. The pattern of the last case runs on into "  Leer"
        // because both units share the width attributes, and without that part it would hit text
        // 1.
        xliff.replace(xliff.find(c.from), c.from.size(), c.to);
        ProjectData data = Texts();
        std::string error;
        const auto result = ImportXliff(xliff, data, &error);
        ASSERT_TRUE(result) << error;
        const auto it = data.texts[1].mapTexts.find(1033);
        EXPECT_EQ(it == data.texts[1].mapTexts.end() ? std::nullopt : std::optional<std::string>(it->second), c.text2);
        // Each pair is the text id and the reason as found in the document. The last case expects
        // none: its unit says approved="no", but its empty target still needs translation, so
        // nothing was taken.
        EXPECT_EQ(result->unapprovedTexts, c.unapproved);
        EXPECT_EQ(data.texts[0].mapTexts.at(1033), "Boiler & pump <1>");
    }
    // A translated target in a unit marked not approved is taken and named.
    std::string xliff = good;
    // Text 1 has the only approved unit. The lengths 14 and 12 are those of the strings searched
    // for, with &amp; counted as five characters.
    xliff.replace(xliff.find("approved=\"yes\""), 14, "approved=\"no\"");
    xliff.replace(xliff.find("Boiler &amp;"), 12, "Kettle &amp;");
    ProjectData data = Texts();
    const auto result = ImportXliff(xliff, data);
    ASSERT_TRUE(result);
    EXPECT_EQ(data.texts[0].mapTexts.at(1033), "Kettle & pump <1>");
    EXPECT_EQ(result->unapprovedTexts, (std::vector<std::pair<std::uint32_t, std::string>>{{1, "approved=\"no\""}}));
}

TEST(XliffTest, ImportTakesTheTargetsAsWritten) {
    ProjectData data = Texts();
    std::string xliff = ExportXliff(data, 1033);
    const std::string untranslated = "<target state=\"needs-translation\" />";
    xliff.replace(xliff.find(untranslated), untranslated.size(), "<target state=\"translated\"> Empty </target>");
    std::string error;
    const auto result = ImportXliff(xliff, data, &error);
    ASSERT_TRUE(result) << error;
    EXPECT_EQ(result->nLanguage, 1033);
    // Text 1 comes back with the value it already had and is not counted, so only text 2 makes up
    // the 1.
    EXPECT_EQ(result->nChanged, 1u);
    EXPECT_EQ(data.texts[0].mapTexts.at(1033), "Boiler & pump <1>");
    // The blanks around the target are kept, not trimmed.
    EXPECT_EQ(data.texts[1].mapTexts.at(1033), " Empty ");
    EXPECT_EQ(data.texts[1].mapTexts.at(1031), "  Leer  ");
}

TEST(XliffTest, ImportReportsTextsLongerThanThePanelKeeps) {
    ProjectData data = Texts();
    std::string xliff = ExportXliff(data, 1033);
    // 256 characters are one more than the exported maxwidth of 255, yet under the 260 at which
    // the import refuses. The text is thus stored uncut and its id reported.
    xliff.replace(xliff.find("Boiler &amp; pump &lt;1&gt;"), 27, std::string(256, 'x'));
    std::string error;
    const auto result = ImportXliff(xliff, data, &error);
    ASSERT_TRUE(result) << error;
    EXPECT_EQ(result->longTexts, std::vector<std::uint32_t>{1});
    EXPECT_EQ(data.texts[0].mapTexts.at(1033), std::string(256, 'x'));
}

TEST(XliffTest, ImportRefusesAndChangesNothing) {
    const std::string good = ExportXliff(Texts(), 1033);
    // If the searched string is missing, replace() throws for the position npos, so a case cannot
    // pass on an unchanged document.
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
        // The whole project is compared with a fresh copy, so a refused import may not leave even
        // one text altered.
        EXPECT_EQ(data, Texts());
    }
}

TEST(XliffTest, LanguageTagsAndCodes) {
    EXPECT_EQ(LanguageTag(1036), "fr-FR");
    // A code without a known tag is written as x-lcid- and its decimal number, which
    // LanguageCodeOf reads back below.
    EXPECT_EQ(LanguageTag(1234), "x-lcid-1234");
    // Tags match regardless of case, and a plain decimal code is accepted as well.
    EXPECT_EQ(LanguageCodeOf("EN-us"), 1033);
    EXPECT_EQ(LanguageCodeOf("1040"), 1040);
    EXPECT_EQ(LanguageCodeOf("x-lcid-1234"), 1234);
    EXPECT_FALSE(LanguageCodeOf("x-lcid-"));
    // Digits alone are not enough: 1040 is taken, 70000 gives no value.
    EXPECT_FALSE(LanguageCodeOf("70000"));
    EXPECT_FALSE(LanguageCodeOf("klingon"));
}

}  // namespace
}  // namespace tarvik
