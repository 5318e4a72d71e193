// The bounded write of a section: a section that keeps its announced size
// writes in place; one that breaks it is reported and leaves nothing behind,
// and no byte outside its announced bytes changes.
#include "image/section.h"
#include "image/container.h"
#include "image_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarvik {
namespace {

using test::Bytes;

// A section whose Size and Write are given by the test.
class TestSection : public CSectionGenerator {
public:
    // Takes the callback by value and moves it into the member, so a lambda and a plain function
    // such as WriteOneRecord are passed the same way.
    TestSection(std::uint32_t nSize, std::function<std::uint32_t(LeWriter&, std::uint32_t)> write)
        : m_nSize(nSize), m_write(std::move(write)) {}
    int Generate() override { return 1; }
    std::uint32_t Size() const override { return m_nSize; }
    // The callback writes relative to the section's start, while nOffset and the returned value
    // count from the start of the image.
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override { return m_write(destination, nOffset); }

private:
    std::uint32_t m_nSize;
    std::function<std::uint32_t(LeWriter&, std::uint32_t)> m_write;
};

// One 13-byte record (28 bytes with padding).
std::uint32_t WriteOneRecord(LeWriter& w, std::uint32_t nOffset) {
    RES_HEADER hdr = kHdrTemplate;
    hdr.nResID = 5000001;
    hdr.nTyp = RES_TYPE_DRIVER;
    // The record goes to position 0 of the writer whatever nOffset is; nOffset only serves to
    // compute the next offset. 12 header bytes and 13 data bytes make 25, padded to 28.
    return nOffset + AppendRecord(w, 0, hdr, Bytes(13, 0xAB));
}

TEST(SectionTest, WritesAtTheOffsetAndReturnsTheNextOne) {
    // Four bytes in front prove that the offset is applied; the overhead behind the 28 bytes must
    // stay fill.
    Bytes image(4 + 28 + kImageOverhead, kImageFill);
    TestSection section(28, WriteOneRecord);
    const SectionWriteResult r = WriteSection(section, "Driver", image, 4);
    EXPECT_TRUE(r.bOk) << r.strError;
    EXPECT_EQ(r.nPos, 32u);
    EXPECT_EQ(test::U32At(image, 4), 5000001u);
    // The record length lies 8 bytes into the record, so at 4 + 8 = 12, and includes the padding.
    EXPECT_EQ(test::U32At(image, 12), 28u);
    // Data ends at 4 + 12 + 13 = 29; the three padding bytes read 0xFF, like the untouched
    // overhead.
    EXPECT_EQ(Bytes(image.begin() + 29, image.end()), Bytes(3 + kImageOverhead, 0xFF));
}

TEST(SectionTest, SectionsThatBreakTheContractAreReportedAndLeaveOnlyFill) {
    struct Case {
        const char* pszWhat;
        std::uint32_t nSize;
        std::function<std::uint32_t(LeWriter&, std::uint32_t)> write;
        const char* pszError;
    };
    // Each case breaks one rule at offset 4, where 28 bytes are free because the overhead is not
    // available to sections.
    const Case cases[] = {
        {"writes beyond its size", 24, WriteOneRecord, "writes beyond the 24 bytes it announced"},
        {"writes a field, then one beyond its size", 24,
         [](LeWriter& w, std::uint32_t nOffset) {
             // This write is within bounds, so the case shows that earlier valid bytes are also
             // reset to fill.
             w.u32(0, 1);
             w.u32(24, 2);
             // Returns 32, also past the announced end at 28, yet the out-of-bounds write is the
             // error expected.
             return nOffset + 28;
         },
         "writes beyond the 24 bytes it announced"},
        {"returns more than its size", 28,
         [](LeWriter& w, std::uint32_t nOffset) { return WriteOneRecord(w, nOffset) + 4; },
         "returned offset 36 outside its 28 bytes at offset 4"},
        {"returns less than its offset", 28, [](LeWriter&, std::uint32_t) { return 0u; },
         "returned offset 0 outside its 28 bytes at offset 4"},
        {"announces an odd size", 27, [](LeWriter&, std::uint32_t n) { return n; }, "not a multiple of 4"},
        {"writes an odd amount", 28, [](LeWriter&, std::uint32_t n) { return n + 2; }, "wrote 2 bytes"},
        {"announces more than fits", 32, WriteOneRecord,
         "announces 32 bytes at offset 4, but the image has room for 28"},
    };
    for (const Case& c : cases) {
        Bytes image(4 + 28 + kImageOverhead, kImageFill);
        TestSection section(c.nSize, c.write);
        const SectionWriteResult r = WriteSection(section, "Driver", image, 4);
        EXPECT_FALSE(r.bOk) << c.pszWhat;
        // On failure the position stays at the section's start.
        EXPECT_EQ(r.nPos, 4u) << c.pszWhat;
        EXPECT_NE(r.strError.find("section Driver"), std::string::npos) << r.strError;
        EXPECT_NE(r.strError.find(c.pszError), std::string::npos) << r.strError;
        EXPECT_EQ(image, Bytes(image.size(), kImageFill)) << c.pszWhat;
    }
}

TEST(SectionTest, EmptySectionWritesNothing) {
    Bytes image(kImageOverhead, kImageFill);
    // With only overhead in the image there is no room at all, yet size 0 and an unchanged offset
    // are accepted.
    TestSection section(0, [](LeWriter&, std::uint32_t n) { return n; });
    const SectionWriteResult r = WriteSection(section, "Kalender", image, 0);
    EXPECT_TRUE(r.bOk);
    EXPECT_EQ(r.nPos, 0u);
}

}  // namespace
}  // namespace tarvik
