// The reader context: validation with its exact diagnostics, the lookups by
// type, the walk and the mask element iteration.
#include "image/reader.h"
#include "image/checksum.h"
#include "image/container.h"
#include "image/res_debug.h"
#include "image_fixture.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace tarvik {
namespace {

using test::BuildImage;
using test::Bytes;
using test::Element;
using test::MaskPayload;
using test::SystemInfoRecord;
using test::TestRecord;

// Text table payload (record offsets 12...): name at 12, language index at 120.
Bytes TextTablePayload(std::string_view name, std::uint8_t nLanguage) {
    // The payload starts at record offset 12, so 120 bytes reach just past the language index at
    // 120 - 12 = 108. The zero fill ends a shorter name.
    Bytes p(120, 0);
    LeWriter w(p);
    w.bytes(0, name);
    w.u8(120 - 12, nLanguage);
    return p;
}

TEST(ReaderTest, ShortLengthIsRejectedBeforeTheChecksum) {
    struct Case {
        std::size_t nBuffer;
        std::uint32_t nLengthField;
    };
    // 599 is one byte less than a system info record takes. The buffers of 19 and 1 bytes are too
    // small to hold the length field at all.
    for (const Case c : {Case{600, 599}, Case{700, 0}, Case{19, 0}, Case{1, 0}}) {
        Bytes image(c.nBuffer, 0);
        // The length field takes bytes 16 to 19, so a buffer needs 20 bytes before it can be
        // written.
        if (c.nBuffer >= 20) {
            LeWriter(image).u32(16, c.nLengthField);
        }
        ResDebugCapture capture;
        RES_CONTEXT ctx;
        EXPECT_EQ(res_InitContext(image, &ctx), 0);
        // The whole captured text is compared. The zero-filled images would fail later checks too,
        // so a second line would show that the reader went on after the length error.
        EXPECT_EQ(capture.text(), "res_InitContext invalid length of resource !\n") << c.nBuffer;
    }
}

TEST(ReaderTest, ChangedByteGivesTheChecksumLineWithBothValuesInDecimal) {
    Bytes image = BuildImage({SystemInfoRecord()});
    // Read before the change, so this is the value the message has to name as the expected one.
    const std::uint32_t nStored = test::U32At(image, 12);
    // Offset 300 lies in the range from 16 onwards that the checksum covers, and the length field
    // stays intact, so the checksum is the first check to fail.
    image[300] ^= 0x10;
    const std::uint32_t nComputed = test::ReferenceKermit(image.data() + 16, image.size() - 16);
    ASSERT_NE(nStored, nComputed);
    ResDebugCapture capture;
    RES_CONTEXT ctx;
    EXPECT_EQ(res_InitContext(image, &ctx), 0);
    EXPECT_EQ(capture.text(), fmt::format("res_InitContext invalid checksum (it should be {} but calculated {}) !\n",
                                          nStored, nComputed));
    // A refused image must not stay behind in the context, where later lookups would use it.
    EXPECT_TRUE(ctx.pImage.empty());
}

TEST(ReaderTest, MissingImageContextAndLengthBeyondTheBuffer) {
    Bytes image = BuildImage({SystemInfoRecord()});
    RES_CONTEXT ctx;
    {
        ResDebugCapture capture;
        // An empty span stands for a missing image and gets the pointer message, not the one about
        // the length.
        EXPECT_EQ(res_InitContext({}, &ctx), 0);
        EXPECT_EQ(res_InitContext(image, nullptr), 0);
        EXPECT_EQ(capture.lines(), (std::vector<std::string>{"res_InitContext invalid resource pointer !\n",
                                                             "res_InitContext invalid RES_CONTEXT !\n"}));
    }
    {
        // A length field beyond the bytes at hand never leads a read outside them.
        ResDebugCapture capture;
        // Cutting off the trailer leaves 612 bytes while the length field still says 615. The
        // reader has to compare the two before it computes the checksum over the stated length.
        EXPECT_EQ(res_InitContext(std::span<std::uint8_t>(image).first(612), &ctx), 0);
        EXPECT_EQ(capture.text(), "res_InitContext length of resource 615 exceeds the 612 bytes available !\n");
    }
}

TEST(ReaderTest, ImageWithOnlySystemInfoWritesEveryMissingRecordLine) {
    Bytes image = BuildImage({SystemInfoRecord()});
    ResDebugCapture capture;
    RES_CONTEXT ctx;
    // Missing records are reported but do not make the call fail: the result is 1 even when the
    // system info is the only record.
    ASSERT_EQ(res_InitContext(image, &ctx), 1);
    // The comparison covers the full text, so it also fixes the order in which the record types
    // are looked up. The 0 at the end of the search lines is the offset at which the search began.
    EXPECT_EQ(capture.text(),
              "res_GetResByType resource type 11 not found in 0\n"
              "res_InitContext could not find LogIdTable in resource !\n"
              "res_GetResByType resource type 5 not found in 0\n"
              "res_InitContext could not find Multilanguageidtable in resource !\n"
              "res_GetMultilanguageTexttableByLanguage there are no multi texts !\n"
              "res_InitContext could not find default text table no.0 in resource context !\n"
              "res_GetResByType resource type 3 not found in 0\n"
              "res_InitContext no datapoints found in resource context !\n"
              "res_GetResByType resource type 19 not found in 0\n"
              "res_InitContext no datapoints extensions found in resource context !\n"
              "res_GetResByType resource type 8 not found in 0\n"
              "res_InitContext no masks found in the resource context !\n"
              "res_GetResByType resource type 7 not found in 0\n"
              "res_InitContext no bitmaps found in the resource context !\n"
              "res_GetResByType resource type 4 not found in 0\n"
              "res_InitContext no fonts found in the resource context !\n"
              "res_GetResByType resource type 2 not found in 0\n"
              "res_InitContext no devices found in the resource context !\n"
              "res_GetResByType resource type 1 not found in 0\n"
              "res_InitContext no drivers found in the resource context !\n"
              "res_InitContext successful init of resource context by unknown Language !\n");
    EXPECT_EQ(ctx.pImage.size(), 615u);
    // The error text is set although the call succeeded; without a text table there is no other
    // text to fall back on.
    EXPECT_EQ(ctx.pszErrorText, "ERROR");
    EXPECT_TRUE(ctx.pFirstMask.empty());
}

TEST(ReaderTest, FindsTheMainRecordsAndTheDefaultTextTable) {
    Bytes mlPayload(8, 0);
    // Record offset 13 is payload byte 1. The 2 matches the language index of the second text
    // table below.
    mlPayload[13 - 12] = 2;  // default language
    const Bytes image = [&] {
        return BuildImage({SystemInfoRecord(),
                           {5000001, RES_TYPE_DRIVER, Bytes(4, 0)},
                           {8000002, RES_TYPE_MULTILANGUAGE_ID_TABLE, mlPayload},
                           {8000003, RES_TYPE_TEXT_TABLE, TextTablePayload("Deutsch", 1)},
                           {8000004, RES_TYPE_TEXT_TABLE, TextTablePayload("English", 2)},
                           {4000001, RES_TYPE_MASK, MaskPayload({Element(1, 0, 60)})},
                           {4000002, RES_TYPE_MASK, MaskPayload({Element(1, 0, 60)})},
                           {10000001, RES_TYPE_LOGID_TABLE, Bytes(2, 0)}});
    }();
    // The reader takes a span of writable bytes, which the constant image cannot give. The pointer
    // comparisons below therefore refer to the copy.
    Bytes copy = image;
    ResDebugCapture capture;
    RES_CONTEXT ctx;
    ASSERT_EQ(res_InitContext(copy, &ctx), 1);
    EXPECT_EQ(ctx.nDefaultLanguage, 2);
    EXPECT_EQ(ctx.nSelectedLanguage, 2);
    ASSERT_FALSE(ctx.pDefaultTextTable.empty());
    // The table with index 2 is chosen although the one with index 1 comes first in the image, so
    // the language decides and not the position.
    EXPECT_EQ(test::U32At(Bytes(ctx.pDefaultTextTable.begin(), ctx.pDefaultTextTable.end()), 0), 8000004u);
    // Until another language is selected, both names refer to the same record in the image and not
    // to two copies.
    EXPECT_EQ(ctx.pSelectedTextTable.data(), ctx.pDefaultTextTable.data());
    EXPECT_EQ(ctx.pFirstDriver.data(), copy.data() + 600);
    // 12 + 2 = 14 bytes are padded to 16, and the view of a record includes its padding.
    EXPECT_EQ(ctx.pLogIdTable.size(), 16u);
    EXPECT_EQ(capture.lines().back(), "res_InitContext successful init of resource context by 'English' !\n");

    // The first of two masks; the walk then reaches the second and ends.
    EXPECT_EQ(test::U32At(Bytes(ctx.pFirstMask.begin(), ctx.pFirstMask.begin() + 4), 0), 4000001u);
    // With 1 as the last argument the walk starts again from the beginning; with 0 it goes on
    // behind the record found last. The context holds that position, so two walks over one context
    // would disturb each other.
    ResRecord m1 = res_WalkThroughResource(&ctx, RES_TYPE_MASK, 1);
    ResRecord m2 = res_WalkThroughResource(&ctx, RES_TYPE_MASK, 0);
    EXPECT_EQ(m1.data(), ctx.pFirstMask.data());
    ASSERT_FALSE(m2.empty());
    EXPECT_EQ(LeReader(m2).u32(0), 4000002u);
    EXPECT_TRUE(res_WalkThroughResource(&ctx, RES_TYPE_MASK, 0).empty());
    EXPECT_EQ(capture.lines().back(), "res_WalkThroughResource end of resource reached !\n");

    // The mask lookup leaves the caller's walk position as it was.
    ResRecord before = res_WalkThroughResource(&ctx, RES_TYPE_DRIVER, 1);
    // The mask lookup passes over other records on its way. The caller's walk stands on the
    // driver, and the next lines check that it still does.
    EXPECT_EQ(LeReader(res_GetMaskByID(&ctx, 4000002)).u32(0), 4000002u);
    EXPECT_EQ(ctx.pActual.data(), before.data());
    // An unknown ID gives an empty record and a line in the log, so callers have to test for empty
    // before they read.
    EXPECT_TRUE(res_GetMaskByID(&ctx, 4000003).empty());
    EXPECT_EQ(capture.lines().back(), "res_GetMaskByID mask 4000003 not found in resource !\n");
}

TEST(ReaderTest, WalkDiagnostics) {
    Bytes image = BuildImage({SystemInfoRecord()});
    RES_CONTEXT ctx;
    // Initialised outside a capture, so the lines about missing records do not mix with those of
    // the walk.
    ASSERT_EQ(res_InitContext(image, &ctx), 1);
    struct Case {
        int nFilter;
        int bFirst;
        std::string_view line;
    };
    const Case cases[] = {
        {10, 1, "res_WalkThroughResource undefined filter type 10 !\n"},
        {13, 1, "res_WalkThroughResource undefined filter type 13 !\n"},
        {0, 1, "res_WalkThroughResource undefined filter type 0 !\n"},
        {8, 1, "res_WalkThroughResource invalid actual pointer or no resource !\n"},
        {12, 1, "res_WalkThroughResource invalid actual pointer or no resource !\n"},
        {8, 0,
         "res_WalkThroughResource invalid actual pointer or no resource of needed type found! \n"
         "-> try start with TRUE as bFirst !\n"},
    };
    // Each case gets a new capture, because the text must hold the lines of this one call. The
    // types 10, 13 and 0 are refused as filters, while 8 and 12 are accepted but have no record in
    // this image. With 0 as bFirst and no position to continue from, the message adds the hint to
    // start with TRUE.
    for (const Case& c : cases) {
        ResDebugCapture capture;
        EXPECT_TRUE(res_WalkThroughResource(&ctx, c.nFilter, c.bFirst).empty());
        EXPECT_EQ(capture.text(), c.line) << c.nFilter;
    }
    // This puts the walk on the system info record, so that the calls below continue from a real
    // position.
    ASSERT_FALSE(res_WalkThroughResource(&ctx, RES_TYPE_SYSTEM_INFO, 1).empty());
    ResDebugCapture capture;
    // The search goes on at 600, behind the system info, and meets the end marker. That gives two
    // lines: one from the search by type and one from the walk.
    EXPECT_TRUE(res_WalkThroughResource(&ctx, RES_TYPE_SYSTEM_INFO, 0).empty());
    // Type 11 is looked up during initialisation but is not accepted as a filter for a walk.
    EXPECT_TRUE(res_WalkThroughResource(&ctx, 11, 0).empty());
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"res_GetResByType resource type 9 not found in 600\n",
                                                         "res_WalkThroughResource end of resource reached !\n",
                                                         "res_WalkThroughResource undefined filter type 11 !\n"}));
}

