// index.html of tarvik-dump --render opened in a real headless browser: it loads
// without console messages, every picture it shows loads, every link and key area
// leads to a place of the page, every picture's map is there. A page of the test
// holds the index in a frame and writes what it found into its own document, which
// the browser prints (--dump-dom). Skipped, saying so, where no browser is installed.
#include "tool_run.h"

#include <cstdlib>

namespace tarvik {
namespace {

using test::ExampleProject;
using test::kTarvikDump;
using test::RunProgram;

// The browser: Debian's chromium (scripts/setup.sh installs it); empty where there is none.
std::string Browser() {
    for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
        if (std::filesystem::exists(candidate))
            return candidate;
    }
    return {};
}

constexpr const char* kCheckPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>check</title></head><body>
<iframe id="page" src="index.html" width="1000" height="800"></iframe>
<script>
const frame = document.getElementById('page');
frame.onload = () => {
  const d = frame.contentDocument, problems = [];
  for (const img of d.images)
    if (!img.complete || img.naturalWidth === 0) problems.push('picture ' + img.getAttribute('src'));
  const links = d.querySelectorAll('a[href], area[href]');
  for (const a of links) {
    const h = a.getAttribute('href');
    if (!h.startsWith('#') || !d.getElementById(h.slice(1))) problems.push('link ' + h);
  }
  for (const img of d.querySelectorAll('img[usemap]'))
    if (!d.querySelector('map[name="' + img.getAttribute('usemap').slice(1) + '"]'))
      problems.push('map ' + img.getAttribute('usemap'));
  const out = document.createElement('pre');
  out.id = 'result';
  out.textContent = 'pictures ' + d.images.length + ', links ' + links.length + ', problems: ' +
                    (problems.join(' | ') || 'none');
  document.body.appendChild(out);
};
</script></body></html>
)";

TEST(RenderBrowserTest, TheIndexLoadsAndEveryPictureAndLinkItNamesIsThere) {
    const std::string browser = Browser();
    if (browser.empty())
        GTEST_SKIP() << "no chromium installed (scripts/setup.sh installs it): the index is not opened in a browser";
    ExampleProject example;
    example.Compile("Panel1");
    const std::filesystem::path out = example.Dir().path() / "preview";
    ASSERT_EQ(
        RunProgram({kTarvikDump, "--render", out.string(), example.ImageFile("Panel1").string()}, example.Dir().path())
            .nExit,
        0);
    example.Dir().write("preview/check.html", kCheckPage);
    const auto opened =
        RunProgram({"timeout", "120", browser, "--headless", "--no-sandbox", "--disable-gpu",
                    "--allow-file-access-from-files", "--enable-logging=stderr", "--v=0", "--virtual-time-budget=10000",
                    "--user-data-dir=" + (example.Dir().path() / "browser").string(), "--dump-dom",
                    "file://" + (out / "check.html").string()},
                   example.Dir().path());
    ASSERT_EQ(opened.nExit, 0) << opened.strErr;
    // The example: 7 masks in 3 languages, each touch key an area and the start mask's key a link.
    EXPECT_NE(opened.strOut.find("<pre id=\"result\">pictures 21, links 12, problems: none</pre>"), std::string::npos)
        << opened.strOut;
    // A console message of the page (an error of a script, a resource that did not load) is logged as CONSOLE.
    EXPECT_EQ(opened.strErr.find(":CONSOLE"), std::string::npos) << opened.strErr;
}

}  // namespace
}  // namespace tarvik
