// Waiting for files to change; see file_watch.h.
#include "platform/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tarvik {

namespace {

// Reduces folder-level inotify events to a yes or no for a set of files. Watch maps each folder's
// watch descriptor to the file names wanted there; ReadEvents drains the queue and looks each
// event up in that map.
constexpr std::uint32_t kChanges =
    IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;

}  // namespace

FileChangeWatch::FileChangeWatch() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (m_fd < 0) {
        m_strError = std::strerror(errno);
    }
}

FileChangeWatch::~FileChangeWatch() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool FileChangeWatch::Watch(const std::vector<std::filesystem::path>& files) {
    if (m_fd < 0) {
        return false;
    }
    // Each removal queues an IN_IGNORED event; it carries no name, so ReadEvents passes over it.
    for (const auto& [wd, names] : m_names) {
        ::inotify_rm_watch(m_fd, wd);
    }
    m_names.clear();
    bool bAll = true;
    for (const std::filesystem::path& file : files) {
        const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
        // A folder added again yields the same descriptor, so "a/x" and "a/y" share one entry
        // holding both names.
        const int wd = ::inotify_add_watch(m_fd, folder.c_str(), kChanges);
        if (wd < 0) {
            m_strError = folder.string() + ": " + std::strerror(errno);
            bAll = false;
            continue;
        }
        m_names[wd].insert(file.filename().string());
    }
    return bAll;
}

bool FileChangeWatch::ReadEvents() {
    bool bChanged = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // An empty queue ends here with EAGAIN, since the descriptor is non-blocking.
        if (n <= 0) {
            return bChanged;
        }
        for (ssize_t at = 0; at < n;) {
            inotify_event event{};
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                bChanged = true;  // events were lost: any of them may have been one of ours
            } else if (const auto it = m_names.find(event.wd);
                       it != m_names.end() && event.len > 0 && it->second.count(std::string(name)) != 0) {
                bChanged = true;
            }
            // Records vary in size: len counts the name with its padding NULs, so a 16-byte header
            // with len 16 advances by 32.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
    }
}

}  // namespace tarvik
