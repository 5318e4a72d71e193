// Window messages over local datagram sockets: the datagram layout, the socket
// names, and post, send and "no such window" between real sockets.
#include "platform/window_messages.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace tarvik {
namespace {

using namespace std::chrono_literals;

// Each test gets its own runtime folder.
class WindowMessagesTest : public ::testing::Test {
protected:
    // The value is copied into m_old before setenv runs, because setenv may invalidate the pointer
    // getenv returned. m_hadOld keeps "not set" apart from "set but empty", which m_old alone
    // could not tell.
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_hadOld = old != nullptr;
        if (m_hadOld) {
            m_old = old;
        }
        setenv("XDG_RUNTIME_DIR", m_dir.path().c_str(), 1);
    }
    // gtest runs this even after a failed ASSERT in the test body, so the value saved by SetUp
    // also comes back when a test has changed the variable again itself.
    void TearDown() override {
        if (m_hadOld) {
            setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }
    // As a member, the folder is created before SetUp and removed after TearDown, so the variable
    // does not point at a deleted folder while a test runs.
    test::TempDir m_dir;
    bool m_hadOld = false;
    std::string m_old;
};

TEST(WindowMessageDatagram, LayoutIsNumberWParamLParamThenText) {
    // The bytes within each 64-bit value all differ, so a wrong byte order or swapped parameters
    // would show up in the comparison.
    const std::string bytes = EncodeWindowMessage({0xBD0, 0x1122334455667788ULL, 0x0102030405060708ULL, "C:/r.res"});
    // The explicit lengths are needed because the literals contain zero bytes: without the 4, this
    // string would end after D0 0B.
    const std::string expected = std::string("\xD0\x0B\x00\x00", 4) +                  // 0  u32 message number 0xBD0
                                 std::string("\x88\x77\x66\x55\x44\x33\x22\x11", 8) +  // 4  u64 wParam
                                 std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8) +  // 12 u64 lParam
                                 "C:/r.res";                                           // 20 the buffer's text
    EXPECT_EQ(bytes, expected);
    const std::optional<WindowMessage> back = DecodeWindowMessage(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->nMessage, 0xBD0u);
    EXPECT_EQ(back->wParam, 0x1122334455667788ULL);
    EXPECT_EQ(back->lParam, 0x0102030405060708ULL);
    EXPECT_EQ(back->strText, "C:/r.res");
    // The fixed part is 4 + 8 + 8 = 20 bytes, so 19 bytes are one short and must be refused,
    // whatever they contain. A message with empty text needs the full 20.
    EXPECT_FALSE(DecodeWindowMessage(std::string(19, '\0')));
}

TEST_F(WindowMessagesTest, SocketNamesByClassAndTitle) {
    EXPECT_EQ(WindowSocketPath(WindowOfClass("Pindrax")), m_dir.path() / "KestaSoft" / "class.Pindrax");
    EXPECT_EQ(WindowSocketPath(WindowTitled("ZOVA32")), m_dir.path() / "KestaSoft" / "title.ZOVA32");
    // An unescaped slash would split the name into a folder and a file. Escaping the percent sign
    // too keeps a title that literally contains "%2F" from sharing a name with one that contains a
    // slash.
    EXPECT_EQ(WindowSocketPath(WindowTitled("a/b 100%")).filename(), "title.a%2Fb 100%25");
    // A title too long for a socket path is cut and ends with its hash; two such titles differ.
    const std::string longTitle(300, 'M');
    const std::filesystem::path one = WindowSocketPath(WindowTitled(longTitle));
    // Both titles begin with the same 300 letters, so cutting alone would give them one name.
    const std::filesystem::path two = WindowSocketPath(WindowTitled(longTitle + "x"));
    // Strictly less, because the terminating zero must fit into sun_path as well.
    EXPECT_LT(one.native().size(), sizeof(sockaddr_un{}.sun_path));
    EXPECT_NE(one, two);
    EXPECT_NE(one.filename().native().find('~'), std::string::npos);
}

