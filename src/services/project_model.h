// The project data services: the one interface through which the generator
// reads and changes a device's project model (masks and their elements, data
// points, devices, drivers, texts, fonts, bitmaps, menus, calendars) and the
// direct table access around it. The operations keep the suite's names and
// result conventions; the implementation lies over the device's project
// database (project_db.cpp, docs/project-model.md).
#pragma once

#include "services/project_records.h"
#include "services/project_sink.h"
#include "services/project_types.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// File name of the project database inside the device folder (found ignoring case).
inline constexpr std::string_view kProjectDatabaseFile = "project.db";

// Reserved project ID ranges (see docs/project-model.md).
inline constexpr std::uint32_t kBuiltinTextFirst = 0x8000;    // fixed built-in texts and formats
inline constexpr std::uint32_t kGeneratedTextFirst = 0x8100;  // texts of wtext_add_string
inline constexpr std::uint32_t kGeneratedFontFirst = 0x8000;  // fonts of font_add
inline constexpr std::uint32_t kGeneratedFontLast = 999998;   // 999999 is the device's default font

// Results of the enumerations and mask reads.
inline constexpr int kDelivered = 0;
inline constexpr int kNoMore = 1;     // GetDataPoint, GetDriver, ... : nothing (more) to deliver
inline constexpr int kNoElement = 2;  // GetMaskElement, GetMaskElementByIndex: nothing there
// A read failed (a damaged database, a table gone, a stored value out of range):
// the enumeration ends, and ReadFailure() says why. Never "nothing more".
inline constexpr int kReadFailed = -1;

// A table opened by db_open: which table and which row is current.
struct DbHandle {
    enum class Table { None, MaskFields, Bitmaps } table = Table::None;
    std::int64_t nCurrentRow = -1;  // row last selected, -1 for none
    std::uint32_t nCurrentId = 0;   // the current row's project ID (bitmaps)
};

// Builds the "%-30.30s%3d" key of the mask field index "MSK_FLD".
std::string MskFldKey(std::string_view maskName, int fieldNumber);

class ProjectModel {
public:
    virtual ~ProjectModel() = default;

    // What went wrong last (a clear message naming the file), empty when nothing did.
    virtual const std::string& lastError() const = 0;
    // The first failed read since the device was selected (the file and SQLite's
    // reason, or the stored value that is out of range), empty when every read
    // succeeded. What a caller got before it is incomplete: a run that finds one
    // stops without writing an image.
    virtual const std::string& ReadFailure() const = 0;
    // The first read or change since the device was selected that failed because
    // another process held the database's lock longer than the wait for it
    // (ProjectLockTimeout): the file, that another process holds it, and the time
    // waited; empty when none did. After one, every later change fails at once with
    // the same text (the database stays locked for this run); a run that finds one
    // stops without writing an image.
    virtual const std::string& LockFailure() const = 0;
    // Called with the database file each time a read or change begins to wait
    // for the lock another process holds (the run shows a progress line).
    virtual void SetLockWaitNotice(std::function<void(const std::string& databaseFile)> notice) = 0;
    // True when the selected device has its project database (a file that is
    // neither missing nor empty). The generation compiles only such a device;
    // `tarvik-project init` makes a new one.
    virtual bool HasDatabase() const = 0;

    // --- the project model ------------------------------------------------
    // Selects the device (its folder); all later calls refer to it. 1 when the
    // device's project can be used (also when it has no database yet, or an
    // empty file: the model is then empty and the database is created on the
    // first change, under a temporary name until that change is committed),
    // 0 for a missing folder, a file that is not a project database of ours,
    // one of a newer schema version, one without the schema (version 0), or
    // one that lacks a table of its schema (lastError() says which).
    virtual int SetDevicePath(std::string_view deviceFolder) = 0;

    virtual int GetMaskCount() = 0;
    // Fills the mask at index 0 .. count - 1 (masks in name order); 0, or -1 outside.
    virtual int GetMaskByIndex(int index, MaskStructure& mask) = 0;
    // Fills the mask with that project ID; 0, or -1 when there is no such mask.
    virtual int GetMaskByID(std::uint32_t id, MaskStructure& mask) = 0;
    // Elements of the mask without the background; 0 for an unknown mask.
    virtual int GetMaskElementCount(std::string_view maskName) = 0;
    // Index 0 is the background, 1 .. count the elements in field-number order; 2 = nothing there.
    virtual int GetMaskElementByIndex(int index, std::string_view maskName, MaskStructure& element) = 0;
    // Every element of the project (backgrounds included) by mask name, then field number; 0, 2 at the end.
    virtual int GetMaskElement(int first, MaskStructure& element) = 0;
    // The elements of one type, in the same order; 0, 2 at the end.
    virtual int GetMaskElementOfType(int first, std::uint32_t elementType, MaskStructure& element) = 0;

