// The link pass on hand-made images: key and touch key elements get the two
// values of their follow-up mask's background; a missing target leaves them.
#include "image/link.h"
#include "image/container.h"
#include "image/reader.h"
#include "image/res_debug.h"
#include "image_fixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::BuildImage;
using test::Bytes;
using test::Element;
using test::MaskPayload;
using test::SystemInfoRecord;
using test::U32At;

// A background element of 60 bytes whose u32 at offsets 52 and 56 are the mask's linked values.
Bytes Background(std::uint32_t v1, std::uint32_t v2) {
    return Element(1, 0, 60, {{52, v1}, {56, v2}});
}

constexpr std::uint32_t kKeyFlag = 0x20000000;
constexpr std::uint32_t kTouchFlag = 0x40000000;
constexpr std::uint32_t kUntouched = 0xDDDDDDDD;

struct LinkedImage {
    Bytes image;
    // Image offsets of the elements in the second mask.
    std::size_t nKeyLinked, nKeyMissing, nKeyWithoutFlag, nTouchLinked, nTouchMissing;
};

LinkedImage MakeImage() {
    // Mask 4000001 is the target (values 111, 222); mask 4000002 holds the keys.
    const std::vector<Bytes> elements = {
        Background(7, 8),
        Element(8, kKeyFlag | 0x3, 48, {{24, 4000001}, {40, kUntouched}, {44, kUntouched}}),
        Element(8, kKeyFlag, 48, {{24, 4000099}, {40, kUntouched}, {44, kUntouched}}),
        Element(8, 0, 48, {{24, 4000001}, {40, kUntouched}, {44, kUntouched}}),
        Element(12, kTouchFlag, 72, {{36, 4000001}, {64, kUntouched}, {68, kUntouched}}),
        Element(12, kTouchFlag, 72, {{36, 4000042}, {64, kUntouched}, {68, kUntouched}}),
    };
    LinkedImage li;
    li.image = BuildImage({SystemInfoRecord(),
                           {4000001, RES_TYPE_MASK, MaskPayload({Background(111, 222)})},
                           {4000002, RES_TYPE_MASK, MaskPayload(elements)}});
    const std::size_t nMask2 = 600 + 12 + 60 + 16;
    li.nKeyLinked = nMask2 + 12 + 60;
    li.nKeyMissing = li.nKeyLinked + 48;
    li.nKeyWithoutFlag = li.nKeyMissing + 48;
    li.nTouchLinked = li.nKeyWithoutFlag + 48;
    li.nTouchMissing = li.nTouchLinked + 72;
    return li;
}

TEST(LinkImageTest, CopiesTheTargetMasksTwoValuesAndLeavesMissingTargets) {
    LinkedImage li = MakeImage();
    Bytes& image = li.image;
    ASSERT_EQ(U32At(image, 600 + 64), 111u);  // the target's record offsets 64 and 68
    ASSERT_EQ(U32At(image, 600 + 68), 222u);
    const Bytes before = image;

    ResDebugCapture capture;
    LinkImage(image);

    EXPECT_EQ(U32At(image, li.nKeyLinked + 40), 111u);
    EXPECT_EQ(U32At(image, li.nKeyLinked + 44), 222u);
    EXPECT_EQ(U32At(image, li.nTouchLinked + 64), 111u);
    EXPECT_EQ(U32At(image, li.nTouchLinked + 68), 222u);
    // Everything else is as it was: the missing targets and the key without the flag.
    Bytes expected = before;
    LeWriter w(expected);
    w.u32(li.nKeyLinked + 40, 111);
    w.u32(li.nKeyLinked + 44, 222);
    w.u32(li.nTouchLinked + 64, 111);
    w.u32(li.nTouchLinked + 68, 222);
    EXPECT_EQ(image, expected);
    EXPECT_EQ(U32At(image, li.nKeyMissing + 40), kUntouched);
    EXPECT_EQ(U32At(image, li.nTouchMissing + 68), kUntouched);

    const std::string text = capture.text();
    EXPECT_NE(text.find("res_GetMaskByID mask 4000099 not found in resource !\n"), std::string::npos);
    EXPECT_NE(text.find("res_GetMaskByID mask 4000042 not found in resource !\n"), std::string::npos);
}

TEST(LinkImageTest, ImageThatFailsValidationIsLeftUnchanged) {
    LinkedImage li = MakeImage();
    li.image[40] ^= 1;  // checksum no longer matches
    const Bytes before = li.image;
    LinkImage(li.image);
    EXPECT_EQ(li.image, before);
}

TEST(LinkImageTest, ImageWithoutMasksLinksNothing) {
    Bytes image = BuildImage({SystemInfoRecord()});
    const Bytes before = image;
    ResDebugCapture capture;
    LinkImage(image);
    EXPECT_EQ(image, before);
    EXPECT_NE(capture.text().find("res_InitContext no masks found in the resource context !\n"), std::string::npos);
}

TEST(LinkImageTest, ElementsTooShortForTheirFieldsAreSkipped) {
    // A key of 32 bytes cannot hold the fields at 40 and 44; a touch key of 48 not those at 64 and 68.
    Bytes image = BuildImage({SystemInfoRecord(),
                              {4000001, RES_TYPE_MASK, MaskPayload({Background(5, 6)})},
                              {4000002, RES_TYPE_MASK,
                               MaskPayload({Background(0, 0), Element(8, kKeyFlag, 32, {{24, 4000001}}),
                                            Element(12, kTouchFlag, 48, {{36, 4000001}})})}});
    const Bytes before = image;
    LinkImage(image);
    EXPECT_EQ(image, before);
}

}  // namespace
}  // namespace tarvik
