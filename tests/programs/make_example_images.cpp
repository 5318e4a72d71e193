// make_example_images DEVICE_FOLDER HARDWARE_FOLDER: writes the example
// project's images, keypad layout and palettes (scripts/make-example-images.sh).
// Every file is tiny and drawn here, so that the example can be made again.
#include "graphics/encoded_images.h"
#include "support/bmp_file.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using tarvik::test::BmpColour;
using tarvik::test::BmpSpec;

void Write(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout << file.string() << " (" << bytes.size() << " bytes)\n";
}

// The panel's palette: the 16 standard colours, a 6 x 6 x 6 colour cube and 24 greys.
std::string Palette() {
    std::string s("RIFF\x14\x04\0\0PAL data\x04\x04\0\0\0\x03\0\x01", 24);
    const BmpColour standard[16] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    auto put = [&](BmpColour c) {
        s += static_cast<char>(c.red);
        s += static_cast<char>(c.green);
        s += static_cast<char>(c.blue);
        s += '\0';
    };
    for (const BmpColour& c : standard) {
        put(c);
    }
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                put({static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                     static_cast<std::uint8_t>(b * 51)});
            }
        }
    }
    for (int i = 0; i < 24; ++i) {
        const auto v = static_cast<std::uint8_t>(8 + i * 10);
        put({v, v, v});
    }
    return s;
}

BmpSpec Image(std::uint32_t w, std::uint32_t h, std::uint16_t bits, std::vector<BmpColour> colours) {
    BmpSpec spec;
    spec.width = w;
    spec.height = h;
    spec.bitCount = bits;
    spec.colours = std::move(colours);
    spec.pixels.assign(static_cast<std::size_t>(w) * h * (bits > 8 ? bits / 8u : 1), 0);
    return spec;
}

// The boiler: 8 bits, a grey body with a red burner window, in colours of its
// own table that the panel's palette holds at other indices (and one it lacks).
BmpSpec Boiler() {
    BmpSpec s = Image(24, 32, 8, {{255, 255, 255}, {128, 128, 128}, {255, 0, 0}, {250, 200, 40}, {0, 0, 0}});
    s.clrUsed = 5;
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 24; ++x) {
            std::uint8_t v = (x >= 4 && x < 20 && y >= 2 && y < 30) ? 1 : 0;
            if (x >= 8 && x < 16 && y >= 18 && y < 26) {
                v = (y >= 22) ? 3 : 2;  // the flame window: red above a yellow glow
            }
            if (x == 4 || x == 19 || y == 2 || y == 29) {
                v = (x >= 4 && x < 20 && y >= 2 && y < 30) ? 4 : v;  // the outline
            }
            s.pixels[y * 24 + x] = v;
        }
    }
    return s;
}

// A flame in 4 bits: index 0 background, 9 red, 11 yellow (the standard colours).
BmpSpec Flame() {
    std::vector<BmpColour> colours(16);
    colours[9] = {255, 0, 0};
    colours[11] = {255, 255, 0};
    BmpSpec s = Image(12, 16, 4, colours);
    for (std::uint32_t y = 0; y < 16; ++y) {
        const std::uint32_t half = y / 3;  // narrower towards the top
        for (std::uint32_t x = 6 - std::min(half, 6u); x < 6 + std::min(half, 6u); ++x) {
            s.pixels[y * 12 + x] = (x >= 5 && x <= 6 && y > 6) ? 11 : 9;
        }
    }
    return s;
}

// An alarm bell in 1 bit: a filled triangle with a clapper.
BmpSpec Bell() {
    BmpSpec s = Image(16, 16, 1, {{0, 0, 0}, {255, 255, 255}});
    for (std::uint32_t y = 2; y < 13; ++y) {
        for (std::uint32_t x = 8 - y / 2; x < 8 + y / 2; ++x) {
            s.pixels[y * 16 + x] = 1;
        }
    }
    s.pixels[14 * 16 + 7] = s.pixels[14 * 16 + 8] = 1;
    return s;
}

