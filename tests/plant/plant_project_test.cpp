// The driver, device and data point sections over a real project database: the
// records come from the project exactly as the suite's editors store them.
#include "app/tarvik_app.h"
#include "plant/datapoint.h"
#include "plant/device.h"
#include "plant/driver.h"
#include "plant/logid_table.h"
#include "platform/le.h"
#include "plant_test_support.h"
#include "services/scoped_env.h"
#include "support/project_fixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

const std::array<std::uint8_t, 12> kTemplate{};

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
    CDriverReader drivers(kTemplate);
    CDeviceReader devices(kTemplate);
    CLogIDTableReader logIds;
    CDatapointReader points(kTemplate, &logIds);
    EXPECT_EQ(drivers.Generate(f.model()), 1);
    EXPECT_EQ(devices.Generate(f.model()), 1);
    EXPECT_EQ(points.Generate(devices, f.model()), 1);
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front().second;

    ASSERT_EQ(drivers.Size(), 2u * 292);
    ASSERT_EQ(devices.GetCount(), 2u);
    std::vector<std::uint8_t> b(devices.Size(), 0xFF);
    devices.Write(b, 0);
    const LeReader d{std::span<const std::uint8_t>(b)};
    EXPECT_EQ(d.u32(0), 6000003u);
    EXPECT_EQ(d.u32(12), 5000001u);
    EXPECT_EQ(d.fixedText(38, 10), "x");

    ASSERT_EQ(points.Datapoints().size(), 3u);
    EXPECT_EQ(points.Datapoints()[0].m_Entry.bAttributes, 1);  // the unit
    EXPECT_EQ(points.Datapoints()[0].m_BlockInfo.nBlockLength, 6);
    EXPECT_EQ(points.Datapoints()[1].m_BlockInfo.nOffset, 4);
    EXPECT_EQ(points.Datapoints()[2].m_Entry.PhysAddress, 7u);
    EXPECT_EQ(points.Datapoints()[2].m_Entry.eValue, 20u);
    EXPECT_EQ(points.HighestDataPointId(), 3000012u);
    EXPECT_EQ(points.Size(), 12u + 68 + 28 + 28 + 12 + 48);
    EXPECT_EQ(logIds.Size(), 16u + 12 + 4);
}

}  // namespace
}  // namespace tarvik
