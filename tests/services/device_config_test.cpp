// The device configuration over the shipped device descriptions and small
// files of faults: display or none, remote units, keys, integer properties,
// firmware-dependent values, and malformed files reported with their line.
#include "services/device_config.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarvik {
namespace {

using test::TempDir;

// Loads hardware descriptions from shipped folders, temporary folders and inline XML, then checks
// the resulting configuration or the exact error text. GetDeviceConfig starts from a folder and
// looks for the file in it, while ParseDeviceConfig takes the XML itself and a path that appears
// in front of its messages. Both take the firmware version, which decides which elements of the
// XML apply. A null result with an empty error means there is no file; a null result with a text
// means the file has a fault.
const std::filesystem::path kExamples = std::filesystem::path(TARVIK_SOURCE_DIR) / "examples" / "hardware";

// The EXPECT here records a failed load but still returns the null pointer, because the ASSERT
// macros can't be used in a function that returns a value. Callers therefore have to assert the
// pointer themselves before they use it.
std::shared_ptr<const DeviceConfig> load(const std::string& name, double fw) {
    // A start value other than empty shows in the failure message whether the loader wrote to the
    // string at all.
    std::string error = "unset";
    auto config = GetDeviceConfig(kExamples / name, fw, &error);
    EXPECT_TRUE(config) << error;
    return config;
}

TEST(DeviceConfig, ColourTouchPanelWithDisplayAndKeys) {
    const auto config = load("KP-700T", 2.10);
    ASSERT_TRUE(config);
    const DisplayDescription* display = config->Display();
    // Display() hands out a plain pointer that is null for a device without a display, so the test
    // must stop here before the fields are read.
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display->bGraphic);
    EXPECT_TRUE(display->bTouch);
    EXPECT_EQ(display->nWidth, 800);
    EXPECT_EQ(display->nHeight, 480);
    EXPECT_EQ(display->nColorDepth, 16);
    EXPECT_EQ(config->Type(), "KP-700T");
    EXPECT_TRUE(config->Capability1());
    EXPECT_FALSE(config->Capability2());
    EXPECT_TRUE(config->UnicodeCapable());
    EXPECT_EQ(config->MaxResourceKB(), 4096u);
    EXPECT_EQ(config->SelfDefinedAreaBytes(), 65536u);
    // Property names are matched without regard to case, as the next line shows with another
    // spelling.
    EXPECT_EQ(config->IntProperty("NumKeys"), 10);
    EXPECT_EQ(config->IntProperty("numkeys"), 10);
    // A property that the file doesn't name gives nullopt, which differs from a property present
    // with the value 0.
    EXPECT_EQ(config->IntProperty("NumFans"), std::nullopt);
    // key codes present and absent
    ASSERT_NE(config->Key(0x70), nullptr);
    EXPECT_EQ(config->Key(0x70)->strName, "F1");
    EXPECT_NE(config->Key(0x0D), nullptr);
    EXPECT_EQ(config->Key(0x78), nullptr);
    // 0x0170 has the same low byte as F1's code 0x70. The lookup has to compare the whole 16-bit
    // code; cut to one byte, this would find F1.
    EXPECT_EQ(config->Key(0x0170), nullptr);
    EXPECT_EQ(config->RemoteUnitByType("TX-K20"), nullptr);
    // "KP-700T/800x480/16", zero after
    const std::array<std::uint8_t, 32> id = {'K', 'P', '-', '7', '0', '0', 'T', '/', '8', '0', '0',
                                             'x', '4', '8', '0', '/', '1', '6', 0,   0,   0,   0,
                                             0,   0,   0,   0,   0,   0,   0,   0,   0,   0};
    // The text takes 18 bytes and the other 14 are zero. The comparison covers the whole 32-byte
    // block, so stray bytes in the padding would fail too.
    EXPECT_EQ(config->IdentificationBlock(), id);
}

