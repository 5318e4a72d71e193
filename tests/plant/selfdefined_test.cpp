// Self-defined data points: the line forms, the occupancy map with its overlap and
// range rules, datpkt.set sections, and the reference check.
#include "plant/selfdefined.h"

#include "app/tarvik_app.h"
#include "plant_test_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Messages = std::vector<std::pair<int, std::string>>;

TEST(SelfDefinedParse, OldAndSegmentForms) {
    struct Case {
        const char* line;
        const char* name;
        const char* normalized;
    };
    const Case cases[] = {
        {"Temp|Long  |100|0|3", "Temp", "Long|100|0|3|0"},  // old, global
        {"#S Temp|Short|8|0", "#S Temp", "Short|8|0|1|0"},  // old, local: count 1
        {"Seg|Long|82|4|0|2", "Seg", "Long|1040|0|2|0"},    // segment, global: ((82-81)*256+4)*4
        {"#S Seg|Bit|81|2|7", "#S Seg", "Bit|8|7|1|0"},     // segment, local
        {"Txt|VText|0|12|2", "Txt", "VText|0|0|2|12"},      // VText: the field is the text length
        {"Bad|Long|x1|y|z", "Bad", "Long|0|0|0|0"},         // no numbers: 0
        {"Short", "Short", "|0|0|0|0"},                     // missing fields
    };
    for (const Case& c : cases) {
        const SelfDefinedDefinition d = ParseSelfDefined(c.line);
        EXPECT_EQ(d.strName, c.name) << c.line;
        EXPECT_EQ(NormalizedSelfDefined(d), c.normalized) << c.line;
    }
}

TEST(SelfDefinedArea, ComesFromTheDeviceConfigurationElseTheFixedSize) {
    theApp().Reset();
    EXPECT_FALSE(SelfDefinedAreaBytesOfDevice(theApp()));  // no device folder
    test::TempDir t;
    theApp().m_strDevicePath = (t / "dev").string();
    theApp().m_strHardwarePath = (t / "dev/Hardware").string();
    EXPECT_FALSE(SelfDefinedAreaBytesOfDevice(theApp()));  // no configuration
    t.write("dev/Hardware/Hardware.xml",
            "<Hardware schema=\"1\" type=\"T\"><MaxResourceSize kb=\"64\"/>"
            "<SelfDefinedArea bytes=\"64\"/></Hardware>");
    ASSERT_TRUE(SelfDefinedAreaBytesOfDevice(theApp()));
    EXPECT_EQ(*SelfDefinedAreaBytesOfDevice(theApp()), 64);
    CSelfDefinedDatapoints sd;
    sd.SetAreaBytes(SelfDefinedAreaBytesOfDevice(theApp()));
    EXPECT_EQ(sd.AreaWords(), 16);
    sd.SetAreaBytes(std::nullopt);
    EXPECT_EQ(sd.AreaWords(), 11776);
    theApp().Reset();
}

class SelfDefinedTest : public ::testing::Test {
protected:
    void SetUp() override { theApp().Reset(); }
    // Reads the file as the datpkt.set of device 2 and returns its table.
    const std::map<std::string, std::string>& Read(const std::string& content) {
        dir.write("Dev/datpkt.set", content);
        self.ReadDevice(2, (dir / "Dev").string());
        return self.Tables().at(2);
    }
    test::TempDir dir;
    test::PlantLog log;
    CSelfDefinedDatapoints self;
};

TEST_F(SelfDefinedTest, BitsShareAWordALongDoesNot) {
    Read(
        "[Globale Selbstdefinierte Datenpunkte]\n"
        "ADR.0=B1|Bit|40|1|1\nADR.1=B2|Bit|40|2|1\nADR.2=B3|Bit|40|2|1\nADR.3=L|Long|40|0|1\n"
        "ADR.4=S|Short|44|0|4\nADR.5=T|Text|52|0|1\nADR.6=U|Long|72|0|1\n");
    // B3 repeats a bit: single bits are never checked; L overlaps the bits; S takes words
    // 11 and 12; T takes words 13-17; U at word 18 is free.
    EXPECT_EQ(log.Messages(), (Messages{{40, "Speicherüberschneidung! Datenpunkt: L"}}));
    EXPECT_TRUE(log.Boxes().empty());
}

