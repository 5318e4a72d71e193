// The palette file on arbitrary bytes: a file of at least the header and 256
// entries is loaded entry by entry as it stands, a shorter one is refused with
// one message and leaves the palette all zero; the test palette keeps the
// file's header and its first and last eight entries.
#include "graphics/palette.h"
#include "app/tarvik_app.h"
#include "fuzz_support.h"
#include "ui/log_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    constexpr std::size_t kHeader = 24;
    constexpr std::size_t kFile = kHeader + 256 * 4;
    static const bool bReady = [] {
        ::setenv("TMPDIR", fuzz::Scratch().c_str(), 1);
        std::filesystem::create_directories(TestPaletteFolder());
        return true;
    }();
    (void)bReady;
    LogCapture log;
    CTarvikApp& app = theApp();
    app.Reset();
    app.m_strDevicePath = (fuzz::Scratch() / "device").string();
    app.m_nColorDepth = 16;
    fuzz::WriteInput("device/hardware/Palette.pal", data, size);
    std::filesystem::remove(TestPaletteFolder() / "NewPalette.pal");
    LoadPalette(app);
    fuzz::Check(app.m_bPaletteLoaded == (size >= kFile), "loaded exactly when the file holds 256 entries");
    if (!app.m_bPaletteLoaded) {
        fuzz::Check(log.NumberedMessageCount() == 1, "a refused file gives one message");
        for (const PaletteEntry& e : app.m_aPalette) {
            fuzz::Check(e.red == 0 && e.green == 0 && e.blue == 0 && e.flags == 0, "a refused file loads nothing");
        }
        return 0;
    }
    fuzz::Check(log.NumberedMessageCount() == 0, "a loaded file gives no message");
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint8_t* at = data + kHeader + 4 * i;
        const PaletteEntry& e = app.m_aPalette[i];
        fuzz::Check(e.red == at[0] && e.green == at[1] && e.blue == at[2] && e.flags == at[3], "entries as they stand");
    }
    std::ifstream in(TestPaletteFolder() / "NewPalette.pal", std::ios::binary);
    const std::string test((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fuzz::Check(test.size() == kFile, "the test palette has the file's size");
    fuzz::Check(test.compare(0, kHeader + 8 * 4, fuzz::AsText(data, kHeader + 8 * 4)) == 0,
                "the test palette keeps the header and the first eight entries");
    fuzz::Check(test.compare(kFile - 8 * 4, 8 * 4, fuzz::AsText(data + kFile - 8 * 4, 8 * 4)) == 0,
                "the test palette keeps the last eight entries");
    return 0;
}
