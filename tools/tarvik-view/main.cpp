// tarvik-view IMAGE: the masks of an image in a window, drawn by the mask renderer and clicked through as on the
// panel; with --grab FILE the view of one mask in one language written as PNG, no window shown.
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

constexpr std::string_view kUsage =
    "usage: tarvik-view [--level N] IMAGE\n"
    "       tarvik-view --grab FILE [--mask ID] [--language CODE] [--zoom 1|2|4] [--level N] IMAGE\n"
    "       tarvik-view --window FILE [--mask ID] [--language CODE] [--zoom 1|2|4] [--level N] IMAGE\n"
    "Shows the masks of a resource image as the panel draws them; a click on a touch key, or a key of the key\n"
    "bar, goes to its follow-up mask. --grab writes the view as PNG without showing a window (the first mask, the\n"
    "first language and 1x unless given); --window writes the whole window so, for the documentation. --level N\n"
    "leaves out the elements of a visibility password level above N (without it every element is drawn).\n";

constexpr std::uint64_t kMaxImageBytes = 0x7FFFFFFF;  // the largest image length

std::optional<std::uint32_t> Number(std::string_view text) {
    char* end = nullptr;
    const std::string s(text);
    const unsigned long v = std::strtoul(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v > 0xFFFFFFFFul)
        return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

int Main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
        tarvik::WriteTo(stdout, kUsage);
        return 0;
    }
    if (args.size() == 1 && (args[0] == "-V" || args[0] == "--version")) {
        tarvik::PrintTo(stdout, "tarvik-view {}\n", TARVIK_VERSION);
        return 0;
    }
    std::string grab, window, image;
    std::optional<std::uint32_t> mask, language, zoom, level;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool value = i + 1 < args.size();
        if (args[i] == "--grab" && value) {
            grab = args[++i];
        } else if (args[i] == "--window" && value) {
            window = args[++i];
        } else if ((args[i] == "--mask" || args[i] == "--language" || args[i] == "--zoom" || args[i] == "--level") &&
                   value) {
            const std::optional<std::uint32_t> n = Number(args[i + 1]);
            if (!n) {
                std::cerr << "tarvik-view: " << args[i] << " takes a number\n" << kUsage;
                return 2;
            }
            (args[i] == "--mask" ? mask : args[i] == "--language" ? language : args[i] == "--zoom" ? zoom : level) = n;
            ++i;
        } else if (image.empty() && !args[i].starts_with("-")) {
            image = args[i];
        } else {
            std::cerr << "tarvik-view: unknown argument '" << args[i] << "'\n" << kUsage;
            return 2;
        }
    }
    if (!window.empty() && grab.empty()) {
        grab.swap(window);
        window = "yes";
    }
    if (image.empty() || ((mask || language || zoom) && grab.empty())) {
        std::cerr << kUsage;
        return 2;
    }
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
        setenv("QT_QPA_PLATFORM", "offscreen", 0);  // the view is written, no window shown
    }
    QApplication app(argc, argv);
    tarvik::MaskViewer viewer(image, std::move(*bytes));
    viewer.SetVisibilityLevel(level);
    if (grab.empty()) {
        viewer.resize(1200, 700);
        viewer.show();
        return QApplication::exec();
    }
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