TEST(DeviceConfig, ValuesFollowTheFirmwareVersion) {
    struct Case {
        double fw;
        bool unicode;
        std::uint32_t maxKB;
        std::uint32_t areaBytes;
    };
    // The rows sit just below and exactly at each change: Unicode starts at 1.60, the larger area
    // at 2.10 and the larger resource size at 2.20. A value holds from its version on, so 2.09
    // still has 47104 bytes and 2.10 has 65536.
    const Case cases[] = {
        {0.0, false, 4096, 47104}, {1.51, false, 4096, 47104}, {1.59, false, 4096, 47104},
        {1.60, true, 4096, 47104}, {2.09, true, 4096, 47104},  {2.10, true, 4096, 65536},
        {2.19, true, 4096, 65536}, {2.20, true, 8192, 65536},  {3.00, true, 8192, 65536},
    };
    for (const Case& c : cases) {
        const auto config = load("KP-700T", c.fw);
        ASSERT_TRUE(config);
        EXPECT_EQ(config->UnicodeCapable(), c.unicode) << c.fw;
        EXPECT_EQ(config->MaxResourceKB(), c.maxKB) << c.fw;
        EXPECT_EQ(config->SelfDefinedAreaBytes(), c.areaBytes) << c.fw;
    }
}

// Firmware 1.54 is below what the TX-K8 remote unit needs, so the first part of the test sees that
// unit as unknown and the later load at 2.10 finds it.
TEST(DeviceConfig, BaseUnitWithoutDisplayAndItsRemoteUnits) {
    const auto config = load("TB-100", 1.54);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->Display(), nullptr);
    EXPECT_EQ(config->Key(0x70), nullptr);
    // NumKeys present as 0
    EXPECT_EQ(config->IntProperty("NumKeys"), 0);
    EXPECT_FALSE(config->Capability1());
    EXPECT_FALSE(config->Capability2());
    EXPECT_FALSE(config->UnicodeCapable());
    EXPECT_EQ(config->MaxResourceKB(), 512u);
    EXPECT_EQ(config->SelfDefinedAreaBytes(), 16384u);
    // Eight bytes are given and the language fills the other 24 with zero. A 0x01 follows the zero
    // after "TB-100", so the block must be handled as raw bytes; treating it as a zero-terminated
    // string would lose that last byte.
    const std::array<std::uint8_t, 32> id = {0x54, 0x42, 0x2D, 0x31, 0x30, 0x30, 0x00, 0x01};
    EXPECT_EQ(config->IdentificationBlock(), id);

    const RemoteUnit* remote = config->RemoteUnitByType("tx-k20");  // found ignoring case
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->Type(), "TX-K20");
    // The remote unit's folder lies below that of its base unit, not beside it.
    EXPECT_EQ(remote->HardwareFolder(), kExamples / "TB-100" / "TX-K20");
    ASSERT_NE(remote->Display(), nullptr);
    EXPECT_FALSE(remote->Display()->bGraphic);
    EXPECT_FALSE(remote->Display()->bTouch);
    EXPECT_EQ(remote->Display()->nWidth, 20);
    EXPECT_EQ(remote->Display()->nHeight, 4);
    // The character display has a colour depth of 0, and its width and height are 20 by 4, unlike
    // the 800 by 480 of the graphic panel.
    EXPECT_EQ(remote->Display()->nColorDepth, 0);
    EXPECT_EQ(remote->IntProperty("NumKeys"), 20);
    ASSERT_NE(remote->Key(0x39), nullptr);
    EXPECT_EQ(remote->Key(0x39)->strName, "9");
    EXPECT_EQ(remote->Key(0x74), nullptr);

    // a remote type the configuration does not know, and one that needs a later firmware
    EXPECT_EQ(config->RemoteUnitByType("TX-K40"), nullptr);
    // An empty type name matches no unit rather than the first one.
    EXPECT_EQ(config->RemoteUnitByType(""), nullptr);
    EXPECT_EQ(config->RemoteUnitByType("TX-K8"), nullptr);
    // The same folder is read with another firmware while the first configuration is still held. A
    // result kept from the first load must not be handed out here, or TX-K8 would stay unknown.
    const auto later = load("TB-100", 2.10);
    ASSERT_TRUE(later);
    ASSERT_NE(later->RemoteUnitByType("TX-K8"), nullptr);
    EXPECT_EQ(later->RemoteUnitByType("TX-K8")->IntProperty("NumKeys"), 8);
    EXPECT_EQ(later->RemoteUnits().size(), 2u);
}

