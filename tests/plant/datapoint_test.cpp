// The data point section through the sample plug-ins: entry layouts, the attribute
// flag, read blocks and their extension records, logical IDs, the maps, and the stop
// at an invalid data point.
#include "plant/datapoint.h"

#include "app/tarvik_app.h"
#include "plant/device.h"
#include "plant/logid_table.h"
#include "plant/plant_decoders.h"
#include "plant_test_support.h"
#include "platform/le.h"
#include "services/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>

namespace tarvik {
namespace {

using Messages = std::vector<std::pair<int, std::string>>;
// A small project: devices, data points and the information of each.
struct Project {
    // Bound to the shared application object and holding no device until a test adds one. Most
    // tests leave it that way and give the data points device numbers without a device record.
    CDeviceReader devices{theApp()};
    std::vector<DataPointFields> points;
    std::map<std::string, DataPointInfoBytes> infos;

    // Stores the point in points and its information bytes in infos under the name, so names must
    // differ within a project: a repeated one would overwrite the earlier information. The
    // returned reference points into the vector and may dangle after the next Add, so set the
    // extra fields before adding another point.
    DataPointFields& Add(std::uint32_t number, std::string name, std::int16_t device, std::uint16_t type,
                         std::string dll, std::string textA, std::string textB = "") {
        DataPointFields f;
        f.nId = number;
        f.strName = name;
        f.strDescription = "Beschreibung " + name;
        f.nDevice = device;
        f.nType = type;
        // The expected AccessType in the written entry: the layout test looks for this 5 at offset
        // 24, which shows that the project's value is passed through.
        f.nAccessType = 5;
        infos[name] = test::MakeDataPointInfo(dll, textA, "", textB);
        points.push_back(f);
        return points.back();
    }
    // Both callbacks capture this, so the Project must outlive the source and must not move while
    // it is in use. Generate in the fixture meets this by using the source only within one call.
    DataPointSource Source() {
        DataPointSource s;
        // Hands out the points one per call in the order they were added. The position lives in
        // the lambda itself; a nonzero first rewinds it. 0 means out was filled, 1 means the end
        // was reached and out is untouched.
        s.getDataPoint = [this, next = std::size_t{0}](int first, DataPointFields& out) mutable {
            if (first) {
                next = 0;
            }
            if (next >= points.size()) {
                return 1;
            }
            out = points[next++];
            return 0;
        };
        // A name without information bytes gives false and leaves info alone. A test erases an
        // entry from infos to make a data point invalid in this way.
        s.getInfo = [this](const std::string& name, DataPointInfoBytes& info) {
            const auto it = infos.find(name);
            if (it == infos.end()) {
                return false;
            }
            info = it->second;
            return true;
        };
        return s;
    }
};

class DatapointTest : public ::testing::Test {
protected:
    // Runs after the members below are constructed, so XDG_CONFIG_HOME already names the temporary
    // folder when the registry file is written there. Its DEVICE value is the folder of the sample
    // plug-ins, without which names such as SIMPLC could not be found.
    void SetUp() override {
        theApp().Reset();
        config.write("KestaSoft/registry.ini", "[SOFTWARE\\KestaSoft]\nDEVICE=" + test::DriverBinDir() + "\n");
    }

    // Runs generation and writing as a pair and returns exactly the bytes of the section. The
    // result is 1 for a complete run, even if single points were skipped, and 0 when an invalid
    // data point stopped it.
    std::vector<std::uint8_t> Generate(Project& p, int expectedResult = 1) {
        EXPECT_EQ(reader.Generate(p.devices, p.Source()), expectedResult);
        // Four spare bytes filled with 0xFF make a write past the announced size visible: the
        // first of them must still be 0xFF afterwards.
        std::vector<std::uint8_t> image(reader.Size() + 4, 0xFF);
        LeWriter w(image);
        // The 40 is only a running offset that comes back increased by the section size; the bytes
        // themselves still start at the beginning of the image.
        EXPECT_EQ(reader.Write(w, 40), 40 + reader.Size());
        EXPECT_EQ(image[reader.Size()], 0xFF);
        image.resize(reader.Size());
        return image;
    }

