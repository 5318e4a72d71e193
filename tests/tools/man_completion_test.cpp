// The manual pages and bash completions that the build writes from each
// program's --help: `man -l` renders each page and the page names exactly the
// options that --help names; each completion loads in bash without a word on
// standard error, offers exactly the options of --help, and completes
// subcommands, resource images and device folders.
#include "support/temp_dir.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using test::ShellQuoted;

// Holds the generated manual pages and bash completions against what the programs themselves print
// for --help. OptionsIn reduces the help text and the rendered page to sets of option words, and
// Completed runs a completion function in a fresh bash and gathers what it offers. Joined turns
// such sets into text, so that a failed comparison shows both lists. A program added to the table
// comes under the page test and the option test alike, while the candidates for arguments are
// listed case by case in the last test.
struct Program {
    const char* pszName;
    std::string strPath;
};

// The name selects the page, the completion script and the command registered in bash; the path is
// the program run for --help.
const Program kPrograms[] = {
    {"tarvik", test::kTarvik},
    {"tarvik-dump", test::kTarvikDump},
    {"tarvik-project", test::kTarvikProject},
    {"tarvik-fnt", TARVIK_BINARY_DIR "/tools/tarvik-fnt/tarvik-fnt"},
    {"tarvik-view", TARVIK_BINARY_DIR "/tools/tarvik-view/tarvik-view"},
};

// The options a text names: the words "-x" and "--word" between blanks and brackets.
std::set<std::string> OptionsIn(const std::string& text) {
    std::set<std::string> options;
    std::string word;
    auto take = [&options](std::string w) {
        // Punctuation at the end belongs to the sentence, not to the option: "--json," becomes
        // --json.
        while (!w.empty() && (w.back() == '.' || w.back() == ':' || w.back() == ',')) {
            w.pop_back();
        }
        // A letter must follow the one or two dashes, so a lone dash, "--" and "-1" are no
        // options.
        const std::size_t dashes = w.starts_with("--") ? 2 : w.starts_with("-") ? 1 : 0;
        if (dashes == 0 || w.size() <= dashes || !std::isalpha(static_cast<unsigned char>(w[dashes]))) {
            return;
        }
        for (const char c : w) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') {
                return;
            }
        }
        options.insert(w);
    };
    // The added blank ends the last word, which would otherwise not be taken. Since = separates
    // too, "--name=value" gives --name and value, and value is dropped for want of a dash.
    for (const char c : text + " ") {
        if (c == ' ' || c == '\n' || c == '\t' || c == '[' || c == ']' || c == '(' || c == ')' || c == '|' ||
            c == '=') {
            take(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return options;
}

std::string Joined(const std::set<std::string>& words) {
    std::string text;
    for (const std::string& w : words) {
        text += w + " ";
    }
    return text;
}

TEST(ManPageTest, EachPageRendersAndNamesTheOptionsOfItsHelp) {
    test::TempDir dir;
    for (const Program& p : kPrograms) {
        const std::string page = std::string(TARVIK_BINARY_DIR "/man/") + p.pszName + ".1";
        ASSERT_TRUE(fs::exists(page)) << page;
        // The wide page makes it less likely that an option is broken across two lines, and
        // formatting codes left inside a word would hide it from OptionsIn.
        const test::ProcessResult man = test::RunProgram(
            {"env", "LC_ALL=C", "MANWIDTH=200", "MAN_KEEP_FORMATTING=", "man", "--warnings", "-l", page}, dir.path());
        EXPECT_EQ(man.nExit, 0) << p.pszName << ": " << man.strErr;
        EXPECT_EQ(man.strErr, "") << p.pszName;
        EXPECT_NE(man.strOut.find("NAME"), std::string::npos) << man.strOut;
        EXPECT_NE(man.strOut.find(std::string(p.pszName) + " - "), std::string::npos) << man.strOut;

        const test::ProcessResult help = test::RunProgram({p.strPath, "--help"}, dir.path());
        ASSERT_EQ(help.nExit, 0) << p.pszName << ": " << help.strErr;
        const std::set<std::string> inHelp = OptionsIn(help.strOut);
        // Two empty sets would compare equal, so the help must name at least one option.
        EXPECT_FALSE(inHelp.empty()) << p.pszName;
        EXPECT_EQ(Joined(OptionsIn(man.strOut)), Joined(inHelp)) << p.pszName << "'s page and --help differ";
    }
}

// The words bash's completion of the program offers for the last of `words`,
// in a folder holding a device folder Panel1, an image a.res and a file b.json (the
// process's output caught beside it).
std::set<std::string> Completed(const fs::path& folder, const std::string& program,
                                const std::vector<std::string>& words) {
    // Bash keeps the command itself at index 0 of COMP_WORDS, so the last typed word has the index
    // words.size(): for "lint" and an empty word the array has three elements and COMP_CWORD is 2.
    std::string array = ShellQuoted(program);
    for (const std::string& w : words) {
        array += " " + ShellQuoted(w);
    }
    // complete -p prints how the command is registered, sed cuts out the function's name after -F,
    // and the function is then called with the COMP_ variables already set. The steps are joined
    // by &&, so a failed one skips the rest and shows in the exit code.
    const std::string script =
        "source " + ShellQuoted(TARVIK_BINARY_DIR "/completion/" + program) + " && cd " + ShellQuoted(folder.string()) +
        " && COMP_WORDS=(" + array + ") && COMP_CWORD=" + std::to_string(words.size()) + " && f=$(complete -p " +
        ShellQuoted(program) + " | sed -E 's/.* -F ([^ ]+) .*/\\1/') && \"$f\" && printf '%s\\n' \"${COMPREPLY[@]}\"";
    const test::ProcessResult r =
        test::RunProgram({"bash", "--norc", "--noprofile", "-c", script}, folder.parent_path());
    EXPECT_EQ(r.nExit, 0) << program << ": " << r.strErr;
    EXPECT_EQ(r.strErr, "") << program;
    std::set<std::string> offered;
    for (const std::string& line : test::Lines(r.strOut)) {
        // With an empty COMPREPLY printf still prints one empty line, which must not count as an
        // offer.
        if (!line.empty()) {
            offered.insert(line);
        }
    }
    return offered;
}

class CompletionTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_dir / "work" / "Panel1");
        // The image is empty, so only its name can mark it as one.
        m_dir.write("work/a.res", "");
        m_dir.write("work/b.json", "{}");
    }
    fs::path Work() const { return m_dir / "work"; }
    test::TempDir m_dir;
};