// On a file system that tells case apart, the names asked for differ from those on disk at the
// folder, the file and the remote unit's folder.
TEST(DeviceConfig, FolderAndFileFoundIgnoringCase) {
    TempDir dir;
    dir.write("dev/hardware/HARDWARE.XML", test::readBytes(kExamples / "TB-100" / "Hardware.xml"));
    std::filesystem::create_directories(dir / "dev/hardware/tx-k20");
    std::string error = "unset";
    const auto config = GetDeviceConfig(dir / "dev/Hardware", 1.54, &error);
    ASSERT_TRUE(config) << error;
    // The path reported is the one that exists on disk, not the spelling the caller passed in.
    EXPECT_EQ(config->File(), dir / "dev/hardware/HARDWARE.XML");
    // the remote unit's folder is found as it exists on disk
    EXPECT_EQ(config->RemoteUnitByType("TX-K20")->HardwareFolder(), dir / "dev/hardware/tx-k20");
}

TEST(DeviceConfig, NoFileIsNoConfigurationAndNoError) {
    TempDir dir;
    std::filesystem::create_directories(dir / "Hardware");
    // The start value shows that the loader clears the string when there is no file, so callers
    // can rely on an empty text to mean "nothing to report". The later calls reuse the string that
    // is already empty.
    std::string error = "unset";
    EXPECT_EQ(GetDeviceConfig(dir / "Hardware", 1.54, &error), nullptr);
    EXPECT_EQ(error, "");
    EXPECT_EQ(GetDeviceConfig(dir / "NoSuchFolder", 1.54, &error), nullptr);
    EXPECT_EQ(error, "");
    std::filesystem::create_directories(dir / "Dir/Hardware.xml");  // a folder of that name is no file
    EXPECT_EQ(GetDeviceConfig(dir / "Dir", 1.54, &error), nullptr);
    EXPECT_EQ(error, "");
}

TEST(DeviceConfig, MalformedXmlReportedWithFileLineAndPosition) {
    TempDir dir;
    const auto file = dir.write("Hardware/Hardware.xml",
                                "<?xml version=\"1.0\"?>\n"
                                "<Hardware>\n"
                                "  <MaxResourceSize kb=\"512\"/>\n"
                                "  <Display graphic=\"yes\" width=\"320\"\n"
                                "  <Key code=\"1\"/>\n"
                                "</Hardware>\n");
    std::string error;
    EXPECT_EQ(GetDeviceConfig(dir / "Hardware", 1.54, &error), nullptr);
    // The message starts with the full path of the file that was read, which is what the write
    // call returned.
    EXPECT_EQ(error, file.string() + ": line 5, position 3: Error parsing start element tag");
}

TEST(DeviceConfig, SchemaFaultsReportedWithTheirLine) {
    struct Case {
        const char* body;  // the lines after "<Hardware>" (line 1); the fault is on line 2
        const char* reason;
    };
    const Case cases[] = {
        {"<Displey graphic=\"yes\"/>", "line 2, position 1: unknown element <Displey> in <Hardware>"},
        {"<Display graphic=\"yes\" widht=\"5\"/>", "line 2, position 1: unknown attribute 'widht' of <Display>"},
        {"<Display graphic=\"maybe\"/>", "line 2, position 1: graphic=\"maybe\" of <Display> is neither yes nor no"},
        {"<Display width=\"10\"/>", "line 2, position 1: <Display> needs the attribute 'graphic'"},
        {"<Display graphic=\"yes\" width=\"70000\"/>",
         "line 2, position 1: width=\"70000\" of <Display> is no number from 0 to 65535"},
        {"  <Key code=\"0x10000\"/>", "line 2, position 3: code=\"0x10000\" of <Key> is no number from 0 to 65535"},
        {"<Property name=\"NumKeys\" value=\"many\"/>",
         "line 2, position 1: value=\"many\" of <Property> is no number from -2147483648 to 2147483647"},
        {"<Capability name=\"Colour\" value=\"yes\"/>",
         "line 2, position 1: unknown capability \"Colour\" (EmbeddedRuntime, PcRuntime or Unicode)"},
        {"<Key code=\"1\" fromFirmware=\"two\"/>",
         "line 2, position 1: fromFirmware 'two' is no firmware version (like 2.10)"},
        {"<SelfDefinedArea bytes=\"1001\"/>",
         "line 2, position 1: bytes=\"1001\" of <SelfDefinedArea> is no multiple of 4"},
        {"<SelfDefinedArea bytes=\"4294967296\"/>",
         "line 2, position 1: bytes=\"4294967296\" of <SelfDefinedArea> is no number from 4 to 16777216"},
        {"<Identification text=\"123456789012345678901234567890123\"/>",
         "line 2, position 1: <Identification> has 33 bytes, at most 32 fit"},
        {"<Identification hex=\"4G\"/>",
         "line 2, position 1: hex \"4G\" of <Identification> holds a character that is no hex digit"},
        {"<RemoteUnit type=\"X\" folder=\"../../etc\"/>",
         "line 2, position 1: folder \"../../etc\" of <RemoteUnit> must stay below the Hardware folder"},
        {"<RemoteUnit type=\"X\" folder=\"/etc\"/>",
         "line 2, position 1: folder \"/etc\" of <RemoteUnit> must be a folder name below the Hardware folder"},
        {"<RemoteUnit type=\"X\">\n<Capability name=\"Unicode\" value=\"yes\"/></RemoteUnit>",
         "line 3, position 1: unknown element <Capability> in <RemoteUnit>"},
    };
    for (const Case& c : cases) {
        const std::string xml = std::string("<Hardware>\n") + c.body + "\n<MaxResourceSize kb=\"512\"/>\n</Hardware>\n";
        std::string error;
        EXPECT_EQ(ParseDeviceConfig(xml, "/hw/Hardware.xml", 2.10, &error), nullptr) << c.body;
        EXPECT_EQ(error, std::string("/hw/Hardware.xml: ") + c.reason) << c.body;
    }
}

