// The system info record: its fields at the record table's offsets, the firmware
// classes, the remote type field, the device flags from real Hardware.xml files,
// and the late fields.
#include "plant/info_reader.h"
#include "app/tarvik_app.h"
#include "image/container.h"
#include "image/dump.h"
#include "image/system_info_decoder.h"
#include "platform/le.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

// A device folder with Device.Set and Hardware/Hardware.xml, and the project
// environment pointed at it.
class InfoDevice {
public:
    // Reset runs first, so whatever a test sets on theApp() must be set after the device is built,
    // or it is lost. An empty hardwareXml leaves Hardware.xml unwritten, while m_strHardwarePath
    // still names the folder.
    InfoDevice(std::string_view deviceSet, std::string_view hardwareXml) {
        theApp().Reset();
        m_dir.write("Plant/Project.Set", "[Config]\n");
        m_dir.write("Plant/Panel/Device.Set", deviceSet);
        if (!hardwareXml.empty()) {
            m_dir.write("Plant/Panel/Hardware/Hardware.xml", hardwareXml);
        }
        CTarvikApp& app = theApp();
        app.m_strProjectPath = (m_dir / "Plant").string();
        app.m_strDevicePath = (m_dir / "Plant/Panel").string();
        app.m_strDeviceSet = (m_dir / "Plant/Panel/Device.Set").string();
        app.m_strHardwarePath = (m_dir / "Plant/Panel/Hardware").string();
    }
    // The destructor body runs before m_dir is destroyed, so the application object lets go of the
    // paths while the folder object still exists.
    ~InfoDevice() { theApp().Reset(); }

    // Generates the record (and completes it when asked).
    std::array<std::uint8_t, 600> Record(bool complete = false, const DefaultMaskIds& defaultMasks = {}) {
        // Each call builds a new reader whose Generate draws a system ID from theApp(). The checks
        // use EXPECT because a function that returns a value cannot use gtest's ASSERT macros. The
        // array is returned by value, so it outlives the local reader.
        CInfoReader info(theApp());
        EXPECT_EQ(info.Generate(), 1);
        if (complete) {
            info.Complete(defaultMasks);
        }
        return info.Record();
    }

private:
    test::TempDir m_dir;
};

// The span does not own the bytes. The tests therefore keep the record in a local variable while
// they read it, or finish reading within one expression, as the firmware class test does.
LeReader Reader(const std::array<std::uint8_t, 600>& record) {
    return LeReader(std::span<const std::uint8_t>(record));
}

// Wraps an XML fragment in the root element, so each test states just the elements it is about.
// The result is never empty, which means InfoDevice writes a Hardware.xml for it even when the
// body is short.
std::string Hardware(std::string_view body) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<Hardware schema="1" type="T">
  <MaxResourceSize kb="1000"/>
)") + std::string(body) +
           "</Hardware>\n";
}

// With a Unicode resource this device sets all six low flag bits (0x3F); with an 8-bit resource it
// gives 0x2F. The identification has four characters, which leaves 28 bytes of its 32-byte field
// to be zero.
constexpr std::string_view kTouchPanel = R"(
  <Identification text="KP/7"/>
  <Capability name="EmbeddedRuntime" value="yes"/>
  <Capability name="PcRuntime" value="yes"/>
  <Capability name="Unicode" value="yes"/>
  <Display graphic="yes" touch="yes" width="800" height="480" colorDepth="16"/>
  <Property name="NumKeys" value="10"/>
)";