TEST(ReaderTest, SearchStopsAtAZeroLengthAndAtARecordReachingOutside) {
    Bytes image = BuildImage({SystemInfoRecord(), {5000001, RES_TYPE_DRIVER, Bytes(4, 0)}});
    RES_CONTEXT ctx;
    ASSERT_EQ(res_InitContext(image, &ctx), 1);
    // The context refers to the image itself, so the change is seen without another
    // initialisation. The checksum no longer matches, but the search does not test it again.
    LeWriter(image).u32(600 + 8, 0);
    {
        ResDebugCapture capture;
        // A length of 0 would keep the search on the same record for ever, so it stops there and
        // reports the offset where it started, 0.
        EXPECT_TRUE(res_GetResByType(&ctx, image.data(), RES_TYPE_MASK).empty());
        EXPECT_EQ(capture.text(), "res_GetResByType resource type 8 invalid pointer found in 0\n");
    }
    LeWriter(image).u32(600 + 8, 0x7FFFFFF0);
    {
        ResDebugCapture capture;
        // The record at 600 has the wanted type. It is still not returned, because its length
        // would give the caller a view beyond the image.
        EXPECT_TRUE(res_GetResByType(&ctx, image.data(), RES_TYPE_DRIVER).empty());
        EXPECT_EQ(capture.text(), "res_GetResByType resource type 1: record at 600 reaches beyond the resource\n");
    }
    ResDebugCapture capture;
    EXPECT_TRUE(res_GetResByType(&ctx, nullptr, 1).empty());
    EXPECT_TRUE(res_GetResByType(nullptr, image.data(), 1).empty());
    // A valid address that is not part of the image; it gets the same line as a null pointer.
    const std::uint8_t outside = 0;
    EXPECT_TRUE(res_GetResByType(&ctx, &outside, 1).empty());
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"res_GetResByType invalid resource pointer !\n",
                                                         "res_GetResByType invalid resource context !\n",
                                                         "res_GetResByType invalid resource pointer !\n"}));
}

