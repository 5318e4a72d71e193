// The path resolver against real folders: case-insensitive components,
// folder creation under a differently-cased prefix, wildcard search and the
// atomic replacement.
#include "platform/fs.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tarvik {
namespace {

using test::readBytes;
using test::TempDir;

// A FIFO is no file to read: refused at once instead of waiting for a writer.
TEST(FileSystemTest, ReadingAFifoIsRefusedWithoutWaiting) {
    // Opening a FIFO for reading normally blocks until a writer opens it. No writer exists here,
    // so a missing check would hang the test instead of failing it.
    test::TempDir dir;
    const std::filesystem::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(FileSystem::instance().readFile(fifo));
    const std::optional<FileSystem::Status> status = FileSystem::instance().status(fifo);
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->bRegular);
    dir.write("data.bin", "12345");
    // The status lookup ignores case as well: "DATA.BIN" finds data.bin with its 5 bytes.
    EXPECT_EQ(FileSystem::instance().status(dir / "DATA.BIN")->nSize, 5u);
    EXPECT_FALSE(FileSystem::instance().status(dir / "missing"));
}

// Folders and file are asked for in other spellings than they have on disk. `resolve` returns the
// spelling on disk, and one missing component makes the whole lookup fail.
TEST(FileSystemTest, FindsEveryComponentIgnoringCase) {
    TempDir t;
    t.write("Dev/Bitmaps/Logo.bmp", "BM");
    auto& fs = FileSystem::instance();
    auto p = fs.resolve(t / "dev/BITMAPS/LOGO.BMP");
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, t / "Dev/Bitmaps/Logo.bmp");
    EXPECT_EQ(fs.readFile(t / "DEV/bitmaps/logo.Bmp").value_or(""), "BM");
    EXPECT_FALSE(fs.resolve(t / "dev/BITMAPS/missing.bmp"));
    EXPECT_TRUE(fs.isFile(t / "dev/bitmaps/logo.bmp"));
    EXPECT_TRUE(fs.isDirectory(t / "DEV/BITMAPS"));
    EXPECT_FALSE(fs.isDirectory(t / "dev/bitmaps/logo.bmp"));
}

// Needs a file system that tells case apart, since the three writes must give three files. An
// exact name is taken first; a spelling that fits none exactly falls back to the byte order of the
// names.
TEST(FileSystemTest, ExactMatchWinsElseFirstInSortedOrder) {
    TempDir t;
    t.write("a/File.txt", "upper");
    t.write("a/file.txt", "lower");
    t.write("a/FILE.TXT", "caps");
    auto& fs = FileSystem::instance();
    EXPECT_EQ(fs.readFile(t / "a/file.txt").value_or(""), "lower");
    EXPECT_EQ(fs.readFile(t / "a/File.txt").value_or(""), "upper");
    // "FILE.TXT" < "File.txt" < "file.txt" in byte order.
    EXPECT_EQ(fs.readFile(t / "a/fILE.txt").value_or(""), "caps");
}

// The first lookup goes through the folder before Two.txt exists. A listing kept from then must
// not hide the new file.
TEST(FileSystemTest, SeesFilesCreatedAfterAListingWasCached) {
    TempDir t;
    t.write("Dev/One.txt", "1");
    auto& fs = FileSystem::instance();
    ASSERT_TRUE(fs.resolve(t / "dev/one.txt"));
    t.write("Dev/Two.txt", "2");
    EXPECT_EQ(fs.readFile(t / "dev/two.TXT").value_or(""), "2");
}

// An existing folder is reused whatever its spelling, and just the missing part is created with
// the spelling given. "dev/Resource" becomes Dev/Resource, and a second folder "dev" next to "Dev"
// would split the content.
TEST(FileSystemTest, CreatesOnlyTheMissingTailUnderAnExistingPrefix) {
    TempDir t;
    std::filesystem::create_directories(t / "Dev");
    auto& fs = FileSystem::instance();
    ASSERT_TRUE(fs.createDirectories(t / "dev/Resource"));
    EXPECT_TRUE(std::filesystem::is_directory(t / "Dev/Resource"));
    EXPECT_FALSE(std::filesystem::exists(t / "dev"));
    ASSERT_TRUE(fs.createDirectories(t / "DEV/RESOURCE/sub/deeper"));
    EXPECT_TRUE(std::filesystem::is_directory(t / "Dev/Resource/sub/deeper"));
}

