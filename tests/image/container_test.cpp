// The container: record appending and padding, the image of a project without
// sections, the checksum and its diagnostics.
#include "image/container.h"
#include "image/checksum.h"
#include "image/reader.h"
#include "image/res_debug.h"
#include "image_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tarvik {
namespace {

using test::Bytes;

// Checks the functions that lay out an image and the checksum that seals it. The checksum is
// compared with two slower forms that share no code with it, and images are built by hand to pin
// down their bytes. The build order matters: records, end marker and trailer come first, and
// StoreLengthAndChecksum comes last because the checksum covers what the others wrote. The last
// tests change finished images and look at the checksum or at how ResSlotAtOffset classifies a
// position.
TEST(ChecksumTest, CheckValueAndBytesWithTheHighBitSet) {
    const std::string check = "123456789";
    EXPECT_EQ(Get32BitChecksum(reinterpret_cast<const std::uint8_t*>(check.data()), 9), 0x2189u);

    struct Case {
        Bytes data;
    };
    // Bytes from 0x80 upwards would give a different result if they were sign-extended before the
    // table lookup. The 257 bytes are 32 steps of eight and one byte left over.
    const std::vector<Case> cases = {{{0x00}}, {{0xFF}}, {{0x80, 0x7F, 0xA5, 0x5A}}, {Bytes(257, 0xC3)}};
    for (const Case& c : cases) {
        EXPECT_EQ(Get32BitChecksum(c.data.data(), static_cast<std::uint32_t>(c.data.size())),
                  test::ReferenceKermit(c.data.data(), c.data.size()));
    }
}

// The checksum four bits at a time without a table, as its definition gives it.
std::uint32_t NibbleKermit(const std::uint8_t* data, std::size_t length) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint32_t b = data[i];
        // The low nibble goes first because the polynomial is reflected. 0x1081 has bits 0, 7 and
        // 12 set, so the product places three copies of the nibble that do not overlap. For the
        // single byte 0x01 this line gives 0x1081, and the next gives 0x0108 ^ 0x1081 = 0x1189.
        crc = (crc >> 4) ^ (((crc ^ b) & 0xFu) * 0x1081u);
        crc = (crc >> 4) ^ (((crc ^ (b >> 4)) & 0xFu) * 0x1081u);
    }
    return crc;
}

TEST(ChecksumTest, TheTableFormAgreesWithTheNibbleFormOnRandomData) {
    // The fixed seed makes a failing length come back with the same data on the next run.
    std::mt19937 random(20261218);
    // Every length up to 40 (all remainders of the eight-byte steps), then longer ones.
    std::vector<std::size_t> lengths;
    for (std::size_t n = 1; n <= 40; ++n)
        lengths.push_back(n);
    for (std::size_t n : {255u, 256u, 4093u, 65536u, 1000003u})
        lengths.push_back(n);
    for (const std::size_t n : lengths) {
        Bytes data(n);
        for (std::uint8_t& b : data)
            b = static_cast<std::uint8_t>(random());
        const std::uint32_t table = Get32BitChecksum(data.data(), static_cast<std::uint32_t>(n));
        EXPECT_EQ(table, NibbleKermit(data.data(), n)) << n << " bytes";
        // The bitwise form takes eight steps for a byte, so the buffer of 1000003 bytes is
        // compared with the nibble form alone.
        if (n < 100000) {
            EXPECT_EQ(table, test::ReferenceKermit(data.data(), n)) << n << " bytes";
        }
    }
}

TEST(ChecksumTest, MissingBufferAndLengthZeroGiveAllOnesAndTheirLine) {
    ResDebugCapture capture;
    const std::uint8_t byte = 1;
    // All ones cannot be mistaken for a checksum, whose upper 16 bits are 0.
    EXPECT_EQ(Get32BitChecksum(nullptr, 5), 0xFFFFFFFFu);
    EXPECT_EQ(Get32BitChecksum(&byte, 0), 0xFFFFFFFFu);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Get32BitChecksum invalid memory pointer !\n",
                                                         "Get32BitChecksum invalid memory length !\n"}));
}

TEST(ContainerTest, ThirteenBytePayloadMakesA28ByteRecordWithUnwrittenPadding) {
    Bytes image(32, 0xFF);
    LeWriter w(image);
    RES_HEADER hdr = kHdrTemplate;
    hdr.nResID = 7000012;
    hdr.nTyp = RES_TYPE_FONT;
    const Bytes payload = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    // The result is the record's length and not the next free position, which would be 4 + 28 =
    // 32; a caller adds it to its own position. 12 + 13 = 25 is rounded up to 28.
    EXPECT_EQ(AppendRecord(w, 4, hdr, payload), 28u);
    const Bytes expected = {
        0xFF, 0xFF, 0xFF, 0xFF,                                 // before the record
        0xCC, 0xCF, 0x6A, 0x00,                                 // +0 resource ID 7000012
        0x04, 0x00,                                             // +4 type code 4
        0x00, 0x00,                                             // +6 reserved
        0x1C, 0x00, 0x00, 0x00,                                 // +8 length 28
        1,    2,    3,    4,    5, 6, 7, 8, 9, 10, 11, 12, 13,  // +12 payload
        0xFF, 0xFF, 0xFF,                                       // +25 padding, left as it was
    };
    EXPECT_EQ(image, expected);
}

