// tarvik-project: the project database of one device from the command line:
//   init DEVICE_FOLDER, import JSON DEVICE_FOLDER, export DEVICE_FOLDER JSON, check DEVICE_FOLDER
//   (the database, and the checksum of the image in resource/download.txt, repaired when stale),
//   lint [--json] [--sarif FILE] [--disable RULE]... DEVICE_FOLDER,
//   texts export --xliff FILE DEVICE_FOLDER LANGUAGE, texts import --xliff FILE DEVICE_FOLDER.
// Exit codes: 0 done, 1 refused (the reason on standard error), 2 wrong usage;
// lint: 0 no finding or notes only, 1 warnings, 2 errors, 3 the project cannot be read.
// A JSON file "-" is standard input (import) or standard output (export).
#include "../cli_args.h"
#include "export/project_lint.h"
#include "export/xliff.h"
#include "platform/fs.h"
#include "platform/std_streams.h"
#include "services/download_list.h"
#include "services/project_json.h"
#include "services/project_model.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tarvik;

#ifndef TARVIK_VERSION
#define TARVIK_VERSION "0.0.0"
#endif

constexpr const char* kUsage =
    "Usage: tarvik-project init DEVICE_FOLDER\n"
    "  or:  tarvik-project import JSON DEVICE_FOLDER\n"
    "  or:  tarvik-project export DEVICE_FOLDER JSON\n"
    "  or:  tarvik-project check DEVICE_FOLDER\n"
    "  or:  tarvik-project lint [--json] [--sarif FILE] [--disable RULE]... DEVICE_FOLDER\n"
    "  or:  tarvik-project texts export --xliff FILE DEVICE_FOLDER LANGUAGE\n"
    "  or:  tarvik-project texts import --xliff FILE DEVICE_FOLDER\n"
    "  or:  tarvik-project -h | --help | -V | --version\n"
    "\n"
    "The project database of one device folder from the command line. The options of a\n"
    "command may come before, between or after its arguments.\n"
    "\n"
    "Commands:\n"
    "  init          create the device folder and its project database (an existing\n"
    "                database stays as it is)\n"
    "  import        read the JSON file into the database (JSON \"-\": standard input)\n"
    "  export        write the database as JSON (JSON \"-\": standard output); export\n"
    "                leaves out the values that import takes for a missing key, so the\n"
    "                file holds what the project sets; importing it gives the same database\n"
    "  check         check the database, and the checksum of the image that\n"
    "                resource/download.txt names (repaired when stale)\n"
    "  lint          report what the compiler would refuse or warn about\n"
    "  texts         export the texts of LANGUAGE (a code such as 1033 or a tag such as\n"
    "                en-US) for translation, or import the translated file\n"
    "\n"
    "Options:\n"
    "  --json          lint: the findings as one JSON document\n"
    "  --sarif FILE    lint: the findings also as a SARIF 2.1.0 log in FILE\n"
    "  --disable RULE  lint: no findings of RULE (may be given more than once)\n"
    "  --xliff FILE    texts: the XLIFF 1.2 file (FILE \"-\": standard output or input)\n"
    "  -h, --help      show this text and exit\n"
    "  -V, --version   show the program's version and exit\n"
    "\n"
    "Exit codes: 0 done, 1 refused (the reason on standard error), 2 wrong call;\n"
    "lint: 0 no finding or notes only, 1 warnings, 2 errors or a wrong call, 3 the\n"
    "project cannot be read.\n";

// The largest file an import reads: far above any real project. The JSON import
// streams, so for it the bound keeps a runaway pipe from growing the database's
// write-ahead log without end; a translation file is still read whole.
constexpr std::uint64_t kMaxImportBytes = 1ull << 30;

// Why a named input file is refused before it is read: not a regular file, or
// larger than an import reads.
std::optional<std::string> refusedUnread(const std::string& file) {
    const std::optional<FileSystem::Status> status = FileSystem::instance().status(file);
    if (status && !status->bRegular)
        return fmt::format("cannot read '{}': not a regular file", file);
    if (status && status->nSize > kMaxImportBytes) {
        return fmt::format("'{}' holds {} bytes; an import reads at most {} bytes (1 GiB)", file, status->nSize,
                           kMaxImportBytes);
    }
    return std::nullopt;
}

