// The driver binder against the sample plug-ins built with the project: the module
// cache, the file order, the four entry points, the refusals and the driver step.
#include "plant/driver_binder.h"

#include "plant_test_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarvik {
namespace {

using Messages = std::vector<std::pair<int, std::string>>;

// The fixture builds a binder over the sample plug-ins and feeds it data-point information from a
// map in memory, so a test decides what the driver step sees. Run takes the whole path, first Bind
// and then DriverStep; tests about loading and file choice call Binder and work with Load or Bind
// directly. What the binder reports ends up in the shared log, as pairs of number and text.
class DriverBinderTest : public ::testing::Test {
protected:
    // Messages add up within a test, across binders too, so loops that compare the whole list call
    // ClearLog before each case.
    test::PlantLog log;
    void ClearLog() { log.Clear(); }
    auto LoggedMessages() const { return log.Messages(); }

    // A binder over the plug-in folder whose information source knows `infos`.
    std::unique_ptr<CDriverBinder> Binder(std::map<std::string, DataPointInfoBytes> infos = {}) {
        auto binder = std::make_unique<CDriverBinder>(test::DriverBinDir());
        // The map is moved into the callback, which therefore owns its data and stays valid after
        // Binder returns.
        binder->SetInfoSource([infos = std::move(infos)](const std::string& name, DataPointInfoBytes& info) {
            const auto it = infos.find(name);
            if (it == infos.end()) {
                // DriverStep turns this false into message 2, the one for an unknown data point.
                return false;
            }
            info = it->second;
            return true;
        });
        return binder;
    }

