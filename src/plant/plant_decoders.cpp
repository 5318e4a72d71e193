// The inspector's decoders of the plant records, each in record field order; see
// plant_decoders.h. Every read is bounds-checked by RecordFields.
#include "plant/plant_decoders.h"

#include <fmt/format.h>

namespace tarvik {

namespace {

// The data types by code, as the data points and the drivers give them.
std::string_view DataTypeName(std::uint32_t code) {
    // The codes are single bits but are compared as whole values, so a combination such as 3 falls
    // to the default.
    switch (code) {
        case 1:
            return "signed 8-bit";
        case 2:
            return "unsigned 8-bit";
        case 4:
            return "bit";
        case 8:
            return "signed 16-bit";
        case 16:
            return "unsigned 16-bit";
        case 32:
            return "signed 32-bit";
        case 64:
            return "unsigned 32-bit";
        case 128:
            return "32-bit float";
        case 256:
            return "text character";
        case 512:
            return "time";
        case 1024:
            return "date";
        default:
            return "other, taken as signed 32-bit";
    }
}

// A value in the binary form of the data type `code`: a float for type 128, an
// unsigned number for the unsigned types, else a signed one.
void ValueOfType(RecordFields& f, std::size_t offset, const std::string& name, std::uint32_t code) {
    // The default matches that of DataTypeName: an unlisted code is shown as signed 32-bit. Every
    // form takes 4 bytes, so the caller's offsets do not depend on the type.
    switch (code) {
        case 128:
            f.f32(offset, name);
            break;
        case 2:
        case 4:
        case 16:
        case 64:
        case 256:
        case 512:
        case 1024:
            f.u32(offset, name);
            break;
        default:
            f.i32(offset, name);
            break;
    }
}

}  // namespace

// The layout is fixed: the three texts of 10, 12 and 256 bytes follow the 12-byte header without
// gaps and end at 290, where the reserved word closes the record at 292.
void DecodeDriver(RecordFields& f) {
    f.text(12, 10, "driver type text");
    f.text(22, 12, "second driver text");
    f.text(34, 256, "driver parameter text");
    f.u16(290, "reserved");
}

void DecodeDevice(RecordFields& f) {
    const std::size_t size = f.reader().size();
    f.u32(12, "driver resource ID");
    f.text(16, 10, "device type text");
    f.text(26, 12, "node address text");
    // The parameter text has no length field; it takes whatever follows byte 38. The test keeps
    // size - 38 from wrapping and leaves the field out when nothing follows.
    if (size > 38) {
        f.text(38, size - 38, "parameter text");
    }
}

// Entries have two sizes, 28 bytes or 68 with the attributes, so an entry's position is known only
// after the one before it has been read. A short entry followed by a long one moves o from 12 to
// 40 and then to 108.
void DecodeDatapointTable(RecordFields& f) {
    const std::size_t size = f.reader().size();
    std::size_t o = 12;
    for (int i = 0; o < size; ++i) {
        const std::string n = fmt::format("entry[{}].", i);
        f.u32(o + 0, n + "resource ID");
        f.u32(o + 4, n + "device resource ID");
        // Read ahead of the values because this type decides how the initial value and the four
        // limits below are shown.
        const std::uint32_t type = f.u16(o + 8, n + "OnlineType");
        f.note(DataTypeName(type));
        f.u16(o + 10, n + "TargetType");
        f.char8(o + 12, n + "IDConvertRead");
        f.char8(o + 13, n + "IDConvertWrite");
        f.u16(o + 14, n + "address span");
        ValueOfType(f, o + 16, n + "eValue", type);
        f.u32(o + 20, n + "PhysAddress");
        f.u16(o + 24, n + "AccessType");
        f.u8(o + 26, n + "AddressMode");
        const std::uint32_t flag = f.u8(o + 27, n + "attribute flag");
        // The flag is the last byte of the short form; at 0 the next entry starts directly behind
        // it. Any other value means that 40 more bytes belong to this entry.
        if (flag == 0) {
            o += 28;
            continue;
        }
        ValueOfType(f, o + 28, n + "SigMin", type);
        ValueOfType(f, o + 32, n + "SigMax", type);
        ValueOfType(f, o + 36, n + "MeasMin", type);
        ValueOfType(f, o + 40, n + "MeasMax", type);
        f.u16(o + 44, n + "element count");
        f.text(o + 46, 22, n + "Unit");
        o += 68;
    }
    // The loop ends once o reaches or passes the record length, and only an exact hit is a
    // complete last entry. A long entry at 40 in a 100-byte record ends at 108 and is reported.
    if (o != size) {
        f.problem(fmt::format("the last data point entry ends at {}, beyond the record length {}", o, size));
    }
}

void DecodeDatapointBlockTable(RecordFields& f) {
    const std::size_t size = f.reader().size();
    if ((size - 12) % 24 != 0) {
        f.problem(fmt::format("record length {} is not 12 + 24 x the number of extension records", size));
    }
    // Only whole extension records are listed. With 63 bytes, 63 - 12 = 51 leaves a remainder of
    // 3, which is reported above, and the two complete records are still decoded.
    for (std::size_t o = 12, i = 0; o + 24 <= size; o += 24, ++i) {
        const std::string n = fmt::format("extension[{}].", i);
        f.u32(o + 0, n + "data point resource ID");
        // A wrong type or length is reported without ending the loop, since the step is the fixed
        // 24 bytes and not the stored length.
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
        f.bytes(o + 21, 3, n + "reserved");
    }
}

}  // namespace tarvik