    // The enumerations below give kReadFailed (and set ReadFailure) when a read fails.
    // Data points by ascending ID; 0 while delivered, 1 at the end.
    virtual int GetDataPoint(int first, DataPointRecord& record) = 0;
    // The same enumeration with what the record is packed from: the texts as they are
    // stored (views valid until the next call), not yet cut or converted for the record.
    virtual int GetDataPointFields(int first, DataPointView& fields) = 0;
    // Gives back the memory the model keeps only to read faster (cached pages and rows).
    virtual void ReleaseMemory() = 0;
    // How many data points, and how many text rows of all languages, the project holds (for the
    // progress of a run; 0 when the table cannot be read).
    virtual int GetDataPointCount() = 0;
    virtual int GetLangTextCount() = 0;
    // 0 on success (info's size must be 776), 1 for an unknown name or a wrong size.
    virtual int GetDataPointInfoEx(std::string_view name, DataPointInfo& info) = 0;
    // The data point's type code; 0 for an unknown data point.
    virtual std::uint16_t GetDataPointType(std::uint32_t dataPointId) = 0;
    // Non-zero on success.
    virtual int GetDPFields(std::uint32_t dataPointId, DPFields& fields) = 0;

    // Devices by ascending number; the parameter text goes into `parameters`
    // (zero-terminated, at most its size - 1 characters). 0 while delivered, 1 at the end.
    virtual int GetDevice(int first, DeviceRecord& device, std::span<std::uint8_t> parameters) = 0;
    // Drivers by ascending number; 0 while delivered, 1 at the end.
    virtual int GetDriver(int first, DriverRecord& driver) = 0;

    // Texts of the default language by ascending ID; 0 while delivered, 1 at the end.
    virtual int GetDefaultLangText(int first, LangTextRecord& text) = 0;
    // Texts of every other language: by ascending language code, then ascending ID.
    virtual int GetLangText(int first, LangTextRecord& text) = 0;

    // Fonts, bitmaps and menus by ascending ID; 0 while delivered, 1 at the end.
    virtual int UsrGetFont(int first, FontRecord& font) = 0;
    // Non-zero when the project font is a TrueType font: its file name does not end in ".fnt".
    virtual int IsTrueTypeFont(std::uint32_t fontId) = 0;
    virtual int GetBitmapStruktur(int first, BitmapRecord& bitmap) = 0;
    virtual int GetMenuStructure(int first, MenuRecord& menu) = 0;
    // Calendars by ascending ID: the ID, the name into `name` (zero-terminated) and the structure.
    virtual int GetKalenderStruktur(int first, std::uint32_t& id, std::span<std::uint8_t> name,
                                    CalendarStructure& calendar) = 0;

    // Thinning marks: every entry whose ID is not in the zero-terminated list
    // is marked unused, every listed one cleared; nothing is deleted. 1 on success.
    virtual int UpdateBitmapDBF(std::span<const std::uint32_t> ids) = 0;
    virtual int UpdateFontDBF(std::span<const std::uint32_t> ids) = 0;
    virtual int UpdateTextDBF(std::span<const std::uint32_t> ids) = 0;
    virtual int UpdateMenuDBF(std::span<const std::uint32_t> ids) = 0;

    // Enter the built-in date and time format texts (kept when already there). 1 on success.
    virtual int default_dateformats_add() = 0;
    virtual int default_timeformats_add() = 0;