// "dev" matches the regular file "Dev", which cannot hold a subfolder, so the call must fail and
// fill in the reason.
TEST(FileSystemTest, CreateFailsWhereAFileStandsInTheWay) {
    TempDir t;
    t.write("Dev", "not a folder");
    std::string error;
    EXPECT_FALSE(FileSystem::instance().createDirectories(t / "dev/Resource", &error));
    EXPECT_FALSE(error.empty());
}

// The order is that of the bytes, not of the letters: 'K' (0x4B) sorts before 'k' (0x6B), so
// KEYPAD_b.XML comes before keypad_A.xml. A folder that is missing gives an empty result.
TEST(FileSystemTest, WildcardSearchIgnoresCaseInSortedOrder) {
    TempDir t;
    t.write("Hw/KEYPAD_b.XML", "");
    t.write("Hw/keypad_A.xml", "");
    t.write("Hw/keyboard.xml", "");
    t.write("Hw/Menu1.RDF", "");
    // This name fits the pattern but is a folder, and the search returns files, so two results are
    // expected and not three.
    std::filesystem::create_directories(t / "Hw/keypad_dir.xml");
    auto& fs = FileSystem::instance();
    auto found = fs.findFiles(t / "hw", "keypad*.xml");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].filename(), "KEYPAD_b.XML");
    EXPECT_EQ(found[1].filename(), "keypad_A.xml");
    EXPECT_EQ(fs.findFiles(t / "HW", "*.rdf").size(), 1u);
    EXPECT_TRUE(fs.findFiles(t / "nowhere", "*").empty());
}

// A pattern must cover the whole name: "a*c" does not match "abcd". '*' may stand for nothing, '?'
// needs exactly one character, and case is ignored beyond ASCII too, as "Ü*" against "übung"
// shows.
TEST(WildcardTest, Patterns) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "", true},
        {"*", "abc", true},
        {"a*c", "abbbc", true},
        {"a*c", "abcd", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*.xml", "K.XML", true},
        {"keypad*.xml", "keypad.xml", true},
        {"*a*b", "xaxxb", true},
        {"Ü*", "übung", true},
        {"*.rdf", "menu.rdf.bak", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
    }
}

TEST(PlainFileNameTest, NamesWithAFolderPartAreRefused) {
    using namespace std::string_literals;
    // The name is a `std::string` so that the last case keeps its embedded NUL; as a C string it
    // would end there and look like the plain "x.bmp". A backslash counts as a folder separator
    // although Linux allows it in names, and dots are refused only when they are the whole name,
    // with spaces around them or not.
    struct Case {
        std::string name;
        bool plain;
    } cases[] = {
        {"x.bmp", true},       {"Kessel 1.BMP", true}, {"\xC4.bmp", true},    {"..x.bmp", true},
        {"x..bmp", true},      {"../x.bmp", false},    {"/etc/x.bmp", false}, {"sub/x.bmp", false},
        {"sub\\x.bmp", false}, {"..\\x.bmp", false},   {"C:\\x.bmp", false},  {"..", false},
        {".", false},          {" .. ", false},        {"x.bmp/", false},     {"x.bmp\0/../y"s, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
    }
}

// The replacement keeps the spelling on disk. The single entry left in the folder shows that
// neither a second file named RESOURC.RES nor a temporary one remains.
TEST(FileSystemTest, ReplaceWritesTheNewContentUnderAnyCase) {
    TempDir t;
    t.write("Dev/Resource/resourc.res", "old");
    auto& fs = FileSystem::instance();
    ASSERT_TRUE(fs.replaceFile(t / "dev/resource/RESOURC.RES", "new content"));
    EXPECT_EQ(readBytes(t / "Dev/Resource/resourc.res"), "new content");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t / "Dev/Resource"), {}), 1);
}

// Runs `f` with the file size limited to `bytes` (SIGXFSZ ignored, so that a write beyond it fails).
template <typename F>
void WithFileSizeLimit(rlim_t bytes, F&& f) {
    // The limit holds for the whole process, so it is in force just while `f` runs. The callers
    // store results inside `f` and check them after the limit is lifted.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write return EFBIG instead, so it
    // has to be set before the limit and put back after it.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard one stays, so the old value can be set again
    // without privileges.
    small.rlim_cur = bytes;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    f();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
}

