// Keypad layouts: the XML files "keypad*.xml" of the device's "keypads" and
// "hardware" folders name the images of the on-screen keypads. Each image
// becomes an entry of the project's bitmap table in the keypad range, marked
// as used, and each layout file that brings a new image goes on the download list.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class CTarvikApp;
class ProjectModel;

// The project bitmap IDs of keypad images.
inline constexpr std::uint32_t kFirstKeypadBitmapId = 32768;
inline constexpr std::uint32_t kLastKeypadBitmapId = 36863;
inline constexpr std::size_t kMaxKeypadImages = kLastKeypadBitmapId - kFirstKeypadBitmapId + 1;

// Whether the device shows keypads: its first capability flag, or a device
// type starting with "nova_q9" (ignoring case).
bool DeviceHasKeypads(const CTarvikApp& app);

// Sorts ascending ignoring case (letters compared in lower case); names that
// compare equal keep their order.
void SortIgnoringCase(std::vector<std::string>& names);

// Where in a text a byte offset lies: line and position in the line, both from
// 1, and the text of that line (without its line end).
struct TextPosition {
    long nLine = 0;
    long nColumn = 0;
    std::string strLineText;
};
TextPosition PositionOfOffset(std::string_view text, std::size_t nOffset);

// The image names of every layout file of the "keypads" and "hardware" folders,
// in the order found, each once (ignoring case); each new name puts its layout
// file on the download list. Nothing when a file cannot be read or parsed: the
// step stops after the message box. With `layoutOf`, each name's layout file goes there too.
std::optional<std::vector<std::string>> CollectKeypadImages(CTarvikApp& app,
                                                            std::map<std::string, std::string>* layoutOf = nullptr);

// Collects the keypad images and rewrites the keypad entries of the bitmap table.
void GenerateKeypadLayouts(CTarvikApp& app, ProjectModel& project);

}  // namespace tarvik
