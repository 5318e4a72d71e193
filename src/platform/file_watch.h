// Waiting for files to change (inotify): the folders of the files are watched,
// not the files, since every writer of ours (and most editors) replaces a file
// by renaming a new one over it; an event counts when it names a watched file.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarvik {

class FileChangeWatch {
public:
    FileChangeWatch();
    ~FileChangeWatch();
    FileChangeWatch(const FileChangeWatch&) = delete;
    FileChangeWatch& operator=(const FileChangeWatch&) = delete;

    // False when the system gives no watch (the reason in error()).
    bool ok() const { return m_fd >= 0; }
    const std::string& error() const { return m_strError; }

    // Watches these files from now on (the earlier ones no more); false when a folder cannot be watched.
    bool Watch(const std::vector<std::filesystem::path>& files);

    // The descriptor to wait on (readable when events are pending).
    int fd() const { return m_fd; }

    // Reads every pending event; true when one of them concerns a watched file.
    bool ReadEvents();

private:
    int m_fd = -1;
    std::string m_strError;
    std::map<int, std::set<std::string>> m_names;  // watch descriptor -> the watched file names in its folder
};

}  // namespace tarvik
