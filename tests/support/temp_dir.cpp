// TempDir; see temp_dir.h.
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarvik::test {

// Creates a uniquely named folder, lets tests write and read files as plain bytes, and deletes the
// folder with the object. mkdtemp fills in the X characters of the template in place, so the path
// is taken from it afterwards.
TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarvik-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    m_path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken away the folder's permissions, which would block the removal. The
    // error code overloads keep failures from throwing out of the destructor.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path TempDir::write(std::string_view rel, std::string_view bytes) const {
    const auto file = m_path / rel;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace tarvik::test
