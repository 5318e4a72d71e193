// tarvik-dump run as a process on image files: its exit codes, its text and
// JSON output, and damaged and random files that must end in exit code 0 or 1,
// never in a crash.
#include "image/container.h"
#include "image/image_fixture.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace tarvik {
namespace {

using test::Bytes;

// Runs the built tarvik-dump as a child process on images written to a temporary folder and checks
// its exit code and both output streams. The tests build image bytes in memory, may damage them,
// save them with Write and pass the path to RunTool, which returns a ToolRun. Across the cases,
// exit code 0 goes with a valid image or a help request, 1 with an image found invalid, and 2 with
// arguments or files that give nothing to inspect. Many expectations are exact offsets and lengths
// that follow from the sizes of the records built here, so a changed record size moves them.
const std::string kTool = TARVIK_BINARY_DIR "/tools/tarvik-dump/tarvik-dump";

struct ToolRun {
    int nExit = -1;  // -1: ended by a signal
    std::string strOut;
    std::string strErr;
};

// Runs the tool with `args` (quoted here: the paths are our own temporary ones). In the
// sanitizer build a finding ends the tool with exit code 86, never mistaken for "invalid".
ToolRun RunTool(const test::TempDir& dir, const std::vector<std::string>& args) {
    std::string cmd = "ASAN_OPTIONS=exitcode=86 UBSAN_OPTIONS=exitcode=86:halt_on_error=1 '" + kTool + "'";
    for (const std::string& a : args) {
        cmd += " '" + a + "'";
    }
    // popen with "r" hands back standard output only, so standard error takes a detour through a
    // file. The next run in the same folder overwrites it, which is why its text is copied into
    // the result.
    const auto errFile = dir / "stderr.txt";
    cmd += " 2>'" + errFile.string() + "'";
    ToolRun run;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr) {
        // The result still has exit code -1 here, which matches no expected code, so a pipe that
        // can't be opened fails the test.
        return run;
    }
    char buf[4096];
    std::size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) {
        run.strOut.append(buf, n);
    }
    // pclose waits for the command to end. Reading the error file before this point could miss its
    // last lines.
    const int status = pclose(pipe);
    run.nExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.strErr = test::readBytes(errFile);
    return run;
}

std::string Write(const test::TempDir& dir, std::string_view name, const Bytes& bytes) {
    return dir.write(name, std::string(bytes.begin(), bytes.end())).string();
}

// The first record takes 600 bytes, so the driver record starts at offset 600. Its 280 data bytes
// and 12 bytes of header make 292, which puts the end marker at 892; the whole file has 907 bytes.
// The tests below rely on these numbers.
Bytes ValidImage() {
    return test::BuildImage({test::SystemInfoRecord(), {5000001, RES_TYPE_DRIVER, Bytes(280, 0)}});
}

class TarvikDumpTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a tool that wasn't built is
    // reported once by its path and not as a string of odd exit codes.
    void SetUp() override { ASSERT_TRUE(std::filesystem::exists(kTool)) << kTool; }
    test::TempDir m_dir;
};

TEST_F(TarvikDumpTest, ValidImageExitsZeroAndListsItsRecords) {
    const std::string file = Write(m_dir, "resourc.res", ValidImage());
    const ToolRun run = RunTool(m_dir, {file});
    EXPECT_EQ(run.nExit, 0) << run.strOut << run.strErr;
    // The line break is part of the search text, otherwise a count such as 20 would match too.
    EXPECT_NE(run.strOut.find("records: 2\n"), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find("           0     8000001     9  system info"), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find("         600     5000001     1  driver"), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find("  588  device flags                        0x00000006 (graphics, keys)\n"),
              std::string::npos)
        << run.strOut;
    EXPECT_NE(run.strOut.find("result: valid\n"), std::string::npos);
    // The same image with --debug does write reader lines to standard error, so this also checks
    // that they stay off by default.
    EXPECT_EQ(run.strErr, "");
}