TEST(DeviceConfig, FileLevelFaults) {
    std::string error;
    // This document has no size element either, yet the message is about the root, so the root is
    // checked first.
    EXPECT_EQ(ParseDeviceConfig("<Device/>", "/hw/Hardware.xml", 1.54, &error), nullptr);
    EXPECT_EQ(error, "/hw/Hardware.xml: line 1, position 1: the root element is <Device>, not <Hardware>");
    EXPECT_EQ(ParseDeviceConfig("", "/hw/Hardware.xml", 1.54, &error), nullptr);
    EXPECT_EQ(error, "/hw/Hardware.xml: line 1, position 1: No document element found");
    // The content would be valid apart from the schema number; an unknown version is refused
    // instead of being read as far as possible.
    EXPECT_EQ(ParseDeviceConfig("<Hardware schema=\"2\"><MaxResourceSize kb=\"1\"/></Hardware>", "/hw/Hardware.xml",
                                1.54, &error),
              nullptr);
    EXPECT_EQ(error, "/hw/Hardware.xml: line 1, position 1: schema version 2 is not known (1 is)");
    // the size must be known for the firmware of the run
    const char* xml = "<Hardware>\n  <MaxResourceSize kb=\"1024\" fromFirmware=\"2.10\"/>\n</Hardware>";
    EXPECT_NE(ParseDeviceConfig(xml, "/hw/Hardware.xml", 2.10, &error), nullptr);
    // The string still held the schema message from the call before, so this shows that a
    // successful parse clears it.
    EXPECT_EQ(error, "");
    EXPECT_EQ(ParseDeviceConfig(xml, "/hw/Hardware.xml", 1.54, &error), nullptr);
    EXPECT_EQ(error, "/hw/Hardware.xml: line 1, position 1: no <MaxResourceSize> applies to firmware 1.54");
}

