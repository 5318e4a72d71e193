// Window messages over local datagram sockets; see window_messages.h and
// docs/window-messages.md.
#include "platform/window_messages.h"

#include "platform/le.h"

#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace tarvik {

namespace {

// Passes numbered messages with two parameters and optional text between programs over Unix
// datagram sockets. A window's class or title determines a socket path, which the listener binds
// and senders compute in the same way, so no registry is needed. Posting hands over a datagram
// from an unbound socket; sending first binds a socket of its own, whose address travels with the
// datagram, and then waits for the answer. On the other side, Receive must come before Reply,
// which needs the address and message number that Receive returned.
constexpr std::size_t kHeaderSize = 20;  // u32 message, u64 wParam, u64 lParam
constexpr std::size_t kReplySize = 12;   // u32 message, u64 result
constexpr std::size_t kMaxDatagram = 65536;

// A variable that is set but empty counts as unset, so no path is built on an empty folder.
std::string EnvOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

// The value becomes part of socket addresses. Programs that talk to each other must compute the
// same one, so neither the constants nor the order of xor and multiply may change.
std::uint64_t Fnv1a64(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// Makes a window name usable as one file name; a "/" would otherwise name a subfolder. Escaping
// "%" as well keeps names apart: "a/b" gives "a%2Fb", while a window really named "a%2Fb" gives
// "a%252Fb".
std::string EncodeName(std::string_view name) {
    std::string out;
    for (const unsigned char c : name) {
        if (c == '/' || c == '%' || c < 0x20 || c == 0x7F) {
            out += fmt::format("%{:02X}", c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The longest socket path: sun_path less its terminating zero.
constexpr std::size_t kMaxSocketPath = sizeof(sockaddr_un{}.sun_path) - 1;

// The abstract socket name (no file) of a socket path that does not fit into an
// address: "KestaSoft." and the 16 hex digits of the path's FNV-1a-64 hash.
std::string AbstractName(std::string_view path) {
    return fmt::format("KestaSoft.{:016x}", Fnv1a64(path));
}

// Fills `addr` with `path`; false for an empty path. A path too long for an
// address gets its abstract name, so that every program of the suite reaches
// the same socket; a path that starts with a zero byte is an abstract address
// as it came with a datagram (a reply address).
bool MakeAddress(const std::string& path, sockaddr_un& addr, socklen_t& length) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty()) {
        return false;
    }
    if (path.front() == '\0') {
        // An abstract address has no terminating zero, so it may fill sun_path completely.
        if (path.size() > sizeof addr.sun_path) {
            return false;
        }
        std::memcpy(addr.sun_path, path.data(), path.size());
        length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
        return true;
    }
    if (path.size() > kMaxSocketPath) {
        const std::string name = AbstractName(path);
        // Byte 0 of sun_path stays zero from the memset, which marks the address as abstract. The
        // name takes 26 bytes after it, and `length` covers exactly those 27, because in an
        // abstract address each byte within the length belongs to the name.
        std::memcpy(addr.sun_path + 1, name.data(), name.size());
        length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        return true;
    }
    std::memcpy(addr.sun_path, path.data(), path.size());
    // The extra byte is the terminating zero, already there from the memset.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

bool EnsureFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Tests the outcome and not the error of the creation, so a folder that already exists is fine
    // while a plain file of that name fails.
    if (!std::filesystem::is_directory(folder, ec)) {
        return false;
    }
    ::chmod(folder.c_str(), 0700);
    return true;
}

// Owns one datagram socket and, once Bind has succeeded, the file of its path. It cannot be
// copied, since two owners would close the same descriptor twice. A failed creation shows only as
// a negative fd(), which callers check before use.
class Socket {
public:
    Socket() : m_fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        if (!m_bound.empty()) {
            ::unlink(m_bound.c_str());
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }
    // Binds to `path`; the file is removed again with the socket.
    bool Bind(const std::string& path) {
        sockaddr_un addr{};
        socklen_t length = 0;
        if (!MakeAddress(path, addr, length) || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), length) != 0) {
            return false;
        }
        // Set only after success, so the destructor does not remove a file that another socket has
        // bound.
        m_bound = path;
        return true;
    }

private:
    int m_fd;
    std::string m_bound;
};

// Sends one datagram to `path` without blocking; maps the errors of a missing
// or dead receiver to NoSuchWindow.
SendStatus SendDatagram(int fd, const std::string& path, std::string_view bytes) {
    sockaddr_un addr{};
    socklen_t length = 0;
    if (!MakeAddress(path, addr, length)) {
        return SendStatus::Failed;
    }
    const ssize_t n = ::sendto(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                               reinterpret_cast<sockaddr*>(&addr), length);
    if (n == static_cast<ssize_t>(bytes.size())) {
        return SendStatus::Delivered;
    }
    // No file, a file whose program has ended, or a folder part that is not a folder: in each case
    // nobody listens. Other errors, such as a full queue that would block, are reported as Failed.
    if (errno == ENOENT || errno == ECONNREFUSED || errno == ENOTDIR) {
        return SendStatus::NoSuchWindow;
    }
    return SendStatus::Failed;
}

// How many names a sender tries for its reply socket before it gives up.
constexpr int kReplyNameAttempts = 128;

// True when `path` is a socket nobody is bound to: a connect to it is refused.
bool RefusesConnections(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    socklen_t length = 0;
    if (fd < 0 || !MakeAddress(path, addr, length)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    const bool refused = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0 && errno == ECONNREFUSED;
    ::close(fd);
    return refused;
}

// True also when poll reports an error on the socket, so callers read with MSG_DONTWAIT and check
// the outcome.
bool WaitReadable(int fd, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // Clamped at zero, because a negative timeout would make poll wait without limit.
        const int rc = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
        if (rc > 0) {
            return true;
        }
        // A signal restarts the wait with the time that is left, not with the full timeout.
        if (rc == 0 || errno != EINTR) {
            return false;
        }
    }
}

}  // namespace

// Sender and listener must see the same environment here, or they compute different paths. The
// fallback carries the user id because the temporary folder is usually shared by several users.
std::filesystem::path WindowMessageFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0') {
        return std::filesystem::path(runtime) / "KestaSoft";
    }
    return std::filesystem::path(EnvOr("TMPDIR", "/tmp")) / fmt::format("KestaSoft-{}", ::getuid());
}