TEST_F(SelfDefinedTest, RangeEndsBeforeTheLastWord) {
    self.SetAreaBytes(400);  // 100 words
    ASSERT_EQ(self.AreaWords(), 100);
    const auto& table = Read(
        "[Globale Selbstdefinierte Datenpunkte]\n"
        "ADR.0=Fits|Long|392|0|2\n"    // words 98 and 99: 98 + 2 is not below 100
        "ADR.1=Inside|Long|388|0|2\n"  // words 97, 98: fine
        "ADR.2=Bit|Bit|396|31|1\n"     // a single bit in the last word: fine
        "ADR.3=Out|Bit|400|0|1\n"      // word 100: outside
        "ADR.4=Neg|Long|-4|0|1\n");
    EXPECT_EQ(log.Messages(), (Messages{{40, "Speicherüberschneidung! Datenpunkt: Fits"},
                                        {40, "Speicherüberschneidung! Datenpunkt: Out"},
                                        {40, "Speicherüberschneidung! Datenpunkt: Neg"}}));
    EXPECT_EQ(log.Boxes(), (std::vector<std::string>(3, "Datenpunkt liegt außerhalb des gültigen Bereichs!")));
    EXPECT_EQ(table.size(), 5u);  // stored all the same
    self.SetAreaBytes(std::nullopt);
    EXPECT_EQ(self.AreaWords(), 11776);
}

TEST_F(SelfDefinedTest, SectionsLocalPrefixAndReplacement) {
    const auto& table = Read(
        "[Globale Selbstdefinierte Datenpunkte]\nADR.1=Never|Long|0|0|1\n"
        "[Selbstdefinierte Datenpunkte]\nADR.0=Temp|Long|8|0\nADR.1=Temp|Long|16|0\n"
        "ADR.2=#\nADR.3=Never2|Long|24|0\n");
    // The global section has no key 0 and ends at once; the local one ends at "#";
    // the later "Temp" replaces the earlier.
    EXPECT_EQ(table, (std::map<std::string, std::string>{{"#S Temp", "Long|16|0|1|0"}}));
    const auto& both = Read(
        "[Globale Selbstdefinierte Datenpunkte]\nADR.0=Temp|Long|0|0|1\n"
        "[Selbstdefinierte Datenpunkte]\nADR.0=Temp|Long|8|0\n");
    EXPECT_EQ(both, (std::map<std::string, std::string>{{"Temp", "Long|0|0|1|0"}, {"#S Temp", "Long|8|0|1|0"}}));
}

TEST_F(SelfDefinedTest, ReferenceCheckIgnoresCase) {
    Read("[Globale Selbstdefinierte Datenpunkte]\nADR.0=Temp|Long|0|0|1\n");
    self.CheckReference(2, "DP1", "Temp|LONG|0|0|1");
    self.CheckReference(2, "DP2", "Temp|Long|4|0|1");
    self.CheckReference(2, "DP3", "temp|Long|0|0|1");  // names are keys: not found
    self.CheckReference(7, "DP4", "x|Long|0|0|1");     // no table for the device: nothing
    EXPECT_EQ(log.Messages(), (Messages{{39, "Der selbstdefinierte Datenpunkt 'DP2'('Temp') wurde verändert!"},
                                        {38, "Der selbstdefinierte Datenpunkt 'DP3'('temp') wurde gelöscht!"}}));
}

TEST_F(SelfDefinedTest, MissingFileGivesAnEmptyTable) {
    self.ReadDevice(3, (dir / "nowhere").string());
    EXPECT_TRUE(self.Tables().at(3).empty());
    EXPECT_TRUE(log.Messages().empty());
}

}  // namespace
}  // namespace tarvik