    // The results are held by value because the binder that produced them is gone when Run
    // returns. A false ok can come from Bind or from the step; the number of the logged message
    // tells which.
    struct Step {
        bool ok = false;
        DatapointEntry entry;
        DatapointAttributes attributes;
        DriverBlockParams block;
    };
    // Binds `dll` for device `device` and runs the driver step for one data point.
    Step Run(std::string_view dll, std::string_view textA, std::string_view textB, int device = 5,
             std::string_view node = "", std::string panelNode = "") {
        // The key "DP" must match the name given to DriverStep below, or the step ends with
        // message 2 before the plug-in's answer matters.
        auto binder = Binder({{"DP", test::MakeDataPointInfo(dll, textA, node, textB)}});
        binder->SetPanelNode([panelNode] { return panelNode; });
        Step s;
        s.entry.eValue = 0xDEADBEEF;  // cleared by the step
        // The step needs a bound device, so it is skipped when Bind refuses and the outputs keep
        // their starting values.
        if (binder->Bind(device, dll)) {
            s.ok = binder->DriverStep("DP", device, s.entry, s.attributes, s.block);
        }
        return s;
    }
};

// BaseName trims blanks, drops the extension ".dll" in either case and turns the rest to upper
// case. All these spellings therefore lead to one cache entry.
TEST_F(DriverBinderTest, NameFormsShareOneModule) {
    EXPECT_EQ(CDriverBinder::BaseName("simplc.dll"), "SIMPLC");
    EXPECT_EQ(CDriverBinder::BaseName("  SIMPLC  "), "SIMPLC");
    EXPECT_EQ(CDriverBinder::BaseName(" Simplc.DLL "), "SIMPLC");
    auto binder = Binder();
    void* a = binder->Load("simplc.dll", "ddl");
    // The test must stop on null: if every Load failed, the comparisons below would still hold.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(binder->Load("  SIMPLC  ", "ddl"), a);
    EXPECT_EQ(binder->Load("SIMPLC", "ddl"), a);
    // Cached under the base name whatever extension is asked for afterwards.
    EXPECT_EQ(binder->Load("SIMPLC", "dll"), a);
    // Equal handles alone would not prove the cache works, since a platform loader can return the
    // same handle for a file opened twice. The count shows that there is one entry.
    EXPECT_EQ(binder->LoadedCount(), 1u);
    EXPECT_TRUE(binder->ModulePath("simplc").ends_with("/SIMPLC.ddl"));
}

// Device number 2 looks for the .dll alone, while the other numbers used here try the .ddl first
// and fall back to the .dll. SIMPLC exists in both forms, so the file that was loaded reveals the
// order.
TEST_F(DriverBinderTest, FileOrderByDeviceNumber) {
    struct Case {
        int device;
        const char* dll;
        const char* file;  // loaded file, empty when none
    };
    const Case cases[] = {
        {5, "SIMPLC", "SIMPLC.ddl"}, {0, "simplc.dll", "SIMPLC.ddl"},
        {2, "SIMPLC", "SIMPLC.dll"}, {5, "OLDPLC", "OLDPLC.dll"},  // no .ddl: the .dll is the second try
        {2, "NOVA_PNL", ""},                                       // device 2 never tries the .ddl
    };
    for (const Case& c : cases) {
        ClearLog();
        // Each case needs a new binder. With a shared one, the SIMPLC.ddl cached by the first case
        // would also answer the third, which expects SIMPLC.dll for device 2.
        auto binder = Binder();
        const bool bound = binder->Bind(c.device, c.dll);
        EXPECT_EQ(bound, *c.file != 0) << c.dll << " " << c.device;
        if (*c.file != 0) {
            EXPECT_TRUE(binder->ModulePath(c.dll).ends_with(std::string("/") + c.file)) << binder->ModulePath(c.dll);
        } else {
            EXPECT_EQ(LoggedMessages(), (Messages{{3, "Die DLL 'NOVA_PNL' konnte nicht geladen werden !"}}));
        }
    }
    // A module loaded as .ddl for one device serves device 2 too.
    auto binder = Binder();
    ASSERT_TRUE(binder->Bind(7, "SIMPLC"));
    // The cache is asked before the device number picks a file. In the table above, the same call
    // on an empty cache gives SIMPLC.dll.
    ASSERT_TRUE(binder->Bind(2, "SIMPLC"));
    EXPECT_TRUE(binder->ModulePath("SIMPLC").ends_with("/SIMPLC.ddl"));
}

// Each plug-in is refused over a different entry point, and each refusal has its own number from 4
// to 6. Comparing the whole list also shows that no load failure (3) was reported. The text quotes
// the name as the caller wrote it, so "noconv.dll" keeps its extension and its case.
TEST_F(DriverBinderTest, MissingEntryPointsAreRefused) {
    const std::pair<const char*, Messages> cases[] = {
        {"NOINFO", {{4, "Die Funktion Device_DataPointInfo ist in der DLL NOINFO unbekannt !"}}},
        {"NOCVID", {{5, "Die Funktion Device_GetConvertFunctionIDs ist in der DLL NOCVID unbekannt !"}}},
        {"noconv.dll", {{6, "Die Funktion Device_GetConvertFunctions ist in der DLL noconv.dll unbekannt !"}}},
    };
    for (const auto& [dll, expected] : cases) {
        ClearLog();
        auto binder = Binder();
        EXPECT_FALSE(binder->Bind(5, dll)) << dll;
        EXPECT_EQ(LoggedMessages(), expected) << dll;
    }
}

// A failed load leaves nothing in the cache, so the second Bind searches again and reports again.
// Remembering the failure would lose the second message.
TEST_F(DriverBinderTest, MissingPluginIsTriedAgainForEveryDataPoint) {
    auto binder = Binder();
    EXPECT_FALSE(binder->Bind(5, "absent"));
    EXPECT_FALSE(binder->Bind(5, "absent"));
    EXPECT_EQ(LoggedMessages(), (Messages{{3, "Die DLL 'absent' konnte nicht geladen werden !"},
                                          {3, "Die DLL 'absent' konnte nicht geladen werden !"}}));
    EXPECT_EQ(binder->LoadedCount(), 0u);
}

// A file of the right name that is no shared object: RG0003 for every data point, and
// after the first one line with the files tried and the loader's reason.
TEST_F(DriverBinderTest, AFailedLoadNamesTheFilesTriedAndTheLoadersReasonOnce) {
    test::TempDir dir;
    const std::string junk = dir.write("JUNK.ddl", "this is not a shared object").string();
    // Built directly rather than through Binder, which would look in the sample folder. No
    // information source is set because Bind does not need one here.
    CDriverBinder binder(dir.path().string());
    EXPECT_FALSE(binder.Bind(5, "junk"));
    EXPECT_FALSE(binder.Bind(5, "JUNK.DLL"));  // the same plug-in
    // Message 3 comes once per Bind with the caller's spelling, while the line of files tried
    // comes once per plug-in: two messages, but one progress line.
    EXPECT_EQ(LoggedMessages(), (Messages{{3, "Die DLL 'junk' konnte nicht geladen werden !"},
                                          {3, "Die DLL 'JUNK.DLL' konnte nicht geladen werden !"}}));
    ASSERT_EQ(log.Progress().size(), 1u);
    const std::string& line = log.Progress()[0];
    const std::string refused = "  ... Versucht: '" + junk + "' (";
    ASSERT_EQ(line.rfind(refused, 0), 0u) << line;
    // The loader's wording depends on the system, so the test asks only that some text stands
    // between the brackets. The search starts behind the fixed opening and takes the first ')' as
    // the end of the reason.
    const std::size_t reasonEnd = line.find(')', refused.size());
    ASSERT_NE(reasonEnd, std::string::npos) << line;
    EXPECT_GT(reasonEnd, refused.size()) << "no reason of the loader: " << line;
    // After the refused .ddl the .dll is still tried. Both paths are put together from the
    // upper-case base name, not from the spelling "junk".
    EXPECT_EQ(line.substr(reasonEnd + 1), "; '" + (dir / "JUNK.dll").string() + "' (nicht vorhanden)");

    // Device number 2 tries the "dll" file alone; another plug-in gets its own line.
    EXPECT_FALSE(binder.Bind(2, "absent"));
    ASSERT_EQ(log.Progress().size(), 2u);
    EXPECT_EQ(log.Progress()[1], "  ... Versucht: '" + (dir / "ABSENT.dll").string() + "' (nicht vorhanden)");
}

TEST_F(DriverBinderTest, NamesNeverLeaveTheDriverFolderAndJunkIsNotLoaded) {
    test::TempDir dir;
    dir.write("JUNK.ddl", "this is not a shared object");
    // The copy differs in case from both the base name SIMPLC and the extension asked for. On a
    // file system that respects case, only a search that ignores case can find it.
    std::filesystem::copy_file(test::DriverBinDir() + "/SIMPLC.ddl", dir / "simplc.DDL");
    CDriverBinder binder(dir.path().string());
    EXPECT_EQ(binder.Load("JUNK", "ddl"), nullptr);
    // A name with path parts, a bare ".." and an empty name give null, just like a file the loader
    // refuses.
    EXPECT_EQ(binder.Load("../bin/SIMPLC", "ddl"), nullptr);
    EXPECT_EQ(binder.Load("..", "ddl"), nullptr);
    EXPECT_EQ(binder.Load("", "ddl"), nullptr);
    // The file name is found ignoring case, as the platform's own files are.
    EXPECT_NE(binder.Load("Simplc", "ddl"), nullptr);
    // Load signals failure by null alone; the numbered message 3 belongs to Bind.
    EXPECT_TRUE(LoggedMessages().empty());
}

TEST_F(DriverBinderTest, NoDriverFolderReportsOnceAndEveryLoadFails) {
    // A binder without a folder can still be built and asked to bind. The missing folder is
    // reported as message 1, ahead of the usual message 3 for the plug-in.
    CDriverBinder binder(std::nullopt);
    EXPECT_FALSE(binder.Bind(5, "SIMPLC"));
    EXPECT_EQ(LoggedMessages(), (Messages{{1, "HKEY_CURRENT_USER\\SOFTWARE\\KestaSoft\\Path ungültig !"},
                                          {3, "Die DLL 'SIMPLC' konnte nicht geladen werden !"}}));
}

TEST_F(DriverBinderTest, ExtendedEntryPointFillsTheTargetViewAndBlockParameters) {
    Step s = Run("SIMPLC", "M10", "WORD");
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.entry.AddressMode, 2);    // area M
    EXPECT_EQ(s.entry.PhysAddress, 20u);  // byte address of word 10
    EXPECT_EQ(s.entry.nAddressSpan, 2);   // bytes 20..21
    EXPECT_EQ(s.entry.OnlineType, 16);
    EXPECT_EQ(s.entry.TargetType, 16);
    EXPECT_EQ(s.entry.AccessType, 3);
    EXPECT_EQ(s.entry.IDConvertRead, 'S');
    EXPECT_EQ(s.entry.IDConvertWrite, 'S');
    // Run put a non-zero value here beforehand, so zero proves that the step wrote the field.
    EXPECT_EQ(s.entry.eValue, 0u);
    EXPECT_EQ(s.attributes.nElementCount, 1);
    EXPECT_EQ(s.attributes.SigMax, 0xFFFFu);  // the driver's default where the pair was 0/0
    EXPECT_EQ(s.attributes.MeasMax, 0xFFFFu);
    EXPECT_EQ(s.block.nArea, 2u);
    EXPECT_EQ(s.block.nBlockEnable, 1u);
    EXPECT_EQ(s.block.nMaxGap, 8);
    EXPECT_EQ(s.block.nMaxBlockLength, 64);
    EXPECT_EQ(s.block.nUnitSize, 1);