// Compares bytes and folder content after a failed write: the previous file must survive and the
// unfinished copy must be gone.
TEST(FileSystemTest, FailedReplaceLeavesThePreviousFileByteForByte) {
    TempDir t;
    // The length 15 is given because a C string would end at the NUL: 8 bytes, the NUL, 5 bytes
    // and 0xFF.
    const std::string previous = std::string("previous\0image\xff", 15);
    const auto file = t.write("Dev/Resource/resourc.res", previous);
    // A file-size limit makes the write itself fail, whoever runs the test.
    std::string error;
    // Starts as true, so the test also fails if the limit could not be set and the lambda never
    // ran.
    bool ok = true;
    WithFileSizeLimit(64, [&] { ok = FileSystem::instance().replaceFile(file, std::string(4096, 'x'), &error); });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readBytes(file), previous);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t / "Dev/Resource"), {}), 1);
}

// The names in a folder.
std::set<std::string> Names(const std::filesystem::path& dir) {
    // A set makes the comparison independent of the order in which the system lists entries.
    // Hidden names are included, so a leftover that starts with a dot is seen; subfolders are not
    // entered.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Relies on unnamed files: a file opened with O_TMPFILE has no entry in the folder, so the kernel
// drops it when the process dies, with no cleanup code run.
TEST(FileSystemTest, AKilledReplaceLeavesNoTemporaryFile) {
    TempDir t;
    const auto file = t.write("Dev/Resource/resourc.res", "previous");
    // Tries whether this file system supports O_TMPFILE. Without it the promise under test cannot
    // be checked, and the test is skipped.
    const int probe = ::open((t / "Dev/Resource").c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe < 0) {
        GTEST_SKIP() << "the file system of the temporary folder has no unnamed files";
    }
    ::close(probe);
    // The child is killed in the middle of writing: the file-size limit sends
    // it SIGXFSZ, whose default action ends the process at once.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set explicitly, because a child inherits ignored signals, and with SIGXFSZ ignored the
        // write would merely fail.
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit small {};
        ::getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 1 << 20;
        ::setrlimit(RLIMIT_FSIZE, &small);
        // 4 MiB are written against a limit of 1 MiB, so the signal arrives midway. Should the
        // call return after all, `_exit` ends the child without running destructors, which would
        // delete the parent's temporary folder, and the parent then sees a normal exit and fails.
        FileSystem::instance().replaceFile(file, std::string(4 << 20, 'x'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(readBytes(file), "previous");
    EXPECT_EQ(Names(t / "Dev/Resource"), std::set<std::string>{"resourc.res"});
}

// A leftover is removed when its name is a dot, the target's name, a dot and six characters, when
// it is older than a day, and when nobody holds a lock on it. Each file below breaks at most one
// of these rules, except the unrelated notes.txt.
TEST(FileSystemTest, ReplaceRemovesItsOwnLeftoversOlderThanADay) {
    TempDir t;
    const std::filesystem::path dir = t / "Dev";
    t.write("Dev/resourc.res", "previous");
    const auto age = [&](const std::string& name, int hours) {
        t.write("Dev/" + name, "leftover");
        struct timespec times[2]{};
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        // Moves the access time back, and the modification time with it: 48 hours are 172800
        // seconds.
        times[0].tv_sec -= hours * 3600;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0);
    };
    age(".resourc.res.Ab3xYz", 48);  // a killed run's: removed
    age(".resourc.res.Fresh1", 2);   // a concurrent run's, or one too recent to tell: kept
    age(".resourc.res.Locked", 48);  // old, but a run still holds it: kept
    age(".resourc.res.short", 48);   // not our pattern: kept
    age(".other.res.Ab3xYz", 48);    // another file's: kept
    age("notes.txt", 48);
    // `flock` belongs to the open file, not to the process. A lock taken through this descriptor
    // therefore conflicts with one tried through another descriptor of the same process, and can
    // play the part of a concurrent run.
    const int held = ::open((dir / ".resourc.res.Locked").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(FileSystem::instance().replaceFile(dir / "resourc.res", "new"));
    ::close(held);
    EXPECT_EQ(readBytes(dir / "resourc.res"), "new");
    EXPECT_EQ(Names(dir), (std::set<std::string>{"resourc.res", ".resourc.res.Fresh1", ".resourc.res.Locked",
                                                 ".resourc.res.short", ".other.res.Ab3xYz", "notes.txt"}));
}

// Run by the next test under the system call tracer: one replace of the file
// that TARVIK_TRACED_REPLACE names.
TEST(FileSystemTest, TracedReplace) {
    // The variable is set by the command line of the next test. In an ordinary run it is missing
    // and the test skips itself.
    const char* target = std::getenv("TARVIK_TRACED_REPLACE");
    if (target == nullptr) {
        GTEST_SKIP() << "run by ReplaceSyncsTheFolderAfterTheRename";
    }
    EXPECT_TRUE(FileSystem::instance().replaceFile(target, "new"));
}

// Starts this same test program again under strace, with the filter set to the test above, and
// reads the order of the system calls from the log. The order matters because a rename survives a
// power failure only once the folder itself is synced.
TEST(FileSystemTest, ReplaceSyncsTheFolderAfterTheRename) {
    TempDir t;
    const auto file = t.write("Dev/resourc.res", "old");
    // The log lies outside Dev, so it does not mix with the folder under test.
    const std::filesystem::path log = t / "trace.txt";
    // (the leak checker cannot run under the tracer)
    const std::string command =
        "ASAN_OPTIONS=detect_leaks=0 TARVIK_TRACED_REPLACE='" + file.string() + "' strace -f -qq -o '" + log.string() +
        "' -e trace=rename,renameat,renameat2,open,openat,fsync /proc/" + std::to_string(::getpid()) +
        "/exe --gtest_filter=FileSystemTest.TracedReplace > /dev/null 2>&1";
    if (std::system("strace -V > /dev/null 2>&1") != 0 || std::system(command.c_str()) != 0 ||
        !std::filesystem::exists(log)) {
        GTEST_SKIP() << "no system call tracer here";
    }
    ASSERT_EQ(readBytes(file), "new");
    // After the rename onto the file: the folder opened, and that descriptor synced.
    const std::string trace = readBytes(log);
    // Finds the end of a successful rename: the target as the last argument and the result 0.
    const std::size_t rename = trace.find(", \"" + file.string() + "\") = 0");
    ASSERT_NE(rename, std::string::npos) << trace;
    // The group captures the descriptor that `openat` returned, and \1 demands the same number in
    // the `fsync` on the very next line. The number at the start of that line is the process ID
    // that `-f` adds.
    const std::regex folderSynced("openat\\(AT_FDCWD, \"" + (t / "Dev").string() +
                                  "\", O_RDONLY[^)]*O_DIRECTORY[^)]*\\) = ([0-9]+)\n[0-9]+ +fsync\\(\\1\\) += 0");
    // The search begins at the rename, so a folder sync before it does not count.
    EXPECT_TRUE(std::regex_search(trace.substr(rename), folderSynced)) << trace;
}

// A replacement written in chunks: the previous file stays until the commit,
// and a replacement dropped before it, or one whose write failed midway,
// leaves the previous file byte for byte and no temporary file.
TEST(FileSystemTest, AReplacementInChunksTakesThePlaceOnlyWhenCommitted) {
    // Covers the three ends of a chunked replacement: dropped, committed, and failed midway.
    TempDir t;
    const auto file = t.write("Dev/resourc.res", "previous");
    {
        // Leaving the block destroys the object without a commit, which must discard what was
        // written.
        FileReplacement dropped(t / "dev/RESOURC.RES");
        EXPECT_TRUE(dropped.write("never"));
    }
    EXPECT_EQ(readBytes(file), "previous");
    EXPECT_EQ(Names(t / "Dev"), std::set<std::string>{"resourc.res"});

    FileReplacement replacement(t / "dev/RESOURC.RES");
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        // Chunks of 1000 to 1099 bytes with changing letters, 104950 bytes in total, so a lost or
        // swapped chunk changes the result.
        const std::string chunk(1000 + i, static_cast<char>('a' + i % 26));
        ASSERT_TRUE(replacement.write(chunk));
        expected += chunk;
    }
    EXPECT_EQ(readBytes(file), "previous");
    std::string error;
    ASSERT_TRUE(replacement.commit(&error)) << error;
    EXPECT_EQ(readBytes(file), expected);
    EXPECT_EQ(Names(t / "Dev"), std::set<std::string>{"resourc.res"});

    // A file-size limit makes the third chunk fail.
    bool first = false, second = false, third = true, fourth = true, committed = true;
    // Two chunks make 2000 bytes and fit; the third would reach 3000 and passes the limit of 2500.
    // After that the failure sticks: the small fourth chunk and the commit are refused too. The
    // variables start with the opposite of what is expected, so a lambda that never ran is
    // noticed.
    WithFileSizeLimit(2500, [&] {
        FileReplacement failing(file);
        first = failing.write(std::string(1000, 'x'));
        second = failing.write(std::string(1000, 'y'));
        third = failing.write(std::string(1000, 'z'));
        fourth = failing.write("more");
        committed = failing.commit(&error);
    });
    EXPECT_TRUE(first && second);
    EXPECT_FALSE(third || fourth || committed);
    // The commit reports the reason of the write that failed.
    EXPECT_EQ(error, std::strerror(EFBIG));
    EXPECT_EQ(readBytes(file), expected);
    EXPECT_EQ(Names(t / "Dev"), std::set<std::string>{"resourc.res"});
}

// A file that holds the new bytes already stays as it is (the same inode and
// modification time, nothing removed before); a file whose bytes differ
// anywhere (a chunk, the length) is replaced.
TEST(FileSystemTest, AReplacementWithTheSameBytesLeavesTheFileAsItIs) {
    TempDir t;
    const std::string content(200000, 'k');
    const auto file = t.write("Dev/resourc.res", content);
    // A time far in the past, so that any rewrite would show as a newer modification time.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    // The inode reveals a new file renamed into place, the modification time a write into the
    // existing one.
    auto stamp = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(file.c_str(), &st), 0);
        return std::pair{st.st_ino, st.st_mtim.tv_sec};
    };
    const auto before = stamp();

    std::string error;
    EXPECT_TRUE(FileSystem::instance().replaceFile(t / "dev/RESOURC.RES", content, &error)) << error;
    {
        FileReplacement chunks(file);
        // Split at 70000, so the comparison with the file on disk has to work across chunk
        // borders.
        EXPECT_TRUE(chunks.write(content.substr(0, 70000)));
        EXPECT_TRUE(chunks.write(content.substr(70000)));
        // `prepare` comes first here, then `unchanged` already gives its answer before the commit.
        // `removePrevious` and `commit` succeed without touching the file, as the stamp below
        // confirms.
        EXPECT_TRUE(chunks.prepare(&error)) << error;
        EXPECT_TRUE(chunks.unchanged());
        EXPECT_TRUE(chunks.removePrevious(&error)) << error;
        EXPECT_TRUE(chunks.commit(&error)) << error;
    }
    EXPECT_EQ(stamp(), before);
    EXPECT_EQ(readBytes(file), content);
    EXPECT_EQ(Names(t / "Dev"), std::set<std::string>{"resourc.res"});

    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string changed = content;
    // The length stays 200000 and the difference lies deep inside the content, so comparing sizes
    // or just the beginning would miss it.
    changed[150000] = 'x';
    for (const Case& c : {Case{"one byte other", changed}, Case{"shorter", content.substr(1)},
                          Case{"longer", content + "k"}, Case{"empty", ""}}) {
        const auto previous = stamp();
        FileReplacement replacement(file);
        replacement.write(c.bytes);
        EXPECT_TRUE(replacement.commit(&error)) << c.what << ": " << error;
        EXPECT_FALSE(replacement.unchanged()) << c.what;
        // The new file is written while the old one still exists, so the two cannot share an inode
        // number.
        EXPECT_NE(stamp().first, previous.first) << c.what;
        EXPECT_EQ(readBytes(file), c.bytes) << c.what;
        EXPECT_EQ(Names(t / "Dev"), std::set<std::string>{"resourc.res"}) << c.what;
        // Puts the full content back, so the next case again differs from the file in one respect.
        t.write("Dev/resourc.res", content);
    }
}