// The worked example of docs/window-messages.md: the hash covers the window's
// own name as given (UTF-8, before the %XX escapes), not the "title." prefix,
// and the cut backs off rather than split the "%25" escape.
TEST_F(WindowMessagesTest, ALongTitleEndsWithTheHashOfTheUnencodedTitle) {
    setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    const std::string title = "Übersicht Kessel 2 [panel1 - Fernwärme Nord/Süd 1000%] - Orbelle - Tessaly";
    const std::filesystem::path path = WindowSocketPath(WindowTitled(title));
    EXPECT_EQ(path.native(),
              "/run/user/1000/KestaSoft/title.Übersicht Kessel 2 [panel1 - Fernwärme Nord%2FSüd 1000~d47c7b3272c70b1c");
    EXPECT_EQ(path.native().size(), 105u);
    // The hashes of "title." + the title and of the encoded name are other numbers.
    EXPECT_EQ(path.native().find("b109e7327714e55c"), std::string::npos);
    EXPECT_EQ(path.native().find("0c1c76751881d965"), std::string::npos);
}
TEST_F(WindowMessagesTest, NobodyListeningIsNoSuchWindow) {
    const WindowAddress window = WindowOfClass("Pindrax");
    EXPECT_FALSE(WindowExists(window));
    EXPECT_EQ(PostWindowMessage(window, {0x42A, 1, 1, {}}).status, SendStatus::NoSuchWindow);
    EXPECT_EQ(SendWindowMessage(window, {0x42A, 1, 1, {}}, 200ms).status, SendStatus::NoSuchWindow);

    // A socket file left behind by a program that ended: still no window.
    std::filesystem::create_directories(WindowMessageFolder());
    {
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = WindowSocketPath(window).native();
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    ASSERT_TRUE(std::filesystem::exists(WindowSocketPath(window)));
    EXPECT_FALSE(WindowExists(window));
    EXPECT_EQ(PostWindowMessage(window, {0x42A, 1, 1, {}}).status, SendStatus::NoSuchWindow);
    // A listener takes the stale name over.
    WindowMessageListener listener(window);
    EXPECT_TRUE(listener.IsListening()) << listener.Error();
    EXPECT_TRUE(WindowExists(window));
}

TEST_F(WindowMessagesTest, PostedMessageArrivesWithoutReplyAddress) {
    WindowMessageListener listener(WindowTitled("Mask1 [dev - Proj] - Orbelle - Tessaly"));
    ASSERT_TRUE(listener.IsListening()) << listener.Error();
    // Posting does not wait for the receiver, so one thread can do both: the datagram stays queued
    // in the listener's socket until Receive takes it.
    EXPECT_EQ(PostWindowMessage(WindowTitled("Mask1 [dev - Proj] - Orbelle - Tessaly"), {0x401, 0, 1500, {}}).status,
              SendStatus::Delivered);
    const auto received = listener.Receive(1s);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->message.nMessage, 0x401u);
    EXPECT_EQ(received->message.wParam, 0u);
    EXPECT_EQ(received->message.lParam, 1500u);
    EXPECT_TRUE(received->strReplyTo.empty());
    // A posted message carries no address to answer to, so Reply has to report failure.
    EXPECT_FALSE(listener.Reply(*received, 1));
}

TEST_F(WindowMessagesTest, SentMessageGetsTheAnswer) {
    WindowMessageListener listener(WindowTitled("ZOVA32"));
    ASSERT_TRUE(listener.IsListening()) << listener.Error();
    // The send blocks until the answer comes, so the receiver needs its own thread.
    std::thread receiver([&listener] {
        const auto received = listener.Receive(5s);
        if (received) {
            // The answer depends on the text: 7 proves that the text arrived intact and that the
            // reply came back, while 9 would mean a damaged text.
            listener.Reply(*received, received->message.strText == "/p/dev/resource/resourc.res" ? 7 : 9);
        }
    });
    const SendResult result =
        SendWindowMessage(WindowTitled("ZOVA32"), {0xBD0, 0, 0, "/p/dev/resource/resourc.res"}, 5s);
    // Joined before the checks, since the thread uses the listener by reference and destroying a
    // joinable std::thread ends the process.
    receiver.join();
    EXPECT_EQ(result.status, SendStatus::Delivered);
    EXPECT_EQ(result.nResult, 7u);
    // The sender's reply socket is gone again.
    for (const auto& entry : std::filesystem::directory_iterator(WindowMessageFolder())) {
        EXPECT_EQ(entry.path().filename().native().rfind("reply.", 0), std::string::npos) << entry.path();
    }
}