// The whole file, or nothing with the system's reason.
std::optional<std::string> readInput(const std::string& file, std::string& reason) {
    if (file == "-") {
        std::string text;
        char buf[65536];
        while (std::cin.read(buf, sizeof buf) || std::cin.gcount() > 0) {
            text.append(buf, static_cast<std::size_t>(std::cin.gcount()));
            if (text.size() > kMaxImportBytes) {
                reason = fmt::format("standard input holds more than {} bytes (1 GiB), the most an import reads",
                                     kMaxImportBytes);
                return std::nullopt;
            }
        }
        if (std::cin.bad()) {
            reason = "cannot read standard input";
            return std::nullopt;
        }
        return text;
    }
    if (const auto refused = refusedUnread(file)) {
        reason = *refused;
        return std::nullopt;
    }
    errno = 0;
    std::optional<std::string> text = FileSystem::instance().readFile(file);
    if (!text) {
        const int err = errno;
        reason = fmt::format(
            "cannot read '{}': {}", file,
            FileSystem::instance().exists(file) ? std::strerror(err != 0 ? err : EIO) : std::strerror(ENOENT));
    }
    return text;
}

// The JSON file of an import read in chunks as the import goes: a regular file,
// or standard input for "-". A read that fails or goes beyond kMaxImportBytes
// ends the text early; failure() then says why.
class ImportInput final : public JsonInput {
public:
    // The opened input, or nothing with the reason.
    static std::unique_ptr<ImportInput> open(const std::string& file, std::string& reason) {
        if (file == "-")
            return std::unique_ptr<ImportInput>(new ImportInput(file, STDIN_FILENO));
        if (const auto refused = refusedUnread(file)) {
            reason = *refused;
            return nullptr;
        }
        const std::optional<std::filesystem::path> path = FileSystem::instance().resolve(file);
        // Without O_NONBLOCK, opening a FIFO that took the file's place would wait for a writer.
        const int fd = path ? ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            const char* why = !path ? std::strerror(ENOENT) : fd < 0 ? std::strerror(errno) : "not a regular file";
            reason = fmt::format("cannot read '{}': {}", file, why);
            if (fd >= 0)
                ::close(fd);
            return nullptr;
        }
        return std::unique_ptr<ImportInput>(new ImportInput(file, fd));
    }
    ~ImportInput() override {
        if (m_fd != STDIN_FILENO)
            ::close(m_fd);
    }

    std::string_view next() override {
        if (!m_strFailure.empty())
            return {};
        for (;;) {
            const ssize_t n = ::read(m_fd, m_buffer.data(), m_buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN) {  // standard input left non-blocking by whoever gave it
                pollfd wait{m_fd, POLLIN, 0};
                ::poll(&wait, 1, -1);
                continue;
            }
            if (n < 0) {
                m_strFailure = m_strFile == "-" ? std::string("cannot read standard input")
                                                : fmt::format("cannot read '{}': {}", m_strFile, std::strerror(errno));
                return {};
            }
            m_nRead += static_cast<std::uint64_t>(n);
            if (m_strFile == "-" && m_nRead > kMaxImportBytes) {
                m_strFailure = fmt::format("standard input holds more than {} bytes (1 GiB), the most an import reads",
                                           kMaxImportBytes);
                return {};
            }
            return std::string_view(m_buffer.data(), static_cast<std::size_t>(n));
        }
    }
    // Why the text ended early; empty when it was read to its end.
    const std::string& failure() const { return m_strFailure; }

private:
    ImportInput(std::string file, int fd) : m_strFile(std::move(file)), m_fd(fd), m_buffer(1 << 16) {}

    std::string m_strFile;
    int m_fd;
    std::vector<char> m_buffer;
    std::uint64_t m_nRead = 0;
    std::string m_strFailure;
};

// The device folder may be created, but only inside a folder that exists: a
// mistyped path makes no tree of folders.
bool parentExists(const std::string& folder) {
    const std::filesystem::path parent = std::filesystem::path(folder).lexically_normal().parent_path();
    return parent.empty() || FileSystem::instance().isDirectory(parent);
}

int refuse(std::string_view message) {
    PrintTo(stderr, "tarvik-project: {}\n", message);
    return 1;
}

std::unique_ptr<ProjectModel> open(const std::string& folder) {
    auto model = CreateProjectModel();
    if (!model->SetDevicePath(folder)) {
        refuse(model->lastError());
        return nullptr;
    }
    return model;
}

