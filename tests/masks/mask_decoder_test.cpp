// The inspector's decoding of mask records: fields by name up to the levels
// present, the level structure, damage named as a problem, and the summary of
// the masks of an image.
#include "masks/mask_decoder.h"

#include "image/image_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace tarvik::test {
namespace {

constexpr SectionDecoder kDecoders[] = {{RES_TYPE_MASK, DecodeMaskRecord}};

std::map<std::string, nlohmann::ordered_json> Named(const RecordDecoding& d) {
    std::map<std::string, nlohmann::ordered_json> out;
    for (const DecodedField& f : d.fields) {
        out[f.strName] = f.value;
    }
    return out;
}

TEST(MaskDecoderTest, ElementsByFieldNameAndTheMaskSummary) {
    // A background with Level0 only, an input field with Level0 and Level1.
    const Bytes background = Element(1, 0x00101000, 24, {{4, 4000007}, {16, (100u << 16) | 20u}});
    const Bytes edit = Element(4, 0x10101000, 40, {{4, 4000011}, {20, 3000001}, {28, 0xFFFFFFFF}});
    const Bytes image = BuildImage({SystemInfoRecord(),
                                    {4000000, RES_TYPE_MASK, MaskPayload({})},  // in place of the default components
                                    {4000007, RES_TYPE_MASK, MaskPayload({background, edit})}});
    const ImageInspection in = InspectImage(image, kDecoders);
    ASSERT_TRUE(in.valid()) << in.astrProblems.front();
    ASSERT_EQ(in.records.size(), 3u);
    const auto f = Named(*in.records[2].decoding);
    EXPECT_EQ(f.at("mask resource ID"), 4000007);
    EXPECT_EQ(f.at("element[0].nX"), 20);
    EXPECT_EQ(f.at("element[0].nY"), 100);
    EXPECT_EQ(f.count("element[0].nCaptionID"), 0u);  // Level1 is not present
    EXPECT_EQ(f.at("element[1].nLogDataPointID"), 3000001);
    EXPECT_EQ(f.at("element[1].nEEpromAdress"), -1);
    EXPECT_EQ(f.count("element[1].nFontVectorID"), 0u);  // Level2 is not present
    EXPECT_EQ(f.count("element[2].end element"), 1u);

    EXPECT_EQ(MaskOffsetOf(in), 4000000u);
    const std::vector<MaskSummary> masks = SummarizeMasks(in, image);
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(masks[0].nResId, 4000007u);
    EXPECT_EQ(masks[0].nElements, 2u);
    EXPECT_EQ(masks[0].nBytes, 12u + 24u + 40u + 16u);
}

TEST(MaskDecoderTest, DamageIsNamed) {
    struct Case {
        const char* pszName;
        Bytes payload;
        const char* pszProblem;
    };
    Bytes noEnd = Element(1, 0, 24);
    const Case cases[] = {
        {"level bits against size", MaskPayload({Element(1, 0x30000000, 24)}),
         "element[0]: 2 levels beyond Level0 make 64 bytes, the record gives 24"},
        {"size beyond the record", MaskPayload({Element(1, 0, 400)}), "does not fit the record"},
        {"no end element", noEnd, "no end element"},
        {"unknown type", MaskPayload({Element(40, 0, 16)}), "unknown element type 40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Bytes payload = c.payload;
        if (std::string_view(c.pszName) == "size beyond the record") {
            payload.resize(40 + 16);  // the record ends before the element's size
        }
        const Bytes image = BuildImage({SystemInfoRecord(), {4000001, RES_TYPE_MASK, payload}});
        const ImageInspection in = InspectImage(image, kDecoders);
        ASSERT_EQ(in.records.size(), 2u);
        ASSERT_TRUE(in.records[1].decoding.has_value());
        const std::vector<std::string>& problems = in.records[1].decoding->astrProblems;
        ASSERT_FALSE(problems.empty());
        EXPECT_NE(problems.front().find(c.pszProblem), std::string::npos) << problems.front();
    }
}

}  // namespace
}  // namespace tarvik::test
