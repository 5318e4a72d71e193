// Localised texts: German defaults, the shipped English catalog, catalogs whose
// texts do not fit their call sites, the language numbers and the function
// that the program exports.
#include "services/localisation.h"

#include "scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

namespace tarvik {
namespace {

using test::ScopedEnv;
using test::TempDir;

// Selects languages through InitMultiLanguage and checks which text LocalString and LocalFormat
// then return. The installation folder comes from a registry file below XDG_CONFIG_HOME, so a
// fixture test that needs a catalog calls installAt first and InitMultiLanguage after it. Catalogs
// lie in the lang folder of the installation, named after the language, and a text that is absent
// or doesn't fit its default gives way to the German one. The selected language is shared by the
// whole process, which is why the fixture sets it back to German after each of its tests.
const std::filesystem::path kShare = std::filesystem::path(TARVIK_SOURCE_DIR) / "share";

// A settings folder whose registry names `install` as the installation folder.
class LocalisationTest : public ::testing::Test {
protected:
    TempDir config;
    // This member must stay below the folder, since members are initialised in order of
    // declaration and it uses the folder's path. On destruction the variable is restored before
    // the folder goes away.
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.path().string()};

    void installAt(const std::filesystem::path& install) {
        config.write("KestaSoft/registry.ini", "[SOFTWARE\\KestaSoft]\nPATH=" + install.string() + "\n");
    }
    // Runs while the environment variable is still set, because the members are destroyed after
    // TearDown.
    void TearDown() override { InitMultiLanguage("Tarvik", "DEU"); }
};

TEST_F(LocalisationTest, GermanByDefault) {
    installAt(kShare);
    EXPECT_TRUE(InitMultiLanguage("Tarvik", "DEU"));
    EXPECT_EQ(CurrentLanguage(), 7);
    // The literal is split after the umlaut because a hex escape takes in as many hex digits as
    // follow. The "c" of the next part would otherwise become part of the escape.
    EXPECT_EQ(LocalString(10068),
              "< Um das Fenster zu schliessen, dr\xC3\xBC"
              "cken Sie bitte die 'ESC' Taste ! >");
    EXPECT_EQ(LocalFormat(10040, "/p/Project.Set"), "Die Datei '/p/Project.Set' \nwurde nicht gefunden !");
    EXPECT_EQ(LocalFormat(10153, 1234L),
              "Gr\xC3\xB6\xC3\x9F"
              "e Datenpunkte : 1234 Byte");
}

// Our own texts come through the same mechanism: German by default, the catalog's
// text once a language is selected.
TEST_F(LocalisationTest, OwnTextsFollowTheSelectedLanguage) {
    installAt(kShare);
    EXPECT_TRUE(InitMultiLanguage("Tarvik", "DEU"));
    EXPECT_EQ(LocalFormat(20004, std::string("M.MNU"), 16u),
              "Men\xC3\xBC 'M.MNU': mehr als 16 Eintr\xC3\xA4ge in einer Liste werden \xC3\xBC"
              "bergangen!");
    EXPECT_TRUE(InitMultiLanguage("Tarvik", "ENU"));
    EXPECT_EQ(LocalFormat(20004, std::string("M.MNU"), 16u),
              "Menu 'M.MNU': more than 16 entries in one list are skipped!");
    EXPECT_EQ(LocalFormat(20019, std::string("'a.ddl' (not present)")), "  ... Tried: 'a.ddl' (not present)");
}

TEST_F(LocalisationTest, EnglishAfterInitMultiLanguageWithEnu) {
    installAt(kShare);
    // The name is accepted in lower case and reported in upper case by CurrentLanguageName below.
    EXPECT_TRUE(InitMultiLanguage("Tarvik", "enu"));
    EXPECT_EQ(CurrentLanguage(), 9);
    EXPECT_EQ(__KestaLocal_GetCurrentLanguage(), 9);
    EXPECT_EQ(CurrentLanguageName(), "ENU");
    EXPECT_EQ(LocalString(10068), "< To close the window, please press the 'ESC' key ! >");
    EXPECT_EQ(LocalFormat(10281, "/p/dev/Hardware"),
              "The file '/p/dev/Hardware\\Hardware.XML(.DAT)' \nwas not found !");
    EXPECT_EQ(LocalFormat(10069, 0xBEEFu), "  ... Calculated checksum = BEEFh");
    // the two-argument form: the catalog text wins over the default passed in
    EXPECT_EQ(LocalString(10121, "... OK"), "... OK");
    // The German default is passed in, yet the catalog's text comes back; the default counts only
    // for an ID that has no catalog text.
    EXPECT_EQ(LocalString(10131, "Englisch"), "English");
    // an ID the catalog lacks keeps the default passed in
    EXPECT_EQ(LocalString(12345, "Vorgabe"), "Vorgabe");
    // back to German
    EXPECT_TRUE(InitMultiLanguage("Tarvik", "DEU"));
    EXPECT_EQ(LocalString(10131), "Englisch");
}

TEST_F(LocalisationTest, ByLanguageNumber) {
    installAt(kShare);
    EXPECT_TRUE(InitMultiLanguage("Tarvik", 9));
    EXPECT_EQ(CurrentLanguageName(), "ENU");
    EXPECT_EQ(LocalString(10130), "German");
    // False says that no catalog was found, not that the call had no effect: the language number
    // changes to 12 all the same. The English texts loaded just before are dropped too, so 10130
    // goes from "German" back to "Deutsch".
    EXPECT_FALSE(InitMultiLanguage("Tarvik", 12));  // French: no catalog shipped, German texts
    EXPECT_EQ(CurrentLanguage(), 12);
    EXPECT_EQ(__KestaLocal_GetCurrentLanguage(), 12);
    EXPECT_EQ(LocalString(10130), "Deutsch");
    EXPECT_FALSE(InitMultiLanguage("Tarvik", 200));  // a number without a name
    EXPECT_EQ(CurrentLanguage(), 200);
    EXPECT_EQ(LocalString(10130), "Deutsch");
}

// The mapping isn't one to one: ENG and ENU both give 9, but 9 gives back ENU. An unknown name
// gives 0, and 0 gives an empty name.
TEST(LanguageNames, NumbersAndNames) {
    const std::map<std::string, int> cases = {{"DEU", 7},  {"ENU", 9},  {"ENG", 9},  {"FRA", 12}, {"ESP", 10},
                                              {"ITA", 16}, {"NLD", 19}, {"PLK", 21}, {"xyz", 0}};
    for (const auto& [name, number] : cases) {
        EXPECT_EQ(LanguageNumberForName(name), number) << name;
    }
    EXPECT_EQ(LanguageNameForNumber(7), "DEU");
    EXPECT_EQ(LanguageNameForNumber(9), "ENU");
    EXPECT_EQ(LanguageNameForNumber(0), "");
}

TEST_F(LocalisationTest, CatalogTextWithWrongConversionsFallsBackToGerman) {
    TempDir install;
    installAt(install.path());
    install.write("lang/ENU.txt",
                  "\xEF\xBB\xBF# a catalog with faults\r\n"
                  "10018\tThe ID entry '%s' is there twice\r\n"   // %s where the default has %d
                  "10040\tFile '%s' and '%s' missing\r\n"         // one conversion too many
                  "10076\tCould not create file\r\n"              // one conversion too few
                  "10067\tLogical ID %u of %s %lu is double\r\n"  // fits (same kinds, same order)
                  "10094\tText '%s' already has the ID '%d'\r\n"  // same kinds, other order
                  "10110\t  ... end of resources \\q\r\n"         // unknown escape: line skipped
                  "not a number\tx\r\n"                           // no ID: line skipped
                  "10131\tEnglish\r\n");
    int bad = -1;
    const auto entries = ReadCatalogFile(install.path() / "lang/ENU.txt", &bad);
    ASSERT_TRUE(entries.has_value());
    // Of the eight entry lines, two can't be read and are counted as bad. Four of the six kept
    // ones have conversions that don't match their defaults, so reading a file doesn't check them;
    // the comparison comes when the catalog is put to use.
    EXPECT_EQ(entries->size(), 6u);
    EXPECT_EQ(bad, 2);

    EXPECT_TRUE(InitMultiLanguage("Tarvik", "ENU"));
    // The catalog text has %s where the call passes an int. Formatting with it would take 42 for a
    // pointer, so the German text is used.
    EXPECT_EQ(LocalFormat(10018, 42), "Der ID Eintrag '42' ist in der default Sprache mehrfach vorhanden !");
    // The plain lookup falls back as well, so a caller who formats the returned string himself
    // also gets conversions that match.
    EXPECT_EQ(LocalString(10018), DefaultString(10018));
    EXPECT_EQ(LocalFormat(10040, "a"), "Die Datei 'a' \nwurde nicht gefunden !");
    EXPECT_EQ(LocalFormat(10076, "/x.res"), "Konnte Datei /x.res nicht erzeugen");
    EXPECT_EQ(LocalFormat(10067, 5u, "Maske", 17UL), "Logical ID 5 of Maske 17 is double");
    // Both conversions exist in the catalog text but in swapped order, and arguments are taken by
    // position, so the same kinds alone aren't enough.
    EXPECT_EQ(LocalFormat(10094, 3, "Hallo"), "Die ID '3' wurde schon an den Text 'Hallo' vergeben !");
    EXPECT_EQ(LocalString(10110), "  ... Resourcen Ende");
    EXPECT_EQ(LocalString(10131), "English");
}

TEST_F(LocalisationTest, CatalogEscapesAndLaterLineWins) {
    TempDir install;
    installAt(install.path());
    // After the compiler has handled the C++ escapes, the file holds a backslash and an "n" as two
    // characters. The catalog reader turns them into the line break that the test expects.
    install.write("lang/XYZ.txt",
                  "10029\tBad path !\\nUse '-f <Project\\\\Device\\\\File.res>' \\\"now\\\"\n"
                  "10131\tfirst\n"
                  "10131\tsecond\n");
    // A language without a number can still be selected if its catalog exists; the call succeeds
    // and the current number is 0.
    EXPECT_TRUE(InitMultiLanguage("Tarvik", "XYZ"));
    EXPECT_EQ(CurrentLanguage(), 0);
    EXPECT_EQ(LocalString(10029), "Bad path !\nUse '-f <Project\\Device\\File.res>' \"now\"");
    EXPECT_EQ(LocalString(10131), "second");
    // The way back, from text to catalog form: a backslash, line break, tab and quote each become
    // a backslash and one more character, which keeps an entry on a single line.
    EXPECT_EQ(EscapeCatalogText("a\\b\nc\t\"d\""), "a\\\\b\\nc\\t\\\"d\\\"");
}

TEST_F(LocalisationTest, LanguageNameNeverLeavesTheCatalogFolder) {
    TempDir install;
    installAt(install.path() / "inst");
    install.write("inst/evil.txt", "10131\tpwned\n");
    install.write("inst/lang/ENU.txt", "10131\tEnglish\n");
    // "../evil" would reach the file written beside the lang folder. "../lang/ENU" would lead to a
    // valid catalog and is refused as well, so the form of the name decides, not whether a file is
    // there.
    for (const char* name : {"../evil", "../lang/ENU", "/etc/passwd", "", "EN U"}) {
        EXPECT_FALSE(InitMultiLanguage("Tarvik", name)) << name;
        EXPECT_EQ(LocalString(10131), "Englisch") << name;
    }
}

// No registry file is written here, so there is no folder to look in. The language number still
// becomes 9 while the texts stay German.
TEST_F(LocalisationTest, NoInstallationFolderKeepsGerman) {
    EXPECT_FALSE(InitMultiLanguage("Tarvik", "ENU"));
    EXPECT_EQ(CurrentLanguage(), 9);
    EXPECT_EQ(LocalString(10131), "Englisch");
}

// Reads the shipped file directly, without selecting a language, so the fixture isn't needed.
TEST(ShippedCatalog, EnglishCoversEveryIdAndFitsEveryDefault) {
    int bad = -1;
    const auto entries = ReadCatalogFile(kShare / "lang" / "ENU.txt", &bad);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(bad, 0);
    std::map<int, std::string> texts;
    for (const CatalogEntry& e : *entries) {
        // emplace returns false for an ID that is already there. At run time a later line would
        // silently win, so a duplicate has to be caught here.
        EXPECT_TRUE(texts.emplace(e.nId, e.strText).second) << "twice: " << e.nId;
    }
    for (const std::span<const StringEntry> table : {StringTable(), OwnTexts()}) {
        for (const StringEntry& s : table) {
            auto it = texts.find(s.nId);
            // Has to stop the test, since the iterator is used in the next lines.
            ASSERT_NE(it, texts.end()) << "missing: " << s.nId;
            EXPECT_TRUE(PrintfConversionsFit(it->second, s.pszDefault)) << s.nId << ": " << it->second;
            EXPECT_NE(it->second, "") << s.nId;
        }
    }
    // Each table ID was found above, so equal counts mean that the catalog has no IDs beyond those
    // of the two tables, as long as no ID occurs in both.
    EXPECT_EQ(texts.size(), StringTable().size() + OwnTexts().size());
}

TEST(ExportedFunction, TheProgramExportsTheCurrentLanguage) {
    const std::filesystem::path program = std::filesystem::path(TARVIK_BINARY_DIR) / "src" / "tarvik";
    if (!std::filesystem::exists(program)) {
        GTEST_SKIP() << "the program is not built: " << program;
    }
    // The single quotes keep a build path with blanks together as one argument for the shell. The
    // -D option lists the dynamic symbols, which are the ones visible to other modules.
    const std::string command = "nm -D --defined-only '" + program.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string symbols;
    char buffer[4096];
    // Reads until fread returns 0, so the output is complete before pclose waits for the command
    // to end.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        symbols.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    // Skips only if the command failed and printed nothing; output that came with an error status
    // is still checked.
    if (status != 0 && symbols.empty()) {
        GTEST_SKIP() << "nm is not available";
    }
    // " T " marks a global symbol in the code section. The line break right after the name rules
    // out longer names, and the plain spelling requires that the function is exported without C++
    // name mangling.
    EXPECT_NE(symbols.find(" T __KestaLocal_GetCurrentLanguage\n"), std::string::npos);
}

}  // namespace
}  // namespace tarvik