std::filesystem::path WindowSocketPath(const WindowAddress& window) {
    const std::filesystem::path folder = WindowMessageFolder();
    const std::string prefix = window.key == WindowKey::Class ? "class." : "title.";
    std::string file = prefix + EncodeName(window.strName);
    // Hashes the name before encoding and cutting, so long names that begin alike still get
    // different files.
    const std::string tail = fmt::format("~{:016x}", Fnv1a64(window.strName));
    // The room the folder leaves for the name. A folder so long that not even the
    // prefix and the hash fit keeps the whole name: such a path is reached by its
    // abstract name (MakeAddress).
    const std::size_t used = folder.native().size() + 1;
    const std::size_t room = used < kMaxSocketPath ? kMaxSocketPath - used : 0;
    if (file.size() > room && room >= prefix.size() + tail.size()) {
        std::size_t keep = room - tail.size();
        // Never cut inside a %XX escape or a UTF-8 sequence.
        while (keep > 0 && ((file[keep] & 0xC0) == 0x80 || (keep >= 1 && file[keep - 1] == '%') ||
                            (keep >= 2 && file[keep - 2] == '%'))) {
            --keep;
        }
        file = file.substr(0, keep) + tail;
    }
    return folder / file;
}

std::string EncodeWindowMessage(const WindowMessage& message) {
    std::string bytes(kHeaderSize, '\0');
    // The writer points into the string's buffer, so all header fields must be written before the
    // text is appended, which may move that buffer.
    LeWriter w(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    w.u32(0, message.nMessage);                                   // message number
    w.u32(4, static_cast<std::uint32_t>(message.wParam));         // wParam, low half
    w.u32(8, static_cast<std::uint32_t>(message.wParam >> 32));   // wParam, high half
    w.u32(12, static_cast<std::uint32_t>(message.lParam));        // lParam, low half
    w.u32(16, static_cast<std::uint32_t>(message.lParam >> 32));  // lParam, high half
    bytes += message.strText;                                     // the buffer's text, when the message passes one
    return bytes;
}

// Exactly 20 bytes are a message without text. Longer ones give the rest as text by its length, so
// zero bytes in it survive.
std::optional<WindowMessage> DecodeWindowMessage(std::string_view datagram) {
    if (datagram.size() < kHeaderSize) {
        return std::nullopt;
    }
    const LeReader r(datagram);
    WindowMessage message;
    message.nMessage = r.u32(0);
    // The high half is widened to 64 bits before the shift; shifting a 32-bit value by 32 is
    // undefined.
    message.wParam = r.u32(4) | std::uint64_t(r.u32(8)) << 32;
    message.lParam = r.u32(12) | std::uint64_t(r.u32(16)) << 32;
    message.strText.assign(datagram.substr(kHeaderSize));
    return message;
}

bool WindowExists(const WindowAddress& window) {
    Socket socket;
    sockaddr_un addr{};
    socklen_t length = 0;
    if (socket.fd() < 0 || !MakeAddress(WindowSocketPath(window).native(), addr, length)) {
        return false;
    }
    // Connecting a datagram socket sends nothing to the listener, but it fails when no socket is
    // bound at the address, also when only a stale file is left.
    return ::connect(socket.fd(), reinterpret_cast<sockaddr*>(&addr), length) == 0;
}

// The socket has no address of its own, so the receiver gets an empty reply address and Reply
// returns false for such a message.
SendResult PostWindowMessage(const WindowAddress& window, const WindowMessage& message) {
    Socket socket;
    if (socket.fd() < 0) {
        return {SendStatus::Failed, 0};
    }
    return {SendDatagram(socket.fd(), WindowSocketPath(window).native(), EncodeWindowMessage(message)), 0};
}

SendResult SendWindowMessage(const WindowAddress& window, const WindowMessage& message,
                             std::chrono::milliseconds timeout) {
    static std::atomic<unsigned> s_counter{0};
    const std::filesystem::path target = WindowSocketPath(window);
    const std::filesystem::path folder = WindowMessageFolder();
    if (!WindowExists(window)) {
        return {SendStatus::NoSuchWindow, 0};
    }
    Socket socket;
    if (socket.fd() < 0 || !EnsureFolder(folder)) {
        return {SendStatus::Failed, 0};
    }
    // The reply socket: the first name of this process's counter that is free. A
    // socket file that refuses a connection is stale and is taken over; one that
    // another process is bound to (the same PID in another PID namespace sharing
    // this folder) is left alone, and the next name is tried.
    bool bound = false;
    for (int attempt = 0; !bound && attempt < kReplyNameAttempts; ++attempt) {
        const std::string replyPath = (folder / fmt::format("reply.{}.{}", ::getpid(), s_counter++)).native();
        bound = socket.Bind(replyPath);
        if (!bound && errno == EADDRINUSE && RefusesConnections(replyPath)) {
            ::unlink(replyPath.c_str());
            bound = socket.Bind(replyPath);
        }
    }
    if (!bound) {
        return {SendStatus::Failed, 0};
    }
    const SendStatus sent = SendDatagram(socket.fd(), target.native(), EncodeWindowMessage(message));
    if (sent != SendStatus::Delivered) {
        return {sent, 0};
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0 || !WaitReadable(socket.fd(), left)) {
            return {SendStatus::TimedOut, 0};
        }
        std::uint8_t reply[kReplySize + 1];
        const ssize_t n = ::recv(socket.fd(), reply, sizeof reply, MSG_DONTWAIT);
        if (n != static_cast<ssize_t>(kReplySize)) {
            continue;  // not an answer: wait on
        }
        const LeReader r(std::span<const std::uint8_t>(reply, kReplySize));
        if (r.u32(0) == message.nMessage) {
            return {SendStatus::Delivered, r.u32(4) | std::uint64_t(r.u32(8)) << 32};
        }
    }
}

