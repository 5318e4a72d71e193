// A keypad layout file on arbitrary bytes: it gives the image names or stops
// the step with one message box, never both; every name found is an image of
// the folder, no two are equal ignoring case, and each new name puts the
// layout file once on the download list.
#include "app/tarvik_app.h"
#include "fuzz_support.h"
#include "graphics/keypads.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "ui/log_model.h"
#include "ui/message_box.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    static const bool bReady = [] {
        for (const char* image : {"device/keypads/a.bmp", "device/keypads/Key.bmp", "device/hardware/hw.bmp"}) {
            fuzz::WriteInput(image, reinterpret_cast<const std::uint8_t*>("x"), 1);
        }
        return true;
    }();
    (void)bReady;
    LogCapture log;
    int nBoxes = 0;
    ScopedMessageBoxHandler boxes([&nBoxes](const std::string&, MessageIcon) { ++nBoxes; });
    CTarvikApp& app = theApp();
    app.Reset();
    app.m_strDevicePath = (fuzz::Scratch() / "device").string();
    const std::filesystem::path layout = fuzz::WriteInput("device/keypads/keypad1.xml", data, size);

    const std::optional<std::vector<std::string>> names = CollectKeypadImages(app);
    fuzz::Check(names.has_value() == (nBoxes == 0), "image names or a message box");
    fuzz::Check(nBoxes <= 1, "at most one message box");
    if (!names) {
        return 0;
    }
    fuzz::Check(app.m_astrDownloadFiles.size() == names->size(), "one download entry per new name");
    for (const std::string& entry : app.m_astrDownloadFiles) {
        fuzz::Check(entry == layout.string() + "\n", "the download entry is the layout file");
    }
    for (std::size_t i = 0; i < names->size(); ++i) {
        fuzz::Check(FileSystem::instance().isFile(layout.parent_path().string() + "/" + (*names)[i]),
                    "a name is an image");
        for (std::size_t j = 0; j < i; ++j) {
            fuzz::Check(!equalsIgnoreCase((*names)[i], (*names)[j]), "no name twice");
        }
    }
    return 0;
}