TEST(ContainerTest, RecordThatDoesNotFitIsRefusedBeforeAnyByteIsWritten) {
    Bytes image(24, 0xFF);
    LeWriter w(image);
    // The record needs 28 bytes and the image has 24. The 12-byte header alone would fit, so a
    // check made only at the payload would leave header bytes behind.
    EXPECT_THROW(AppendRecord(w, 0, kHdrTemplate, Bytes(13, 0)), LeBoundsError);
    EXPECT_EQ(image, Bytes(24, 0xFF));
}

TEST(ContainerTest, ProjectWithoutSectionsIsA615ByteImage) {
    // 600-byte system info record (12 header + 588 payload), 12-byte end marker, "EOR".
    const Bytes payload = test::SystemInfoPayload();
    ASSERT_EQ(payload.size(), 588u);
    Bytes image(600 + kImageOverhead, kImageFill);
    ASSERT_EQ(image.size(), 615u);
    LeWriter w(image);
    RES_HEADER hdr = kHdrTemplate;
    hdr.nResID = 8000001;
    hdr.nTyp = RES_TYPE_SYSTEM_INFO;
    std::size_t nPos = AppendRecord(w, 0, hdr, payload);
    ASSERT_EQ(nPos, 600u);
    // Unlike AppendRecord, this returns the position behind what it wrote: 600 + 12.
    EXPECT_EQ(WriteEndMarker(w, nPos), 612u);
    WriteTrailer(w);
    const std::uint32_t crc = StoreLengthAndChecksum(image);

    // 8000001 is 0x007A1201, the type is 9 and the length 600 is 0x0258, each with its low byte
    // first.
    const Bytes header = {0x01, 0x12, 0x7A, 0x00, 0x09, 0x00, 0x00, 0x00, 0x58, 0x02, 0x00, 0x00};
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 12), header);
    EXPECT_EQ(Bytes(image.begin() + 16, image.begin() + 20), (Bytes{0x67, 0x02, 0x00, 0x00}));  // 615
    // Payload bytes 0 to 7 lie at image offsets 12 to 19, where the checksum and the length were
    // stored over them, so the comparison starts at payload byte 8.
    EXPECT_EQ(Bytes(image.begin() + 20, image.begin() + 600), Bytes(payload.begin() + 8, payload.end()));
    EXPECT_EQ(Bytes(image.begin() + 600, image.begin() + 612), Bytes(12, 0xFF));
    EXPECT_EQ(Bytes(image.begin() + 612, image.end()), (Bytes{'E', 'O', 'R'}));
    // The range starts with the length field at 16, so the length must be in place before the
    // checksum is computed.
    const std::uint32_t expectedCrc = test::ReferenceKermit(image.data() + 16, 615 - 16);
    EXPECT_EQ(crc, expectedCrc);
    EXPECT_EQ(test::U32At(image, 12), expectedCrc);  // upper half 0

    RES_CONTEXT ctx;
    EXPECT_EQ(res_InitContext(image, &ctx), 1);
    EXPECT_EQ(ctx.pSystemInfo.data(), image.data());
    EXPECT_EQ(ctx.pSystemInfo.size(), 600u);
}

TEST(ContainerTest, ChecksumCoversOffset16OnwardsOnly) {
    const Bytes image = test::BuildImage({test::SystemInfoRecord()}, 8);
    const std::uint32_t crc = ImageChecksum(image);
    for (std::size_t offset : {0u, 4u, 8u, 11u}) {
        Bytes changed = image;
        changed[offset] ^= 0x5A;
        EXPECT_EQ(ImageChecksum(changed), crc) << offset;
    }
    // The image has 600 + 12 + 8 + 3 = 623 bytes, so 611 is the last byte of the end marker and
    // 622 the last of the trailer. A CRC detects any single changed bit, so these comparisons
    // cannot fail by chance.
    for (std::size_t offset : {16u, 20u, 300u, 611u, 622u}) {
        Bytes changed = image;
        changed[offset] ^= 0x01;
        EXPECT_NE(ImageChecksum(changed), crc) << offset;
    }
}

TEST(ContainerTest, SlotsOfAWalk) {
    Bytes image = test::BuildImage({test::SystemInfoRecord()});
    EXPECT_EQ(ResSlotAtOffset(image, 0).eSlot, ResSlot::Record);
    EXPECT_EQ(ResSlotAtOffset(image, 600).eSlot, ResSlot::EndMarker);
    EXPECT_EQ(ResSlotAtOffset(image, 606).eSlot, ResSlot::Outside);  // header reaches into the trailer's end
    LeWriter(image).u32(8, 0);
    EXPECT_EQ(ResSlotAtOffset(image, 0).eSlot, ResSlot::ZeroLength);
    // 8 is less than the 12 bytes of the header itself, which is reported apart from a length of
    // 0.
    LeWriter(image).u32(8, 8);
    EXPECT_EQ(ResSlotAtOffset(image, 0).eSlot, ResSlot::BadLength);
    // 616 is a multiple of 4 but one more than the 615 bytes of the image.
    LeWriter(image).u32(8, 616);
    EXPECT_EQ(ResSlotAtOffset(image, 0).eSlot, ResSlot::Outside);
    // Adding the 12 header bytes to this offset wraps round to 8, so a bounds check written as a
    // plain sum would accept it.
    EXPECT_EQ(ResSlotAtOffset(image, SIZE_MAX - 3).eSlot, ResSlot::Outside);
}

}  // namespace
}  // namespace tarvik