    // The area letter may be lower case. The start counts in words even for a double word, so d3
    // begins at byte 3 * 2 = 6; ten elements of four bytes give the span of 40.
    Step array = Run("simplc.dll", "d3,10", "DINT");
    ASSERT_TRUE(array.ok);
    EXPECT_EQ(array.entry.AddressMode, 1);
    EXPECT_EQ(array.entry.PhysAddress, 6u);
    EXPECT_EQ(array.entry.nAddressSpan, 40);
    EXPECT_EQ(array.attributes.nElementCount, 10);
    EXPECT_EQ(array.entry.IDConvertRead, 'L');
}

// The limits count as unset only when both are zero, so SigMin 0 beside SigMax 100 is a real range
// and stays. DriverStep is called directly because Run always starts from default attributes.
TEST_F(DriverBinderTest, DefaultLimitsOnlyReplaceAPairThatIsStillZero) {
    auto binder = Binder({{"DP", test::MakeDataPointInfo("SIMPLC", "M1", "", "INT")}});
    ASSERT_TRUE(binder->Bind(5, "SIMPLC"));
    DatapointEntry entry;
    DatapointAttributes attributes;
    attributes.SigMax = 100;  // the project's pair is 0/100: kept
    DriverBlockParams block;
    ASSERT_TRUE(binder->DriverStep("DP", 5, entry, attributes, block));
    EXPECT_EQ(attributes.SigMin, 0u);
    EXPECT_EQ(attributes.SigMax, 100u);
}

