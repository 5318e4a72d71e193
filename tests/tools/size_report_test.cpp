// The size report and the size budgets: on an image made here record by record,
// the budget file's lines, and the example compiled with --size-report and
// --budget as a process.
#include "run/size_report.h"
#include "tool_run.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Appends a record: resource ID, type code, 0, length; the payload filled with 0.
void PutRecord(std::vector<std::uint8_t>& image, std::uint32_t id, std::uint16_t typ, std::uint32_t length) {
    // The record starts where the image ends now, and `length` counts the whole record with its
    // header. The header fields reach to offset 11, so a length below 12 would put the writes
    // below past the end of the vector.
    const std::size_t at = image.size();
    image.resize(at + length, 0);
    // Both numbers are stored low byte first: ID 4000002 (0x3D0902) becomes 02 09 3D 00 at offsets
    // 0 to 3, and length 300 (0x12C) becomes 2C 01 00 00 at offsets 8 to 11.
    for (int i = 0; i < 4; ++i) {
        image[at + i] = static_cast<std::uint8_t>(id >> (8 * i));
        image[at + 8 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    // The type takes two bytes, low byte first. Offsets 6 and 7 keep the 0 that the resize put
    // there.
    image[at + 4] = static_cast<std::uint8_t>(typ);
    image[at + 5] = static_cast<std::uint8_t>(typ >> 8);
}

// A language text table: language name at 12, primary language at 122, sublanguage at 124.
void PutTextTable(std::vector<std::uint8_t>& image, std::uint32_t id, std::uint32_t length, std::string_view name,
                  std::uint16_t primary, std::uint16_t sub) {
    // Taken before PutRecord grows the image: afterwards the size would name the end of the
    // record, not its start.
    const std::size_t at = image.size();
    PutRecord(image, id, 6, length);
    // The copy has to follow PutRecord, which makes the room and may move the vector's storage. No
    // terminator is written: the zero fill ends the name, which must stay shorter than the 110
    // bytes between offsets 12 and 122.
    std::copy(name.begin(), name.end(), image.begin() + static_cast<std::ptrdiff_t>(at + 12));
    // The low byte of either language number is stored and the byte after it stays 0, so the
    // values passed must be below 256. The table needs a length of at least 125 for the second
    // write; the sample uses 160 and 200.
    image[at + 122] = static_cast<std::uint8_t>(primary);
    image[at + 124] = static_cast<std::uint8_t>(sub);
}

// The image that the expected numbers in the first test are counted from: nine records of 3196
// bytes together, then 12 bytes of end marker, a record of 100 bytes that must be ignored, and 3
// closing bytes, 3311 in all. Changing a record here changes the section sums, the order and the
// budget values checked there.
std::vector<std::uint8_t> SampleImage() {
    std::vector<std::uint8_t> image;
    PutRecord(image, 8000001, 9, 600);
    PutTextTable(image, 8000003, 160, "German(Germany)", 7, 1);
    PutTextTable(image, 8000004, 200, "English(USA)", 9, 1);
    PutRecord(image, 4000000, 8, 64);   // the default components
    PutRecord(image, 4000002, 8, 300);  // mask 2 "Start"
    PutRecord(image, 4000005, 8, 300);  // mask 5 "Alarme", as large: the lower ID first
    PutRecord(image, 4000007, 8, 500);  // mask 7, no name in the project
    PutRecord(image, 7000001, 4, 48);
    PutRecord(image, 1000003, 7, 1024);
    image.resize(image.size() + 12, 0xFF);  // the end marker
    PutRecord(image, 1, 1, 100);            // behind the end marker: not counted
    image.insert(image.end(), {'E', 'O', 'R'});
    return image;
}

// Stands in for the project's name tables. An ID in the image is the type's offset plus the ID in
// the project, so mask record 4000002 is looked up as 2 and gives "Start". Types without an offset
// here get 0, which leaves their ID as it is.
SizeNames SampleNames() {
    SizeNames names;
    names.offsetOf = [](std::uint16_t typ) -> std::uint32_t {
        return typ == 8 ? 4000000 : typ == 4 ? 7000000 : typ == 7 ? 1000000 : 0;
    };
    // Expects the project ID, with the offset already taken off. An empty string means the project
    // has no name for the record, as for mask 7 and the font; bitmaps get the same name whatever
    // their ID.
    names.nameOf = [](std::uint16_t typ, std::uint32_t id) -> std::string {
        if (typ == 8) {
            return id == 2 ? "Start" : id == 5 ? "Alarme" : "";
        }
        return typ == 7 ? "Kessel.bmp" : "";
    };
    return names;
}

// Keeps the order of the items, so one comparison against a literal list checks names, sizes and
// sorting together.
std::vector<std::pair<std::string, std::uint64_t>> NamesAndBytes(const std::vector<SizeItem>& items) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const SizeItem& i : items) {
        out.emplace_back(i.strName, i.nBytes);
    }
    return out;
}