TEST_F(TarvikDumpTest, JsonOutputAndDebugChannel) {
    const std::string file = Write(m_dir, "resourc.res", ValidImage());
    const ToolRun run = RunTool(m_dir, {file, "--json", "--debug"});
    EXPECT_EQ(run.nExit, 0);
    // parse throws on any text around the document, so this fails if debug lines leak into
    // standard output.
    const auto json = nlohmann::json::parse(run.strOut);
    EXPECT_EQ(json["valid"], true);
    EXPECT_EQ(json["file_size"], 907);
    EXPECT_EQ(json["end_marker"], 892);
    // Fatal, because the lines below index into the array, and on a const json an index past the
    // end is undefined behaviour.
    ASSERT_EQ(json["records"].size(), 2u);
    EXPECT_EQ(json["records"][1]["offset"], 600);
    EXPECT_EQ(json["records"][1]["id"], 5000001);
    EXPECT_EQ(json["records"][1]["type"], 1);
    EXPECT_EQ(json["records"][1]["type_name"], "driver");
    EXPECT_EQ(json["records"][1]["length"], 292);
    // Fields are addressed by position, so a field inserted before this one in the system info
    // record shifts the index 10.
    EXPECT_EQ(json["records"][0]["fields"][10]["name"], "resource file");
    EXPECT_EQ(json["records"][0]["fields"][10]["value"], "/proj/dev/resource/resourc.res");
    // --debug: the reader's lines on standard error, exactly as written.
    EXPECT_NE(run.strErr.find("res_InitContext no masks found in the resource context !\n"), std::string::npos)
        << run.strErr;
}