    // The order of these members matters: env takes its value from config, and reader keeps the
    // address of logIds, so each must be declared after the one it uses. Destruction runs in
    // reverse and undoes them in a fitting order.
    test::TempDir config;
    test::ScopedEnv env{"XDG_CONFIG_HOME", config.path().string()};
    test::PlantLog log;
    CLogIDTableReader logIds{theApp()};
    CDatapointReader reader{theApp(), &logIds};
};

TEST_F(DatapointTest, EntriesOf28And68Bytes) {
    Project p;
    DataPointFields& plain = p.Add(7, "Plain", 1, 32, "SIMPLC", "D3", "DINT");  // device 1: no blocks
    plain.strEValue = "12";
    // A limit given as zero counts like a missing one, so this point keeps the short entry.
    plain.strSigMin = "0";
    DataPointFields& unit = p.Add(8, "WithUnit", 1, 32, "SIMPLC", "D5", "DINT");
    // The unit makes the entry long, and its trailing blanks must be gone in the written text.
    unit.strUnit = "mm   ";
    unit.strSigMin = "-5";
    unit.strMeasMax = "1000";
    const auto b = Generate(p);
    // Two containers: a 12-byte header with one short and one long entry, then a bare 12-byte
    // header, because device 1 yields no read blocks. That makes 120 bytes.
    ASSERT_EQ(b.size(), 12u + 28 + 68 + 12);
    const LeReader r{std::span<const std::uint8_t>(b)};
    // type-3 container header
    EXPECT_EQ(r.u32(0), 3000007u);
    EXPECT_EQ(r.u16(4), 3);
    // The length counts the header too: 12 + 28 + 68 = 108, which is also the offset where the
    // second container starts.
    EXPECT_EQ(r.u32(8), 12u + 28 + 68);
    // the 28-byte entry
    EXPECT_EQ(r.u32(12 + 0), 3000007u);  // resource ID
    EXPECT_EQ(r.u32(12 + 4), 6000001u);  // device resource ID
    EXPECT_EQ(r.u16(12 + 8), 32);        // OnlineType: the project's type
    EXPECT_EQ(r.u16(12 + 10), 32);       // TargetType: the driver's
    EXPECT_EQ(r.u8(12 + 12), 'L');       // IDConvertRead
    EXPECT_EQ(r.u8(12 + 13), 'L');       // IDConvertWrite
    EXPECT_EQ(r.u16(12 + 14), 4);        // address span
    EXPECT_EQ(r.u32(12 + 16), 12u);      // eValue
    // The driver turns the word number into a byte address: D3 gives 6, and D5 in the next entry
    // gives 10.
    EXPECT_EQ(r.u32(12 + 20), 6u);       // PhysAddress
    EXPECT_EQ(r.u16(12 + 24), 5);        // AccessType: the project's
    EXPECT_EQ(r.u8(12 + 26), 1);         // AddressMode
    EXPECT_EQ(r.u8(12 + 27), 0);         // no attribute part
    // the 68-byte entry
    const std::size_t e = 12 + 28;
    EXPECT_EQ(r.u32(e + 0), 3000008u);
    EXPECT_EQ(r.u32(e + 20), 10u);
    EXPECT_EQ(r.u8(e + 27), 1);
    EXPECT_EQ(r.u32(e + 28), 0xFFFFFFFBu);  // SigMin -5
    EXPECT_EQ(r.u32(e + 32), 0u);           // SigMax
    EXPECT_EQ(r.u32(e + 36), 0u);           // MeasMin
    EXPECT_EQ(r.u32(e + 40), 1000u);        // MeasMax
    EXPECT_EQ(r.u16(e + 44), 1);            // element count
    // The unit field fills the entry to its end, 46 + 22 = 68, and its last byte stays 0 as the
    // terminator.
    EXPECT_EQ(r.fixedText(e + 46, 22), "mm");
    EXPECT_EQ(r.u8(e + 67), 0);
    // an empty type-19 container
    EXPECT_EQ(r.u32(e + 68), 3000007u);
    EXPECT_EQ(r.u16(e + 72), 19);
    EXPECT_EQ(r.u32(e + 76), 12u);

    EXPECT_EQ(reader.HighestDataPointId(), 3000008u);
    // The name and description maps are keyed by the resource ID as decimal text, which is 3000000
    // plus the project's number.
    EXPECT_EQ(reader.Names().mapNames.Find("3000007"), std::optional<std::string_view>("Plain"));
    EXPECT_EQ(reader.Names().mapDescriptions.Find("3000008"), std::optional<std::string_view>("Beschreibung WithUnit"));
    EXPECT_EQ(log.Progress(), (std::vector<std::string>{"Generierte Datenpunkte :", "  ... (3000007) Plain",
                                                        "  ... (3000008) WithUnit"}));
    EXPECT_TRUE(log.Messages().empty());
}

// The highest ID is the largest one generated, whatever the order of delivery.
TEST_F(DatapointTest, HighestIdIsTheLargestInAnyOrder) {
    Project p;
    p.Add(9, "Neun", 1, 32, "SIMPLC", "D9", "DINT");
    p.Add(7, "Sieben", 1, 32, "SIMPLC", "D7", "DINT");
    p.Add(3, "Drei", 1, 32, "SIMPLC", "D3", "DINT");
    p.Add(5, "Fuenf", 1, 32, "SIMPLC", "D5", "DINT");
    const auto b = Generate(p);
    EXPECT_EQ(reader.HighestDataPointId(), 3000009u);
    // The entries stay in the order of delivery.
    const LeReader r{std::span<const std::uint8_t>(b)};
    // The container header takes the ID of the first point delivered, here 9, and not the lowest
    // or the highest one.
    EXPECT_EQ(r.u32(0), 3000009u);
    // The fourth short entry starts at 12 + 3 * 28 = 96 and belongs to number 5, the last one
    // delivered.
    EXPECT_EQ(r.u32(12 + 28 * 3), 3000005u);
}

// The flag decides between the 28-byte and the 68-byte entry. A unit, a count above 1 or a limit
// that is nonzero in the width of the type sets it; types 256 and 4096 set it even with none of
// these.
TEST(DatapointAttributeFlag, ByTypeWidthUnitAndCount) {
    struct Case {
        std::uint16_t type;
        std::uint32_t limit;  // SigMax; the other limits 0
        std::uint16_t count;
        const char* unit;
        std::uint8_t flag;
    };
    // The limits are cut to the type's width before the test for zero. For type 1, 0x100 leaves 0
    // in the low byte and the flag stays 0, while 0x01 sets it. Type 16 drops 0x10000 in the same
    // way, but type 64 keeps it, since it uses 32 bits.
    const Case cases[] = {
        {32, 0, 1, "", 0},
        {32, 0, 1, "m", 1},
        {32, 0, 2, "", 1},
        {256, 0, 1, "", 1},
        {4096, 0, 1, "", 1},
        {512, 0, 1, "", 0},
        {1, 0x100, 1, "", 0},
        {1, 0x01, 1, "", 1},
        {4, 0xFFFFFF00u, 1, "", 0},
        {16, 0x10000, 1, "", 0},
        {8, 0x8000, 1, "", 1},
        {64, 0x10000, 1, "", 1},
        {128, 0x80000000u, 1, "", 0},  // -0.0 is zero
        {128, 0x7FC00000u, 1, "", 1},  // not a number counts as not zero
        {128, std::bit_cast<std::uint32_t>(0.5f), 1, "", 1},
    };
    for (const Case& c : cases) {
        DatapointEntry e;
        e.OnlineType = c.type;
        DatapointAttributes a;
        a.SigMax = c.limit;
        a.nElementCount = c.count;
        a.strUnit = c.unit;
        EXPECT_EQ(AttributeFlag(e, a), c.flag) << c.type << " " << c.limit << " " << c.count << " " << c.unit;
    }
}

// The total size is element size times count, divided by the block's unit size and rounded up; a
// unit size of 0 counts in bits.
TEST(DatapointUnits, ByTypeCountAndUnitSize) {
    struct Case {
        std::uint16_t type;
        std::uint16_t target;
        std::uint16_t count;  // with the attribute flag set
        std::int32_t unit;
        std::uint16_t units;
    };
    // Type 4 takes one bit per element: 20 elements are 20 units of a bit, or 3 units of a byte.
    // Type 0x2005 takes 5 bytes, so two elements are 10 bytes and need 3 units of 4. Five elements
    // of type 128 at unit size 0 give 5 * 32 = 160.
    const Case cases[] = {
        {4, 4, 20, 0, 20},
        {4, 4, 20, 1, 3},
        {4, 4, 17, 2, 2},
        {1, 1, 3, 1, 3},
        {256, 0, 1, 1, 1},
        {16, 16, 3, 2, 3},
        {8, 8, 1, 0, 16},
        {4096, 0, 2, 1, 6},
        {32, 32, 1, 4, 1},
        {32, 32, 3, 2, 6},
        {0x2000 + 10, 0x2000 + 10, 1, 1, 10},
        {0x2005, 0x2005, 2, 4, 3},
        {128, 128, 5, 0, 160},
    };
    for (const Case& c : cases) {
        CDatapoint dp;
        dp.m_Entry.OnlineType = c.type;
        dp.m_Entry.TargetType = c.target;
        // Without this flag the count in the attributes would be ignored, and the rows with a
        // count above 1 would give the size of a single element.
        dp.m_Entry.bAttributes = 1;
        dp.m_Attributes.nElementCount = c.count;
        dp.m_Block.nUnitSize = c.unit;
        EXPECT_EQ(DatapointUnits(dp), c.units) << c.type << " x" << c.count << " unit " << c.unit;
    }
    CDatapoint scalar;  // without the attribute part the count is 1
    scalar.m_Entry.OnlineType = 16;
    // A stale count: type 16 has 2 bytes, so the result is 2 units of 1 byte, where using the 9
    // would give 18.
    scalar.m_Attributes.nElementCount = 9;
    scalar.m_Block.nUnitSize = 1;
    EXPECT_EQ(DatapointUnits(scalar), 2);
}

// Members are of type 16, so each covers 2 bytes, and the gap is measured from the end of one to
// the start of the next. A block with a single member counts as no block and leaves its length 0.
TEST(DatapointBlocks, GroupingRules) {
    // (area, address, size via type 16 count, max gap, max length) per member, in list order.
    struct Member {
        std::uint32_t area;
        std::uint32_t address;
        std::int32_t maxGap;
        std::int32_t maxLength;
        std::uint32_t start, offset, length;  // expected block info (length 0: none)
    };
    // In the first list, the bytes 20-21 and 24-25 leave a gap of 2 and span 26 - 20 = 6. In the
    // second, the gap is 40 - 22 = 18, above 8. In the third, 0 to 7 uses up the maximum of 8, and
    // the member at 7 would need 9, so it is left alone.
    const std::vector<std::vector<Member>> lists = {
        // two words 4 bytes apart: one block of 6
        {{2, 20, 8, 64, 20, 0, 6}, {2, 24, 8, 64, 20, 4, 6}},
        // a gap beyond the maximum: two lone data points
        {{2, 20, 8, 64, 0, 0, 0}, {2, 40, 8, 64, 0, 0, 0}},
        // an unlimited gap, but the maximum length ends the block
        {{2, 0, -1, 8, 0, 0, 8}, {2, 6, -1, 8, 0, 6, 8}, {2, 7, -1, 8, 0, 0, 0}},
        // another area starts a new block
        {{1, 0, 8, 64, 0, 0, 4}, {1, 2, 8, 64, 0, 2, 4}, {2, 4, 8, 64, 0, 0, 0}},
    };
    for (std::size_t n = 0; n < lists.size(); ++n) {
        std::vector<CDatapoint> points;
        std::vector<std::size_t> list;
        for (const Member& m : lists[n]) {
            CDatapoint dp;
            dp.m_Entry.OnlineType = 16;
            dp.m_Entry.PhysAddress = m.address;
            dp.m_Block = {m.area, 1, m.maxGap, m.maxLength, 1};
            // The list holds indices rather than pointers, so it stays valid while points grows.
            list.push_back(points.size());
            points.push_back(dp);
        }
        GroupReadBlocks(points, list);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Member& m = lists[n][i];
            EXPECT_EQ(points[i].m_BlockInfo.nBlockLength, m.length) << "list " << n << " member " << i;
            // Start and offset are compared only for members of a block; a lone point is
            // recognised by its length of 0.
            if (m.length > 0) {
                EXPECT_EQ(points[i].m_BlockInfo.nBlockStart, m.start) << "list " << n << " member " << i;
                EXPECT_EQ(points[i].m_BlockInfo.nOffset, m.offset) << "list " << n << " member " << i;
                EXPECT_EQ(points[i].m_BlockInfo.nUnitSize, 1);
            }
        }
    }
}

// Grouping works on the points sorted by address, while the extension records follow the order of
// generation. M10 and M12 become byte addresses 20 and 24, so the block starts at 20 and is 6
// bytes long, although the point at 24 was delivered first.
TEST_F(DatapointTest, TwoDataPointsFormOneBlockWithExtensionRecords) {
    Project p;
    p.Add(1, "Late", 3, 16, "SIMPLC", "M12");  // arrives first, sorts second
    p.Add(2, "Early", 3, 16, "SIMPLC", "M10");
    p.Add(3, "Lone", 3, 16, "SIMPLC", "D10");   // alone in its area
    p.Add(4, "Dev1a", 1, 16, "SIMPLC", "M10");  // devices 0 and 1 never join a block
    p.Add(5, "Dev1b", 1, 16, "SIMPLC", "M12");
    p.Add(6, "Dev0", 0, 16, "SIMPLC", "M11");
    p.Add(7, "Old", 4, 16, "OLDPLC", "R1");  // the older entry point: no block parameters
    p.Add(8, "Old2", 4, 16, "OLDPLC", "R2");
    const auto b = Generate(p);
    // Eight short entries in the first container, then a header and two extension records of 24
    // bytes, one for each member of the block.
    ASSERT_EQ(b.size(), 12u + 8 * 28 + 12 + 2 * 24);
    const LeReader r{std::span<const std::uint8_t>(b)};
    const std::size_t c = 12 + 8 * 28;
    EXPECT_EQ(r.u32(c + 0), 3000001u);
    EXPECT_EQ(r.u16(c + 4), 19);
    EXPECT_EQ(r.u32(c + 8), 12u + 48);
    // in generation order: "Late" first
    const std::uint8_t expected[] = {
        0xC1, 0xC6, 0x2D, 0x00, 19, 0, 0, 0, 24, 0, 0, 0,  // header: 3000001, type 19, 24
        20,   0,    0,    0,                               // block start 20
        4,    0,                                           // offset 24 - 20
        6,    0,                                           // block length
        1,    0,    0,    0,                               // unit size, 3 bytes 0
        0xC2, 0xC6, 0x2D, 0x00, 19, 0, 0, 0, 24, 0, 0, 0,  // header: 3000002
        20,   0,    0,    0,    0,  0, 6, 0, 1,  0, 0, 0,
    };
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + c + 12, b.end()),
              std::vector<std::uint8_t>(std::begin(expected), std::end(expected)));
    const auto& dps = reader.Datapoints();
    // Index 2 onwards are the points that must stay outside any block, each for the reason given
    // where it was added.
    for (std::size_t i = 2; i < dps.size(); ++i) {
        EXPECT_EQ(dps[i].m_BlockInfo.nBlockLength, 0) << dps[i].m_nResourceId;
        EXPECT_EQ(dps[i].m_BlockInfo.nBlockStart, 0u) << dps[i].m_nResourceId;
    }
    EXPECT_EQ(r.u16(12 + 6 * 28 + 14), 0);  // the older entry point: no address span
}