TEST(SizeReportTest, SectionsAndRecordsLargestFirstFromTheRecords) {
    const std::vector<std::uint8_t> image = SampleImage();
    const SizeReport r = BuildSizeReport(image, SampleNames());
    // The image size is the whole buffer, with the end marker and what lies behind it, while the
    // record count stops at the marker: ten records were put in and nine are counted.
    EXPECT_EQ(r.nImageBytes, image.size());
    EXPECT_EQ(r.nRecords, 9u);
    using L = std::vector<std::pair<std::string, std::uint64_t>>;
    // The sums come from the record lengths: masks 64 + 300 + 300 + 500 = 1164, texts 160 + 200 =
    // 360. The mask section thus includes the default components, which make it four records.
    EXPECT_EQ(NamesAndBytes(r.sections),
              (L{{"masks", 1164}, {"bitmaps", 1024}, {"systeminfo", 600}, {"texts", 360}, {"fonts", 48}}));
    EXPECT_EQ(r.sections[0].nRecords, 4u);
    EXPECT_EQ(NamesAndBytes(r.masks), (L{{"", 500}, {"Start", 300}, {"Alarme", 300}, {"default components", 64}}));
    EXPECT_EQ(r.masks[0].nProjectId, 7u);
    EXPECT_EQ(NamesAndBytes(r.textTables), (L{{"English(USA)", 200}, {"German(Germany)", 160}}));
    // The language number is the sublanguage times 1024 plus the primary language: 1 * 1024 + 9 =
    // 1033 for English, 1 * 1024 + 7 = 1031 for German. The English table comes first because it
    // is larger, though its ID is the higher one.
    EXPECT_EQ(r.textTables[0].nLanguage, 1033u);
    EXPECT_EQ(r.textTables[1].nLanguage, 1031u);
    EXPECT_EQ(NamesAndBytes(r.bitmaps), (L{{"Kessel.bmp", 1024}}));
    EXPECT_EQ(r.fonts.at(0).nId, 7000001u);

    // The ways a budget can name its target: the image, a section by name or type number, a mask
    // by name in either case, and an item by project ID or by ID in the image. Mask 7 and 4000007
    // are the same record, as are fonts 1 and 7000001. What the image does not hold gives no
    // value, which differs from a size of 0.
    const struct {
        const char* name;
        std::optional<std::uint64_t> bytes;
    } budgets[] = {
        {"image", image.size()},
        {"masks", 1164},
        {"section:8", 1164},
        {"section:3", std::nullopt},
        {"mask:Start", 300},
        {"mask:start", 300},
        {"mask:7", 500},
        {"mask:4000007", 500},
        {"mask:Nowhere", std::nullopt},
        {"text:1031", 160},
        {"text:English(USA)", 200},
        {"bitmap:Kessel.bmp", 1024},
        {"font:7000001", 48},
        {"font:1", 48},
        {"menus", std::nullopt},
    };
    for (const auto& b : budgets) {
        EXPECT_EQ(BudgetActual(r, b.name), b.bytes) << b.name;
    }
}

