// The download list beside an image (download.txt): the check that its line for
// the image names the image's checksum, and the repair of a list that does not.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// What the repair of a stale list found and did.
struct DownloadListRepair {
    std::string strImage;       // the image the list names (the file of its first line)
    std::uint64_t nListed = 0;  // the checksum the list named
    std::uint32_t nImage = 0;   // the image's checksum, which the list names now
    std::string strError;       // why the repaired list could not be written; empty when it was
};

// The list's first line is its image (the resource file is the first entry of
// every run): "entry;checksum" with ten digits, the entry's part before its
// first ";" the file, "$$$DEVICEPATH$$$" in it standing for `devicePath`. When
// that image is a regular file whose checksum is not the one the line names,
// the line gets the image's checksum and the list is written again, every
// other line as it was. Nothing when there is nothing to repair: no list (or
// none that is a regular file), a first line of another form, an image that is
// missing or no regular file, a checksum that matches.
std::optional<DownloadListRepair> RepairDownloadList(const std::filesystem::path& list, std::string_view devicePath);

}  // namespace tarvik
