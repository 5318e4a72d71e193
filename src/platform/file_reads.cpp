// The record of the files a process read; see file_reads.h.
#include "platform/file_reads.h"

#include <mutex>
#include <set>
#include <system_error>

namespace tarvik {

namespace {

// Keeps one process-wide set of paths behind a mutex: RecordFileRead normalizes a path and inserts
// it, and RecordedFileReads copies the set out under the same lock.
struct ReadRecord {
    std::mutex mutex;
    std::set<std::filesystem::path> files;
};

ReadRecord& Record() {
    static ReadRecord record;
    return record;
}

}  // namespace

void RecordFileRead(const std::filesystem::path& path) {
    if (path.empty()) {
        return;
    }
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) {
        absolute = path;
    }
    ReadRecord& record = Record();
    std::lock_guard lock(record.mutex);
    // Normalizing is textual, so "/a/./b/../c" and "/a/c" make one entry, while symbolic links
    // stay unresolved.
    record.files.insert(absolute.lexically_normal());
}

std::vector<std::filesystem::path> RecordedFileReads() {
    ReadRecord& record = Record();
    std::lock_guard lock(record.mutex);
    return {record.files.begin(), record.files.end()};
}

}  // namespace tarvik