// A photo of the hall in 24 bits: a sky gradient over a brown floor.
BmpSpec Hall() {
    BmpSpec s = Image(32, 20, 24, {});
    for (std::uint32_t y = 0; y < 20; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            std::uint8_t* p = &s.pixels[(y * 32 + x) * 3];
            if (y < 12) {
                p[0] = 255;  // blue, green, red
                p[1] = static_cast<std::uint8_t>(150 + y * 8);
                p[2] = static_cast<std::uint8_t>(100 + y * 10);
            } else {
                p[0] = 30;
                p[1] = 70;
                p[2] = 120;
            }
        }
    }
    return s;
}

// A keypad key, released or pressed: 8 bits, a frame and a face of two greys.
BmpSpec Key(bool pressed) {
    BmpSpec s = Image(20, 20, 8, {{40, 40, 40}, {200, 200, 200}, {120, 120, 120}});
    s.clrUsed = 3;
    for (std::uint32_t y = 0; y < 20; ++y) {
        for (std::uint32_t x = 0; x < 20; ++x) {
            const bool edge = x == 0 || y == 0 || x == 19 || y == 19;
            s.pixels[y * 20 + x] = edge ? 0 : (pressed ? 2 : 1);
        }
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_example_images DEVICE_FOLDER HARDWARE_FOLDER\n";
        return 2;
    }
    const std::filesystem::path device = argv[1];
    const std::filesystem::path hardware = argv[2];
    using tarvik::test::MakeBmp;
    Write(hardware / "Palette.pal", Palette());
    Write(device / "Hardware" / "Palette.pal", Palette());
    Write(device / "Bitmaps" / "kessel.bmp", MakeBmp(Boiler()));
    Write(device / "Bitmaps" / "flamme.bmp", MakeBmp(Flame()));
    Write(device / "Bitmaps" / "alarm.bmp", MakeBmp(Bell()));
    Write(device / "Bitmaps" / "halle.bmp", MakeBmp(Hall()));

    std::vector<std::uint8_t> pump(16 * 16, 0);  // a blue pump wheel on white
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int dx = x - 8;
            const int dy = y - 8;
            pump[static_cast<std::size_t>(y * 16 + x)] = dx * dx + dy * dy < 40 ? (dx == 0 || dy == 0 ? 2 : 1) : 0;
        }
    }
    Write(device / "Bitmaps" / "pumpe.gif",
          tarvik::test::MakeGif(16, 16, pump, {{255, 255, 255}, {0, 0, 200}, {0, 0, 0}}));

    std::vector<std::uint8_t> flame(24 * 16 * 3);  // a photo of the burner: orange fading to dark red
    for (std::size_t i = 0; i < flame.size(); i += 3) {
        const auto row = static_cast<std::uint8_t>(i / (24 * 3));
        flame[i] = 255;
        flame[i + 1] = static_cast<std::uint8_t>(160 - row * 8);
        flame[i + 2] = static_cast<std::uint8_t>(20);
    }
    Write(device / "Bitmaps" / "brenner.jpg", tarvik::test::MakeJpeg(24, 16, flame, false));

    Write(device / "keypads" / "taste.bmp", MakeBmp(Key(false)));
    Write(device / "keypads" / "taste_gedrueckt.bmp", MakeBmp(Key(true)));
    Write(device / "keypads" / "keypad_num.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!-- The numeric keypad of the panel: one key image, released and pressed. -->\n"
          "<keypads>\n"
          "  <keypad id=\"released\"><bmp name=\"taste.bmp\" x=\"0\" y=\"0\"/></keypad>\n"
          "  <keypad id=\"pressed\"><bmp name=\"taste_gedrueckt.bmp\" x=\"0\" y=\"0\"/></keypad>\n"
          "</keypads>\n");
    return 0;
}