// What a replacement does with each kind of target: a regular file or a
// missing one is replaced or created; a symbolic link is followed and the file
// it names replaced (or created, for a dangling link) while the link stays a
// link; a FIFO and a character device are written directly and stay what they
// are; a folder is refused with the system's reason and stays as it was.
TEST(FileSystemTest, AReplacementTreatsEachKindOfTargetByItsKind) {
    // Names what must be found after the write, and so selects the checks in the switch at the
    // end.
    enum class After { Regular, LinkToRegular, Fifo, CharDevice, OpenFile, Folder };
    // Set inside the `make` function of that case, which captures it by reference, and closed in
    // the switch after the checks.
    int openFd = -1;  // the open file of the case that names one through /proc
    struct Case {
        const char* name;
        // Runs once per case in a fresh temporary folder, builds the target there and returns the
        // path to write to.
        std::function<std::filesystem::path(const TempDir&)> make;  // the target to write
        bool ok;
        After after;
        const char* error;  // the reason of a refused write
    };
    const std::vector<Case> cases = {
        {"regular file", [](const TempDir& t) { return t.write("out/report.json", "previous"); }, true, After::Regular,
         ""},
        {"missing file",
         [](const TempDir& t) {
             std::filesystem::create_directories(t / "out");
             return t / "out/report.json";
         },
         true, After::Regular, ""},
        {"link to a regular file",
         [](const TempDir& t) {
             t.write("real/report.json", "previous");
             std::filesystem::create_directories(t / "out");
             // A relative link is resolved from the folder that holds it, so "../real" leads from
             // out to real whatever the current folder is.
             std::filesystem::create_symlink("../real/report.json", t / "out/report.json");
             return t / "out/report.json";
         },
         true, After::LinkToRegular, ""},
        {"link to a link to a regular file",
         [](const TempDir& t) {
             t.write("real/report.json", "previous");
             std::filesystem::create_directories(t / "out");
             std::filesystem::create_symlink(t / "real/report.json", t / "out/middle");
             std::filesystem::create_symlink("middle", t / "out/report.json");
             return t / "out/report.json";
         },
         true, After::LinkToRegular, ""},
        {"dangling link",
         [](const TempDir& t) {
             std::filesystem::create_directories(t / "real");
             std::filesystem::create_directories(t / "out");
             // The folder real exists but the file does not, so writing through the link has to
             // create it there.
             std::filesystem::create_symlink(t / "real/report.json", t / "out/report.json");
             return t / "out/report.json";
         },
         true, After::LinkToRegular, ""},
        {"FIFO with a reader",
         [](const TempDir& t) {
             std::filesystem::create_directories(t / "out");
             EXPECT_EQ(::mkfifo((t / "out/report.json").c_str(), 0600), 0);
             return t / "out/report.json";
         },
         true, After::Fifo, ""},
        {"/dev/null", [](const TempDir&) { return std::filesystem::path("/dev/null"); }, true, After::CharDevice, ""},
        {"an open file of the process through /proc (standard output redirected to a file)",
         [&openFd](const TempDir& t) {
             // With O_APPEND the new bytes go behind "previous\n". Replacing the file by a rename
             // would leave this descriptor on the old one.
             openFd = ::open(t.write("real/report.json", "previous\n").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
             return std::filesystem::path(fmt::format("/proc/self/fd/{}", openFd));
         },
         true, After::OpenFile, ""},
        {"folder",
         [](const TempDir& t) {
             t.write("out/report.json/inside", "kept");
             return t / "out/report.json";
         },
         false, After::Folder, "Is a directory"},
    };
    const std::string content = "the new content\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir t;
        const std::filesystem::path target = c.make(t);
        std::string read;
        std::thread reader;
        // Opening a FIFO blocks until the other end is opened too, so the reader needs a thread of
        // its own.
        if (c.after == After::Fifo) {
            reader = std::thread([&] {
                const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
                char buf[256];
                // The loop ends when `read` returns 0, which happens once the writing end is
                // closed. The replacement therefore lives in a block that ends before the `join`.
                for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;) {
                    read.append(buf, static_cast<std::size_t>(n));
                }
                ::close(fd);
            });
        }
        std::string error;
        bool ok = false;
        {
            FileReplacement replacement(target);
            // The results of the writes are not checked here, because a failed one makes the
            // commit fail as well.
            replacement.write(content.substr(0, 4));
            replacement.write(content.substr(4));
            ok = replacement.commit(&error);
            EXPECT_EQ(replacement.direct(),
                      c.after == After::Fifo || c.after == After::CharDevice || c.after == After::OpenFile);
        }
        if (reader.joinable()) {
            reader.join();
        }
        EXPECT_EQ(ok, c.ok) << error;
        EXPECT_EQ(error, c.error);
        // Does not follow links, so a link that was replaced by a regular file would be noticed.
        const auto status = std::filesystem::symlink_status(target);
        switch (c.after) {
            case After::Regular:
                EXPECT_TRUE(std::filesystem::is_regular_file(status));
                EXPECT_EQ(readBytes(target), content);
                EXPECT_EQ(Names(target.parent_path()), std::set<std::string>{"report.json"});
                break;
            case After::LinkToRegular:
                EXPECT_TRUE(std::filesystem::is_symlink(status));
                EXPECT_TRUE(std::filesystem::is_regular_file(t / "real/report.json"));
                EXPECT_EQ(readBytes(t / "real/report.json"), content);
                EXPECT_EQ(Names(t / "real"), std::set<std::string>{"report.json"});
                break;
            case After::Fifo:
                EXPECT_TRUE(std::filesystem::is_fifo(status));
                EXPECT_EQ(read, content);
                EXPECT_EQ(Names(target.parent_path()), std::set<std::string>{"report.json"});
                break;
            case After::CharDevice:
                EXPECT_TRUE(std::filesystem::is_character_file(status));
                break;
            case After::OpenFile: {
                struct stat st {};
                struct stat named {};
                // Compares the file behind the descriptor with the one the name leads to now.
                ASSERT_EQ(::fstat(openFd, &st), 0);
                ASSERT_EQ(::stat((t / "real/report.json").c_str(), &named), 0);
                EXPECT_EQ(st.st_ino, named.st_ino);  // the same file, not one renamed over it
                EXPECT_EQ(readBytes(t / "real/report.json"), "previous\n" + content);
                // The descriptor started at 0 and now stands at 9 + 16 = 25, so the bytes went
                // through this same open file and not through a separate opening with its own
                // position.
                EXPECT_EQ(::lseek(openFd, 0, SEEK_CUR), static_cast<off_t>(named.st_size));  // it stands after them
                EXPECT_EQ(Names(t / "real"), std::set<std::string>{"report.json"});
                ::close(openFd);
                break;
            }
            case After::Folder:
                EXPECT_TRUE(std::filesystem::is_directory(status));
                EXPECT_EQ(readBytes(target / "inside"), "kept");
                EXPECT_EQ(Names(target.parent_path()), std::set<std::string>{"report.json"});
                break;
        }
    }
}

