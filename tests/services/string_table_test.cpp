// The string table: complete, ordered and byte-exact where the texts carry
// escapes, umlauts or blanks that are easy to lose.
#include "services/localisation.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tarvik {
namespace {

TEST(StringTable, SortedUniqueAndInRange) {
    const auto table = StringTable();
    ASSERT_FALSE(table.empty());
    int previous = 9999;
    for (const StringEntry& e : table) {
        EXPECT_GT(e.nId, previous) << "entry after " << previous;
        EXPECT_GE(e.nId, 10000);
        EXPECT_LE(e.nId, 10298);
        ASSERT_NE(e.pszDefault, nullptr);
        EXPECT_NE(std::string(e.pszDefault), "") << e.nId;
        previous = e.nId;
    }
    EXPECT_EQ(table.size(), 235u);
}

// Our own texts sit above the string table's IDs, so that no catalog text of the
// suite can stand for one of them.
TEST(OwnTexts, SortedUniqueAboveTheStringTableAndPlainFormats) {
    int previous = 20000;
    for (const StringEntry& e : OwnTexts()) {
        EXPECT_GT(e.nId, previous) << "entry after " << previous;
        ASSERT_NE(e.pszDefault, nullptr);
        EXPECT_NE(std::string(e.pszDefault), "") << e.nId;
        EXPECT_TRUE(PrintfConversionsFit(e.pszDefault, e.pszDefault)) << e.nId;
        EXPECT_EQ(DefaultString(e.nId), e.pszDefault) << e.nId;
        previous = e.nId;
    }
    EXPECT_FALSE(OwnTexts().empty());
}

TEST(StringTable, EveryDefaultFitsItself) {
    // A default whose conversions we cannot read would make every catalog text
    // for it unusable; all of them must be plain printf formats.
    for (const StringEntry& e : StringTable()) {
        EXPECT_TRUE(PrintfConversionsFit(e.pszDefault, e.pszDefault)) << e.nId;
    }
}

TEST(StringTable, TextsByteExact) {
    struct Case {
        int id;
        const char* bytes;
    };
    const Case cases[] = {
        // line feed and two single backslashes
        {10029,
         "Ung\xC3\xBCltige Pfadangabe !\x0A"
         "Bitte \xC3\xBC"
         "bergeben Sie TarvikExe "
         "'-f <ProjektPfad\x5C"
         "Device\x5C"
         "Dateiname.res>' !"},
        {10281, "Die Datei '%s\x5CHardware.XML(.DAT)' \x0Awurde nicht gefunden !"},
        {10071, "HKEY_CURRENT_USER\x5CSOFTWARE\x5CKestaSoft\x5CPath ung\xC3\xBCltig !"},
        // leading and trailing blanks are part of the texts
        {10135, " Ressourcendatei zu gro\xC3\x9F! "},
        {10284,
         "Speicher\xC3\xBC"
         "berschneidung! Datenpunkt: "},
        {10001, "  ... Datenpunkte"},
        {10121, "... OK"},
        {10092, "  ... OK"},
        // an acute accent, not an apostrophe
        {10049, "  ... keine %s\xC2\xB4 -> Standard verwenden"},
        {10008, "(\xC3\x96sterreich)"},
        {10277,
         "Fehler beim Parsen von %s.\x0AGrund: %s\x0A"
         "Beschreibung: %s\x0AZeile:%ld\x0AZeilenpos.: %ld"},
        {10297,
         "  ... Errechnete Gro\xC3\x9F"
         "e = %dKb"},
        {10068,
         "< Um das Fenster zu schliessen, dr\xC3\xBC"
         "cken Sie bitte die 'ESC' Taste ! >"},
        {10241, "Maske '%s', Element Datenlogger: Datenpunkt Treigger 2 unbekannt!"},
        {10298,
         "Bilddateiname '%s' ist zu lang. Maximale L\xC3\xA4nge: %d einschlie\xC3\x9F"
         "en die Dateiendung."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(DefaultString(c.id)), std::string(c.bytes)) << c.id;
    }
}

TEST(StringTable, UnknownIdHasNoDefault) {
    EXPECT_TRUE(DefaultString(10000).empty());
    EXPECT_TRUE(DefaultString(10299).empty());
    EXPECT_TRUE(DefaultString(10005).empty());
}

}  // namespace
}  // namespace tarvik