TEST(InfoReaderTest, FieldsAtTheirOffsets) {
    InfoDevice device("[Config]\nFWVersion=220\n", Hardware(kTouchPanel));
    CTarvikApp& app = theApp();
    // The firmware class follows this member, not the Device.Set text: the firmware class test
    // leaves FWVersion out of the file and still gets its classes.
    app.m_nFWVersion = 220;
    app.m_bUnicodeResource = true;
    app.m_GenTime = {13, 45, 7, 0};
    app.m_nGenYear = 2024;
    app.m_nGenMonth = 3;
    app.m_nGenDay = 9;
    // Offsets and range ends as set-up derives them from "Resource Offset" and "Resource IDs".
    for (std::size_t i = 0; i < ResKinds().size(); ++i) {
        app.m_anRangeEnds[i] = app.m_anOffsets[i] + 100 + static_cast<std::uint32_t>(i);
    }

    const auto record = device.Record();
    const LeReader r = Reader(record);
    // The ID is the system offset 8000000 plus a counter that is raised before use, so the first
    // one ends in 1, not 0.
    EXPECT_EQ(r.u32(0), 8000001u);  // the first system ID
    EXPECT_EQ(r.u16(4), 9u);
    EXPECT_EQ(r.u16(6), 0u);
    EXPECT_EQ(r.u32(8), 600u);
    EXPECT_EQ(r.u32(12), 0u);
    // Offset 16 is the image length. It is 0 in the bare record and gets its value once the whole
    // image is assembled; the inspector test reads 615 there.
    EXPECT_EQ(r.u32(16), 0u);
    EXPECT_EQ(r.u8(20), 13u);
    EXPECT_EQ(r.u8(21), 45u);
    EXPECT_EQ(r.u8(22), 7u);
    EXPECT_EQ(r.u8(23), 0u);
    EXPECT_EQ(r.u16(24), 2024u);
    EXPECT_EQ(r.u8(26), 3u);
    EXPECT_EQ(r.u8(27), 9u);
    EXPECT_EQ(r.fixedText(28, 128), "Morvin Anlagensteuerungen GmbH");
    // The last byte of the 128-byte field is checked on its own, because the text comparison alone
    // would not show that the field is filled with zeros to its end.
    EXPECT_EQ(r.u8(28 + 127), 0u);
    EXPECT_EQ(r.fixedText(156, 260), app.m_strProjectPath);
    // 156 + 260 = 416, so this fixed value directly follows the path field and also shows that the
    // path did not run over.
    EXPECT_EQ(r.u32(416), 201u);
    EXPECT_EQ(r.u32(420), 2910u);
    EXPECT_EQ(r.u32(424), 0u);
    EXPECT_EQ(r.u32(428), 0u);
    EXPECT_EQ(r.u32(432), 0u);
    // The ID range pairs: driver, device, data point, font, text, system, bitmap, mask, menu.
    EXPECT_EQ(r.u32(436), 5000000u);
    EXPECT_EQ(r.u32(440), 5000104u);
    EXPECT_EQ(r.u32(444), 6000000u);
    EXPECT_EQ(r.u32(448), 6000105u);
    EXPECT_EQ(r.u32(452), 3000000u);
    EXPECT_EQ(r.u32(456), 3000102u);
    EXPECT_EQ(r.u32(460), 7000000u);
    EXPECT_EQ(r.u32(464), 7000106u);
    EXPECT_EQ(r.u32(468), 2000000u);
    EXPECT_EQ(r.u32(472), 2000101u);
    EXPECT_EQ(r.u32(476), 8000000u);
    EXPECT_EQ(r.u32(480), 8000107u);
    EXPECT_EQ(r.u32(484), 1000000u);
    EXPECT_EQ(r.u32(488), 1000100u);
    EXPECT_EQ(r.u32(492), 4000000u);
    EXPECT_EQ(r.u32(496), 4000103u);
    // The menu pair stands apart from the other eight: those fill 436 to 499, the four late fields
    // take 500 to 515, and the menu pair comes after them.
    EXPECT_EQ(r.u32(516), 11000000u);
    EXPECT_EQ(r.u32(520), 11000110u);
    // The late fields stay 0 until Complete.
    EXPECT_EQ(r.u32(500), 0u);
    EXPECT_EQ(r.u32(504), 0u);
    EXPECT_EQ(r.u32(508), 0u);
    EXPECT_EQ(r.u32(512), 0u);
    // The device area.
    EXPECT_EQ(r.fixedText(524, 32), "KP/7");
    for (std::size_t i = 524 + 4; i < 556; ++i) {
        EXPECT_EQ(r.u8(i), 0u) << i;
    }
    EXPECT_EQ(r.fixedText(556, 32), "");
    // All six bits need m_bUnicodeResource, set above; without it bit 0x10 would be missing and
    // the value would be 0x2F.
    EXPECT_EQ(r.u32(588), 0x3Fu);
    EXPECT_EQ(r.u16(592), 800u);
    EXPECT_EQ(r.u16(594), 480u);
    EXPECT_EQ(r.u8(596), 16u);
    EXPECT_EQ(r.u8(597), 0u);
    EXPECT_EQ(r.u8(598), 0u);
    EXPECT_EQ(r.u8(599), 0u);
}

