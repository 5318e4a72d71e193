// The files a process read: every place that opens a file to read its content
// (the file layer's reads, the database connection, the plug-in loader, the
// streamed checksums and bitmaps) records it here as it opens it, so that a run
// can say what it read (its dependency file) without a list kept by hand.
#pragma once

#include <filesystem>
#include <vector>

namespace tarvik {

// Records that the process opened `path` to read it (kept absolute and lexically normal).
void RecordFileRead(const std::filesystem::path& path);

// Every file recorded so far, each once, in sorted order.
std::vector<std::filesystem::path> RecordedFileReads();

}  // namespace tarvik