TEST(SizeReportTest, BudgetLinesAndTheLinesNotUnderstood) {
    const BudgetFile f = ParseBudgets(
        "# limits of the panel\n"
        "masks <= 200000\n"
        "\n"
        "  mask:Start<=4000  \r\n"
        "image <= 1048576\n"
        "masks < 3\n"
        "fonts <= 12kB\n"
        "widgets <= 5\n"
        "mask: <= 5\n"
        "<= 5\n"
        "section:7 <= 0");
    ASSERT_EQ(f.budgets.size(), 4u);
    EXPECT_EQ(f.budgets[0].strName, "masks");
    EXPECT_EQ(f.budgets[0].nLimit, 200000u);
    // Line numbers start at 1 and count comments and blank lines too, so a message points at the
    // line an editor shows.
    EXPECT_EQ(f.budgets[0].nLine, 2u);
    EXPECT_EQ(f.budgets[1].strName, "mask:Start");
    EXPECT_EQ(f.budgets[1].nLimit, 4000u);
    EXPECT_EQ(f.budgets[2].strName, "image");
    EXPECT_EQ(f.budgets[3].strName, "section:7");
    EXPECT_EQ(f.budgets[3].nLine, 11u);
    ASSERT_EQ(f.astrErrors.size(), 5u);
    EXPECT_TRUE(f.astrErrors[0].starts_with("line 6: ")) << f.astrErrors[0];
    EXPECT_TRUE(f.astrErrors[2].starts_with("line 8: 'widgets' names no section")) << f.astrErrors[2];
}

TEST(SizeReportTest, HtmlEscapesNamesAndThePagePathFollowsTheReport) {
    SizeReport r;
    r.nImageBytes = 100;
    // The values go in by position: type, ID in the image, ID in the project, language, name,
    // bytes, records. The name holds the characters that HTML would take for markup.
    r.masks.push_back(SizeItem{8, 4000001, 1, 0, "<b>&", 40, 1});
    const std::string html = SizeReportHtml(r, "a<b.res");
    EXPECT_NE(html.find("&lt;b&gt;&amp;"), std::string::npos);
    EXPECT_EQ(html.find("<b>&"), std::string::npos);
    // An extension is replaced and a missing one is added, so both reports lead to the same page
    // path.
    EXPECT_EQ(SizeReportHtmlPath("/x/report.json"), "/x/report.html");
    EXPECT_EQ(SizeReportHtmlPath("/x/report"), "/x/report.html");
}