// Complete can be called again on the same record: it recomputes the end of the counted range from
// the current counter. It therefore belongs after the last system ID has been drawn, or the range
// ends too early.
TEST(InfoReaderTest, LateFieldsCountEverySystemIdOfTheRun) {
    InfoDevice device("[Config]\n", Hardware(kTouchPanel));
    CInfoReader info(theApp());
    info.Generate();
    info.Complete({4000007, 4000009});
    LeReader r = Reader(info.Record());
    EXPECT_EQ(r.u32(500), 8000000u);
    EXPECT_EQ(r.u32(504), 8000001u);  // only the record's own ID was drawn
    EXPECT_EQ(r.u32(508), 4000007u);
    EXPECT_EQ(r.u32(512), 4000009u);

    // The texts draw their IDs between Generate and Complete.
    theApp().NextSystemId();
    theApp().NextSystemId();
    info.Complete({});
    r = Reader(info.Record());
    EXPECT_EQ(r.u32(504), 8000003u);
}

// The cases stand on both sides of each boundary: 153 and 154, 209 and 210, 219 and 220. A
// comparison that is off by one changes at least one of them.
TEST(InfoReaderTest, FirmwareClassValues) {
    const struct {
        int nFWVersion;
        std::uint32_t nClass;
    } cases[] = {{151, 2730}, {153, 2730}, {154, 2810}, {209, 2810},
                 {210, 2840}, {219, 2840}, {220, 2910}, {230, 2910}};
    for (const auto& c : cases) {
        InfoDevice device("[Config]\n", Hardware(kTouchPanel));
        // Set inside the loop after the device is built, because each new InfoDevice resets the
        // application object.
        theApp().m_nFWVersion = static_cast<std::int16_t>(c.nFWVersion);
        EXPECT_EQ(Reader(device.Record()).u32(420), c.nClass) << c.nFWVersion;
    }
}

// The field has 260 bytes and keeps its last one for the terminating zero, so a path of 300
// characters loses 41. The remote type field follows another rule and may fill up without a zero.
TEST(InfoReaderTest, ProjectPathIsCutTo259Characters) {
    InfoDevice device("[Config]\n", "");
    theApp().m_strProjectPath = std::string(300, 'p');
    const auto record = device.Record();
    const LeReader r = Reader(record);
    EXPECT_EQ(r.fixedText(156, 260), std::string(259, 'p'));
    EXPECT_EQ(r.u8(156 + 259), 0u);
    EXPECT_EQ(r.u32(416), 201u);  // the field ends where it should
}

// The base unit has no display and no keys of its own, so the record can get these only from the
// remote unit that Device.Set selects. The identification is given as hex bytes instead of text.
constexpr std::string_view kBaseUnit = R"(
  <Identification hex="54 42 00 01"/>
  <Capability name="EmbeddedRuntime" value="no"/>
  <Property name="NumKeys" value="0"/>
  <RemoteUnit type="TX-K20">
    <Display graphic="no" width="20" height="4"/>
    <Property name="NumKeys" value="20"/>
  </RemoteUnit>
)";

// The remote type is copied from Device.Set into 32 bytes, cut if longer and filled with zeros if
// shorter. "TX-K20" takes 6 bytes and leaves 26 zeros.
TEST(InfoReaderTest, RemoteTypeField) {
    const std::string type32(32, 'R');
    const std::string type40 = std::string(32, 'S') + "TAILTAIL";
    const struct {
        std::string strRemoteType;
        std::string strField;  // the 32 bytes at 556
    } cases[] = {
        {"TX-K20", std::string("TX-K20") + std::string(26, '\0')},
        {type32, type32},                                             // fills the field, no terminating zero
        {type40, std::string(32, 'S')},                               // cut to its first 32 characters
        {"UNKNOWN", std::string("UNKNOWN") + std::string(25, '\0')},  // copied although unknown
        {"", std::string(32, '\0')},
    };
    for (const auto& c : cases) {
        InfoDevice device("[Config]\nRemoteType=" + c.strRemoteType + "\n", Hardware(kBaseUnit));
        const auto record = device.Record();
        // The explicit length of 32 makes the zero bytes part of the comparison; a string built
        // from the pointer alone would stop at the first zero, or run past a full field.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 556), 32), c.strField) << c.strRemoteType;
        EXPECT_EQ(Reader(record).u8(524), 0x54u);  // the identification block before it is untouched
    }
}

