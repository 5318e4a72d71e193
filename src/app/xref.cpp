// Cross-reference lines and used-ID marking for fonts and texts. Each file is
// opened once per run, at its first line, and every line goes to disk with one
// appending write, so the file reads the same after every call as if it had been
// opened and closed for it (measured in bench/xref.cpp).
#include "app/xref.h"

#include "app/tarvik_app.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <fmt/printf.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <string>

namespace tarvik {

namespace {

// One cross-reference file of the device folder, kept open for the run.
class CXrefFile {
public:
    CXrefFile(const char* pszFileName, const char* pszIdColumn)
        : m_pszFileName(pszFileName), m_pszIdColumn(pszIdColumn) {}
    ~CXrefFile() { Close(); }
    CXrefFile(const CXrefFile&) = delete;
    CXrefFile& operator=(const CXrefFile&) = delete;

    void AppendLine(std::string_view maskName, int elementNumber, std::uint32_t id) {
        const std::string& folder = theApp().m_strDevicePath;
        if (m_fd >= 0 && (folder != m_strFolder || Unlinked())) {
            Close();  // another device, or the file was removed or replaced meanwhile
        }
        if (m_fd < 0 && !Open(folder)) {
            return;  // skipped silently; the use is marked all the same
        }
        // A tab or line end inside the name would break the line into wrong fields.
        std::string name(maskName);
        for (char& c : name) {
            if (c == '\t' || c == '\r' || c == '\n') {
                c = ' ';
            }
        }
        WriteAll(fmt::sprintf("%s\t%d\t%ld\r\n", name, elementNumber, static_cast<long>(id)));
    }

    void Close() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        m_strFolder.clear();
    }

private:
    // Opens the file for appending, creating it with its header line when it does not exist yet.
    bool Open(const std::string& folder) {
        if (folder.empty()) {
            return false;  // no device folder: never write into the working folder
        }
        const std::filesystem::path path =
            FileSystem::instance().resolvePartial(std::filesystem::path(folder) / m_pszFileName);
        bool bCreated = true;
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) {
            bCreated = false;
            fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        }
        if (fd < 0) {
            return false;
        }
        m_fd = fd;
        m_strFolder = folder;
        if (bCreated) {
            WriteAll(fmt::sprintf("%s\t%s\t%s\r\n", "Mask", "No", m_pszIdColumn));
        }
        return true;
    }

    bool Unlinked() const {
        struct stat st {};
        return ::fstat(m_fd, &st) != 0 || st.st_nlink == 0;
    }

    void WriteAll(const std::string& bytes) {
        const char* p = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, left);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return;  // a full disk loses the line, as a failed open would
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }

    const char* m_pszFileName;
    const char* m_pszIdColumn;
    std::string m_strFolder;  // the device folder of the open file
    int m_fd = -1;
};

CXrefFile& FontXref() {
    static CXrefFile file("xref_fnt.txt", "Font-ID");
    return file;
}

CXrefFile& TextXref() {
    static CXrefFile file("xref_txt.txt", "Text-ID");
    return file;
}

}  // namespace

void RecordFontUse(std::string_view maskName, int elementNumber, std::uint32_t fontId) {
    const std::uint32_t offset = theApp().Offset(ResKind::Font);
    if (fontId > offset) {
        fontId -= offset;
    }
    theApp().m_mapUsedFonts.Add(fontId);
    FontXref().AppendLine(maskName, elementNumber, fontId);
}

void RecordTextUse(std::string_view maskName, int elementNumber, std::uint32_t textId) {
    theApp().m_mapUsedTexts.Add(textId);
    TextXref().AppendLine(maskName, elementNumber, textId);
}

void CloseCrossReferenceFiles() {
    FontXref().Close();
    TextXref().Close();
}

void AddDownloadFile(std::string_view path) {
    theApp().m_astrDownloadFiles.push_back(std::string(path) + "\n");
}

void AddDownloadImageFile(std::string_view path) {
    theApp().m_astrDownloadFiles.push_back(toLowerText(path) + "\n");
}

void AddDownloadFontFile(std::string_view path) {
    theApp().m_astrDownloadFiles.push_back(std::string(path) + ";Fonts\n");
}

}  // namespace tarvik