// The page's picture: the image as one bar of its sections (with the image's own bytes after
// them), and a bar per mask, bitmap, font and text table, the longest the group's largest;
// past twelve items the rest share one bar. Each picture is well-formed SVG.
TEST(SizeReportTest, ThePageDrawsTheSectionsAndEachGroupAsBars) {
    // Filled by hand rather than built from an image, so that the bar widths come out as short
    // decimals. The sections sum to 800 of 1000 bytes, which leaves 200 for the image's own part.
    SizeReport r;
    r.nImageBytes = 1000;
    r.sections = {SizeItem{8, 0, 0, 0, "masks", 500, 14}, SizeItem{4, 0, 0, 0, "fonts", 300, 1}};
    // Fourteen masks, two more than are drawn one by one. Their sizes, 240 + 13 * 20 = 500, match
    // the mask section above. The first name carries angle brackets to show that the picture
    // escapes names as well.
    for (std::uint32_t i = 0; i < 14; ++i) {
        r.masks.push_back(
            SizeItem{8, 4000001 + i, 1 + i, 0, i == 0 ? "M<1>" : "M" + std::to_string(i + 1), i == 0 ? 240u : 20u, 1});
    }
    r.fonts.push_back(SizeItem{4, 7000001, 1, 0, "a.fnt", 300, 1});
    const std::string html = SizeReportHtml(r, "x.res");

    // The image: 800 units, masks half of it, fonts 30 %, the rest the image's own.
    EXPECT_NE(html.find("<rect x=\"0.0\" y=\"0\" width=\"400.0\" height=\"24\" fill=\"#2b7bd0\"><title>masks: 500 "
                        "bytes (50.0 %)</title></rect>\n"
                        "<rect x=\"400.0\" y=\"0\" width=\"240.0\" height=\"24\" fill=\"#e07b1f\"><title>fonts: 300 "
                        "bytes (30.0 %)</title></rect>\n"
                        "<rect x=\"640.0\" y=\"0\" width=\"160.0\" height=\"24\" fill=\"#e4e4e4\"><title>the "
                        "image's own header and end: 200 bytes (20.0 %)</title></rect>\n"),
              std::string::npos)
        << html;
    // The masks: 500 bytes over 490 units; the first 240 bytes, twelve drawn, two as others.
    EXPECT_NE(html.find("<rect x=\"200\" y=\"1\" width=\"235.2\" height=\"14\" fill=\"#2b7bd0\"><title>M&lt;1&gt;: "
                        "240 bytes (48.0 %)</title></rect>"),
              std::string::npos)
        << html;
    // The shared bar stands in the thirteenth row: rows are 20 units apart from y = 1, so 1 + 12 *
    // 20 = 241. Its width is the two masks' 40 bytes of 500 over 490 units, 39.2.
    EXPECT_NE(html.find(">2 others</text><rect x=\"200\" y=\"241\" width=\"39.2\""), std::string::npos) << html;
    // The search is cut down to what stands between the heading and the next table, so that a mask
    // name listed in the table cannot count as drawn.
    const std::size_t masks = html.find("<h2>Masks</h2>");
    const std::string maskPicture = html.substr(masks, html.find("<table>", masks) - masks);
    EXPECT_NE(maskPicture.find(">M12<"), std::string::npos) << maskPicture;
    EXPECT_EQ(maskPicture.find(">M13<"), std::string::npos) << maskPicture;
    // Percentages in a group's picture refer to the group: the one font is 100 % here, though the
    // same 300 bytes are 30 % in the image's bar.
    EXPECT_NE(html.find("<title>a.fnt: 300 bytes (100.0 %)</title>"), std::string::npos) << html;

    // Each picture is cut out and parsed alone, because an HTML page as a whole need not be
    // well-formed XML. The 6 added to the end is the length of the closing tag, and the search
    // goes on one character further so that it does not find the same picture again.
    std::size_t pictures = 0;
    for (std::size_t at = html.find("<svg "); at != std::string::npos; at = html.find("<svg ", at + 1)) {
        const std::size_t end = html.find("</svg>", at);
        ASSERT_NE(end, std::string::npos);
        pugi::xml_document svg;
        const pugi::xml_parse_result parsed = svg.load_string(html.substr(at, end + 6 - at).c_str());
        EXPECT_TRUE(parsed) << parsed.description() << " in " << html.substr(at, 200);
        EXPECT_STREQ(svg.first_child().attribute("xmlns").value(), "http://www.w3.org/2000/svg");
        ++pictures;
    }
    EXPECT_EQ(pictures, 3u) << "the image, the masks, the fonts; no picture for an empty group";
}

class ExampleSizeTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for every test, so a test that changes the project
    // does not affect the next one.
    test::ExampleProject m_project;
    fs::path Report() const { return m_project.Dir() / "size.json"; }
    // The file name is fixed, so a second call in the same test puts its text in place of the
    // first; a test has one budget file at a time.
    fs::path Budget(const std::string& text) const { return m_project.Dir().write("budget.txt", text); }
};

