// The checksum of a file for the download list: CRC-32 (the zlib polynomial)
// of the file's bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tarvik {

// The CRC-32 of the file's bytes; nothing when the file cannot be read.
std::optional<std::uint32_t> FileCrc(const std::filesystem::path& path);
// As the suite's helper offers it: true and the checksum when the file was
// read; false and a checksum of 0 when it cannot be read.
bool GetFileCrc(const std::filesystem::path& path, std::uint32_t& crc);
// The same checksum of bytes in memory (a file's content before it is written).
std::uint32_t BytesCrc(std::string_view bytes);

}  // namespace tarvik