TEST(ReaderTest, MaskElementIteration) {
    Bytes image = BuildImage({SystemInfoRecord(),
                              {4000001, RES_TYPE_MASK, MaskPayload({Element(1, 0, 60), Element(8, 0, 48)})},
                              {4000002, RES_TYPE_MASK, MaskPayload({})},
                              {4000003, RES_TYPE_MASK, MaskPayload({Element(1, 0, 60), Element(3, 0, 0)})}});
    RES_CONTEXT ctx;
    ASSERT_EQ(res_InitContext(image, &ctx), 1);
    ResRecord m1 = res_GetMaskByID(&ctx, 4000001);
    ResRecord m2 = res_GetMaskByID(&ctx, 4000002);
    ResRecord m3 = res_GetMaskByID(&ctx, 4000003);
    // Created after the three lookups, so it holds just the lines of the element calls.
    ResDebugCapture capture;
    // The call takes no position: the function remembers it between calls. 1 starts at the first
    // element of the given mask, and 0 moves on by the length of the element returned last.
    ResElement e = res_GetResMskElement(m1, 1);
    ASSERT_EQ(e.size(), 60u);
    EXPECT_EQ(e.data(), m1.data() + 12);
    e = res_GetResMskElement(m1, 0);
    ASSERT_EQ(e.size(), 48u);
    EXPECT_EQ(e[0], 8);
    // After the element of 48 bytes comes the end element, which is not returned. The first call
    // that meets it says that the end was reached, and a repeated call says that it was reached
    // already.
    EXPECT_TRUE(res_GetResMskElement(m1, 0).empty());
    EXPECT_TRUE(res_GetResMskElement(m1, 0).empty());
    // This mask consists of the end element alone, which gets its own message. Starting with 1
    // also leaves the finished walk over the first mask behind.
    EXPECT_TRUE(res_GetResMskElement(m2, 1).empty());
    EXPECT_TRUE(res_GetResMskElement({}, 1).empty());
    // An element of length 0 ends the iteration instead of repeating itself for ever.
    EXPECT_EQ(res_GetResMskElement(m3, 1).size(), 60u);
    // The element lies at 12 + 60 = 72 and its length field is 0, though its 16 header bytes are
    // there. The position does not move, so the second call gives the same line again.
    EXPECT_TRUE(res_GetResMskElement(m3, 0).empty());
    EXPECT_TRUE(res_GetResMskElement(m3, 0).empty());
    // One line for each call that returned nothing, in call order; the calls that returned an
    // element write none.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "res_GetResMskElement reached end of mask !\n",
                                   "res_GetResMskElement last element of mask already reached !\n",
                                   "res_GetResMskElement mask contains no element !\n",
                                   "res_GetResMskElement invalid resource !\n",
                                   "res_GetResMskElement invalid element length 0 at 72 !\n",
                                   "res_GetResMskElement invalid element length 0 at 72 !\n",
                               }));
}

}  // namespace
}  // namespace tarvik