int init(const std::string& folder) {
    if (!FileSystem::instance().createDirectories(folder))
        return refuse(fmt::format("cannot create '{}'", folder));
    auto model = open(folder);
    if (!model)
        return 1;
    // Creates the database when missing; an existing model stays as it is.
    if (!model->db_create_dbf((std::filesystem::path(folder) / "MENU").string()))
        return refuse(model->lastError());
    return 0;
}

// What a refused import must take away again: the device folder it made. The
// database needs nothing: a refused import into a database rolls its
// transaction back, and a first import builds the database under a temporary
// name that goes into place only once the import is complete (or goes again).
struct ImportTraces {
    bool bNewFolder = false;

    static ImportTraces Before(const std::string& folder) {
        ImportTraces t;
        t.bNewFolder = !FileSystem::instance().isDirectory(folder);
        return t;
    }
    // After a refused import, with the database closed.
    void Undo(const std::string& folder) const {
        if (!bNewFolder)
            return;
        std::error_code ec;
        std::filesystem::remove(folder, ec);  // only when empty again
        FileSystem::instance().invalidate();
    }
};

// The file is read as the records go into the database: memory holds one
// record at a time, and a refused import leaves everything as it was.
int import(const std::string& jsonFile, const std::string& folder) {
    std::string reason;
    const std::unique_ptr<ImportInput> input = ImportInput::open(jsonFile, reason);
    if (!input)
        return refuse(reason);
    if (!parentExists(folder)) {
        return refuse(fmt::format("the folder that would hold '{}' does not exist", folder));
    }
    const ImportTraces traces = ImportTraces::Before(folder);
    if (!FileSystem::instance().createDirectories(folder))
        return refuse(fmt::format("cannot create '{}'", folder));
    auto model = open(folder);
    if (!model) {
        traces.Undo(folder);
        return 1;
    }
    std::string error;
    bool read = true;
    const int replaced = model->ReplaceModelFrom([&](ProjectRecordSink& sink) {
        read = ReadProjectJson(*input, sink, &error, jsonFile == "-" ? std::string_view("<stdin>") : jsonFile);
        return read;
    });
    if (replaced)
        return 0;
    const std::string databaseError = model->lastError();
    model.reset();  // the database closed before what the import made of it goes
    traces.Undo(folder);
    if (!input->failure().empty())
        return refuse(input->failure());
    if (!read) {
        PrintTo(stderr, "{}\n", error);  // "FILE:LINE:COLUMN: error: ..." or "FILE: error: $.path: ..."
        return 1;
    }
    return refuse(databaseError);
}

