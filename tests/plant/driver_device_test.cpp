// The driver and device sections: record bytes at the table's offsets, the cuts,
// the GSD module bytes, the symbol file's project ID and the record length rules.
#include "plant/device.h"
#include "plant/driver.h"
#include "plant/plant_decoders.h"

#include "app/tarvik_app.h"
#include "plant_test_support.h"
#include "platform/le.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace tarvik {
namespace {

std::vector<std::uint8_t> WriteSection(auto& reader) {
    std::vector<std::uint8_t> image(reader.Size() + 8, 0xFF);
    LeWriter w(image);
    EXPECT_EQ(reader.Write(w, 100), 100 + reader.Size());
    return image;
}

// Reads a field of fixed width and yields its text without the padding, so what lies behind the
// text needs a check of its own.
std::string TextAt(const std::vector<std::uint8_t>& b, std::size_t offset, std::size_t size) {
    return LeReader(std::span<const std::uint8_t>(b)).fixedText(offset, size);
}

class PlantSectionTest : public ::testing::Test {
protected:
    // The application object is shared by the tests in the process, and one of them sets its
    // device folder. The reset keeps such settings out of the next test.
    void SetUp() override { theApp().Reset(); }
    test::PlantLog log;
};

TEST_F(PlantSectionTest, DriverRecordsCarryTheThreeTextsCut) {
    CDriverReader drivers(theApp());
    drivers.Begin();
    EXPECT_EQ(drivers.Result(), 0);
    EXPECT_EQ(drivers.Size(), 0u);
    drivers.AddDriver({"Feldbus", "PROFIBUS  ", "Zweiter", std::string(300, 'p'), 3});
    drivers.AddDriver({std::string(40, 'n'), "TYPE-TOO-LONG", "SECOND-TOO-LONG", "a=1 ", 12});
    EXPECT_EQ(drivers.Result(), 1);
    ASSERT_EQ(drivers.Size(), 584u);
    const auto b = WriteSection(drivers);
    const LeReader r{std::span<const std::uint8_t>(b)};
    EXPECT_EQ(r.u32(0), 5000003u);  // resource ID
    EXPECT_EQ(r.u16(4), 1);         // type
    EXPECT_EQ(r.u16(6), 0);
    EXPECT_EQ(r.u32(8), 292u);  // record length
    EXPECT_EQ(TextAt(b, 12, 10), "PROFIBUS");
    EXPECT_EQ(TextAt(b, 22, 12), "Zweiter");
    EXPECT_EQ(TextAt(b, 34, 256), std::string(255, 'p'));
    EXPECT_EQ(r.u8(34 + 255), 0);
    EXPECT_EQ(r.u16(290), 0);
    EXPECT_EQ(r.u32(292), 5000012u);
    EXPECT_EQ(TextAt(b, 304, 10), "TYPE-TOO-");
    EXPECT_EQ(TextAt(b, 314, 12), "SECOND-TOO-");
    EXPECT_EQ(TextAt(b, 326, 256), "a=1");
    EXPECT_EQ(b[584], 0xFF);  // nothing beyond the announced size
    EXPECT_EQ(drivers.Drivers()[1].m_strName, std::string(31, 'n'));
    RecordDecoding decoded;
    const LeReader record{std::span<const std::uint8_t>(b).first(292)};
    RecordFields fields(record, decoded);
    DecodeDriver(fields);
    ASSERT_EQ(decoded.fields.size(), 4u);
    EXPECT_EQ(decoded.fields[0].value, "PROFIBUS");
    EXPECT_TRUE(decoded.astrProblems.empty());
    EXPECT_EQ(log.Progress(), (std::vector<std::string>{"Generierte Driver :", "  ... (5000003) Feldbus",
                                                        "  ... (5000012) " + std::string(31, 'n')}));
}

TEST_F(PlantSectionTest, DeviceRecordLengthAndEvenPayload) {
    struct Case {
        const char* params;
        std::uint32_t recordLength;
        std::size_t written;  // payload bytes written after the header
    };
    // 26 + length + 3: "x;y;ab" gives text "ab" (31, rounded to 32, record 44);
    // "x;y;abc" gives 32 (record 44); "x;y;abcd" gives 33 -> 34 (record 48).
    const Case cases[] = {{"x;y;ab", 44, 31}, {"x;y;abc", 44, 32}, {"x;y;abcd", 48, 33}, {"no fields", 44, 29}};
    for (const Case& c : cases) {
        CDeviceReader devices(theApp());
        devices.Begin();
        devices.AddDevice({4, "Name", "S7", -1, "N1", c.params});
        ASSERT_EQ(devices.Size(), c.recordLength) << c.params;
        const auto b = WriteSection(devices);
        const LeReader r{std::span<const std::uint8_t>(b)};
        EXPECT_EQ(r.u32(0), 6000004u);
        EXPECT_EQ(r.u16(4), 2);
        EXPECT_EQ(r.u32(8), c.recordLength);
        EXPECT_EQ(r.u32(12), 0u);  // no driver
        EXPECT_EQ(TextAt(b, 16, 10), "S7");
        EXPECT_EQ(TextAt(b, 26, 12), "N1");
        for (std::size_t i = 12 + c.written; i < c.recordLength; ++i) {
            EXPECT_EQ(b[i], 0xFF) << c.params << " byte " << i;  // keeps the image's fill
        }
        EXPECT_EQ(b[12 + c.written - 1], 0);
        EXPECT_EQ(b[12 + c.written - 2], 0);
        EXPECT_EQ(b[12 + c.written - 3], 0);
    }
}

TEST_F(PlantSectionTest, DeviceDriverIdTextsAndCut) {
    CDeviceReader devices(theApp());
    devices.Begin();
    devices.AddDevice({2, "Panel", "NOVA_Q9 PANEL", 1, "NODE-NUMBER-LONG", "a;b;" + std::string(1100, 'z')});
    const auto b = WriteSection(devices);
    const LeReader r{std::span<const std::uint8_t>(b)};
    EXPECT_EQ(r.u32(12), 5000001u);
    EXPECT_EQ(TextAt(b, 16, 10), "NOVA_Q9 P");
    EXPECT_EQ(TextAt(b, 26, 12), "NODE-NUMBER");
    EXPECT_EQ(TextAt(b, 38, 1024), std::string(1023, 'z'));
    EXPECT_EQ(r.u32(8), 12u + 1052u);  // 26 + 1023 + 3 = 1052
    EXPECT_EQ(devices.GetAt(0).m_strTypeName, "NOVA_Q9 P");
    EXPECT_EQ(devices.GetAt(0).Folder(), "b");
    EXPECT_EQ(log.Progress().back(), "  ... (6000002) NOVA_Q9 P");
}

TEST_F(PlantSectionTest, GsdModuleBytes) {
    test::TempDir dir;
    const std::string folder = (dir / "Slave").string();
    const std::string folder2 = (dir / "Slave2").string();
    std::string many = "[Module7]\n";
    for (int k = 0; k <= 35; ++k) {
        many += "Module" + std::to_string(k) + "=|0x" + (k < 10 ? "0" : "") + std::to_string(k) + "\n";
    }
    dir.write("Slave/GSD.SET", "[Module3]\r\nModule0=Ein/Aus|0x13 0x21\r\n" + many);
    dir.write("Slave2/gsd.set",
              "[S5]\nModule0=x|0xA0,0x0B\nModule1=no bar 0x77\nModule2=|0xC\n"
              "[Module]\nModule0=def|0x01\nModule1=def|0x02\nModule2=def|0x03\nModule3=def|0x04\n");
    struct Case {
        const char* node;
        std::string params;
        std::string expected;
    };
    const std::string p = "slave.gsd;" + folder + ";baud=12";
    const std::string p2 = "slave.gsd;" + folder2 + ";baud=12";
    const Case cases[] = {
        {"S3", p, "baud=12;1321"},  // the example of the module section of node 3
        // S5: its own values, then the section "Module" where S5 has none; a value
        // without "|" adds nothing; a cut notation adds what there is
        {"S5", p2, "baud=12;A00BC04"},
        {"S9", p2, "baud=12;01020304"},  // neither Module9 nor S9 has Module0: the section "Module"
        {"S9", p, "baud=12"},            // no section at all
        {"S7", p,
         [] {
             std::string s = "baud=12;";
             for (int k = 0; k < 35; ++k) {
                 s += (k < 10 ? "0" : "") + std::to_string(k);
             }
             return s;
         }()},                                                            // key number 35 is never read
        {"S3", "slave.txt;" + folder + ";baud=12", "baud=12"},            // no GSD file named
        {"S3", "slave.gsd;" + (dir / "elsewhere").string() + ";b", "b"},  // no gsd.set
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProcessDeviceParameters(c.node, c.params, theApp().m_strDevicePath), c.expected)
            << c.node << " " << c.params;
    }
}

