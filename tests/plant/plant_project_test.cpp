// The driver, device and data point sections over a real project database: the
// records come from the project exactly as the suite's editors store them.
#include "app/tarvik_app.h"
#include "image/section.h"
#include "plant/datapoint.h"
#include "plant/device.h"
#include "plant/driver.h"
#include "plant/logid_table.h"
#include "plant_test_support.h"
#include "platform/le.h"
#include "services/scoped_env.h"
#include "support/damaged_database.h"
#include "support/project_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Generates the sections in the order drivers, devices, data points; the last one is handed the
// device reader. An ID in a section is the offset of its kind plus the number in the project, so
// driver 1 becomes 5000001, device 3 becomes 6000003 and data point 12 becomes 3000012. `theApp()`
// is shared by the whole process, so it is reset before anything is read, and the registry file in
// the temporary folder names the folder of the driver plug-ins.
TEST(PlantProjectTest, DriversDevicesAndDataPointsFromTheDatabase) {
    theApp().Reset();
    test::TempDir config;
    config.write("KestaSoft/registry.ini", "[SOFTWARE\\KestaSoft]\nDEVICE=" + test::DriverBinDir() + "\n");
    test::ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
    test::PlantLog log;
    test::ProjectFixture f(R"json({
      "drivers": [{"number": 1, "name": "Serial", "type": "RS232", "secondText": "9600", "parameters": "8N1",
                   "dll": "SIMPLC"},
                  {"number": 2, "name": "Old bus", "type": "OLD", "dll": "OLDPLC"}],
      "devices": [{"number": 3, "name": "Press", "type": "PLC", "driver": 1, "node": "N3", "parameters": "p;;x"},
                  {"number": 4, "name": "Oven", "type": "OLD", "driver": 2, "node": "N4", "parameters": ""}],
      "dataPoints": [
        {"id": 10, "name": "Speed", "type": 16, "device": 3, "argA": "M10", "argB": "WORD", "unit": "rpm",
         "logicalId": 3},
        {"id": 11, "name": "Torque", "type": 16, "device": 3, "argA": "M12", "argB": "WORD"},
        {"id": 12, "name": "Heat", "type": 16, "device": 4, "argA": "R7", "argB": "WORD", "eValue": "20"}]
    })json");
    CDriverReader drivers(theApp());
    CDeviceReader devices(theApp());
    CLogIDTableReader logIds{theApp()};
    CDatapointReader points(theApp(), &logIds);
    EXPECT_EQ(drivers.Generate(f.model()), 1);
    EXPECT_EQ(devices.Generate(f.model()), 1);
    EXPECT_EQ(points.Generate(devices, f.model()), 1);
    // The streamed text is evaluated only when the expectation fails, so `front()` is not called
    // on an empty list.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front().second;

    ASSERT_EQ(drivers.Size(), 2u * 292);
    ASSERT_EQ(devices.GetCount(), 2u);
    // The 0xFF fill keeps a field that `Write` leaves out from passing as a plausible zero.
    std::vector<std::uint8_t> b(devices.Size(), 0xFF);
    LeWriter w(b);
    devices.Write(w, 0);
    const LeReader d{std::span<const std::uint8_t>(b)};
    EXPECT_EQ(d.u32(0), 6000003u);
    EXPECT_EQ(d.u32(12), 5000001u);
    // Of the parameters "p;;x", the text field at byte 38 holds just the "x".
    EXPECT_EQ(d.fixedText(38, 10), "x");

    ASSERT_EQ(points.Datapoints().size(), 3u);
    EXPECT_EQ(points.Datapoints()[0].m_Entry.bAttributes, 1);  // the unit
    EXPECT_EQ(points.Datapoints()[0].m_BlockInfo.nBlockLength, 6);
    EXPECT_EQ(points.Datapoints()[1].m_BlockInfo.nOffset, 4);
    // The argument "R7" arrives as the number 7, and the text "20" in the next check as the number
    // 20.
    EXPECT_EQ(points.Datapoints()[2].m_Entry.PhysAddress, 7u);
    EXPECT_EQ(points.Datapoints()[2].m_Entry.eValue, 20u);
    EXPECT_EQ(points.HighestDataPointId(), 3000012u);
    EXPECT_EQ(points.Size(), 12u + 68 + 28 + 28 + 12 + 48);
    EXPECT_EQ(logIds.Size(), 16u + 12 + 4);
}

