// File checksums: the CRC-32 check value, an empty file, unreadable paths.
#include "services/file_crc.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::TempDir;

TEST(FileCrc, KnownFiles) {
    TempDir dir;
    dir.write("Check/Digits.TXT", "123456789");
    dir.write("empty.bin", "");
    std::string big(300 * 1024, '\0');  // more than one read block
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 7 + 3);
    }
    dir.write("big.bin", big);

    std::uint32_t crc = 1;
    EXPECT_TRUE(GetFileCrc(dir / "Check/Digits.TXT", crc));
    EXPECT_EQ(crc, 0xCBF43926u);  // the CRC-32 check value of "123456789"
    EXPECT_TRUE(GetFileCrc(dir / "check/digits.txt", crc));  // found ignoring case
    EXPECT_EQ(crc, 0xCBF43926u);
    EXPECT_TRUE(GetFileCrc(dir / "empty.bin", crc));
    EXPECT_EQ(crc, 0u);
    EXPECT_EQ(FileCrc(dir / "big.bin"), FileCrc(dir / "big.bin"));
    EXPECT_NE(FileCrc(dir / "big.bin"), std::optional<std::uint32_t>(0u));
}

TEST(FileCrc, UnreadableFileGivesZero) {
    TempDir dir;
    dir.write("sub/file.txt", "x");
    for (const char* rel : {"missing.bin", "sub", "sub/file.txt/below"}) {
        std::uint32_t crc = 0xFFFFFFFF;
        EXPECT_FALSE(GetFileCrc(dir / rel, crc)) << rel;
        EXPECT_EQ(crc, 0u) << rel;
    }
}

}  // namespace
}  // namespace tarvik