TEST_F(CompletionTest, EachCompletionLoadsAndOffersTheOptionsOfItsHelp) {
    for (const Program& p : kPrograms) {
        // set -u turns the use of an unset variable while loading into an error, and complete -p
        // fails if the script registered nothing for this name.
        const test::ProcessResult load = test::RunProgram(
            {"bash", "--norc", "--noprofile", "-c",
             "set -u; source " + ShellQuoted(TARVIK_BINARY_DIR "/completion/" + std::string(p.pszName)) +
                 " && complete -p " + ShellQuoted(p.pszName)},
            m_dir.path());
        EXPECT_EQ(load.nExit, 0) << p.pszName << ": " << load.strErr;
        EXPECT_EQ(load.strErr, "") << p.pszName;

        const test::ProcessResult help = test::RunProgram({p.strPath, "--help"}, m_dir.path());
        // A single dash begins short and long options alike, so the whole set has to be offered.
        EXPECT_EQ(Joined(Completed(Work(), p.pszName, {"-"})), Joined(OptionsIn(help.strOut))) << p.pszName;
    }
}

TEST_F(CompletionTest, SubcommandsImagesAndDeviceFoldersAreCompleted) {
    using Words = std::set<std::string>;
    // What stands before the word decides the offer: --json takes no value, so lint still offers
    // the folder, while after --disable nothing is offered. b.json is expected only where files
    // other than images are offered, as for the first argument of import but not for its second.
    const struct {
        const char* pszProgram;
        std::vector<std::string> words;  // the last one is the word being completed
        Words expected;
    } cases[] = {
        {"tarvik-project", {""}, Words{"check", "export", "import", "init", "lint", "texts"}},
        {"tarvik-project", {"li"}, Words{"lint"}},
        {"tarvik-project", {"texts", ""}, Words{"export", "import"}},
        {"tarvik-project", {"lint", ""}, Words{"Panel1"}},
        {"tarvik-project", {"lint", "--json", ""}, Words{"Panel1"}},
        {"tarvik-project", {"check", ""}, Words{"Panel1"}},
        {"tarvik-project", {"import", ""}, Words{"Panel1", "a.res", "b.json"}},
        {"tarvik-project", {"import", "b.json", ""}, Words{"Panel1"}},
        {"tarvik-project", {"lint", "--disable", ""}, Words{}},
        {"tarvik-dump", {""}, Words{"Panel1", "a.res"}},
        {"tarvik-dump", {"a.res", "--render", ""}, Words{"Panel1"}},
        {"tarvik-dump", {"--extract", ""}, Words{"Panel1"}},
        {"tarvik-dump", {"--diff", "a.res", ""}, Words{"Panel1", "a.res"}},
        {"tarvik-dump", {"a.res", "--ma"}, Words{"--masks"}},
        {"tarvik", {"-f", ""}, Words{"Panel1", "a.res"}},
        {"tarvik", {"--all", ""}, Words{"Panel1"}},
        {"tarvik", {"--size-report", ""}, Words{"Panel1", "a.res", "b.json"}},
        {"tarvik", {"--con"}, Words{"--console"}},
        {"tarvik-fnt", {"b.json", "16", ""}, Words{"Panel1", "a.res", "b.json"}},
    };
    for (const auto& c : cases) {
        std::string typed;
        for (const std::string& w : c.words) {
            typed += " '" + w + "'";
        }
        EXPECT_EQ(Joined(Completed(Work(), c.pszProgram, c.words)), Joined(c.expected)) << c.pszProgram << typed;
    }
}

}  // namespace
}  // namespace tarvik