// The second use of a logical ID removes the point from the data points, the name map and the ID
// table alike, but the run goes on and still returns 1. The ID 5 stays with the first point, so
// the table holds 5 and 6.
TEST_F(DatapointTest, RepeatedLogicalIdDropsTheDataPoint) {
    Project p;
    p.Add(1, "First", 3, 16, "SIMPLC", "M1").nLogicalId = 5;
    p.Add(2, "Second", 3, 16, "SIMPLC", "M2").nLogicalId = 5;
    p.Add(3, "Third", 3, 16, "SIMPLC", "M3").nLogicalId = 6;
    Generate(p);
    ASSERT_EQ(reader.Datapoints().size(), 2u);
    EXPECT_EQ(reader.Datapoints()[1].m_nResourceId, 3000003u);
    EXPECT_FALSE(reader.Names().mapNames.Contains("3000002"));
    EXPECT_EQ(logIds.Tables().at(0).m_aEntries.size(), 2u);
}

// An invalid data point ends the run, unlike a driver failure, which costs only the point
// concerned. What came before it is still written as a well-formed section, and what follows is
// never generated.
TEST_F(DatapointTest, InvalidDataPointCutsTheSection) {
    Project p;
    p.Add(1, "A", 3, 16, "SIMPLC", "M1");
    p.Add(2, "B", 3, 16, "SIMPLC", "M2");
    p.Add(3, "Broken", 3, 16, "SIMPLC", "M3");
    p.Add(4, "After", 3, 16, "SIMPLC", "M4");
    // Valid in itself; its absence from the name map shows that generation stopped and did not
    // just skip the broken point.
    p.infos.erase("Broken");
    const auto b = Generate(p, 0);
    EXPECT_EQ(b.size(), 12u + 2 * 28 + 12);  // A and B, without block information
    EXPECT_EQ(log.Messages(), (Messages{{2, "ungültiger Datenpunkt 'Broken' !"}}));
    for (const CDatapoint& dp : reader.Datapoints()) {
        // M1 and M2 are adjacent words of one device and could form a block, so a length of 0
        // shows that no grouping takes place after a stop.
        EXPECT_EQ(dp.m_BlockInfo.nBlockLength, 0);
    }
    EXPECT_FALSE(reader.Names().mapNames.Contains("3000004"));
}