// The older entry point supplies no span and no block parameters, so these stay 0 even for a valid
// array. Its address is taken as written: R42 gives 42, whereas M10 of SIMPLC gives byte 20.
TEST_F(DriverBinderTest, OlderEntryPointWorksWithoutSpanAndBlocks) {
    Step s = Run("OLDPLC", "R42,3", "WORD");
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.entry.AddressMode, 7);
    EXPECT_EQ(s.entry.PhysAddress, 42u);
    EXPECT_EQ(s.entry.nAddressSpan, 0);
    EXPECT_EQ(s.entry.AccessType, 3);
    EXPECT_EQ(s.entry.IDConvertRead, 'S');
    EXPECT_EQ(s.attributes.nElementCount, 3);
    EXPECT_EQ(s.block.nArea, 0u);
    EXPECT_EQ(s.block.nBlockEnable, 0u);
    EXPECT_EQ(s.block.nMaxBlockLength, 0);
    EXPECT_EQ(s.block.nUnitSize, 0);
}

// Message 7 alone shows that Bind succeeded and that the step refused the text. The cases sit at
// the edges: "M32767,2" starts at a lower number than "M32768", but its second element would lie
// at 32768. "M0000000000001" is refused although its value is just 1.
TEST_F(DriverBinderTest, MalformedAddressTextsAreRefusedNotCrashed) {
    const std::pair<const char*, const char*> cases[] = {
        {"SIMPLC", ""},         {"SIMPLC", "X10"},
        {"SIMPLC", "M"},        {"SIMPLC", "M32768"},
        {"SIMPLC", "M10.3"},    {"SIMPLC", "M10,0"},
        {"SIMPLC", "M1,1001"},  {"SIMPLC", "M10junk"},
        {"SIMPLC", "M-1"},      {"SIMPLC", "M0000000000001"},
        {"SIMPLC", "M32767,2"}, {"OLDPLC", "R"},
        {"OLDPLC", "R10000"},   {"OLDPLC", "R1,"},
        {"NOVA_PNL", "PW"},     {"NOVA_PNL", "PX1"},
    };
    for (const auto& [dll, textA] : cases) {
        ClearLog();
        const Step s = Run(dll, textA, "WORD");
        EXPECT_FALSE(s.ok) << dll << " '" << textA << "'";
        EXPECT_EQ(LoggedMessages(), (Messages{{7, "Datenpunkt DP kann nicht bearbeitet werden (PDInfo)!"}}))
            << dll << " '" << textA << "'";
    }
    ClearLog();
    // M1 is a valid address, as other tests show, so these two refusals come from the type text.
    EXPECT_FALSE(Run("SIMPLC", "M1", "STRING0").ok);
    EXPECT_FALSE(Run("SIMPLC", "M1", "FLOAT").ok);
    EXPECT_EQ(LoggedMessages().size(), 2u);
}