// The three sections collect from the project they are given and read the
// application object they are given, not the process's: its ID offsets and its
// record header template. The build step writes them through the bounded section write.
TEST(PlantProjectTest, TheSectionsReadTheApplicationObjectTheyAreGiven) {
    theApp().Reset();
    test::TempDir config;
    config.write("KestaSoft/registry.ini", "[SOFTWARE\\KestaSoft]\nDEVICE=" + test::DriverBinDir() + "\n");
    test::ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
    test::PlantLog log;
    test::ProjectFixture f(R"json({
      "drivers": [{"number": 1, "name": "Serial", "type": "RS232", "dll": "SIMPLC"}],
      "devices": [{"number": 3, "name": "Press", "type": "PLC", "driver": 1, "node": "N3", "parameters": ""}],
      "dataPoints": [{"id": 10, "name": "Speed", "type": 16, "device": 3, "argA": "M10", "argB": "WORD"}]
    })json");
    // The offsets of this local object differ from those the first test sees through `theApp()`. A
    // section that still read the process's object would give driver 1 the ID 5000001 instead of
    // 5100001.
    CTarvikApp app;
    app.m_anOffsets[static_cast<int>(ResKind::Driver)] = 5100000;
    app.m_anOffsets[static_cast<int>(ResKind::Device)] = 6200000;
    app.m_anOffsets[static_cast<int>(ResKind::DataPoint)] = 3300000;
    app.m_HdrTemplate[6] = 0x5A;  // the reserved field of every record header
    CLogIDTableReader logIds(app);
    CDriverReader drivers(app, &f.model());
    CDeviceReader devices(app, &f.model());
    CDatapointReader points(app, &logIds, &devices, &f.model());
    // This order serves both for generating and for writing. The data point section holds a
    // pointer to the device section, so the devices must come before it.
    CSectionGenerator* const sections[] = {&drivers, &devices, &points};
    // The image starts with the overhead alone and grows by the `Size()` of each generated
    // section. The later check of `nPos` therefore shows that the sections wrote exactly as many
    // bytes as they announced.
    std::vector<std::uint8_t> image(kImageOverhead, kImageFill);
    for (CSectionGenerator* section : sections) {
        EXPECT_EQ(section->Generate(), 1);
        image.resize(image.size() + section->Size(), kImageFill);
    }
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front().second;
    std::uint32_t nPos = 0;
    for (CSectionGenerator* section : sections) {
        // The position returned by one write is the start of the next section. The sections lie
        // end to end, which is why the offsets below are plain sums of `Size()`.
        const SectionWriteResult result = WriteSection(*section, "plant", image, nPos);
        EXPECT_TRUE(result.bOk) << result.strError;
        nPos = result.nPos;
    }
    EXPECT_EQ(nPos, image.size() - kImageOverhead);
    const LeReader r{std::span<const std::uint8_t>(image)};
    EXPECT_EQ(r.u32(0), 5100001u);  // the driver
    // Byte 6 is the low byte of this little-endian field, so 0x5A also means that byte 7 is zero.
    EXPECT_EQ(r.u16(6), 0x5Au);
    const std::uint32_t nDevice = drivers.Size();
    EXPECT_EQ(r.u32(nDevice), 6200003u);
    EXPECT_EQ(r.u16(nDevice + 6), 0x5Au);
    EXPECT_EQ(r.u32(nDevice + 12), 5100001u);  // the device's driver
    const std::uint32_t nPoints = nDevice + devices.Size();
    EXPECT_EQ(r.u32(nPoints), 3300010u);  // the data point container
    EXPECT_EQ(r.u16(nPoints + 6), 0x5Au);
    EXPECT_EQ(points.HighestDataPointId(), 3300010u);
    // The key is the decimal text of the ID with the offset added: 3300000 + 10.
    EXPECT_EQ(points.Names().mapNames.Find("3300010"), std::optional<std::string_view>("Speed"));
    EXPECT_FALSE(theApp().m_mapDataPointIds.Contains("3300010"));  // the names are the section's result
}

