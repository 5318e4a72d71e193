// Cross-reference lines and used-ID marking for fonts and texts. Each file is
// opened once per run, at its first line, and every line goes to disk with one
// appending write, so the file reads the same after every call as if it had been
// opened and closed for it (measured in bench/xref.cpp).
#include "app/xref.h"

#include "app/tarvik_app.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "ui/log_model.h"

#include <fmt/printf.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace tarvik {

namespace {

// The general code of messages without a help topic.
constexpr std::int32_t kGeneralMessageCode = 9999;

// Whether this run has reported a lost cross-reference line (one message for both files).
bool& LostLineReported() {
    static bool reported = false;
    return reported;
}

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
        // One status call tells whether the open file is still there and how long it is.
        struct stat st {};
        const bool bThere = m_fd >= 0 && ::fstat(m_fd, &st) == 0 && st.st_nlink != 0;
        std::optional<off_t> size = bThere ? std::optional<off_t>(st.st_size) : std::nullopt;
        if (m_fd >= 0 && (folder != m_strFolder || !bThere)) {
            Close();  // another device, or the file was removed or replaced meanwhile
            size.reset();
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
        if (!WriteAll(fmt::sprintf("%s\t%d\t%ld\r\n", name, elementNumber, static_cast<long>(id)), size)) {
            ReportLostLine();
        }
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
        if (bCreated && !WriteAll(fmt::sprintf("%s\t%s\t%s\r\n", "Mask", "No", m_pszIdColumn))) {
            // Without its header the file would be read wrongly: it goes again,
            // and the next line tries anew.
            ReportLostLine();
            ::unlink(path.c_str());
            Close();
            return false;
        }
        return true;
    }

    // A line that could not be written (a full disk) is skipped; the first in a
    // run says so once, so that the user knows the files are incomplete.
    void ReportLostLine() {
        if (LostLineReported()) {
            return;
        }
        LostLineReported() = true;
        AddMessage(fmt::format("The cross-reference file '{}' is incomplete: a line could not be written ({}).",
                               (std::filesystem::path(m_strFolder) / m_pszFileName).string(), m_strError),
                   kGeneralMessageCode);
    }

    // Appends the whole line or, when the disk takes only part of it, nothing:
    // a cut line would read as wrong fields. `size`: the file's length before, when known.
    bool WriteAll(const std::string& bytes, std::optional<off_t> size = std::nullopt) {
        struct stat st {};
        const bool sized = size.has_value() || ::fstat(m_fd, &st) == 0;
        if (size) {
            st.st_size = *size;
        }
        const char* p = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, left);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                m_strError = n < 0 ? std::strerror(errno) : "nothing written";
                if (sized && left < bytes.size()) {
                    [[maybe_unused]] const int rc = ::ftruncate(m_fd, st.st_size);
                }
                return false;
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        return true;
    }

    const char* m_pszFileName;
    const char* m_pszIdColumn;
    std::string m_strFolder;  // the device folder of the open file
    std::string m_strError;   // why the last line could not be written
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
    LostLineReported() = false;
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
