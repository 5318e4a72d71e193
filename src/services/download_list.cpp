// The check and repair of a download list's line for its image; see download_list.h.
#include "services/download_list.h"

#include "platform/fs.h"
#include "services/file_crc.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace tarvik {

namespace {

constexpr std::string_view kDevicePathToken = "$$$DEVICEPATH$$$";
constexpr std::size_t kCrcDigits = 10;

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t hit; (hit = text.find(from, at)) != std::string_view::npos; at = hit + from.size()) {
        out.append(text.substr(at, hit - at));
        out.append(to);
    }
    out.append(text.substr(at));
    return out;
}

}  // namespace

std::optional<DownloadListRepair> RepairDownloadList(const std::filesystem::path& list, std::string_view devicePath) {
    FileSystem& fs = FileSystem::instance();
    const std::optional<FileSystem::Status> listStatus = fs.status(list);
    if (!listStatus || !listStatus->bRegular) {
        return std::nullopt;
    }
    const std::optional<std::string> text = fs.readFile(list);
    if (!text) {
        return std::nullopt;
    }
    const std::size_t lineEnd = text->find('\n');
    if (lineEnd == std::string::npos) {
        return std::nullopt;
    }
    const std::string_view line = std::string_view(*text).substr(0, lineEnd);
    const std::size_t lastSemicolon = line.rfind(';');
    if (lastSemicolon == std::string_view::npos || line.size() - lastSemicolon - 1 != kCrcDigits ||
        !std::all_of(line.begin() + static_cast<std::ptrdiff_t>(lastSemicolon) + 1, line.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
        return std::nullopt;
    }
    const std::string_view entry = line.substr(0, lastSemicolon);
    const std::string image = ReplaceAll(entry.substr(0, entry.find(';')), kDevicePathToken, devicePath);
    const std::optional<FileSystem::Status> imageStatus = fs.status(image);
    if (image.empty() || !imageStatus || !imageStatus->bRegular) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> crc = FileCrc(image);
    const std::uint64_t listed = std::stoull(std::string(line.substr(lastSemicolon + 1)));
    if (!crc || listed == *crc) {
        return std::nullopt;
    }
    DownloadListRepair repair;
    repair.strImage = PathAsOnDisk(image);
    repair.nListed = listed;
    repair.nImage = *crc;
    const std::string repaired = fmt::format("{};{:010}{}", entry, *crc, std::string_view(*text).substr(lineEnd));
    std::string reason;
    if (!fs.replaceFile(list, repaired, &reason)) {
        repair.strError = reason.empty() ? std::string("not written") : reason;
    }
    return repair;
}

}  // namespace tarvik