// The data point section reads each data point as the packed record carries it,
// whether its texts are taken as they are stored (plain ASCII within the field) or
// read back from the record (cut to the field, a NUL inside, outside ASCII).
TEST(PlantProjectTest, TheSectionReadsEveryDataPointAsItsRecordCarriesIt) {
    // No drivers are needed, because this test stops at the source of the data points and
    // generates no section.
    test::ProjectFixture f(R"json({
      "devices": [{"number": 3, "name": "Press", "type": "PLC"}],
      "dataPoints": [
        {"id": 1, "name": "Plain", "type": 16, "device": 3, "unit": "rpm", "eValue": "7", "logicalId": 4},
        {"id": 2, "name": "Long", "type": 16, "device": 3},
        {"id": 3, "name": "Nul", "type": 16, "device": 3},
        {"id": 4, "name": "Umlaut", "type": 16, "device": 3},
        {"id": 5, "name": "Edge", "type": 16, "device": 3}]
    })json");
    // These lengths probe the field limits: data point 2 gets one character more (31 and 17), data
    // point 5 exactly 30 and 16.
    const std::string thirty(30, 'n'), sixteen(16, 'v');
    for (const std::string& sql :
         {fmt::format("UPDATE data_points SET name = '{}x', sig_max = '{}v' WHERE id = 2", thirty, sixteen),
          std::string("UPDATE data_points SET unit = 'k' || char(0) || 'g' WHERE id = 3"),
          std::string("UPDATE data_points SET description = 'Gr' || char(252) || char(937) WHERE id = 4"),
          fmt::format("UPDATE data_points SET name = '{}', meas_min = '{}', self_defined = 1 WHERE id = 5", thirty,
                      sixteen)}) {
        ASSERT_TRUE(test::ExecuteOn(f.databaseFile(), sql)) << sql;
    }
    std::vector<DataPointRecord> records;
    {
        // A second opening of the same project delivers the packed records, the reference for what
        // the source returns.
        auto other = f.openAnother();
        DataPointRecord r;
        // The argument 1 asks for the first record and 0 for the next one. The loop ends at the
        // first result that is not `kDelivered`.
        for (int first = 1; other->GetDataPoint(first, r) == kDelivered; first = 0)
            records.push_back(r);
    }
    ASSERT_EQ(records.size(), 5u);
    const DataPointSource source = ProjectDataPointSource(f.model());
    DataPointFields got;
    // `got` is reused on purpose of the comparison: data point 1 has a unit, an eValue and a
    // logical ID that data point 2 lacks, so a field that is not overwritten shows up as a
    // mismatch.
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(source.getDataPoint(i == 0 ? 1 : 0, got), kDelivered);
        const DataPointRecord& r = records[i];
        EXPECT_EQ(got.nId, r.number());
        EXPECT_EQ(got.strName, r.name());
        EXPECT_EQ(got.strDescription, r.description());
        // The record marks a self-defined point with the character '8' and others with 0, while
        // the source has a bool. Data point 5 is the one updated to 1.
        EXPECT_EQ(got.bSelfDefined ? '8' : 0, r.selfDefinedMarker());
        EXPECT_EQ(got.strDefinition, r.definitionText());
        EXPECT_EQ(got.nType, r.dataType());
        EXPECT_EQ(got.nDevice, r.deviceNumber());
        EXPECT_EQ(got.strEValue, r.eValue());
        EXPECT_EQ(got.strSigMin, r.sigMin());
        EXPECT_EQ(got.strSigMax, r.sigMax());
        EXPECT_EQ(got.strMeasMin, r.measMin());
        EXPECT_EQ(got.strMeasMax, r.measMax());
        EXPECT_EQ(got.strUnit, r.unit());
        EXPECT_EQ(got.nAccessType, r.accessType());
        EXPECT_EQ(got.nElementCount, r.elementCount());
        EXPECT_EQ(got.nLogicalId, r.logicalId());
    }
    EXPECT_EQ(got.strName, thirty);  // the last one: at the limit, taken as stored
    // A sixth request finds no data point left.
    EXPECT_NE(source.getDataPoint(0, got), kDelivered);
    // The cut and the NUL as the record has them.
    EXPECT_EQ(records[1].name(), thirty);
    EXPECT_EQ(records[2].unit(), "k");
}

}  // namespace
}  // namespace tarvik