TEST_F(ExampleSizeTest, TheReportAddsUpToTheImage) {
    const test::ProcessResult run = m_project.Compile("Panel1", {"--console", "--size-report", Report().string()});
    ASSERT_EQ(run.nExit, 0) << run.strErr;
    const std::string image = test::readBytes(m_project.ImageFile("Panel1"));
    // With exceptions turned off, a broken report parses to a discarded value, and the next check
    // fails instead of an exception ending the test.
    const json report = json::parse(test::readBytes(Report()), nullptr, false);
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["image_bytes"], image.size());
    std::uint64_t sum = 0;
    // Starts at the largest value so that the first section passes the order check.
    std::uint64_t previous = UINT64_MAX;
    for (const json& s : report["sections"]) {
        sum += s["bytes"].get<std::uint64_t>();
        EXPECT_LE(s["bytes"].get<std::uint64_t>(), previous) << "largest first";
        previous = s["bytes"].get<std::uint64_t>();
    }
    EXPECT_EQ(sum + 15, image.size());  // every record, then the end marker and "EOR"
    std::set<std::string> fonts;
    for (const json& f : report["fonts"]) {
        fonts.insert(f["name"].get<std::string>());
    }
    // The device font as the run has entered it in the project's font table.
    EXPECT_EQ(fonts, (std::set<std::string>{"Kessel16.fnt", "KESSEL16B.fnt", "DejaVuSansMono.ttf", "default font"}));
    std::set<std::uint32_t> languages;
    for (const json& t : report["text_tables"]) {
        languages.insert(t["language"].get<std::uint32_t>());
    }
    EXPECT_EQ(languages, (std::set<std::uint32_t>{1031, 1033, 1036}));
    const std::string html = test::readBytes(m_project.Dir() / "size.html");
    EXPECT_NE(html.find("<h2>Sections</h2>"), std::string::npos);
    EXPECT_NE(html.find("Kessel16.fnt"), std::string::npos);
}

// The page of a real run opened in a real headless browser: it loads without a console message,
// the browser reads each picture as SVG, and every file the page names exists (it names none: its
// pictures are inline).
TEST_F(ExampleSizeTest, ThePageLoadsInAHeadlessBrowser) {
    const fs::path chromium = "/usr/bin/chromium";
    // The browser is optional: without it the test counts as skipped, not failed.
    if (!fs::exists(chromium)) {
        GTEST_SKIP() << "chromium is not installed (scripts/setup.sh installs it)";
    }
    const test::ProcessResult run = m_project.Compile("Panel1", {"--console", "--size-report", Report().string()});
    ASSERT_EQ(run.nExit, 0) << run.strErr;
    const fs::path page = m_project.Dir() / "size.html";
    // The time limit turns a hanging browser into a non-zero exit code. The profile goes into the
    // test's own folder, the finished DOM to standard output and the log with the page's console
    // messages to standard error, which is why the two streams are checked apart.
    const auto browser = test::RunProgram(
        {"timeout", "120", chromium.string(), "--headless", "--no-sandbox", "--disable-gpu", "--enable-logging=stderr",
         "--v=0", "--user-data-dir=" + (m_project.Dir() / "browser").string(), "--dump-dom", "file://" + page.string()},
        m_project.Dir().path());
    ASSERT_EQ(browser.nExit, 0) << browser.strErr;
    EXPECT_EQ(browser.strErr.find(":CONSOLE"), std::string::npos) << browser.strErr;
    // The DOM as the browser built it: the image's bar and one picture per group that has lines.
    std::size_t pictures = 0;
    for (std::size_t at = browser.strOut.find("<svg "); at != std::string::npos;
         at = browser.strOut.find("<svg ", at + 1)) {
        ++pictures;
    }
    // Five pictures: the image's bar, then masks, bitmaps, fonts and text tables, since the
    // example has items in each of these groups.
    EXPECT_EQ(pictures, 5u) << browser.strOut.substr(0, 2000);
    EXPECT_NE(browser.strOut.find("<title>masks: "), std::string::npos);
    const std::string html = test::readBytes(page);
    // Works on the file as the run wrote it. A target is the text up to the closing quote, looked
    // up relative to the page's folder, so a web address would fail as a file that does not exist.
    for (const std::string attribute : {"src=\"", "href=\""}) {
        for (std::size_t at = html.find(attribute); at != std::string::npos; at = html.find(attribute, at + 1)) {
            const std::size_t start = at + attribute.size();
            const std::string target = html.substr(start, html.find('"', start) - start);
            EXPECT_TRUE(fs::exists(page.parent_path() / target)) << target;
        }
    }
}

