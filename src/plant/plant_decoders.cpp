// The inspector's decoders of the plant records, each in record field order; see
// plant_decoders.h. Every read is bounds-checked by RecordFields.
#include "plant/plant_decoders.h"

#include <fmt/format.h>

namespace tarvik {

void DecodeDriver(RecordFields& f) {
    f.text(12, 10, "driver type text");
    f.text(22, 12, "second driver text");
    f.text(34, 256, "driver parameter text");
    f.u16(290, "0");
}

void DecodeDevice(RecordFields& f) {
    const std::size_t size = f.reader().size();
    f.u32(12, "driver resource ID");
    f.text(16, 10, "device type text");
    f.text(26, 12, "node address text");
    if (size > 38) {
        f.text(38, size - 38, "parameter text");
    }
}

void DecodeDatapointTable(RecordFields& f) {
    const std::size_t size = f.reader().size();
    std::size_t o = 12;
    for (int i = 0; o < size; ++i) {
        const std::string n = fmt::format("entry[{}].", i);
        f.u32(o + 0, n + "resource ID");
        f.u32(o + 4, n + "device resource ID");
        f.u16(o + 8, n + "OnlineType");
        f.u16(o + 10, n + "TargetType");
        f.u8(o + 12, n + "IDConvertRead");
        f.u8(o + 13, n + "IDConvertWrite");
        f.u16(o + 14, n + "address span");
        f.hex32(o + 16, n + "eValue");
        f.u32(o + 20, n + "PhysAddress");
        f.u16(o + 24, n + "AccessType");
        f.u8(o + 26, n + "AddressMode");
        const std::uint32_t flag = f.u8(o + 27, n + "attribute flag");
        if (flag == 0) {
            o += 28;
            continue;
        }
        f.hex32(o + 28, n + "SigMin");
        f.hex32(o + 32, n + "SigMax");
        f.hex32(o + 36, n + "MeasMin");
        f.hex32(o + 40, n + "MeasMax");
        f.u16(o + 44, n + "element count");
        f.text(o + 46, 22, n + "Unit");
        o += 68;
    }
    if (o != size) {
        f.problem(fmt::format("the last data point entry ends at {}, beyond the record length {}", o, size));
    }
}

void DecodeDatapointBlockTable(RecordFields& f) {
    const std::size_t size = f.reader().size();
    if ((size - 12) % 24 != 0) {
        f.problem(fmt::format("record length {} is not 12 + 24 x the number of extension records", size));
    }
    for (std::size_t o = 12, i = 0; o + 24 <= size; o += 24, ++i) {
        const std::string n = fmt::format("extension[{}].", i);
        f.u32(o + 0, n + "data point resource ID");
        if (f.u16(o + 4, n + "type") != 19) {
            f.problem(fmt::format("extension record {} is not of type 19", i));
        }
        if (f.u32(o + 8, n + "length") != 24) {
            f.problem(fmt::format("extension record {} does not have the length 24", i));
        }
        f.u32(o + 12, n + "block start");
        f.u16(o + 16, n + "offset in the block");
        f.u16(o + 18, n + "block length");
        f.u8(o + 20, n + "unit size");
        f.bytes(o + 21, 3, n + "0");
    }
}

}  // namespace tarvik
