// File checksums with zlib's crc32, read in blocks so that a large file never
// sits in memory whole; see file_crc.h.
#include "services/file_crc.h"

#include "platform/file_reads.h"
#include "platform/fs.h"

#include <zlib.h>

#include <array>
#include <fstream>

namespace tarvik {

// Resolves a path, records the read once the file is open, and folds each 64 KiB block into a
// running CRC-32; GetFileCrc recasts that result as a flag and a number, and BytesCrc starts from
// the same initial value, so equal bytes give equal checksums.
std::optional<std::uint32_t> FileCrc(const std::filesystem::path& path) {
    const std::optional<std::filesystem::path> resolved = FileSystem::instance().resolve(path);
    if (!resolved || !FileSystem::instance().isFile(*resolved)) {
        return std::nullopt;
    }
    std::ifstream in(*resolved, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    RecordFileRead(*resolved);
    uLong crc = crc32(0L, Z_NULL, 0);
    std::array<char, 64 * 1024> buffer{};
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last, short block puts the stream into its fail state yet still delivers bytes, so
        // the count decides.
        const std::streamsize n = in.gcount();
        if (n > 0) {
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<z_size_t>(n));
        }
    }
    if (in.bad()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(crc);
}

bool GetFileCrc(const std::filesystem::path& path, std::uint32_t& crc) {
    const std::optional<std::uint32_t> value = FileCrc(path);
    // An empty file also yields 0; the return value tells it from a failure.
    crc = value.value_or(0);
    return value.has_value();
}

std::uint32_t BytesCrc(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        crc32_z(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

}  // namespace tarvik