TEST_F(PlantSectionTest, SymbolFileProjectId) {
    test::TempDir dir;
    const std::string sym = dir.write("plc.sym", "[Info]\r\nName=x\r\nProjectId=4711-A\r\nProjectId=2\r\n").string();
    EXPECT_EQ(ProcessDeviceParameters("N", sym + ";f;rest", theApp().m_strDevicePath), "4711-A;rest");
    EXPECT_EQ(ProcessDeviceParameters("N", (dir / "missing.SYM").string() + ";f;rest", theApp().m_strDevicePath),
              ";rest");
    const std::string none = dir.write("none.sym", "nothing here\n").string();
    EXPECT_EQ(ProcessDeviceParameters("N", none, theApp().m_strDevicePath), ";");

    // A code-page character, in a file of an older tool and in a UTF-8 and a
    // UTF-16 file: each gives the same text.
    const std::string codePage = dir.write("cp.sym", "ProjectId=KH-M\xE4rz\r\n").string();
    EXPECT_EQ(ProcessDeviceParameters("N", codePage + ";f;rest", theApp().m_strDevicePath), "KH-M\xC3\xA4rz;rest");
    const std::string utf8 = dir.write("u8.sym", "ProjectId=KH-M\xC3\xA4rz\n").string();
    EXPECT_EQ(ProcessDeviceParameters("N", utf8 + ";f;rest", theApp().m_strDevicePath), "KH-M\xC3\xA4rz;rest");
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string_view("ProjectId=KH-M\xE4rz\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    const std::string wide = dir.write("u16.sym", utf16).string();
    EXPECT_EQ(ProcessDeviceParameters("N", wide + ";f;rest", theApp().m_strDevicePath), "KH-M\xC3\xA4rz;rest");
}

TEST_F(PlantSectionTest, RelativeDeviceFilesLieInTheDeviceFolder) {
    test::TempDir dir;
    dir.write("Dev/Press/Press.sym", "ProjectId=P-1\n");
    dir.write("Dev/Slave/gsd.set", "[S3]\nModule0=x|0x13,0x21\n");
    const std::string folder = (dir / "dev").string();  // lower-cased, as the set-up keeps it
    EXPECT_EQ(DeviceFilePath("press/press.sym", folder), (dir / "dev" / "press/press.sym").string());
    EXPECT_EQ(DeviceFilePath("/abs/x.sym", folder), "/abs/x.sym");
    EXPECT_EQ(DeviceFilePath("", folder), "");
    EXPECT_EQ(ProcessDeviceParameters("N", "press/press.sym;press;rest", folder), "P-1;rest");
    EXPECT_EQ(ProcessDeviceParameters("S3", "slave.gsd;slave;b", folder), "b;1321");
    EXPECT_EQ(DeviceFilePath("press/press.sym", ""), "press/press.sym");  // no device folder: as given

    // A device reader looks its folder up in the device folder of the application object it is given.
    CTarvikApp app;
    app.m_strDevicePath = folder;
    CDeviceReader devices(app);
    devices.AddDevice({1, "Press", "PLC", -1, "N", "press/press.sym;press;rest"});
    EXPECT_EQ(devices.GetAt(0).Folder(), (dir / "dev" / "press").string());
    EXPECT_TRUE(theApp().m_strDevicePath.empty());
}

}  // namespace
}  // namespace tarvik
