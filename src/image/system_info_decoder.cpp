// The system info record's fields in record order, one line per field; see system_info_decoder.h.
#include "image/system_info_decoder.h"

#include <fmt/format.h>
#include <array>

namespace tarvik {
namespace {

constexpr std::array<std::string_view, 6> kDeviceFlagNames = {
    "display property 1",  // bit 0: the display answers yes to its first yes/no property
    "graphics",            // bit 1: graphics display
    "keys",                // bit 2: NumKeys present and not 0
    "capability 1",        // bit 3: first capability of the device configuration
    "unicode",             // bit 4: Unicode-capable device and Unicode resource
    "capability 2",        // bit 5: second capability of the device configuration
};

std::string_view FirmwareClassNote(std::uint32_t v) {
    switch (v) {
        case 2730:
            return "firmware below 1.54";
        case 2810:
            return "firmware 1.54 to 2.09";
        case 2840:
            return "firmware 2.10 to 2.19";
        case 2910:
            return "firmware 2.20 and later";
        default:
            return "unknown firmware class";
    }
}

}  // namespace

void DecodeSystemInfo(RecordFields& f) {
    const std::size_t nLength = f.reader().size();
    if (nLength != 600) {
        f.problem(fmt::format("system info record of {} bytes, not 600", nLength));
    }
    f.hex32(12, "image checksum");
    f.u32(16, "image length");
    f.u8(20, "generation time: hour");
    f.u8(21, "generation time: minute");
    f.u8(22, "generation time: second");
    f.u8(23, "reserved");
    f.u16(24, "generation date: year");
    f.u8(26, "generation date: month");
    f.u8(27, "generation date: day");
    f.text(28, 128, "manufacturer");
    f.text(156, 260, "resource file");
    f.u32(416, "fixed value (201)");
    f.note(FirmwareClassNote(f.u32(420, "firmware class")));
    f.u32(424, "reserved 1");
    f.u32(428, "reserved 2");
    f.u32(432, "reserved 3");
    f.u32(436, "first driver ID");
    f.u32(440, "last driver ID");
    f.u32(444, "first device ID");
    f.u32(448, "last device ID");
    f.u32(452, "first data point ID");
    f.u32(456, "last data point ID");
    f.u32(460, "first font ID");
    f.u32(464, "last font ID");
    f.u32(468, "first text ID");
    f.u32(472, "last text ID");
    f.u32(476, "first system ID");
    f.u32(480, "last system ID");
    f.u32(484, "first bitmap ID");
    f.u32(488, "last bitmap ID");
    f.u32(492, "first mask ID");
    f.u32(496, "last mask ID");
    f.u32(500, "counted ID range start");
    f.u32(504, "counted ID range end");
    f.u32(508, "default desktop mask ID");
    f.u32(512, "default graph mask ID");
    f.u32(516, "first menu ID");
    f.u32(520, "last menu ID");
    f.textOrBytes(524, 32, "device identification");
    f.text(556, 32, "remote type");
    f.flags32(588, "device flags", kDeviceFlagNames);
    f.u16(592, "display value 1");
    f.u16(594, "display value 2");
    f.u8(596, "colour depth (bits per pixel)");
    f.bytes(597, 3, "reserved");
}

}  // namespace tarvik