    // --- direct table access -----------------------------------------------
    // Bracket a group of changes: one transaction from dbank_open to dbank_close (brackets nest).
    virtual int dbank_open() = 0;
    virtual int dbank_close() = 0;
    // Opens "MSKFLD" or "BITMAP" (ignoring case); non-zero when open.
    virtual int db_open(std::string_view table, DbHandle& handle, int mode, int flags) = 0;
    virtual int db_close(DbHandle& handle) = 0;
    // Mode 2: the row whose key equals `key` in index "MSK_ID" ("%10lu" of a mask ID,
    // backgrounds only) or "MSK_FLD" (MskFldKey); non-zero = found and current.
    virtual int msk_fld_select(DbHandle& handle, MaskStructure& row, int mode, int flags, std::string_view index,
                               std::string_view key) = 0;
    // Writes the structure back into the row of its mask name and field number; 0 = failure.
    virtual int msk_fld_update(DbHandle& handle, const MaskStructure& element) = 0;
    // Deletes the current row; non-zero on success.
    virtual int msk_fld_delete(DbHandle& handle, int mode, int flags, std::string_view index) = 0;
    // The data point table; non-zero = open / found (name in the context's record area).
    virtual int datpkt_open(DatPktContext& context) = 0;
    virtual int datpkt_select(DatPktContext& context, int mode, int flags, std::string_view index) = 0;
    // Mode 2: the bitmap with ID = key; mode 5: the first bitmap with ID >= key
    // (index "-ID" or "ID"); non-zero = delivered and current.
    virtual int bitmap_select(DbHandle& handle, BitmapRecord& row, int mode, int flags, std::string_view index,
                              std::string_view key) = 0;
    virtual int bitmap_delete_current(DbHandle& handle) = 0;
    // Adds a bitmap with that ID; 1, or 0 when the ID is taken (nothing changes).
    virtual int bitmap_add2(std::uint32_t id, std::string_view fileName) = 0;
    // Enters a font file; its project ID (an existing entry of the same file
    // name keeps its ID), or -1 on failure.
    virtual std::int32_t font_add(std::string_view fileName) = 0;
    // Enters a text of the default language with a fixed ID (kept when there); 1 on success.
    virtual int wtext_add_string2(std::uint32_t id, std::u16string_view text) = 0;
    // Enters a new text of the default language; its new project ID, 0 on failure.
    virtual std::uint32_t wtext_add_string(std::u16string_view text) = 0;
    // Makes sure the table that `path` names exists (device folder + "MENU"); 0 = failure.
    virtual int db_create_dbf(std::string_view path) = 0;

    // --- the whole model (import, export, check) -------------------------------
    // Replaces the whole model in one transaction; 1, or 0 with nothing changed.
    virtual int ReplaceModel(const ProjectData& data) = 0;
    // The same with the records that `produce` hands to the sink it is given,
    // as they come (a streaming import, ReadProjectJson), checked by their
    // producer: 1 when `produce` returns true, or 0 with nothing changed (its
    // false, or a fault of the database: lastError()).
    virtual int ReplaceModelFrom(const std::function<bool(ProjectRecordSink&)>& produce) = 0;
    virtual std::optional<ProjectData> ReadModel() = 0;
    // The same records handed to `receiver` as they are read, table by table
    // in one read transaction, so that memory holds one record at a time (a
    // streaming export, ProjectJsonWriter): the default language first, then
    // drivers, devices, data points, texts (one per ID with all its languages),
    // bitmaps, fonts, menus, calendars, and the mask rows by mask name and field
    // number. True when everything was read; false with lastError() for a fault
    // of the database, after the records before it.
    virtual bool ReadModelTo(ProjectRecordReceiver& receiver) = 0;
    // The thinning mark of a bitmap, font or menu ("BITMAP", "FONT", "MENU")
    // or text ("TEXT"); nothing for an unknown entry.
    virtual std::optional<bool> GetUnusedMark(std::string_view table, std::uint32_t id) = 0;
    // Consistency of the database: an empty list when it is sound.
    virtual std::vector<std::string> Check() = 0;

    // --- read brackets ------------------------------------------------------------
    // Between BeginRead and the matching EndRead (they nest) every read sees one
    // state of the database and takes no lock of its own; a change in between ends
    // the read transaction, is made as always, and a new read transaction follows.
    virtual int BeginRead() = 0;
    virtual int EndRead() = 0;
};

// A read bracket for the lifetime of the object.
class ProjectReadScope {
public:
    explicit ProjectReadScope(ProjectModel& model) : m_model(model) { m_model.BeginRead(); }
    ~ProjectReadScope() { m_model.EndRead(); }
    ProjectReadScope(const ProjectReadScope&) = delete;
    ProjectReadScope& operator=(const ProjectReadScope&) = delete;

private:
    ProjectModel& m_model;
};

// How long a read or change waits for the lock another process holds on the
// project database before it fails: kDefaultLockTimeout, or the milliseconds
// of the environment variable TARVIK_DB_LOCK_TIMEOUT_MS (0 to 3600000; another
// value is ignored), read when the database is opened.
inline constexpr std::chrono::milliseconds kDefaultLockTimeout{5000};
std::chrono::milliseconds ProjectLockTimeout();

// The SQLite-backed project model (no device selected yet).
std::unique_ptr<ProjectModel> CreateProjectModel();

}  // namespace tarvik
