// A temporary folder for one test, removed with everything in it afterwards,
// and small helpers to put files there.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvik::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view rel) const { return m_path / rel; }
    // Writes `bytes` to `rel` below the folder, creating parent folders.
    std::filesystem::path write(std::string_view rel, std::string_view bytes) const;

private:
    std::filesystem::path m_path;
};

// The whole file as bytes (empty when missing); no case resolution.
std::string readBytes(const std::filesystem::path& file);

}  // namespace tarvik::test