// The lookup ignores case: "tx-k20" in Device.Set finds the unit "TX-K20" in Hardware.xml. That
// display states no colorDepth, so the byte at 596 stays 0.
TEST(InfoReaderTest, RemoteUnitGivesKeysAndDisplay) {
    InfoDevice device("[Config]\nRemoteType=tx-k20\n", Hardware(kBaseUnit));
    const auto record = device.Record();
    const LeReader r = Reader(record);
    EXPECT_EQ(r.u32(588), 0x04u);  // keys of the remote unit; a text display: no graphics flag
    EXPECT_EQ(r.u16(592), 20u);
    EXPECT_EQ(r.u16(594), 4u);
    EXPECT_EQ(r.u8(596), 0u);
    EXPECT_EQ(r.fixedText(556, 32), "tx-k20");  // as Device.Set spells it
}

// The cases separate most bits: 0x02 is a graphic display, 0x04 a NumKeys above 0, 0x08 the
// embedded runtime and 0x10 depends on the Unicode resource. Touch and PcRuntime appear together
// and give 0x01 and 0x20, so 0x21 in the text display case.
TEST(InfoReaderTest, DeviceFlagsFromTheConfiguration) {
    const struct {
        const char* pszName;
        std::string strXml;
        std::string strDeviceSet;
        bool bUnicodeResource;
        std::uint32_t nFlags;
        std::uint16_t nWidth;
    } cases[] = {
        {"touch panel, unicode resource", Hardware(kTouchPanel), "[Config]\n", true, 0x3F, 800},
        {"unicode device, 8-bit resource", Hardware(kTouchPanel), "[Config]\n", false, 0x2F, 800},
        {"NumKeys 0", Hardware(R"(<Display graphic="yes" width="320" height="240" colorDepth="8"/>
                     <Property name="NumKeys" value="0"/>)"),
         "[Config]\n", false, 0x02, 320},
        {"no NumKeys, text display", Hardware(R"(<Display graphic="no" touch="yes" width="40" height="2"/>
                     <Capability name="PcRuntime" value="yes"/>)"),
         "[Config]\n", false, 0x21, 40},
        {"built-in display ignores RemoteType",
         Hardware(std::string(R"(<Display graphic="yes" width="320" height="240" colorDepth="8"/>)") +
                  std::string(kBaseUnit.substr(kBaseUnit.find("<RemoteUnit")))),
         "[Config]\nRemoteType=TX-K20\n", false, 0x02, 320},
        {"no display, no remote unit", Hardware(R"(<Capability name="EmbeddedRuntime" value="yes"/>)"), "[Config]\n",
         false, 0x08, 0},
    };
    for (const auto& c : cases) {
        InfoDevice device(c.strDeviceSet, c.strXml);
        theApp().m_bUnicodeResource = c.bUnicodeResource;
        const auto record = device.Record();
        const LeReader r = Reader(record);
        EXPECT_EQ(r.u32(588), c.nFlags) << c.pszName;
        EXPECT_EQ(r.u16(592), c.nWidth) << c.pszName;
        // The field stays empty even where Device.Set names TX-K20, because a device with its own
        // display takes nothing from the remote unit.
        EXPECT_EQ(r.fixedText(556, 32), "") << c.pszName;
    }
}

// Without Hardware.xml even the remote type is not copied, although an unknown type is copied when
// the file exists. Generate still succeeds, and the fields before offset 524 are filled as usual.
TEST(InfoReaderTest, NoHardwareDescriptionLeavesTheDeviceAreaZero) {
    InfoDevice device("[Config]\nRemoteType=TX-K20\n", "");
    const auto record = device.Record();
    for (std::size_t i = 524; i < 600; ++i) {
        EXPECT_EQ(record[i], 0u) << i;
    }
    EXPECT_EQ(Reader(record).u32(416), 201u);
}

// The record draws its ID from the application object it is given, and its late
// fields count that object's system IDs and carry the default masks handed to it.
TEST(InfoReaderTest, TheRecordReadsTheApplicationObjectItIsGiven) {
    InfoDevice device("[Config]\n", Hardware(kTouchPanel));
    CTarvikApp app;  // the same device, its own ID counter and offsets
    app.m_strProjectPath = theApp().m_strProjectPath;
    app.m_strDevicePath = theApp().m_strDevicePath;
    app.m_strDeviceSet = theApp().m_strDeviceSet;
    app.m_strHardwarePath = theApp().m_strHardwarePath;
    // An offset that differs from the global one makes the source of each ID visible: a value
    // starting with 8000000 would have come from theApp().
    app.m_anOffsets[static_cast<int>(ResKind::System)] = 8100000;
    CInfoReader info(app);
    EXPECT_EQ(info.Generate(), 1);
    app.NextSystemId();  // a later section's record
    info.Complete({4000007, 4000009});
    const LeReader r = Reader(info.Record());
    EXPECT_EQ(r.u32(0), 8100001u);
    EXPECT_EQ(r.u32(500), 8100000u);
    EXPECT_EQ(r.u32(504), 8100002u);
    EXPECT_EQ(r.u32(508), 4000007u);
    EXPECT_EQ(r.u32(512), 4000009u);
    // No draw may reach the global counter, or two application objects would disturb each other's
    // numbering.
    EXPECT_EQ(theApp().m_nSystemIdCounter, 0u);
}