// Every byte of `bytes` to the descriptor; false with errno set when a write fails.
bool writeAllTo(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {  // standard output left non-blocking by whoever gave it
            pollfd wait{fd, POLLOUT, 0};
            ::poll(&wait, 1, -1);
            continue;
        }
        if (n < 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The records go from the database into the text as they are read, and the
// text into the file (its temporary file until it is complete) or standard
// output in chunks: memory holds one record at a time. A failed export leaves
// the previous file as it was.
int exportTo(const std::string& folder, const std::string& jsonFile) {
    auto model = open(folder);
    if (!model)
        return 1;
    const bool toStdout = jsonFile == "-";
    std::optional<FileReplacement> file;
    if (!toStdout)
        file.emplace(jsonFile);
    int outputErr = 0;
    ProjectJsonWriter writer(
        [&](std::string_view bytes) {
            if (file)
                return file->write(bytes);
            if (writeAllTo(STDOUT_FILENO, bytes))
                return true;
            outputErr = errno;
            return false;
        },
        JsonDefaults::Omit);
    // A fault of the database is named before one of the output, as when the model was read whole first.
    if (!model->ReadModelTo(writer))
        return refuse(model->lastError());
    const bool written = writer.finish();
    if (writer.fault())
        return refuse(fmt::format("cannot export '{}': {}", folder, *writer.fault()));
    std::string error;
    if (toStdout) {
        if (!written)
            return refuse(fmt::format("cannot write standard output: {}", std::strerror(outputErr)));
        return 0;
    }
    if (!file->commit(&error))
        return refuse(fmt::format("cannot write '{}': {}", jsonFile, error));
    return 0;
}

// The download list of the device's image ("resource/download.txt"): a list whose
// line for the image names another checksum than the image's is repaired first.
bool repairDownloadList(const std::string& folder) {
    const std::filesystem::path list = std::filesystem::path(folder) / "resource" / "download.txt";
    const std::optional<DownloadListRepair> repair = RepairDownloadList(list, folder);
    if (!repair)
        return true;
    const std::string found = fmt::format("{}: named the checksum {:010} for '{}', whose checksum is {:010}",
                                          PathAsOnDisk(list), repair->nListed, repair->strImage, repair->nImage);
    if (!repair->strError.empty()) {
        PrintTo(stderr, "{}: cannot be repaired: {}\n", found, repair->strError);
        return false;
    }
    PrintTo(stdout, "{}: repaired\n", found);
    return true;
}

int check(const std::string& folder) {
    const bool listSound = repairDownloadList(folder);
    auto model = open(folder);
    if (!model)
        return 1;
    const std::vector<std::string> faults = model->Check();
    for (const std::string& f : faults)
        PrintTo(stderr, "{}\n", f);
    if (faults.empty())
        PrintTo(stdout, "{}: the project database is sound\n", folder);
    return faults.empty() && listSound ? 0 : 1;
}

constexpr int kLintUsage = 2;
constexpr int kLintUnreadable = 3;

int lint(const std::vector<std::string>& args) {
    LintOptions options;
    bool asJson = false;
    std::string sarifFile, folder;
    std::vector<std::string> disabled;
    CLI::App cli("tarvik-project lint", "tarvik-project lint");
    cli.set_help_flag();
    cli.add_flag("--json", asJson);
    cli.add_option("--sarif", sarifFile, "a file name")->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    cli.add_option("--disable", disabled, "a rule name")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    cli.add_option("DEVICE_FOLDER", folder);
    if (const std::optional<std::string> wrong = tools::ParseArgs(cli, args)) {
        PrintTo(stderr, "tarvik-project: lint: {}\n{}", *wrong, kUsage);
        return kLintUsage;
    }
    for (const std::string& rule : disabled) {
        if (FindLintRule(rule) == nullptr) {
            PrintTo(stderr, "tarvik-project: lint: unknown rule '{}'\n", rule);
            return kLintUsage;
        }
        options.disabled.insert(rule);
    }
    if (folder.empty()) {
        PrintTo(stderr, "tarvik-project: lint needs a device folder\n{}", kUsage);
        return kLintUsage;
    }
    auto model = open(folder);
    if (!model)
        return kLintUnreadable;
    if (!model->HasDatabase()) {
        refuse(fmt::format("'{}' has no project database", folder));
        return kLintUnreadable;
    }
    options.deviceFolder = folder;
    const std::optional<std::vector<LintFinding>> read = LintProject(*model, options);
    if (!read) {
        refuse(model->lastError());
        return kLintUnreadable;
    }
    const std::vector<LintFinding>& findings = *read;
    if (asJson) {
        PrintTo(stdout, "{}\n",
                LintJson(findings).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    } else {
        for (const LintFinding& f : findings)
            PrintTo(stdout, "{}: {}: {} [{}]\n", f.Place(), LintLevelName(f.level), f.strMessage, f.strRule);
    }
    if (!sarifFile.empty()) {
        const auto database = FileSystem::instance().resolve(std::filesystem::path(folder) / kProjectDatabaseFile);
        const std::string log =
            LintSarif(findings, database.value_or(std::filesystem::path(folder) / kProjectDatabaseFile), TARVIK_VERSION)
                .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        std::string error;
        if (!WriteOutputFile(sarifFile, log + "\n", &error)) {
            refuse(fmt::format("cannot write '{}': {}", sarifFile, error));
            return kLintUnreadable;
        }
    }
    return LintExitCode(findings);
}

// tarvik-project texts export|import --xliff FILE DEVICE_FOLDER [LANGUAGE].
int texts(const std::vector<std::string>& args) {
    const bool exporting = !args.empty() && args[0] == "export";
    const bool importing = !args.empty() && args[0] == "import";
    std::string file;
    std::vector<std::string> positional;
    CLI::App cli("tarvik-project texts", "tarvik-project texts");
    cli.set_help_flag();
    cli.add_option("--xliff", file, "a file name")->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    cli.add_option("ARGUMENTS", positional);
    if (!exporting && !importing) {
        PrintTo(stderr, "tarvik-project: wrong use of 'texts'\n{}", kUsage);
        return 2;
    }
    if (const std::optional<std::string> wrong =
            tools::ParseArgs(cli, std::vector<std::string>(args.begin() + 1, args.end()))) {
        PrintTo(stderr, "tarvik-project: texts: {}\n{}", *wrong, kUsage);
        return 2;
    }
    if (file.empty() || positional.size() != (exporting ? 2u : 1u)) {
        PrintTo(stderr, "tarvik-project: wrong use of 'texts'\n{}", kUsage);
        return 2;
    }
    const std::string& folder = positional[0];
    std::optional<std::uint16_t> language;
    if (exporting) {
        language = LanguageCodeOf(positional[1]);
        if (!language) {
            PrintTo(stderr,
                    "tarvik-project: unknown language '{}' (a language code such as 1033 or a tag such as en-US)\n",
                    positional[1]);
            return 2;
        }
    }
    std::string reason;
    std::optional<std::string> document;
    if (importing) {
        document = readInput(file, reason);
        if (!document)
            return refuse(reason);
    }
    auto model = open(folder);
    if (!model)
        return 1;
    auto data = model->ReadModel();
    if (!data)
        return refuse(model->lastError());
    if (exporting) {
        if (*language == data->nDefaultLanguage) {
            return refuse(fmt::format("{} is the default language, the source of every text", *language));
        }
        const std::string xliff = ExportXliff(*data, *language, FindTextUses(*data, folder));
        if (file == "-") {
            WriteTo(stdout, xliff);
            return 0;
        }
        std::string error;
        if (!WriteOutputFile(file, xliff, &error))
            return refuse(fmt::format("cannot write '{}': {}", file, error));
        return 0;
    }
    std::string error;
    const std::optional<XliffImport> imported = ImportXliff(*document, *data, &error);
    if (!imported)
        return refuse(fmt::format("{}: {}", file == "-" ? "<stdin>" : file, error));
    if (!model->ReplaceModel(*data))
        return refuse(model->lastError());
    for (const std::uint32_t id : imported->longTexts) {
        PrintTo(stderr,
                "tarvik-project: warning: text {} in language {} is longer than the 255 UTF-16 units the panel keeps\n",
                id, imported->nLanguage);
    }
    for (const auto& [id, mark] : imported->unapprovedTexts) {
        PrintTo(stderr, "tarvik-project: warning: text {} in language {} is not approved ({}): taken as it is\n", id,
                imported->nLanguage, mark);
    }
    PrintTo(stdout, "{} text(s) of language {} changed\n", imported->nChanged, imported->nLanguage);
    return 0;
}

// The command and its arguments; main adds the care for the standard streams.
int Main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        WriteTo(stdout, kUsage);
        return 0;
    }
    if (args.size() == 1 && (args[0] == "--version" || args[0] == "-V")) {
        PrintTo(stdout, "tarvik-project {}\n", TARVIK_VERSION);
        return 0;
    }
    struct Command {
        const char* pszName;
        std::size_t nArgs;
    };
    constexpr Command kCommands[] = {{"init", 1}, {"import", 2}, {"export", 2}, {"check", 1}};
    if (!args.empty() && args[0] == "lint")
        return lint(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "texts")
        return texts(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty()) {
        const Command* command = nullptr;
        for (const Command& c : kCommands) {
            if (args[0] == c.pszName)
                command = &c;
        }
        if (command == nullptr) {
            PrintTo(stderr, "tarvik-project: unknown command '{}'\n{}", args[0], kUsage);
            return 2;
        }
        if (args.size() != command->nArgs + 1) {
            PrintTo(stderr, "tarvik-project: '{}' takes {} argument(s)\n{}", args[0], command->nArgs, kUsage);
            return 2;
        }
        if (args[0] == "init")
            return init(args[1]);
        if (args[0] == "import")
            return import(args[1], args[2]);
        if (args[0] == "export")
            return exportTo(args[1], args[2]);
        return check(args[1]);
    }
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

// Standard output and error that cannot be written never abort the program
// (platform/std_streams.h); output lost on standard output gives exit code 1.
int main(int argc, char** argv) {
    return tarvik::RunProgramMain("tarvik-project", [argc, argv] { return Main(argc, argv); });
}