// A FIFO whose reader went away: the write fails with the system's reason
// (the program is not ended by the signal), as any failed write.
TEST(FileSystemTest, AFifoWhoseReaderLeftIsAFailedWrite) {
    TempDir t;
    const auto fifo = t / "out.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // This open waits until the writing end is opened, and the reader then leaves at once without
    // reading.
    std::thread reader([&] { ::close(::open(fifo.c_str(), O_RDONLY | O_CLOEXEC)); });
    FileReplacement replacement(fifo);
    // The `join` can return only because the constructor has already opened the FIFO for writing.
    // After it no reader is left, so the writes below cannot block on a full pipe.
    reader.join();
    bool wrote = true;
    // The bound of 100 rounds keeps a write that wrongly goes on succeeding from looping forever.
    for (int i = 0; i < 100 && wrote; ++i) {
        wrote = replacement.write(std::string(65536, 'x'));
    }
    std::string error;
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(replacement.commit(&error));
    EXPECT_EQ(error, std::strerror(EPIPE));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// Unlike `createDirectories`, a replacement does not create the folder it writes into.
TEST(FileSystemTest, ReplaceIntoAMissingFolderFails) {
    TempDir t;
    EXPECT_FALSE(FileSystem::instance().replaceFile(t / "none/file.res", "x"));
}

// The first append creates the file, and the second finds it under another spelling instead of
// starting a new one.
TEST(FileSystemTest, AppendAndRemove) {
    TempDir t;
    std::filesystem::create_directories(t / "Dev");
    auto& fs = FileSystem::instance();
    ASSERT_TRUE(fs.appendFile(t / "dev/xref_txt.txt", "a\r\n"));
    ASSERT_TRUE(fs.appendFile(t / "DEV/XREF_TXT.TXT", "b\r\n"));
    EXPECT_EQ(readBytes(t / "Dev/xref_txt.txt"), "a\r\nb\r\n");
    EXPECT_TRUE(fs.removeFile(t / "dev/Xref_Txt.txt"));
    EXPECT_FALSE(std::filesystem::exists(t / "Dev/xref_txt.txt"));
    // Removing a file that is already gone counts as success.
    EXPECT_TRUE(fs.removeFile(t / "dev/xref_txt.txt"));
}

}  // namespace
}  // namespace tarvik