// The report given a FIFO goes to its reader, and no page is put beside the
// FIFO; given a symbolic link it goes into the file the link names.
TEST_F(ExampleSizeTest, TheReportGoesIntoAFifoOrThroughALink) {
    const fs::path fifo = m_project.Dir() / "size.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader is there before the program starts, with room for the whole report.
    const int readEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(readEnd, 0);
    // The test reads after the program has ended, so a report larger than the pipe would block the
    // program for good. Linux pipes hold 64 KiB by default; the call returns the size really set,
    // which may be rounded up, hence the comparison with at least 1 MiB.
    ASSERT_GE(::fcntl(readEnd, F_SETPIPE_SZ, 1 << 20), 1 << 20);
    const test::ProcessResult run = m_project.Compile("Panel1", {"--console", "--size-report", fifo.string()});
    std::string read;
    char buf[65536];
    // Ends at 0, when the pipe is empty and its writer has closed it, or at -1 on an error.
    for (ssize_t n; (n = ::read(readEnd, buf, sizeof buf)) > 0;) {
        read.append(buf, static_cast<std::size_t>(n));
    }
    ::close(readEnd);
    EXPECT_EQ(run.nExit, 0) << run.strErr;
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    const json fromFifo = json::parse(read, nullptr, false);
    ASSERT_TRUE(fromFifo.is_object()) << read.substr(0, 200);
    EXPECT_FALSE(fs::exists(m_project.Dir() / "size.html"));

    // The same path is used again, so the FIFO has to go before a link can take its name. From
    // here on `fifo` names the symbolic link.
    fs::remove(fifo);
    m_project.Dir().write("reports/real.json", "the previous report");
    // The relative target is resolved from the folder of the link, which is the project's folder.
    fs::create_symlink("reports/real.json", fifo);
    ASSERT_EQ(m_project.Compile("Panel1", {"--console", "--size-report", fifo.string()}).nExit, 0);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(fifo)));
    // Compares the parsed values with those read from the FIFO: an unchanged project gives the
    // same report by either way, and the old text of the file is gone.
    EXPECT_EQ(json::parse(test::readBytes(m_project.Dir() / "reports/real.json"), nullptr, false), fromFifo);
    EXPECT_TRUE(fs::exists(m_project.Dir() / "size.html"));  // beside the link, as the path names it
}

TEST_F(ExampleSizeTest, AnExceededBudgetFailsTheRunWithItsMessage) {
    // The font limit is set to be exceeded and the text limit to be kept, so exactly one message
    // is expected on standard error.
    const fs::path budget = Budget("fonts <= 1000\ntexts <= 100000\n");
    const test::ProcessResult run = m_project.Compile("Panel1", {"--json", "--budget", budget.string()});
    EXPECT_EQ(run.nExit, 2);
    const std::vector<std::string> lines = test::Lines(run.strErr);
    ASSERT_EQ(lines.size(), 1u) << run.strErr;
    const json message = json::parse(lines[0]);
    EXPECT_EQ(message["code"], 9001);
    EXPECT_EQ(message["helpTopic"], 9001);
    EXPECT_TRUE(message["text"].get<std::string>().starts_with("size budget exceeded: fonts has ")) << lines[0];
    EXPECT_FALSE(test::readBytes(m_project.ImageFile("Panel1")).empty()) << "the image is written all the same";

    // Removed first, because the run before has written it: an image found after the strict run
    // could otherwise be the old one.
    fs::remove(m_project.ImageFile("Panel1"));
    const test::ProcessResult strict =
        m_project.Compile("Panel1", {"--console", "--strict", "--budget", budget.string()});
    EXPECT_EQ(strict.nExit, 4);
    EXPECT_FALSE(fs::exists(m_project.ImageFile("Panel1")));
    // The message's help topic is 9001, so a page of that number has to exist in the German (1031)
    // and the English (1033) help.
    EXPECT_TRUE(fs::exists(fs::path(TARVIK_SOURCE_DIR) / "share" / "Help" / "Tarvik_1031" / "9001.html"));
    EXPECT_TRUE(fs::exists(fs::path(TARVIK_SOURCE_DIR) / "share" / "Help" / "Tarvik_1033" / "9001.html"));
}

