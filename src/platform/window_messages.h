// Window messages between the programs of the suite: one local datagram socket
// per window class or window title in $XDG_RUNTIME_DIR/KestaSoft/. A datagram
// is the message number (u32), wParam and lParam (u64 each, little-endian),
// then the text of a buffer where the message passes one. The layout and the
// socket names are documented for the other programs in docs/window-messages.md.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// How a window is found: by its class name (any title) or by its exact title.
enum class WindowKey { Class, Title };

struct WindowAddress {
    WindowKey key = WindowKey::Title;
    std::string strName;
};

inline WindowAddress WindowOfClass(std::string_view className) {
    return {WindowKey::Class, std::string(className)};
}
inline WindowAddress WindowTitled(std::string_view title) {
    return {WindowKey::Title, std::string(title)};
}

// The folder of the sockets: $XDG_RUNTIME_DIR/KestaSoft, or, without that
// variable, KestaSoft-<uid> in $TMPDIR (default /tmp).
std::filesystem::path WindowMessageFolder();
// The socket file of a window: "class." or "title." followed by the name with
// "/", "%" and control characters written as %XX; a name too long for a socket
// path is cut and ends with "~" and the 16 hex digits of its FNV-1a-64 hash.
// In a folder too long for even that, the name stays whole; a socket path
// longer than an address holds is reached by an abstract socket name instead,
// "KestaSoft." and the 16 hex digits of the whole path's hash.
std::filesystem::path WindowSocketPath(const WindowAddress& window);

// One message as it travels.
struct WindowMessage {
    std::uint32_t nMessage = 0;
    std::uint64_t wParam = 0;
    std::uint64_t lParam = 0;
    std::string strText;  // the buffer's text, empty when the message passes none
};

// The datagram of a message and back; nothing for a datagram shorter than 20 bytes.
std::string EncodeWindowMessage(const WindowMessage& message);
std::optional<WindowMessage> DecodeWindowMessage(std::string_view datagram);

enum class SendStatus {
    Delivered,     // posted, or sent and answered
    NoSuchWindow,  // nobody listens under that class or title
    TimedOut,      // sent, but no answer within the time-out
    Failed,        // the socket could not be used (queue full, no folder, ...)
};

struct SendResult {
    SendStatus status = SendStatus::Failed;
    std::uint64_t nResult = 0;  // the receiver's answer to a sent message
};

// True when a program listens under that class or title (FindWindow).
bool WindowExists(const WindowAddress& window);
// Queues the message and returns at once (PostMessage).
SendResult PostWindowMessage(const WindowAddress& window, const WindowMessage& message);
// Delivers the message and waits for the receiver's answer, at most `timeout`
// (SendMessageTimeout). SendWindowMessage without a time-out waits at most
// kDefaultSendTimeout, so that a hung program cannot stop the run for good.
inline constexpr std::chrono::milliseconds kDefaultSendTimeout{5000};
SendResult SendWindowMessage(const WindowAddress& window, const WindowMessage& message,
                             std::chrono::milliseconds timeout = kDefaultSendTimeout);

// The receiving side: the socket of one window, for the suite's other programs
// (and the tests). Binding removes a stale socket file that nobody listens on;
// a name in use by a live listener fails. The file is removed on destruction.
class WindowMessageListener {
public:
    explicit WindowMessageListener(const WindowAddress& window);
    ~WindowMessageListener();
    WindowMessageListener(const WindowMessageListener&) = delete;
    WindowMessageListener& operator=(const WindowMessageListener&) = delete;

    bool IsListening() const { return m_fd >= 0; }
    const std::string& Error() const { return m_strError; }
    // The socket's descriptor, to watch in an event loop.
    int Descriptor() const { return m_fd; }

    struct Received {
        WindowMessage message;
        std::string strReplyTo;  // the sender's socket for a sent message; empty for a posted one
    };
    // The next message, waiting at most `timeout`; datagrams that are no message are dropped.
    std::optional<Received> Receive(std::chrono::milliseconds timeout);
    // Answers a sent message (nothing for a posted one).
    bool Reply(const Received& received, std::uint64_t result);

private:
    int m_fd = -1;
    std::filesystem::path m_path;
    std::string m_strError;
};

}  // namespace tarvik