TEST(InfoReaderTest, WriteCopiesTheRecordAndAdvances) {
    InfoDevice device("[Config]\n", Hardware(kTouchPanel));
    CInfoReader info(theApp());
    info.Generate();
    EXPECT_EQ(info.Size(), 600u);
    std::array<std::uint8_t, 600> out{};
    LeWriter w{std::span<std::uint8_t>(out)};
    // The position is a running total, not an index into the buffer: the buffer holds just 600
    // bytes, the bytes land at its start, and 1000 + 600 is returned.
    EXPECT_EQ(info.Write(w, 1000), 1600u);
    EXPECT_EQ(out, info.Record());
}

// The inspector reads the record at the offsets the writer uses.
TEST(InfoReaderTest, TheInspectorDecodesTheRecordAsWritten) {
    InfoDevice device("[Config]\nRemoteType=TX-K20\n", Hardware(kBaseUnit));
    theApp().m_nFWVersion = 210;
    CInfoReader info(theApp());
    info.Generate();
    info.Complete({});
    // The image is the 600-byte record plus 15 bytes for the end marker and trailer, which gives
    // the length 615 expected below.
    std::vector<std::uint8_t> image(600 + 15, 0xFF);
    LeWriter w{std::span<std::uint8_t>(image)};
    w.bytes(0, std::span<const std::uint8_t>(info.Record()));
    WriteEndMarker(w, 600);
    WriteTrailer(w);
    // This has to follow the copy of the record. The length lies at offset 16 inside it, so
    // copying the record afterwards would put the 0 back, and the checksum must cover the finished
    // bytes.
    StoreLengthAndChecksum(image);

    const SectionDecoder decoders[] = {{RES_TYPE_SYSTEM_INFO, DecodeSystemInfo}};
    const ImageInspection inspection = InspectImage(image, decoders);
    EXPECT_TRUE(inspection.valid()) << inspection.astrProblems.front();
    // ASSERT stops the test here, because the next lines index the first record and dereference
    // its optional decoding.
    ASSERT_EQ(inspection.records.size(), 1u);
    ASSERT_TRUE(inspection.records[0].decoding.has_value());
    const RecordDecoding& decoding = *inspection.records[0].decoding;
    EXPECT_TRUE(decoding.astrProblems.empty());
    // Returns a pointer into the decoding's own list, or null when no field has that name, so that
    // the loop below can report the missing name.
    const auto field = [&](std::string_view name) -> const DecodedField* {
        for (const DecodedField& f : decoding.fields) {
            if (f.strName == name) {
                return &f;
            }
        }
        return nullptr;
    };
    const struct {
        const char* pszName;
        std::size_t nOffset;
        // A JSON value lets one table hold both numbers and texts, in the same form as the decoded
        // fields.
        nlohmann::ordered_json value;
    } cases[] = {
        {"image length", 16, 615},
        {"manufacturer", 28, "Morvin Anlagensteuerungen GmbH"},
        {"resource file", 156, theApp().m_strProjectPath},
        {"fixed value (201)", 416, 201},
        {"firmware class", 420, 2840},
        {"first driver ID", 436, 5000000},
        {"first menu ID", 516, 11000000},
        {"counted ID range start", 500, 8000000},
        {"counted ID range end", 504, 8000001},
        {"remote type", 556, "TX-K20"},
        {"device flags", 588, 4},
        {"display value 1", 592, 20},
        {"display value 2", 594, 4},
    };
    for (const auto& c : cases) {
        const DecodedField* f = field(c.pszName);
        ASSERT_NE(f, nullptr) << c.pszName;
        EXPECT_EQ(f->nOffset, c.nOffset) << c.pszName;
        EXPECT_EQ(f->value, c.value) << c.pszName;
    }
}

}  // namespace
}  // namespace tarvik