// Does not throw for a socket that cannot be set up: the reason is left in m_strError, and Receive
// and Reply then give nothing.
WindowMessageListener::WindowMessageListener(const WindowAddress& window) : m_path(WindowSocketPath(window)) {
    if (!EnsureFolder(m_path.parent_path())) {
        m_strError = "cannot create " + m_path.parent_path().string();
        return;
    }
    // Must come before the unlink below, which would otherwise take the file away from a running
    // listener and leave it unreachable.
    if (WindowExists(window)) {
        m_strError = "a program already listens on " + m_path.string();
        return;
    }
    ::unlink(m_path.c_str());  // a stale socket of a program that ended
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    socklen_t length = 0;
    if (fd < 0 || !MakeAddress(m_path.native(), addr, length) ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0) {
        m_strError = fmt::format("cannot listen on {}: {}", m_path.string(), std::strerror(errno));
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    // Set last, once the bind has succeeded. The destructor removes the file only when this is
    // set, so a listener that was refused leaves the other program's socket alone.
    m_fd = fd;
}

WindowMessageListener::~WindowMessageListener() {
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_path.c_str());
    }
}

// With a timeout of zero it still takes a message that is already queued. Datagrams too short for
// a header are skipped without restarting the time.
std::optional<WindowMessageListener::Received> WindowMessageListener::Receive(std::chrono::milliseconds timeout) {
    if (m_fd < 0) {
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string buffer(kMaxDatagram, '\0');
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!WaitReadable(m_fd, std::max(left, std::chrono::milliseconds(0)))) {
            return std::nullopt;
        }
        sockaddr_un from{};
        // Set anew on each pass, because recvfrom overwrites it with the length of the sender's
        // address.
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(m_fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            continue;
        }
        std::optional<WindowMessage> message = DecodeWindowMessage(std::string_view(buffer.data(), std::size_t(n)));
        if (!message) {
            continue;
        }
        Received received{std::move(*message), {}};
        const std::size_t pathLength = fromLength > offsetof(sockaddr_un, sun_path)
                                           ? std::size_t(fromLength) - offsetof(sockaddr_un, sun_path)
                                           : 0;
        // A sender with a file path has its address up to the terminating zero. An overlong reply
        // path arrives as an abstract name instead and is kept by length, zero byte first, the
        // form MakeAddress takes back unchanged.
        if (pathLength > 0 && from.sun_path[0] != '\0') {
            received.strReplyTo.assign(from.sun_path, strnlen(from.sun_path, pathLength));
        } else if (pathLength > 1) {
            received.strReplyTo.assign(from.sun_path, pathLength);  // an abstract name, its zero byte first
        }
        return received;
    }
}

// Answers from the listening socket and repeats the message number, which SendWindowMessage
// compares. False also when the sender has given up meanwhile, as its reply socket goes away with
// its call.
bool WindowMessageListener::Reply(const Received& received, std::uint64_t result) {
    if (m_fd < 0 || received.strReplyTo.empty()) {
        return false;
    }
    std::uint8_t reply[kReplySize];
    LeWriter w(std::span<std::uint8_t>(reply, kReplySize));
    w.u32(0, received.message.nMessage);                 // the message answered
    w.u32(4, static_cast<std::uint32_t>(result));        // the result, low half
    w.u32(8, static_cast<std::uint32_t>(result >> 32));  // the result, high half
    return SendDatagram(m_fd, received.strReplyTo,
                        std::string_view(reinterpret_cast<const char*>(reply), kReplySize)) == SendStatus::Delivered;
}

}  // namespace tarvik