// The lower bound is inclusive and the upper one exclusive. At 1.60 both size elements apply and
// the later one gives 200; at 2.00 the second one drops out and the size falls back to 100.
// Versions are compared as numbers, so "1.6" equals 1.60 and "2" equals 2.00.
TEST(DeviceConfig, LaterApplyingElementWinsAndConditionsBound) {
    const char* xml =
        "<Hardware>\n"
        "  <MaxResourceSize kb=\"100\"/>\n"
        "  <MaxResourceSize kb=\"200\" fromFirmware=\"1.60\" belowFirmware=\"2\"/>\n"
        "  <Display graphic=\"yes\" colorDepth=\"8\" width=\"320\" height=\"240\"/>\n"
        "  <Display graphic=\"yes\" colorDepth=\"24\" width=\"640\" height=\"480\" fromFirmware=\"2.30\"/>\n"
        "  <Key code=\"5\" name=\"old\"/>\n"
        "  <Key code=\"5\" name=\"new\" fromFirmware=\"1.6\"/>\n"
        "  <Key code=\"6\" belowFirmware=\"1.60\"/>\n"
        "</Hardware>\n";
    struct Case {
        double fw;
        std::uint32_t kb;
        int depth;
        const char* key5;
        bool key6;
    };
    // The rows stand on both sides of the bounds 1.60 and 2, and on 2.30, where the second display
    // replaces the first. Key 6 is there at 1.59 and gone at 1.60.
    const Case cases[] = {{1.59, 100, 8, "old", true},
                          {1.60, 200, 8, "new", false},
                          {1.99, 200, 8, "new", false},
                          {2.00, 100, 8, "new", false},
                          {2.30, 100, 24, "new", false}};
    for (const Case& c : cases) {
        std::string error;
        const auto config = ParseDeviceConfig(xml, "/hw/Hardware.xml", c.fw, &error);
        ASSERT_TRUE(config) << error;
        EXPECT_EQ(config->MaxResourceKB(), c.kb) << c.fw;
        EXPECT_EQ(config->Display()->nColorDepth, c.depth) << c.fw;
        // Key 5 has an element without conditions, so it exists for each of these versions and the
        // pointer can be used without a check.
        EXPECT_EQ(config->Key(5)->strName, c.key5) << c.fw;
        EXPECT_EQ(config->Key(6) != nullptr, c.key6) << c.fw;
    }
}

// The size is the one element given, so these are the values a caller gets when a description says
// nothing: no display, no capabilities, no remote units, an identification block of zeros, and
// 47104 bytes for the self-defined area.
TEST(DeviceConfig, DefaultsOfAMinimalFile) {
    std::string error;
    const auto config =
        ParseDeviceConfig("<Hardware><MaxResourceSize kb=\"64\"/></Hardware>", "/hw/Hardware.xml", 1.54, &error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->Display(), nullptr);
    EXPECT_FALSE(config->Capability1());
    EXPECT_FALSE(config->Capability2());
    EXPECT_FALSE(config->UnicodeCapable());
    EXPECT_EQ(config->IntProperty("NumKeys"), std::nullopt);
    EXPECT_EQ(config->SelfDefinedAreaBytes(), 47104u);
    EXPECT_EQ(config->IdentificationBlock(), (std::array<std::uint8_t, 32>{}));
    EXPECT_TRUE(config->RemoteUnits().empty());
}

TEST(DeviceConfig, ChangedFileIsReadAgain) {
    TempDir dir;
    dir.write("Hardware/Hardware.xml", "<Hardware><MaxResourceSize kb=\"64\"/></Hardware>");
    // The error argument may be left out when the caller has no use for the text.
    const auto first = GetDeviceConfig(dir / "Hardware", 1.54);
    ASSERT_TRUE(first);
    // This compares the shared pointers, not the contents, so an equal configuration parsed a
    // second time would fail here.
    EXPECT_EQ(GetDeviceConfig(dir / "Hardware", 1.54), first);  // unchanged: the same object
    // The new number is two characters longer, so the file differs in size as well as in content
    // from the one read before.
    dir.write("Hardware/Hardware.xml", "<Hardware><MaxResourceSize kb=\"1280\"/></Hardware>");
    const auto second = GetDeviceConfig(dir / "Hardware", 1.54);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->MaxResourceKB(), 1280u);
    // Reading the file again builds a new object instead of changing the old one, so a holder of
    // the first pointer sees no values change under it.
    EXPECT_EQ(first->MaxResourceKB(), 64u);  // what a caller holds stays as it was
    // The closing root tag is left out. The loader has to report this fault and must not fall back
    // on the configuration it read from the earlier, valid file.
    dir.write("Hardware/Hardware.xml", "<Hardware><MaxResourceSize kb=\"1280\"/>");
    std::string error;
    EXPECT_EQ(GetDeviceConfig(dir / "Hardware", 1.54, &error), nullptr);
    EXPECT_NE(error.find("line 1, position "), std::string::npos) << error;
}

}  // namespace
}  // namespace tarvik
