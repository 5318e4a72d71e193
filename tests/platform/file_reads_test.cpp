// The record of the files a process read, and the watch of files for changes,
// against real files.
#include "platform/file_reads.h"
#include "platform/file_watch.h"
#include "platform/fs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

bool Recorded(const fs::path& file) {
    const std::vector<fs::path> files = RecordedFileReads();
    return std::find(files.begin(), files.end(), file) != files.end();
}

TEST(FileReadsTest, AReadIsRecordedAsTheFileOnDiskAndAFailedOneIsNot) {
    test::TempDir dir;
    dir.write("Folder/Data.TXT", "bytes");
    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path());
    // Named relatively and in another case: recorded as the absolute path of the file as it lies.
    const bool bRead = FileSystem::instance().readFile("folder/./data.txt").has_value();
    fs::current_path(cwd);
    ASSERT_TRUE(bRead);
    EXPECT_TRUE(Recorded(dir / "Folder" / "Data.TXT"));
    EXPECT_FALSE(FileSystem::instance().readFile(dir / "missing.txt"));
    EXPECT_FALSE(FileSystem::instance().readFile(dir / "Folder"));  // a folder is no file to read
    EXPECT_FALSE(Recorded(dir / "missing.txt"));
    EXPECT_FALSE(Recorded(dir / "Folder"));
    // Recorded once, in sorted order.
    RecordFileRead(dir / "Folder" / ".." / "Folder" / "Data.TXT");
    const std::vector<fs::path> files = RecordedFileReads();
    EXPECT_EQ(std::count(files.begin(), files.end(), dir / "Folder" / "Data.TXT"), 1);
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
}

// Whether the watch reports a change (events of local files come at once; the wait only bounds a failure).
bool ChangeReported(FileChangeWatch& watch, int nWaitMs = 2000) {
    pollfd fd{watch.fd(), POLLIN, 0};
    return ::poll(&fd, 1, nWaitMs) > 0 && watch.ReadEvents();
}

TEST(FileChangeWatchTest, AReplacedOrTouchedFileIsAChangeAnotherFileInItsFolderIsNot) {
    test::TempDir dir;
    dir.write("a.bmp", "A");
    dir.write("b.bmp", "B");
    FileChangeWatch watch;
    ASSERT_TRUE(watch.ok()) << watch.error();
    ASSERT_TRUE(watch.Watch({dir / "a.bmp"}));
    dir.write("b.bmp", "B2");
    EXPECT_FALSE(ChangeReported(watch, 100));
    ASSERT_TRUE(FileSystem::instance().replaceFile(dir / "a.bmp", "A2"));  // renamed over it
    EXPECT_TRUE(ChangeReported(watch));
    fs::last_write_time(dir / "a.bmp", fs::file_time_type::clock::now());  // touched
    EXPECT_TRUE(ChangeReported(watch));
    // Watching other files drops the earlier ones.
    ASSERT_TRUE(watch.Watch({dir / "b.bmp"}));
    dir.write("a.bmp", "A3");
    EXPECT_FALSE(ChangeReported(watch, 100));
    EXPECT_FALSE(watch.Watch({dir / "missing" / "c.bmp"}));  // a folder that is not there cannot be watched
}

}  // namespace
}  // namespace tarvik