// Three kinds of failure, each reported with its own number: a plug-in that can't be loaded, an
// address the driver rejects and a plug-in without the convert functions. The good point sits
// between them to show that the run continues, and the result is still 1.
TEST_F(DatapointTest, DriverFailuresSkipTheDataPoint) {
    Project p;
    p.Add(1, "NoPlugin1", 3, 16, "ABSENT", "M1");
    p.Add(2, "Good", 3, 16, "SIMPLC", "M1");
    p.Add(3, "NoPlugin2", 3, 16, "absent", "M1");
    p.Add(4, "BadAddress", 3, 16, "SIMPLC", "M1.x");
    p.Add(5, "NoConvertFunctions", 3, 16, "NOCONV", "M1");
    Generate(p);
    ASSERT_EQ(reader.Datapoints().size(), 1u);
    EXPECT_EQ(reader.Datapoints()[0].m_nResourceId, 3000002u);
    EXPECT_EQ(log.Messages(),
              (Messages{{3, "Die DLL 'ABSENT' konnte nicht geladen werden !"},
                        {3, "Die DLL 'absent' konnte nicht geladen werden !"},
                        {7, "Datenpunkt BadAddress kann nicht bearbeitet werden (PDInfo)!"},
                        {6, "Die Funktion Device_GetConvertFunctions ist in der DLL NOCONV unbekannt !"}}));
}