TEST_F(WindowMessagesTest, ALongRuntimeFolderStillCarriesMessages) {
    // Runtime folders whose socket paths leave little room, none, or are longer
    // than a socket address by themselves (107 bytes and more).
    for (const std::size_t length : {60u, 95u, 107u, 150u}) {
        SCOPED_TRACE(length);
        std::string folder = (m_dir.path() / "r").native();
        // Pads the folder to the exact length: a 40-byte path gets 55 more letters for 95. A
        // temporary path that is already too long gets none and fails the next check.
        folder += std::string(length > folder.size() ? length - folder.size() : 0, 'r');
        ASSERT_EQ(folder.size(), length);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);

        const std::filesystem::path path = WindowSocketPath(WindowTitled(std::string(200, 'T')));
        // With "/KestaSoft" added, the 60-byte folder gives 70 + 1 + 23 = 94, within the 107
        // usable bytes on Linux, so the path is checked. For 95 the sum is 129, and the check is
        // skipped as for the longer folders.
        if (WindowMessageFolder().native().size() + 1 + 23 <= sizeof(sockaddr_un{}.sun_path) - 1) {
            EXPECT_LE(path.native().size(), sizeof(sockaddr_un{}.sun_path) - 1);  // cut to fit, hash at the end
        }

        WindowMessageListener listener(WindowTitled("ZOVA32"));
        ASSERT_TRUE(listener.IsListening()) << listener.Error();
        EXPECT_TRUE(WindowExists(WindowTitled("ZOVA32")));
        // One different last character must still mean another window, however the long path is
        // handled.
        EXPECT_FALSE(WindowExists(WindowTitled("ZOVA33")));
        EXPECT_EQ(PostWindowMessage(WindowTitled("ZOVA32"), {0x401, 0, 3, {}}).status, SendStatus::Delivered);
        // The posted message is taken out before the thread starts; otherwise the thread would
        // answer it instead of the one sent below.
        const auto posted = listener.Receive(1s);
        ASSERT_TRUE(posted);
        EXPECT_EQ(posted->message.lParam, 3u);

        std::thread receiver([&listener] {
            if (const auto received = listener.Receive(5s)) {
                listener.Reply(*received, 7);
            }
        });
        const SendResult result = SendWindowMessage(WindowTitled("ZOVA32"), {0xBD0, 0, 0, "/p/r.res"}, 5s);
        receiver.join();
        EXPECT_EQ(result.status, SendStatus::Delivered);
        EXPECT_EQ(result.nResult, 7u);

        // A title too long for the folder's room reaches its listener as well.
        WindowMessageListener longTitle(WindowTitled(std::string(200, 'T')));
        ASSERT_TRUE(longTitle.IsListening()) << longTitle.Error();
        EXPECT_EQ(PostWindowMessage(WindowTitled(std::string(200, 'T')), {0x401, 0, 4, {}}).status,
                  SendStatus::Delivered);
        // The 201-letter title shares its first 200 letters with the listener's, so a name that
        // was merely cut could deliver to the wrong window.
        EXPECT_EQ(PostWindowMessage(WindowTitled(std::string(201, 'T')), {0x401, 0, 4, {}}).status,
                  SendStatus::NoSuchWindow);
        ASSERT_TRUE(longTitle.Receive(1s));
    }
}

TEST_F(WindowMessagesTest, UnansweredSendTimesOut) {
    WindowMessageListener listener(WindowOfClass("Pindrax"));
    ASSERT_TRUE(listener.IsListening()) << listener.Error();
    // Nothing reads the socket during these 100 ms. TimedOut therefore means "delivered but not
    // answered", and a caller that repeats the send may cause the message to be handled twice.
    const SendResult result = SendWindowMessage(WindowOfClass("Pindrax"), {0x42A, 1, 1, {}}, 100ms);
    EXPECT_EQ(result.status, SendStatus::TimedOut);
    // The message itself did arrive.
    const auto received = listener.Receive(1s);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->message.nMessage, 0x42Au);
}

