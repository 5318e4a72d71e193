// Cross-reference lines and used-ID marking for fonts and texts. Each file is
// opened once per run, at its first written line; the lines are gathered and go
// to disk in appending writes of whole lines, so the file after the run reads
// the same as if it had been opened and closed for every line (measured in
// bench/xref.cpp).
#include "app/xref.h"

#include "app/tarvik_app.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "ui/log_model.h"

#include <fmt/printf.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

namespace {

// The general code of messages without a help topic.
constexpr std::int32_t kGeneralMessageCode = 9999;

// Whether this run has reported a lost cross-reference line (one message for both files).
bool& LostLineReported() {
    static bool reported = false;
    return reported;
}

// One cross-reference file of the device folder, kept open for the run. Its
// lines are gathered in a buffer of the run and written out in one appending
// write when the buffer grows past kFlushBytes, when the device folder changes
// and when the run flushes or closes the files.
class CXrefFile {
public:
    CXrefFile(const char* pszFileName, const char* pszIdColumn)
        : m_pszFileName(pszFileName), m_pszIdColumn(pszIdColumn) {}
    ~CXrefFile() {
        // At the end of the process (the run closes the files itself): what is
        // gathered goes to a file still open, without path look-up or message.
        if (m_fd >= 0 && !m_strPending.empty()) {
            WriteLines(m_strPending);
        }
        CloseFile();
    }
    CXrefFile(const CXrefFile&) = delete;
    CXrefFile& operator=(const CXrefFile&) = delete;

    void AppendLine(const std::string& folder, std::string_view maskName, int elementNumber, std::uint32_t id) {
        if (folder != m_strFolder) {
            Close();  // another device: its lines go to its own folder first
            m_strFolder = folder;
        }
        if (folder.empty()) {
            return;  // no device folder: never write into the working folder; the use is marked all the same
        }
        // A tab or line end inside the name would break the line into wrong fields.
        const std::size_t nNameAt = m_strPending.size();
        m_strPending.append(maskName);
        for (std::size_t i = nNameAt; i < m_strPending.size(); ++i) {
            char& c = m_strPending[i];
            if (c == '\t' || c == '\r' || c == '\n') {
                c = ' ';
            }
        }
        const fmt::format_int number(elementNumber);
        const fmt::format_int reference(static_cast<long>(id));
        m_strPending += '\t';
        m_strPending.append(number.data(), number.size());
        m_strPending += '\t';
        m_strPending.append(reference.data(), reference.size());
        m_strPending += "\r\n";
        if (m_strPending.size() >= kFlushBytes) {
            Flush();
        }
    }

    // Writes the gathered lines to the file; a file removed or replaced meanwhile
    // is made anew with its header. Lines that find no file are skipped silently.
    void Flush() {
        if (m_strPending.empty()) {
            return;
        }
        struct stat st {};
        if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || st.st_nlink == 0)) {
            CloseFile();
        }
        if (m_fd >= 0 || Open()) {
            if (!WriteLines(m_strPending)) {
                ReportLostLine();
            }
        }
        m_strPending.clear();
    }

    // Writes what is gathered and closes the file.
    void Close() {
        Flush();
        CloseFile();
        m_strFolder.clear();
    }