TEST_F(TarvikDumpTest, DamagedImagesExitOne) {
    // One way to spoil a valid image: damage edits the bytes in place, and text must then appear
    // on standard output. pszName serves both as the file name and as the label in failure
    // messages.
    struct Case {
        const char* pszName;
        std::function<void(Bytes&)> damage;
        std::string_view text;
    };
    // Truncating cuts 907 bytes to 887 while the stored length still says 907. Offset 608 lies 8
    // bytes into the driver record that starts at 600. The checksum case flips a single bit in the
    // first record, and the garbage case keeps nothing of the image.
    const Case cases[] = {
        {"truncated", [](Bytes& b) { b.resize(b.size() - 20); }, "the length field says 907 bytes, the file has 887"},
        {"outside", [](Bytes& b) { LeWriter(b).u32(608, 0x7FFFFFF0); }, "reaches beyond the end of the file"},
        {"checksum", [](Bytes& b) { b[20] ^= 1; }, "res_InitContext invalid checksum"},
        {"garbage", [](Bytes& b) { b.assign(1000, 0x5A); }, "problems:"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so the damage doesn't add up from one case to the next.
        Bytes image = ValidImage();
        c.damage(image);
        const ToolRun run = RunTool(m_dir, {Write(m_dir, c.pszName, image)});
        EXPECT_EQ(run.nExit, 1) << c.pszName << "\n" << run.strOut << run.strErr;
        EXPECT_NE(run.strOut.find(c.text), std::string::npos) << c.pszName << "\n" << run.strOut;
        EXPECT_NE(run.strOut.find("result: INVALID\n"), std::string::npos) << c.pszName;
    }
}

TEST_F(TarvikDumpTest, NoImageToLookAtExitsTwo) {
    EXPECT_EQ(RunTool(m_dir, {}).nExit, 2);
    EXPECT_EQ(RunTool(m_dir, {(m_dir / "missing.res").string()}).nExit, 2);
    EXPECT_EQ(RunTool(m_dir, {"a.res", "b.res"}).nExit, 2);
    EXPECT_EQ(RunTool(m_dir, {"--frobnicate"}).nExit, 2);
    const ToolRun help = RunTool(m_dir, {"--help"});
    EXPECT_EQ(help.nExit, 0);
    EXPECT_NE(help.strOut.find("Usage: tarvik-dump IMAGE"), std::string::npos);
}

// What is no image is not read: a FIFO (reading it would wait for a writer) and
// a file longer than an image's signed 32-bit length (a sparse file here).
TEST_F(TarvikDumpTest, AFifoOrAFileAboveTheImageLimitIsRefusedUnread) {
    const std::string fifo = (m_dir / "pipe.res").string();
    // Mode 0600 lets the owner read the FIFO, so the refusal can't come from missing permissions.
    // No writer ever opens it: a tool that tried to read would hang the test, not fail it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const ToolRun pipe = RunTool(m_dir, {fifo});
    EXPECT_EQ(pipe.nExit, 2);
    EXPECT_EQ(pipe.strErr, "tarvik-dump: '" + fifo + "' is not a regular file\n");

    const std::string big = (m_dir / "big.res").string();
    // resize_file needs an existing file, hence the empty write first. 0x80000000 is 2147483648,
    // one byte above the largest signed 32-bit value, so this is the smallest size that must be
    // refused.
    std::filesystem::resize_file(m_dir.write("big.res", ""), 0x80000000ull);
    const ToolRun large = RunTool(m_dir, {big});
    EXPECT_EQ(large.nExit, 2);
    EXPECT_EQ(large.strErr,
              "tarvik-dump: '" + big + "' holds 2147483648 bytes; an image holds at most 2147483647 bytes\n");
    EXPECT_TRUE(large.strOut.empty());
}

TEST_F(TarvikDumpTest, HelpAndVersionAsTheOnlyArgument) {
    const std::string image = Write(m_dir, "valid.res", ValidImage());
    for (const char* option : {"-h", "--help"}) {
        const ToolRun run = RunTool(m_dir, {option});
        EXPECT_EQ(run.nExit, 0) << option;
        for (const char* described :
             {"--json", "--hex", "--debug", "--masks", "--extract", "--diff", "-V, --version"}) {
            EXPECT_NE(run.strOut.find(described), std::string::npos) << option << " does not describe " << described;
        }
    }
    for (const char* option : {"-V", "--version"}) {
        const ToolRun run = RunTool(m_dir, {option});
        EXPECT_EQ(run.nExit, 0) << option;
        // rfind with position 0 can match only at the very start, so this means "begins with".
        EXPECT_EQ(run.strOut.rfind("tarvik-dump ", 0), 0u) << run.strOut;
        EXPECT_EQ(run.strOut.back(), '\n');
    }
    // With an image the short forms are no options of the inspection.
    EXPECT_EQ(RunTool(m_dir, {image, "-h"}).nExit, 2);
    EXPECT_EQ(RunTool(m_dir, {image, "-V"}).nExit, 2);
}

// Random and mutated files: every run ends with exit code 0 or 1 and one JSON document.
TEST_F(TarvikDumpTest, RandomFilesNeverCrashTheTool) {
    // The fixed seed makes every run test the same files, as the standard prescribes the sequence
    // of mt19937. One more or one fewer rng() call changes all the files that follow.
    std::mt19937 rng(7);
    const Bytes valid = ValidImage();
    for (int round = 0; round < 40; ++round) {
        Bytes b = valid;
        // Even rounds use pure noise of 0 to 1499 bytes, so an empty file is possible. Odd rounds
        // overwrite up to six bytes of a valid image, which keeps most of its structure and leads
        // the tool deeper into the records.
        if (round % 2 == 0) {
            b.resize(rng() % 1500);
            for (auto& x : b) {
                x = static_cast<std::uint8_t>(rng());
            }
        } else {
            for (int i = 0; i < 6; ++i) {
                b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
            }
        }
        const ToolRun run = RunTool(m_dir, {Write(m_dir, "fuzz.res", b), "--json"});
        // Exit code 86 from a sanitizer and -1 both fail here, and the round number tells which
        // file did it.
        ASSERT_TRUE(run.nExit == 0 || run.nExit == 1) << "round " << round << " exit " << run.nExit << run.strErr;
        EXPECT_EQ(run.strErr, "") << round;
        // accept checks without throwing. Empty output or text after the document counts as a
        // failure.
        EXPECT_TRUE(nlohmann::json::accept(run.strOut)) << round;
    }
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// An image with an embedded 8-bit bitmap of 3 x 2 pixels, an external GIF and a palette.
Bytes GraphicsImage() {
    // A 6-byte header, then two rows. Three 8-bit pixels take 3 bytes and are padded to 4, so the
    // rows start at offsets 6 and 10, and the padding bytes at 9 and 13 stay zero.
    Bytes embedded(6 + 4 * 2, 0);
    LeWriter e(embedded);
    e.u16(0, 3);  // width
    e.u16(2, 2);  // height
    e.u8(4, 8);   // bits per pixel
    e.u8(5, 0);   // kind: embedded
    e.u8(6, 1);   // bottom row: 1 2 3
    e.u8(7, 2);
    e.u8(8, 3);
    e.u8(10, 4);  // top row: 4 5 6
    e.u8(11, 5);
    e.u8(12, 6);
    // The same 6-byte header followed by a 64-byte field for the file name, with no pixel data.
    Bytes external(70, 0);
    LeWriter x(external);
    x.u16(0, 300);
    x.u16(2, 200);
    x.u8(4, 8);
    x.u8(5, 0x83);
    x.fixedText(6, 64, "LOGO.GIF");
    // 256 entries of 3 bytes each. Entry 5 lies at bytes 15 to 17 and holds 05 00 00, which the
    // test below expects as "050000".
    Bytes palette(768, 0);
    for (std::size_t i = 0; i < 256; ++i) {
        palette[3 * i] = static_cast<std::uint8_t>(i);  // red = index
    }
    return test::BuildImage({test::SystemInfoRecord(),
                             {1000001, RES_TYPE_BITMAP, embedded},
                             {1000002, RES_TYPE_BITMAP, external},
                             {13000000, RES_TYPE_PALETTE, palette}});
}

TEST_F(TarvikDumpTest, BitmapAndPaletteRecordsAndTheirExtraction) {
    const std::string file = Write(m_dir, "resourc.res", GraphicsImage());
    const ToolRun run = RunTool(m_dir, {file, "--json"});
    EXPECT_EQ(run.nExit, 0) << run.strOut << run.strErr;
    const auto json = nlohmann::json::parse(run.strOut);
    const auto& fields = json["records"][1]["fields"];
    EXPECT_EQ(fields[0]["name"], "width");
    EXPECT_EQ(fields[0]["value"], 3);
    EXPECT_EQ(fields[3]["name"], "kind");
    // The zero after each group of three pixels is the row padding, which is shown along with the
    // pixels.
    EXPECT_EQ(fields[4]["value"], "0102030004050600");  // the pixel bytes, bottom row first
    EXPECT_EQ(json["records"][2]["fields"][4]["name"], "file name");
    EXPECT_EQ(json["records"][2]["fields"][4]["value"], "LOGO.GIF");
    EXPECT_EQ(json["records"][3]["fields"][5]["value"], "050000");  // palette entry 5

    const std::filesystem::path folder = m_dir / "pictures";
    const ToolRun extract = RunTool(m_dir, {"--extract", folder.string(), file});
    EXPECT_EQ(extract.nExit, 0) << extract.strErr;
    // The line break right after the first path shows that no second bitmap is listed.
    EXPECT_NE(extract.strOut.find("extracted bitmaps: " + (folder / "1000001.png").string() + "\n"), std::string::npos)
        << extract.strOut;
    // A PNG file starts with the byte 0x89, and the letters follow from index 1.
    EXPECT_EQ(test::readBytes(folder / "1000001.png").substr(1, 3), "PNG");
    EXPECT_FALSE(std::filesystem::exists(folder / "1000002.png"));  // external: no pixels in the image

    // With --extract as the last argument there is no folder for it to take, which counts as a
    // usage error.
    const ToolRun missing = RunTool(m_dir, {file, "--extract"});
    EXPECT_EQ(missing.nExit, 2);
}

// An image with one embedded 8-bit bitmap of 64 x 64 pixels that do not
// compress: its PNG holds more than 4096 bytes.
Bytes LargeBitmapImage() {
    constexpr std::uint16_t kSide = 64;
    Bytes embedded(6 + static_cast<std::size_t>(kSide) * kSide, 0);
    LeWriter e(embedded);
    e.u16(0, kSide);
    e.u16(2, kSide);
    e.u8(4, 8);
    e.u8(5, 0);  // embedded
    std::mt19937 random(7);
    for (std::size_t i = 6; i < embedded.size(); ++i) {
        embedded[i] = static_cast<std::uint8_t>(random());
    }
    Bytes palette(768, 0);
    return test::BuildImage(
        {test::SystemInfoRecord(), {1000001, RES_TYPE_BITMAP, embedded}, {13000000, RES_TYPE_PALETTE, palette}});
}

// A picture that could not be written completely (a full disk, a file-size
// limit) is removed, named with the system's reason, and fails the run.
TEST_F(TarvikDumpTest, APictureNotCompletelyWrittenIsRemovedAndFailsTheRun) {
    struct Case {
        const char* pszName;
        bool bFullDevice;  // the picture's path a link to /dev/full; else a file-size limit of 1024 bytes
        int nErrno;
    };
    const Case cases[] = {{"file-size limit", false, EFBIG}, {"/dev/full", true, ENOSPC}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        if (c.bFullDevice && !std::filesystem::exists("/dev/full")) {
            continue;
        }
        const test::TempDir dir;
        const std::string file = Write(dir, "resourc.res", LargeBitmapImage());
        const std::filesystem::path folder = dir / "pictures";
        const std::filesystem::path picture = folder / "1000001.png";
        std::filesystem::create_directories(folder);
        if (c.bFullDevice) {
            std::filesystem::create_symlink("/dev/full", picture);
        }
        test::ProgramStreams streams;
        streams.eOut = test::StreamTarget::Discarded;  // the listing is larger than the limit
        if (!c.bFullDevice) {
            streams.nFileSizeLimit = 1024;
        }
        const test::ProgramOutcome run =
            test::RunProgram(kTool, {file, "--extract", folder.string()}, {}, dir.path(), streams);
        EXPECT_EQ(run.nSignal, 0);
        EXPECT_EQ(run.nExitCode, 1) << run.strErr;
        EXPECT_EQ(run.strErr, "tarvik-dump: bitmap 1000001: " + picture.string() +
                                  ": the file cannot be written: " + std::strerror(c.nErrno) + "\n");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(picture)));
        EXPECT_TRUE(std::filesystem::exists("/dev/full") || !c.bFullDevice);
    }
}

}  // namespace
}  // namespace tarvik