TEST_F(WindowMessagesTest, SecondListenerOnALiveNameFails) {
    WindowMessageListener first(WindowOfClass("Pindrax"));
    ASSERT_TRUE(first.IsListening());
    // Unlike the stale file earlier, this name has a live owner and must not be taken over.
    WindowMessageListener second(WindowOfClass("Pindrax"));
    EXPECT_FALSE(second.IsListening());
    EXPECT_FALSE(second.Error().empty());
    EXPECT_TRUE(first.IsListening());
    // The failed attempt must also leave the first listener's socket file in place: without it,
    // the first would still count as listening but could not be reached.
    EXPECT_TRUE(WindowExists(WindowOfClass("Pindrax")));
}

// A datagram socket of the test bound at `path`; -1 when the bind fails.
int BoundSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Another process with the same PID (another PID namespace sharing the runtime
// folder) is bound to the reply names the next send would take first: the sender
// leaves those sockets alone, takes over only a stale one (a file nobody is
// bound to), and gets its own answer there.
TEST_F(WindowMessagesTest, ASendLeavesTheReplySocketOfAnotherProcessAlone) {
    WindowMessageListener listener(WindowTitled("ZOVA32"));
    ASSERT_TRUE(listener.IsListening()) << listener.Error();
    // One send and its answer: the reply name it used gives the name the next send takes first.
    const auto sendAndAnswer = [&listener](std::string& replyTo) {
        std::thread receiver([&listener, &replyTo] {
            const auto received = listener.Receive(5s);
            if (received) {
                replyTo = received->strReplyTo;
                listener.Reply(*received, 7);
            }
        });
        const SendResult result = SendWindowMessage(WindowTitled("ZOVA32"), {0xBD0, 0, 0, "/p/r.res"}, 5s);
        receiver.join();
        return result;
    };
    std::string firstReply;
    ASSERT_EQ(sendAndAnswer(firstReply).status, SendStatus::Delivered);
    const std::string prefix = "reply." + std::to_string(::getpid()) + ".";
    const std::string firstName = std::filesystem::path(firstReply).filename();
    ASSERT_TRUE(firstName.starts_with(prefix)) << firstReply;
    const int next = std::stoi(firstName.substr(prefix.size())) + 1;

    constexpr int kTaken = 32;
    const auto replyName = [&](int n) {
        return (WindowMessageFolder() / (prefix + std::to_string(next + n))).native();
    };
    std::vector<int> others;
    std::vector<ino_t> inodes;
    for (int n = 0; n < kTaken; ++n) {
        others.push_back(BoundSocket(replyName(n)));
        ASSERT_GE(others.back(), 0) << replyName(n);
        struct stat st {};
        ASSERT_EQ(::stat(replyName(n).c_str(), &st), 0);
        inodes.push_back(st.st_ino);
    }
    const int stale = BoundSocket(replyName(kTaken));  // bound, then closed: nobody listens there
    ASSERT_GE(stale, 0);
    ::close(stale);

    std::string replyTo;
    const SendResult result = sendAndAnswer(replyTo);
    EXPECT_EQ(result.status, SendStatus::Delivered);
    EXPECT_EQ(result.nResult, 7u);
    EXPECT_EQ(replyTo, replyName(kTaken));                     // the stale name, taken over
    EXPECT_FALSE(std::filesystem::exists(replyName(kTaken)));  // and removed again after the answer

    // The other process's sockets: the same files, still reachable, and no answer of ours in them.
    for (int n = 0; n < kTaken; ++n) {
        struct stat st {};
        ASSERT_EQ(::stat(replyName(n).c_str(), &st), 0) << replyName(n);
        EXPECT_EQ(st.st_ino, inodes[n]) << replyName(n);
        char byte = 0;
        EXPECT_LT(::recv(others[n], &byte, 1, MSG_DONTWAIT), 0) << replyName(n);
        const int probe = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, replyName(n).c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(::sendto(probe, "x", 1, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 1) << replyName(n);
        ::close(probe);
        EXPECT_EQ(::recv(others[n], &byte, 1, MSG_DONTWAIT), 1) << replyName(n);
        ::close(others[n]);
        ::unlink(replyName(n).c_str());
    }
}

}  // namespace
}  // namespace tarvik