private:
    // Gathered lines beyond this size are written out at once.
    static constexpr std::size_t kFlushBytes = 64 * 1024;

    void CloseFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    // Opens the file of m_strFolder for appending, creating it with its header
    // line when it does not exist yet.
    bool Open() {
        const std::filesystem::path path =
            FileSystem::instance().resolvePartial(std::filesystem::path(m_strFolder) / m_pszFileName);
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
        if (bCreated && !WriteLines(fmt::sprintf("%s\t%s\t%s\r\n", "Mask", "No", m_pszIdColumn))) {
            // Without its header the file would be read wrongly: it goes again,
            // and the next lines try anew.
            ReportLostLine();
            ::unlink(path.c_str());
            CloseFile();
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
        const std::string file = (std::filesystem::path(m_strFolder) / m_pszFileName).string();
        AddMessage(fmt::format("The cross-reference file '{}' is incomplete: a line could not be written ({}).", file,
                               m_strError),
                   kGeneralMessageCode, FileContext(file));
    }

    // Appends whole lines: when the disk takes only part of them, the file is cut
    // back after the last whole line written (a cut line would read as wrong
    // fields) and false returned.
    bool WriteLines(const std::string& bytes) {
        struct stat st {};
        const bool sized = ::fstat(m_fd, &st) == 0;
        const char* p = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, left);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                m_strError = n < 0 ? std::strerror(errno) : "nothing written";
                const std::size_t written = bytes.size() - left;
                if (sized && written > 0) {
                    const std::size_t lastEnd = bytes.rfind('\n', written - 1);
                    const off_t keep = lastEnd == std::string::npos ? 0 : static_cast<off_t>(lastEnd + 1);
                    [[maybe_unused]] const int rc = ::ftruncate(m_fd, st.st_size + keep);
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
    std::string m_strFolder;   // the device folder of the gathered lines and of the open file
    std::string m_strPending;  // whole lines not yet written
    std::string m_strError;    // why the last line could not be written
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

constexpr std::array<const char*, 2> kXrefFileNames = {"xref_fnt.txt", "xref_txt.txt"};

// A cross-reference file of the last run, set aside while the run makes it anew.
struct SetAsideFile {
    std::filesystem::path file;   // where it lay
    std::filesystem::path aside;  // where it waits
};

std::vector<SetAsideFile>& SetAsideFiles() {
    static std::vector<SetAsideFile> files;
    return files;
}

// The files set aside go back where the new file has the same bytes; the others go.
void SettleSetAsideFiles() {
    FileSystem& fs = FileSystem::instance();
    for (const SetAsideFile& f : SetAsideFiles()) {
        const std::optional<std::filesystem::path> made = fs.resolve(f.file);
        const std::optional<std::string> now = made ? fs.readFile(*made) : std::nullopt;
        const std::optional<std::string> before = now ? fs.readFile(f.aside) : std::nullopt;
        if (!now || before != now || ::rename(f.aside.c_str(), made->c_str()) != 0) {
            ::unlink(f.aside.c_str());
        }
    }
    if (!SetAsideFiles().empty()) {
        SetAsideFiles().clear();
        fs.invalidate();
    }
}

}  // namespace

void SetAsideCrossReferenceFiles(const std::string& deviceFolder) {
    SettleSetAsideFiles();
    FileSystem& fs = FileSystem::instance();
    for (const char* name : kXrefFileNames) {
        const std::optional<std::filesystem::path> file = fs.resolve(std::filesystem::path(deviceFolder) / name);
        if (!file) {
            // One a killed run left aside goes (there is no earlier file to give back).
            ::unlink((fs.resolvePartial(deviceFolder) / (std::string(".") + name + ".previous")).c_str());
            continue;
        }
        const std::filesystem::path aside = file->parent_path() / ("." + file->filename().string() + ".previous");
        if (::rename(file->c_str(), aside.c_str()) == 0) {
            SetAsideFiles().push_back(SetAsideFile{*file, aside});
        } else {
            fs.removeFile(*file);
        }
    }
    fs.invalidate();
}

void RecordFontUse(CTarvikApp& app, std::string_view maskName, int elementNumber, std::uint32_t fontId) {
    const std::uint32_t offset = app.Offset(ResKind::Font);
    if (fontId > offset) {
        fontId -= offset;
    }
    app.m_mapUsedFonts.Add(fontId);
    FontXref().AppendLine(app.m_strDevicePath, maskName, elementNumber, fontId);
}

void RecordTextUse(CTarvikApp& app, std::string_view maskName, int elementNumber, std::uint32_t textId) {
    app.m_mapUsedTexts.Add(textId);
    TextXref().AppendLine(app.m_strDevicePath, maskName, elementNumber, textId);
}

void FlushCrossReferenceFiles() {
    FontXref().Flush();
    TextXref().Flush();
}

void CloseCrossReferenceFiles() {
    FontXref().Close();
    TextXref().Close();
    LostLineReported() = false;
    SettleSetAsideFiles();
}

void AddDownloadFile(CTarvikApp& app, std::string_view path) {
    app.m_astrDownloadFiles.push_back(std::string(path) + "\n");
}

void AddDownloadImageFile(CTarvikApp& app, std::string_view path) {
    app.m_astrDownloadFiles.push_back(toLowerText(path) + "\n");
}

void AddDownloadFontFile(CTarvikApp& app, std::string_view path) {
    app.m_astrDownloadFiles.push_back(std::string(path) + ";Fonts\n");
}

}  // namespace tarvik