// WAYWARD answers with the numbers in its address text, which lets a test produce results that a
// real address would not. The span is last - first + 1 and must fit 16 bits: 5 to 65539 gives
// 65535 and passes, while 5 to 65540 gives 65536, which would be stored as 0.
TEST_F(DriverBinderTest, AnswersThatTheEntryCannotHoldAreRefused) {
    struct Case {
        const char* textA;  // TargetType, first index, last index
        bool ok;
        std::uint16_t targetType;
        std::uint16_t span;
    };
    const Case cases[] = {
        {"65535 10 10", true, 0xFFFF, 1}, {"65536 10 10", false, 0, 0},  // the type code would become 0
        {"73728 0 0", false, 0, 0},                                      // 0x12000 would become the text type 0x2000
        {"16 10 9", false, 0, 0},                                        // last below first: the span would wrap
        {"16 0 4294967295", false, 0, 0},                                // a span beyond 16 bits
        {"16 5 65539", true, 16, 65535},  {"16 5 65540", false, 0, 0},
    };
    for (const Case& c : cases) {
        ClearLog();
        const Step s = Run("WAYWARD", c.textA, "");
        EXPECT_EQ(s.ok, c.ok) << c.textA;
        // For a refused case only the message is checked; the zeros in the table are fillers, not
        // promised contents of the entry.
        if (c.ok) {
            EXPECT_EQ(s.entry.TargetType, c.targetType) << c.textA;
            EXPECT_EQ(s.entry.nAddressSpan, c.span) << c.textA;
            EXPECT_TRUE(LoggedMessages().empty()) << c.textA;
        } else {
            EXPECT_EQ(LoggedMessages(), (Messages{{7, "Datenpunkt DP kann nicht bearbeitet werden (PDInfo)!"}}))
                << c.textA;
        }
    }
}

TEST_F(DriverBinderTest, RefusedConversionAndUnknownDataPoint) {
    // A refused conversion has its own number, 8, apart from the 7 for a refused address.
    EXPECT_FALSE(Run("CVFAIL", "anything", "").ok);
    EXPECT_EQ(LoggedMessages(), (Messages{{8, "Datenpunkt DP kann nicht bearbeitet werden (Convert)!"}}));
    ClearLog();
    auto binder = Binder();
    // Binding succeeds although the information source knows no data point, because the name is
    // looked up only in the driver step.
    ASSERT_TRUE(binder->Bind(5, "SIMPLC"));
    DatapointEntry entry;
    DatapointAttributes attributes;
    DriverBlockParams block;
    EXPECT_FALSE(binder->DriverStep("Nirgends", 5, entry, attributes, block));
    EXPECT_EQ(LoggedMessages(), (Messages{{2, "ungültiger Datenpunkt 'Nirgends' !"}}));
}

// A conversion becomes 0 only when three things meet: the plug-in is a panel driver, the data
// point's node equals the panel's own node, and the conversion is a node conversion ('K' or 'Q').
// Two empty nodes count as equal. The table breaks these conditions one at a time.
TEST_F(DriverBinderTest, PanelNodeClearsTheNodeConversions) {
    struct Case {
        const char* dll;
        const char* node;
        const char* panelNode;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"NOVA_PNL", "N1", "n1", 0},                                 // the panel's own node, ignoring case
        {"NOVA_PNL", "N1", "N2", 'K'},                               // another node keeps its conversion
        {"nova_pnl", "", "", 0},       {"SIMPLC", "N1", "N1", 'S'},  // not a panel driver
        {"VX_BOARD", "N1", "N1", 0},                                 // 'Q' is a node conversion too
        {"VX_BOARD", "N1", "N3", 'Q'}, {"twins", "7", "7", 0},       // 'K' of the third family
        {"TWINS", "7", "8", 'K'},      {"TWINS_S", "7", "7", 'S'},   // a panel driver's other conversions stay
    };
    for (const Case& c : cases) {
        // SIMPLC takes addresses in area M and the panel plug-ins take PW. The first letter is
        // enough to choose because SIMPLC is the one name here that begins with 'S'; another such
        // name in the table would need its own address.
        const Step s = Run(c.dll, c.dll[0] == 'S' ? "M1" : "PW1", "WORD", 5, c.node, c.panelNode);
        ASSERT_TRUE(s.ok) << c.dll;
        EXPECT_EQ(s.entry.IDConvertRead, c.expected) << c.dll << " " << c.node << " " << c.panelNode;
        EXPECT_EQ(s.entry.IDConvertWrite, c.expected);
    }
}

}  // namespace
}  // namespace tarvik