// Without data points even the two container headers are left out, yet the run counts as
// successful.
TEST_F(DatapointTest, EmptyProjectWritesNothing) {
    Project p;
    EXPECT_TRUE(Generate(p).empty());
    EXPECT_EQ(reader.Size(), 0u);
    EXPECT_EQ(reader.HighestDataPointId(), 0u);
}

// The reference after "#S" is compared with the definition in the device's datpkt.set. A mismatch
// is only reported: the four points are all generated.
TEST_F(DatapointTest, SelfDefinedReferencesAreChecked) {
    test::TempDir dev;
    dev.write("Slave/datpkt.set", "[Selbstdefinierte Datenpunkte]\nADR.0=Temp|Long|100|0\n");
    Project p;
    p.devices.Begin();
    // The second field of the parameter text is the device's folder, and that is where datpkt.set
    // is looked up.
    p.devices.AddDevice({2, "Slave", "PLC", -1, "N1", "x;" + (dev / "Slave").string() + ";"});
    DataPointFields& same = p.Add(1, "Same", 2, 32, "SIMPLC", "M1");
    same.bSelfDefined = true;
    // Matches the file's entry although the type is written in capitals, so it gives no message.
    same.strDefinition = "#S Temp|LONG|100|0";
    DataPointFields& gone = p.Add(2, "Gone", 2, 32, "SIMPLC", "M3");
    gone.bSelfDefined = true;
    // No entry of the file is named Other, which is reported as deleted.
    gone.strDefinition = "#S Other|Long|100|0";
    DataPointFields& changed = p.Add(3, "Changed", 2, 32, "SIMPLC", "M5");
    changed.bSelfDefined = true;
    // The name is found, but 104 stands against 100 in the file, which is reported as changed.
    changed.strDefinition = "#S Temp|Long|104|0";
    DataPointFields& beyond = p.Add(4, "Beyond", 3, 32, "SIMPLC", "M7");  // device 3 >= 1 device + 2
    beyond.bSelfDefined = true;
    beyond.strDefinition = "#S Nowhere|Long|0|0";
    Generate(p);
    EXPECT_EQ(reader.Datapoints().size(), 4u);
    EXPECT_EQ(log.Messages(),
              (Messages{{38, "Der selbstdefinierte Datenpunkt 'Gone'('#S Other') wurde gelöscht!"},
                        {39, "Der selbstdefinierte Datenpunkt 'Changed'('#S Temp') wurde verändert!"}}));
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// The inspector's decoders over records the section wrote.
TEST_F(DatapointTest, InspectorDecodesEntriesAndExtensionRecords) {
    Project p;
    p.Add(1, "A", 3, 16, "SIMPLC", "M10").strUnit = "bar";
    p.Add(2, "B", 3, 16, "SIMPLC", "M12");
    const auto b = Generate(p);
    // The length in the first container's header is the offset of the second one, so each decoder
    // gets exactly its own container.
    const std::size_t split = LeReader{std::span<const std::uint8_t>(b)}.u32(8);
    // Runs one decoder over a record and returns its fields by name together with the problems.
    // The result holds copies, so it can be used after the local decoding is gone.
    auto decode = [](std::span<const std::uint8_t> record, RecordDecoder decoder) {
        RecordDecoding out;
        const LeReader r{record};
        RecordFields f(r, out);
        decoder(f);
        std::map<std::string, nlohmann::ordered_json> byName;
        for (const DecodedField& field : out.fields) {
            byName[field.strName] = field.value;
        }
        return std::make_pair(byName, out.astrProblems);
    };
    const auto [entries, entryProblems] = decode(std::span(b).first(split), DecodeDatapointTable);
    EXPECT_TRUE(entryProblems.empty());
    EXPECT_EQ(entries.at("entry[0].Unit"), "bar");
    // The first entry is 68 bytes long because of its unit, so this value, M12 as byte address 24,
    // is right only if the decoder steps by the attribute flag.
    EXPECT_EQ(entries.at("entry[1].PhysAddress"), 24);
    EXPECT_EQ(entries.count("entry[1].Unit"), 0u);
    const auto [ext, extProblems] = decode(std::span(b).subspan(split), DecodeDatapointBlockTable);
    EXPECT_TRUE(extProblems.empty());
    EXPECT_EQ(ext.at("extension[1].offset in the block"), 4);
    EXPECT_EQ(ext.at("extension[1].block length"), 6);
    // An entry whose attribute flag claims more than the record holds stops at the bounds
    // check, which the inspection turns into a problem of the record.
    std::vector<std::uint8_t> cut(b.begin(), b.begin() + 12 + 28);
    // The flag announces a 68-byte entry, but the record ends after 28 bytes of it, so reading the
    // attribute part runs past the end.
    cut[12 + 27] = 1;
    EXPECT_THROW(decode(cut, DecodeDatapointTable), LeBoundsError);
}

}  // namespace
}  // namespace tarvik