TEST_F(ExampleSizeTest, BudgetsKeptAndABadBudgetFile) {
    const test::ProcessResult kept = m_project.Compile(
        "Panel1", {"--console", "--budget", Budget("image <= 1000000\nfont:Kessel16.fnt <= 9000\n").string()});
    // Kept budgets are silent: the exit code stays 0 and nothing goes to standard error.
    EXPECT_EQ(kept.nExit, 0) << kept.strErr;
    EXPECT_EQ(kept.strErr, "");

    // A budget file that is not understood and one that is missing both end the run with code 2,
    // the code of an exceeded budget, so a mistyped limit does not pass for a kept one.
    const test::ProcessResult bad =
        m_project.Compile("Panel1", {"--console", "--budget", Budget("masks <= lots\n").string()});
    EXPECT_EQ(bad.nExit, 2);
    EXPECT_NE(bad.strErr.find("RG9002: size budget file '"), std::string::npos) << bad.strErr;
    const test::ProcessResult missing =
        m_project.Compile("Panel1", {"--console", "--budget", (m_project.Dir() / "nothing.txt").string()});
    EXPECT_EQ(missing.nExit, 2);
    EXPECT_NE(missing.strErr.find("cannot be read"), std::string::npos) << missing.strErr;

    // A regular file where a folder is needed makes the write fail for any user, even for root,
    // whom missing permissions would not stop.
    const fs::path blocker = m_project.Dir().write("blocker", "a file, not a folder");
    const test::ProcessResult unwritable =
        m_project.Compile("Panel1", {"--console", "--size-report", (blocker / "r.json").string()});
    EXPECT_EQ(unwritable.nExit, 2);
    EXPECT_NE(unwritable.strErr.find("RG0029"), std::string::npos) << unwritable.strErr;
    // The reason follows in a progress line.
    EXPECT_NE(unwritable.strOut.find("'" + blocker.string() + "' is not a folder"), std::string::npos)
        << unwritable.strOut;
    EXPECT_TRUE(fs::exists(m_project.ImageFile("Panel1")));
}

// The output files of a run make their missing folders, as --render does: the
// size report with its page, and the SARIF log, in folders that were not there.
TEST_F(ExampleSizeTest, OutputFilesMakeTheirMissingFolders) {
    // The report and the log share the folder "out" and go to different depths below it, so the
    // second output meets a folder partly made by the first.
    const fs::path report = m_project.Dir() / "out" / "sizes" / "r.json";
    const fs::path sarif = m_project.Dir() / "out" / "logs" / "deeper" / "run.sarif";
    const test::ProcessResult run =
        m_project.Compile("Panel1", {"--console", "--size-report", report.string(), "--sarif", sarif.string()});
    EXPECT_EQ(run.nExit, 0) << run.strErr;
    EXPECT_EQ(run.strErr, "");
    EXPECT_TRUE(nlohmann::json::parse(test::readBytes(report), nullptr, false).is_object());
    EXPECT_TRUE(fs::is_regular_file(fs::path(SizeReportHtmlPath(report.string()))));
    EXPECT_TRUE(nlohmann::json::parse(test::readBytes(sarif), nullptr, false).is_object());
}

}  // namespace
}  // namespace tarvik
