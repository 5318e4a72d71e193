// tarvik-view IMAGE: the masks of an image in a window, drawn by the mask renderer and clicked through as on the
// panel; with --grab FILE the view of one mask in one language written as PNG, no window shown.
#include "../cli_args.h"
#include "platform/fs.h"
#include "platform/std_streams.h"
#include "viewer.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Turns a command line into either an interactive MaskViewer window or a PNG file taken from the
// same viewer without showing it. The call is checked first, then the display, then the image
// file; only after that are the application object and the viewer created. From there the string
// grab decides the path: empty runs the event loop, otherwise the mask, language and zoom are
// applied and one picture is saved. A wrong call or an unusable image file ends with 2, a missing
// display, mask or language or a failed write with 1.
constexpr std::string_view kUsage =
    "Usage: tarvik-view [--level N] IMAGE\n"
    "  or:  tarvik-view --grab FILE [--mask ID] [--language CODE] [--zoom 1|2|4] [--level N] IMAGE\n"
    "  or:  tarvik-view --window FILE [--mask ID] [--language CODE] [--zoom 1|2|4] [--level N] IMAGE\n"
    "\n"
    "Shows the masks of a resource image as the panel draws them; a click on a touch key, or a key of the key\n"
    "bar, goes to its follow-up mask.\n"
    "\n"
    "Options:\n"
    "      --grab FILE       write the view as PNG without showing a window (the first mask, the first\n"
    "                        language and 1x unless given)\n"
    "      --window FILE     write the whole window so, for the documentation\n"
    "      --mask ID         the mask shown (with --grab or --window)\n"
    "      --language CODE   the language shown (1031; with --grab or --window)\n"
    "      --zoom 1|2|4      the zoom (with --grab or --window)\n"
    "      --level N         leave out the elements of a visibility password level above N (without it\n"
    "                        every element is drawn)\n"
    "  -h, --help            show this text and exit\n"
    "  -V, --version         show the program's version and exit\n"
    "\n"
    "Exit codes: 0 shown or written, 1 the mask or language is not in the image, the file cannot be written\n"
    "or no display is there, 2 wrong call or no image.\n";

constexpr std::uint64_t kMaxImageBytes = 0x7FFFFFFF;  // the largest image length

// A window can be shown: a display, or a platform named for Qt (offscreen in the tests).
bool CanShowAWindow() {
    // Looks only at the environment and opens no connection. A variable set to the empty string
    // counts as not set.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

// The help and the version are answered before the images are counted, so both work without an
// IMAGE; given together, the help wins.
int Main(int argc, char** argv) {
    bool help = false;
    bool version = false;
    std::string grab, window;
    std::vector<std::string> images;
    std::optional<std::uint32_t> mask, language, zoom, level;
    CLI::App cli("tarvik-view", "tarvik-view");
    // Without arguments this removes CLI11's built-in help flag, which frees -h and --help for the
    // flag below and for the text in kUsage.
    cli.set_help_flag();
    cli.add_flag("-h,--help", help);
    cli.add_flag("-V,--version", version);
    cli.add_option("--grab", grab, "a file name");
    cli.add_option("--window", window, "a file name");
    cli.add_option("--mask", mask, "a mask ID");
    cli.add_option("--language", language, "a language code");
    cli.add_option("--zoom", zoom, "1, 2 or 4")->check(CLI::IsMember({1u, 2u, 4u}));
    cli.add_option("--level", level, "a level");
    // A list, so that no name and several names can both be caught by the count check below.
    cli.add_option("image", images);
    if (const std::optional<std::string> wrong = tarvik::tools::ParseArgs(cli, tarvik::tools::ArgsOf(argc, argv))) {
        std::cerr << "tarvik-view: " << *wrong << "\n\n" << kUsage;
        return 2;
    }
    if (help) {
        tarvik::WriteTo(stdout, kUsage);
        return 0;
    }
    if (version) {
        tarvik::PrintTo(stdout, "tarvik-view {}\n", TARVIK_VERSION);
        return 0;
    }
    // After the swap the later checks need to test only grab: "--window w.png" leaves grab as
    // "w.png" and window as a mere marker that the whole window is wanted.
    if (!window.empty() && grab.empty()) {
        grab.swap(window);
        window = "yes";
    }
    if (images.size() != 1 || ((mask || language || zoom) && grab.empty())) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string& image = images.front();
    if (grab.empty() && !CanShowAWindow()) {
        std::cerr << "tarvik-view: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set); "
                     "--grab FILE writes the view without one\n";
        return 1;
    }
    // Checked before reading, so that a folder or an oversized file is refused without loading it.
    const std::optional<tarvik::FileSystem::Status> status = tarvik::FileSystem::instance().status(image);
    if (!status || !status->bRegular || status->nSize > kMaxImageBytes) {
        std::cerr << "tarvik-view: '" << image << "' is no image file\n";
        return 2;
    }
    std::optional<std::string> bytes = tarvik::FileSystem::instance().readFile(image);
    if (!bytes) {
        std::cerr << "tarvik-view: cannot read '" << image << "'\n";
        return 2;
    }
    if (!grab.empty() && std::getenv("QT_QPA_PLATFORM") == nullptr) {
        // Must come before QApplication, which picks its platform when it is constructed.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);  // the view is written, no window shown
    }
    // Widgets need a living QApplication, so it is created before the viewer and, as a local,
    // destroyed after it.
    QApplication app(argc, argv);
    tarvik::MaskViewer viewer(image, std::move(*bytes));
    viewer.SetVisibilityLevel(level);
    if (grab.empty()) {
        // No mask, language or zoom can be pending here, as the call check refuses them without a
        // file to write.
        viewer.resize(1200, 700);
        viewer.show();
        return QApplication::exec();
    }
    // Without --mask the view stays on the mask that the viewer's constructor chose.
    if (mask && !viewer.ShowMask(*mask)) {
        std::cerr << "tarvik-view: the image has no mask " << *mask << '\n';
        return 1;
    }
    if (language && !viewer.SetLanguage(static_cast<std::uint16_t>(*language))) {
        std::cerr << "tarvik-view: the image has no texts of language " << *language << '\n';
        return 1;
    }
    if (zoom)
        viewer.SetZoom(static_cast<int>(*zoom));
    std::string error;
    if (!window.empty()) {
        viewer.resize(1400, 640);
        // grab() renders the widget although it was never shown; the explicit format makes the
        // file a PNG whatever its extension.
        if (!viewer.grab().save(QString::fromStdString(grab), "PNG")) {
            std::cerr << "tarvik-view: cannot write '" << grab << "'\n";
            return 1;
        }
        return 0;
    }
    if (!viewer.ExportView(grab, &error)) {
        std::cerr << "tarvik-view: cannot write '" << grab << "': " << error << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return tarvik::RunProgramMain("tarvik-view", [&] { return Main(argc, argv); });
}
