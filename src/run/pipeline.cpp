// The generation run, top to bottom in the order it happens: set-up, the
// generators, collect, plan, build, finish, write, notify, side outputs,
// final lines. See pipeline.h.
#include "run/pipeline.h"

#include "app/command_line.h"
#include "app/firmware.h"
#include "app/options.h"
#include "app/tarvik_app.h"
#include "app/xref.h"
#include "export/opc_export.h"
#include "graphics/bitmap_section.h"
#include "graphics/font_section.h"
#include "graphics/palette.h"
#include "image/container.h"
#include "image/link.h"
#include "masks/default_reader.h"
#include "masks/mask_reader.h"
#include "plant/datapoint.h"
#include "plant/device.h"
#include "plant/driver.h"
#include "plant/info_reader.h"
#include "plant/logid_table.h"
#include "platform/fs.h"
#include "platform/memory.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "run/build_graph.h"
#include "run/run_reports.h"
#include "run/thinning.h"
#include "sections/alarm_definitions.h"
#include "sections/calendar.h"
#include "sections/menus.h"
#include "sections/recipe_definitions.h"
#include "services/download_list.h"
#include "services/file_crc.h"
#include "services/localisation.h"
#include "services/project_model.h"
#include "support/fixed_field.h"
#include "support/settings_file.h"
#include "texts/lang_font.h"
#include "texts/multilanguage_id_table.h"
#include "ui/log_model.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>

namespace tarvik {

namespace {

const std::string kHyphenLine(60, '-');

// String IDs of the run's own lines.
constexpr int kBuildImageLine = 10100;      // "Erzeuge Image im Speicher"
constexpr int kEndOfResourcesLine = 10110;  // "  ... Resourcen Ende"
constexpr int kChecksumLine = 10069;        // "  ... Errechnete Checksumme = %Xh"
constexpr int kImageKbLine = 10297;         // "  ... Errechnete Große = %dKb"
constexpr int kTooLargeLine = 10135;        // " Ressourcendatei zu groß! "
constexpr int kWriteImageLine = 10072;      // "  ... Schreibe Image in Datei"
constexpr int kCannotCreateFile = 10076;    // "Konnte Datei %s nicht erzeugen"
constexpr int kFileCreatedLine = 10081;     // "  ... Datei '%s' erzeugt"
constexpr int kFileSizeLine = 10088;        // "Größe der Datei : %d Byte"
constexpr int kOpcCreatedLine = 10230;      // "  ... OPC-Datei '%s' erzeugt"
constexpr int kOpcFailed = 10234;           // "  ... Fehler beim Erzeugen OPC-Datei '%s'!"

constexpr std::int32_t kCannotCreateCode = 29;
constexpr std::int32_t kGeneralCode = 1999;
constexpr std::int32_t kInternalErrorCode = 9999;

constexpr std::chrono::milliseconds kZova32Timeout{1000};

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    path += kPathSeparator;
    path += name;
    return path;
}

// The progress line and the size line of each section as it is written (string IDs).
constexpr int kSystemInfoLine = 10111;         // "  ... Systeminfo"
constexpr int kSystemInfoSize = 10150;         // "Größe Systeminfo : %ld Byte"
constexpr int kDriversLine = 10123;            // "  ... Driver"
constexpr int kDriversSize = 10151;            // "Größe Driver : %ld Byte"
constexpr int kDevicesLine = 10136;            // "  ... Device"
constexpr int kDevicesSize = 10152;            // "Größe Device : %ld Byte"
constexpr int kDataPointsLine = 10001;         // "  ... Datenpunkte"
constexpr int kDataPointsSize = 10153;         // "Größe Datenpunkte : %ld Byte"
constexpr int kDefaultComponentsLine = 10015;  // "  ... Default Elemente"
constexpr int kDefaultComponentsSize = 10154;  // "Größe Default Elemente : %ld Byte"
constexpr int kMultilanguageLine = 10028;      // "  ... Multisprachen"
constexpr int kMultilanguageSize = 10155;      // "Größe Multisprachen : %ld Byte"
constexpr int kMasksLine = 10073;              // "  ... Masken"
constexpr int kMasksSize = 10156;              // "Größe Masken : %ld Byte"
constexpr int kRecipeDefinitionsLine = 10258;  // "  ... Rezeptdefinitionen"
constexpr int kRecipeDefinitionsSize = 10260;  // "Größe Rezeptdefinitionen : %ld Byte"
constexpr int kFontsLine = 10077;              // "  ... Fonts"
constexpr int kFontsSize = 10157;              // "Größe Fonts : %ld Byte"
constexpr int kDeviceFontsLine = 10262;        // "  ... Device Fonts"
constexpr int kDeviceFontsSize = 10265;        // "Größe Device Fonts : %ld Byte"
constexpr int kMenusLine = 10203;              // "  ... Menüs"
constexpr int kMenusSize = 10206;              // "Größe Menüs : %ld Byte"
constexpr int kAlarmDefinitionsLine = 10216;   // "  ... Alarmdefinitionen"
constexpr int kAlarmDefinitionsSize = 10219;   // "Größe Alarmdefinitionen : %ld Byte"
constexpr int kCalendarLine = 10082;           // "  ... Kalender"
constexpr int kCalendarSize = 10158;           // "Größe Kalender : %ld Byte"
constexpr int kLogicalIdsLine = 10089;         // "  ... Logische IDs"
constexpr int kLogicalIdsSize = 10159;         // "Größe Logische IDs : %ld Byte"
constexpr int kBitmapsLine = 10099;            // "  ... Bitmaps"
constexpr int kBitmapsSize = 10149;            // "Größe Bitmaps : %ld Byte"
constexpr int kPaletteLine = 10222;            // "  ... Palette"
constexpr int kPaletteSize = 10226;            // "Größe Palette : %ld Byte"

// The run's steps for the window's progress bar: the collect steps, one step per
// section written, the finish and the write.
constexpr std::size_t kCollectSteps = 19;
constexpr std::size_t kFinishAndWriteSteps = 2;
constexpr std::size_t kWrittenSections = 16;  // the slots of WriteOrder
constexpr std::size_t kRunSteps = kCollectSteps + kWrittenSections + kFinishAndWriteSteps;

void CollectStepsDone(std::size_t nDone) {
    ReportStepProgress(nDone, kRunSteps);
}

// The section generators of one run, constructed in this order, destroyed at its end.
class CGenerationRun {
public:
    explicit CGenerationRun(CTarvikApp& app)
        : m_app(app),
          m_LogIds(app),
          m_Devices(app, &app.Project()),
          m_Drivers(app, &app.Project()),
          m_Datapoints(app, &m_LogIds, &m_Devices, &app.Project()),
          m_DefaultComponents(app),
          m_Masks(app, m_LogIds),
          m_Bitmaps(app, m_LogIds),
          m_Fonts(app, m_LogIds, app.Project()),
          m_Palette(app),
          m_Menus(app, m_LogIds, app.Project()),
          m_AlarmDefinitions(app),
          m_Calendar(app, app.Project()),
          m_Texts(app, app.Project(), m_LogIds, app.m_bUnicodeResource),
          m_SystemInfo(app),
          m_DeviceFonts(app),
          m_RecipeDefinitions(app, app.Project(), app.m_mapDataPointIds) {}

    // Step 2: every generator collects, in this order; false when the mask compiler stopped the run.
    bool Collect() {
        ProjectModel& project = m_app.Project();
        // The collection reads one state of the project in one read transaction
        // (a change of the tables in between ends it and starts the next one).
        const ProjectReadScope read(project);
        m_Drivers.Generate();                          // 1: drivers
        m_Devices.Generate();                          // 2: devices
        CollectStepsDone(2);                           //    (the window's progress bar)
        m_Datapoints.Generate();                       // 3: data points, given the devices
        KeepDataPointNames(m_Datapoints.TakeNames());  //    their names, the section's result
        if (!ProjectReadable()) {
            return false;
        }
        m_SystemInfo.Generate();      // 4: system info
        m_Bitmaps.Generate(project);  // 5: bitmaps (after the keypad layouts)
        m_Masks.AddBuiltinTexts();    // 6: built-in texts and list column headers
        m_Fonts.Generate();           // 7: fonts
        m_DeviceFonts.Read(m_Fonts);  // 8: device fonts, given the fonts
        CollectStepsDone(8);
        m_Texts.SetFontNames(m_Fonts.FontNames());  // 9: texts, given the fonts' font-name map
        m_Texts.Generate();
        if (!ProjectReadable()) {
            return false;
        }
        m_DefaultComponents.Generate();  // 10: default components
        CollectStepsDone(10);
        if (!CompileMasks()) {  // 11: all masks
            return false;
        }
        CollectStepsDone(11);
        if (m_app.m_nFWVersion >= kFwRecipes) {
            m_RecipeDefinitions.Generate();  // 12: recipe and data logger definitions
        }
        if (!ProjectReadable()) {  // before the first change of the project tables
            return false;
        }
        AdaptBitmapStatus(project, m_app.m_mapUsedBitmaps);  // 13: "Bitmap Status anpassen"
        ApplyUsedBitmaps();                                  // 14: bitmaps apply m_mapUsedBitmaps
        GeneratePalette();                                   // 15: image palette from the bitmaps
        m_Menus.Generate();                                  // 16: menus
        m_AlarmDefinitions.Generate();                       // 17: alarm definitions
        m_Calendar.Generate();                               // 18: calendar
        m_SystemInfo.Complete(m_Masks.DefaultMasks());       // 19: the late fields of the system info
        CollectStepsDone(kCollectSteps);
        return ProjectReadable();
    }

    // Step 3, after the plan: fonts, menus, texts; false when the database was locked.
    bool ThinTables() {
        ThinFonts(m_app.Project(), m_app.m_mapUsedFonts);
        ThinMenus(m_app.Project(), m_app.m_mapUsedMenus);
        ThinTexts(m_app.Project(), m_app.m_mapUsedTexts);
        return ProjectReadable();
    }

    // Step 4: the sections in write order with their lines.
    std::vector<BuildSlot> WriteOrder() {
        return {
            {&m_SystemInfo, "system info", kSystemInfoLine, kSystemInfoSize},
            {&m_Drivers, "drivers", kDriversLine, kDriversSize},
            {&m_Devices, "devices", kDevicesLine, kDevicesSize},
            {&m_Datapoints, "data points", kDataPointsLine, kDataPointsSize},
            {&m_DefaultComponents, m_DefaultComponents.Name(), kDefaultComponentsLine, kDefaultComponentsSize},
            {&m_Texts, "multilanguage tables", kMultilanguageLine, kMultilanguageSize},
            {&m_Masks, m_Masks.Name(), kMasksLine, kMasksSize},
            {&m_RecipeDefinitions, "recipe definitions", kRecipeDefinitionsLine, kRecipeDefinitionsSize},
            {&m_Fonts, "fonts", kFontsLine, kFontsSize},
            {&m_DeviceFonts, "device fonts", kDeviceFontsLine, kDeviceFontsSize},
            {&m_Menus, "menus", kMenusLine, kMenusSize},
            {&m_AlarmDefinitions, "alarm definitions", kAlarmDefinitionsLine, kAlarmDefinitionsSize},
            {&m_Calendar, "calendar", kCalendarLine, kCalendarSize},
            {&m_LogIds, "logical IDs", kLogicalIdsLine, kLogicalIdsSize},
            {&m_Bitmaps, m_Bitmaps.Name(), kBitmapsLine, kBitmapsSize},
            {&m_Palette, m_Palette.Name(), kPaletteLine, kPaletteSize},
        };
    }

    std::uint32_t HighestDataPointId() const { return m_Datapoints.HighestDataPointId(); }

private:
    // A failed read of the project database, or a read or change that another
    // process's lock kept from it, stops the run: what the sections collected is
    // incomplete, and an image of it must not replace the last good one.
    bool ProjectReadable() {
        if (const std::string& lock = m_app.Project().LockFailure(); !lock.empty()) {
            AddMessage(fmt::format("{}; no image is written", lock), kInternalErrorCode, {}, 0);
            return false;
        }
        const std::string& failure = m_app.Project().ReadFailure();
        if (failure.empty()) {
            return true;
        }
        AddMessage(fmt::format("The project database cannot be read, no image is written: {}", failure),
                   kInternalErrorCode, {}, 0);
        return false;
    }

    // The names of the data points, for the mask elements and the recipes that show them.
    void KeepDataPointNames(DataPointNames names) {
        m_app.m_mapDataPointIds = std::move(names.mapNames);
        m_app.m_mapDataPointIds2 = std::move(names.mapDescriptions);
    }
    // The mask compiler, given the fonts, the bitmaps and the texts; 0 stops the run.
    bool CompileMasks() {
        const std::vector<std::uint32_t> bitmapIds = m_Bitmaps.BitmapIds();
        return m_Masks.Compile(m_Fonts.FontNames(), bitmapIds, m_Texts.IdList(), m_app.m_mapDataPointIds) != 0;
    }
    // The bitmaps drop what m_mapUsedBitmaps does not hold.
    void ApplyUsedBitmaps() { m_Bitmaps.DropUnusedBitmaps(m_app.m_mapUsedBitmaps); }
    // The image palette from the bitmap generator.
    void GeneratePalette() { m_Palette.Generate(); }

    CTarvikApp& m_app;
    CLogIDTableReader m_LogIds;
    CDeviceReader m_Devices;
    CDriverReader m_Drivers;
    CDatapointReader m_Datapoints;
    CMSKDefaultReader m_DefaultComponents;
    CMaskReader m_Masks;
    CResBitmapList m_Bitmaps;
    CResFontList m_Fonts;
    CResPaletteReader m_Palette;
    CResMenuReader m_Menus;
    CResAlarmDefReader m_AlarmDefinitions;
    CResDiaryReader m_Calendar;
    CMultilanguageidtableReader m_Texts;
    CInfoReader m_SystemInfo;
    CLangFontReader m_DeviceFonts;
    CRecipeDefinitionsReader m_RecipeDefinitions;
};

// The end of step 4: the highest data point ID generated, into the system info record.
void StoreHighestDataPointId(std::span<std::uint8_t> image, std::uint32_t nHighestId) {
    if (image.size() >= CInfoReader::kRecordLength) {
        LeWriter(image).u32(CInfoReader::kLastDataPointIdOffset, nHighestId);
    }
}

// After RG0029: why the system refused the file, in a line of ours.
void AddReasonLine(const std::string& path, const std::string& reason) {
    AddProgressLine(
        fmt::format("  ... {}: {}", PathAsOnDisk(path), reason.empty() ? std::string("not written") : reason));
}

// The end of step 7: the lines that follow a successful write.
void AddFileCreatedLines(const std::string& strResFile, std::uint32_t nImageSize) {
    AddProgressLine(kHyphenLine);
    AddProgressLine(LocalFormat(kFileCreatedLine, PathAsOnDisk(strResFile)));
    AddSizeLine(LocalFormat(kFileSizeLine, static_cast<int>(nImageSize)));
}

// Step 8: the OPC configuration file of a qualifying device: the export run,
// the result reported; a failed export leaves no file. The earlier file is
// replaced by the new one (left as it is when its bytes are the same).
void WriteOpcConfiguration(CTarvikApp& app) {
    const std::optional<std::string> file = OpcConfigurationFile(app);
    if (!file) {
        return;
    }
    COPCGenerateData exporter(app);
    // One read transaction: the information of each data point comes from the row its
    // enumeration has just delivered (one pass over the table, no statement per data point).
    const ProjectReadScope read(app.Project());
    if (exporter.Generate(app.Project(), *file) != 0) {
        AddProgressLine(LocalFormat(kOpcCreatedLine, PathAsOnDisk(*file)));
    } else {
        FileSystem::instance().removeFile(*file);
        AddMessage(LocalFormat(kOpcFailed, PathAsOnDisk(*file)), kGeneralCode, {}, 0);
    }
}

// Step 9 and the end of the run: the final hint lines, the cross-reference files closed.
int EndRun(bool bWritten) {
    ReportStepProgress(kRunSteps, kRunSteps);
    CloseCrossReferenceFiles();  // the gathered lines written, a lost line reported before the final lines
    AddFinalLines();
    if (!bWritten) {
        return kExitNoImage;
    }
    return RunFailureCount() == 0 ? kExitImageWritten : kExitWrittenWithMessages;
}

// What --strict counts: the numbered messages its filter takes (all without one), and
// the failures without a number unless the filter lists codes.
struct StrictCount {
    std::size_t nMessages = 0;
    std::size_t nUnnumbered = 0;
    std::size_t Total() const { return nMessages + nUnnumbered; }
};
StrictCount CountForStrictMode(const RunOptions& options) {
    StrictCount count;
    if (options.strStrict.empty()) {
        return {NumberedMessageCount(), UnnumberedFailureCount()};
    }
    if (const LogModel* log = CurrentLog()) {
        for (const MessageLine& line : log->MessageLines()) {
            if (line.data && line.data->m_nCode >= 0 &&
                StrictCounts(options.strStrict, line.data->m_nCode, MessageSeverity(line.data->m_nCode))) {
                ++count.nMessages;
            }
        }
    }
    count.nUnnumbered = options.strStrict == "error" ? UnnumberedFailureCount() : 0;
    return count;
}

// --strict: numbered messages (or failures without a number) were logged, so the image is not written.
bool RefusedByStrictMode(const RunOptions& options, const std::string& strResFile) {
    if (!options.bStrict) {
        return false;
    }
    const StrictCount count = CountForStrictMode(options);
    if (count.Total() == 0) {
        return false;
    }
    const std::size_t nMessages = count.nMessages;
    const std::size_t nUnnumbered = count.nUnnumbered;
    const std::string strict = options.strStrict.empty() ? "--strict" : "--strict=" + options.strStrict;
    const std::string line =
        nUnnumbered == 0
            ? fmt::format("{}: {} numbered message(s) logged, '{}' is not written", strict, nMessages, strResFile)
            : fmt::format(
                  "{}: {} numbered message(s) and {} failure(s) without a number logged "
                  "(message box, too large), '{}' is not written",
                  strict, nMessages, nUnnumbered, strResFile);
    AddProgressLine(kHyphenLine);
    AddProgressLine(line);
    AddNotification(line, RunNotification::Kind::Strict);
    return true;
}

// A progress line each time the run begins to wait for the lock another process holds on the database.
void AnnounceLockWaits(ProjectModel& project) {
    project.SetLockWaitNotice([](const std::string& databaseFile) {
        AddProgressLine(
            fmt::format("  ... waiting for the lock on '{}': another process is changing the project "
                        "database (at most {} ms)",
                        databaseFile, ProjectLockTimeout().count()));
    });
}

// The run up to its exit code (RunGeneration adds the SARIF log).
int RunGenerationSteps(CTarvikApp& app, const std::string& commandLine, const RunOptions& options) {
    AnnounceLockWaits(app.Project());
    if (!app.SetUpProject(commandLine)) {  // step 1: set-up; the failure has shown its box
        return kExitSetUpFailed;
    }
    RepairStaleDownloadList(app);  // a list left beside another image by a run that was killed
    LoadPalette(app);              // the palette file into m_aPalette
    CGenerationRun run(app);

    if (!run.Collect()) {  // step 2
        return EndRun(false);
    }

    const std::optional<std::uint32_t> nImageSize = PlanImageSize(run.WriteOrder());  // step 3
    if (!nImageSize) {
        return EndRun(false);
    }
    if (!run.ThinTables()) {
        return EndRun(false);
    }

    // What only the collection needed goes back to the system before the image buffer comes.
    app.Project().ReleaseMemory();
    ReturnFreeMemory();
    std::vector<std::uint8_t> image = BuildImage(run.WriteOrder(), *nImageSize);  // step 4
    StoreHighestDataPointId(image, run.HighestDataPointId());

    ReportStepProgress(kRunSteps - kFinishAndWriteSteps, kRunSteps);
    FinishImage(image, app.m_strResFile, app.m_nMaxResourceKB);  // step 5
    ReportImageSizes(image, app, options);                       // the size report and budgets, when asked for

    if (RefusedByStrictMode(options, app.m_strResFile)) {
        CloseCrossReferenceFiles();
        AddFinalLines();
        return kExitStrictMessages;
    }
    ReportStepProgress(kRunSteps - 1, kRunSteps);
    // Step 6, with the download list of step 8: both are put in place together or neither.
    const bool bWritten = WriteImageAndDownloadList(app, image);
    image = {};

    NotifySuite(bWritten, app.m_strResFile);  // step 7
    if (bWritten) {
        AddFileCreatedLines(app.m_strResFile, *nImageSize);  // only for a file that is there
    }

    WriteOpcConfiguration(app);  // step 8

    const int nExit = EndRun(bWritten);  // step 9
    // --strict promises no image whenever a numbered message was logged: a failed write is one.
    return options.bStrict && nExit == kExitNoImage && CountForStrictMode(options).Total() != 0 ? kExitStrictMessages
                                                                                                : nExit;
}

// The edge of the run: every layer below catches its own faults and reports them as
// messages; what still escapes (no memory left) ends the run as a numbered message too,
// without an image, and never reaches the front-end (the window stays to show it).
int RunGuardedSteps(CTarvikApp& app, const std::string& commandLine, const RunOptions& options) {
    try {
        return RunGenerationSteps(app, commandLine, options);
    } catch (const std::exception& e) {
        AddMessage(fmt::format("internal error: {}; no image is written", e.what()), kInternalErrorCode, {}, 0);
        return EndRun(false);
    }
}

}  // namespace

int RunGeneration(const std::string& commandLine, const RunOptions& options) {
    CTarvikApp& app = theApp();
    const int nExit = RunGuardedSteps(app, commandLine, options);
    // A log that cannot be written is a failed side output, as a size report is: a
    // run that was clean ends with exit code 2; a worse code stays.
    if (!WriteSarifLog(app, options, nExit) && nExit == kExitImageWritten) {
        return kExitWrittenWithMessages;
    }
    if (nExit != kExitSetUpFailed && !WriteRunDepfile(app, options) && nExit == kExitImageWritten) {
        return kExitWrittenWithMessages;
    }
    return nExit;
}

std::optional<std::uint32_t> PlanImageSize(std::span<const BuildSlot> slots) {
    std::uint64_t nSum = kImageOverhead;
    for (const BuildSlot& slot : slots) {
        nSum += slot.pSection->Size();
    }
    if (nSum > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        AddMessage(fmt::format("internal error: the sections announce {} bytes, more than an image can hold", nSum),
                   kInternalErrorCode, {}, 0);
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(nSum);
}

std::vector<std::uint8_t> BuildImage(std::span<const BuildSlot> slots, std::uint32_t nImageSize) {
    AddProgressLine(kHyphenLine);
    AddProgressLine(LocalString(kBuildImageLine));
    std::vector<std::uint8_t> image(std::max<std::uint32_t>(nImageSize, kImageOverhead), kImageFill);
    std::uint32_t nPos = 0;
    std::uint32_t nPrevPos = 0;
    std::size_t nWritten = 0;
    for (const BuildSlot& slot : slots) {
        ReportStepProgress(kCollectSteps + nWritten++, kCollectSteps + slots.size() + kFinishAndWriteSteps);
        AddProgressLine(LocalString(slot.nProgressLineId));
        const SectionWriteResult result = WriteSection(*slot.pSection, slot.strName, image, nPos);
        if (!result.bOk) {
            AddMessage(result.strError, kInternalErrorCode, {}, 0);
        }
        nPos = result.nPos;
        AddSizeLine(LocalFormat(slot.nSizeLineId, static_cast<long>(nPos - nPrevPos)));
        nPrevPos = nPos;
    }
    AddProgressLine(LocalString(kEndOfResourcesLine));
    LeWriter w(image);
    WriteEndMarker(w, nPos);  // WriteSection keeps nPos within the image less its last 15 bytes
    WriteTrailer(w);
    return image;
}

std::uint32_t FinishImage(std::span<std::uint8_t> image, const std::string& strResFile, std::uint32_t nMaxResourceKB) {
    std::uint32_t nChecksum = 0;
    if (image.size() >= CInfoReader::kRecordLength) {
        LeWriter w(image);
        CopyFixedField(w, CInfoReader::kResourceFileOffset, strResFile, CInfoReader::kResourceFileSize, true);
        // The link pass reads the image without the checksum test (the checksum of
        // the unlinked image would be read by nothing else); the one checksum pass
        // covers the linked bytes.
        w.u32(kImageLengthOffset, static_cast<std::uint32_t>(image.size()));
        LinkUnsummedImage(image);
        nChecksum = StoreLengthAndChecksum(image);
    }
    const std::size_t nImageSize = image.size();
    AddProgressLine(LocalFormat(kChecksumLine, nChecksum));
    AddProgressLine(LocalFormat(kImageKbLine, static_cast<int>(nImageSize / 1024)));
    if (nImageSize > static_cast<std::uint64_t>(nMaxResourceKB) * 1024) {
        AddProgressLine(LocalString(kTooLargeLine));  // the device refuses the image: a failure of the run
        CountUnnumberedFailure();
        AddNotification(LocalString(kTooLargeLine), RunNotification::Kind::Failure);
    }
    AddProgressLine(kHyphenLine);
    return nChecksum;
}

namespace {

// RG0029 for a file that could not be written, and the line with the system's reason.
void ReportCannotCreate(const std::string& path, const std::string& reason) {
    AddMessage(LocalFormat(kCannotCreateFile, PathAsOnDisk(path)), kCannotCreateCode, {}, 0);
    AddReasonLine(path, reason);
}

std::string_view AsBytes(std::span<const std::uint8_t> image) {
    return {reinterpret_cast<const char*>(image.data()), image.size()};
}

}  // namespace

bool WriteImageFile(const std::string& strResFile, std::span<const std::uint8_t> image) {
    AddProgressLine(LocalString(kWriteImageLine));
    std::string reason;
    if (!FileSystem::instance().replaceFile(strResFile, AsBytes(image), &reason)) {
        ReportCannotCreate(strResFile, reason);
        return false;
    }
    return true;
}

// The order of the commit, and what a run killed after each step leaves:
//   1. the image complete in its temporary file, flushed and named; then the
//      list the same (a failure here replaces neither: old image, old list);
//   2. the old list removed (killed now: the old image and no list);
//   3. the image renamed into place (killed now: the new image and no list);
//   4. the list renamed into place (the new image and its list).
// At no step does a list name a checksum that is not that of the image beside it.
bool WriteImageAndDownloadList(const CTarvikApp& app, std::span<const std::uint8_t> image,
                               const WriteStepHook& afterStep) {
    AddProgressLine(LocalString(kWriteImageLine));
    const std::string& strResFile = app.m_strResFile;
    const std::string_view bytes = AsBytes(image);
    auto step = [&](std::string_view name) {
        if (afterStep) {
            afterStep(name);
        }
    };
    std::string reason;
    FileReplacement imageFile(strResFile);
    imageFile.write(bytes);
    if (!imageFile.prepare(&reason)) {
        ReportCannotCreate(strResFile, reason);
        return false;
    }
    const std::string listPath = DownloadListPath(strResFile);
    std::optional<FileReplacement> listFile;
    if (!listPath.empty()) {
        listFile.emplace(listPath);
        listFile->write(DownloadListText(app, BytesCrc(bytes)));
        if (!listFile->prepare(&reason)) {
            ReportCannotCreate(listPath, reason);
            return false;  // the prepared image is dropped: the old image stays beside the old list
        }
    }
    step("prepared");
    if (listFile && !listFile->removePrevious(&reason)) {
        ReportCannotCreate(listPath, reason);
        return false;
    }
    step("list removed");
    if (!imageFile.commit(&reason)) {
        ReportCannotCreate(strResFile, reason);
        return false;  // the old image and no list: the next run writes both
    }
    step("image replaced");
    if (listFile && !listFile->commit(&reason)) {
        ReportCannotCreate(listPath, reason);  // the new image and no list
        return true;
    }
    step("list replaced");
    return true;
}

void RepairStaleDownloadList(const CTarvikApp& app) {
    const std::string path = DownloadListPath(app.m_strResFile);
    if (path.empty()) {
        return;
    }
    const std::optional<DownloadListRepair> repair = RepairDownloadList(path, app.m_strDevicePath);
    if (!repair) {
        return;
    }
    AddProgressLine(fmt::format("  ... {}: named the checksum {:010} for '{}', whose checksum is {:010}: {}",
                                PathAsOnDisk(path), repair->nListed, repair->strImage, repair->nImage,
                                repair->strError.empty() ? "repaired" : "cannot be repaired: " + repair->strError));
}

void NotifySuite(bool bWritten, const std::string& strResFile) {
    PumpMessages();
    const WindowAddress pindrax = WindowOfClass("Pindrax");
    if (WindowExists(pindrax)) {
        const std::uint64_t written = bWritten ? 1 : 0;
        SendWindowMessage(pindrax, WindowMessage{kPindraxMessage, written, written, {}});
    }
    const WindowAddress zova32 = WindowTitled("ZOVA32");
    if (WindowExists(zova32)) {
        // The buffer's text travels in place of its address; the answer is not used.
        SendWindowMessage(zova32, WindowMessage{kZova32Message, 0, 0, strResFile}, kZova32Timeout);
    }
}

bool NetworkParaQualifies(std::string_view networkPara) {
    const std::size_t bar = networkPara.find('|');
    if (bar == std::string_view::npos) {
        return false;
    }
    // The positions of the first four commas after the bar.
    std::size_t commas[4] = {};
    std::size_t from = bar + 1;
    for (std::size_t& comma : commas) {
        comma = networkPara.find(',', from);
        if (comma == std::string_view::npos) {
            return false;
        }
        from = comma + 1;
    }
    if (commas[2] == commas[1] + 1) {
        return false;  // nothing between the second and the third comma
    }
    // After the fourth comma a hexadecimal number as "%X" reads it, and not 0.
    std::string_view rest = trimLeft(networkPara.substr(commas[3] + 1));
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        rest.remove_prefix(1);
    }
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(rest[2]))) {
        rest.remove_prefix(2);
    }
    bool nonZero = false;
    for (const char c : rest) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            break;
        }
        nonZero = nonZero || c != '0';
    }
    return nonZero;
}

std::optional<std::string> OpcConfigurationFile(const CTarvikApp& app) {
    CSettingsFile deviceSet(app.m_strDeviceSet);
    const std::string type = deviceSet.GetString("Config", "Type", "", false);
    const bool qualifies =
        app.m_bCapability1 || app.m_bCapability2 || equalsIgnoreCase(std::string_view(type).substr(0, 7), "NOVA_Q9");
    if (!qualifies) {
        return std::nullopt;
    }
    if (!equalsIgnoreCase(deviceSet.GetString("Connection", "Network", "", false), "CAN_QRB7")) {
        return std::nullopt;
    }
    if (!NetworkParaQualifies(deviceSet.GetString("Connection", "NetworkPara", "", false))) {
        return std::nullopt;
    }
    return JoinPath(JoinPath(app.m_strDevicePath, "resource"), "KestaCanOPC.txt");
}

std::string DownloadListPath(const std::string& strResFile) {
    const std::size_t last = strResFile.rfind(kPathSeparator);
    if (last == std::string::npos) {
        return {};
    }
    return strResFile.substr(0, last + 1) + "download.txt";
}

DownloadEntry PrepareDownloadEntry(std::string_view entry, std::string_view devicePath) {
    DownloadEntry result;
    result.strLineEntry = std::string(trim(toLowerText(entry)));
    // The position of the first ";" is taken in the trimmed entry, so that
    // white space before the path cannot shift it.
    const std::size_t semicolon = result.strLineEntry.find(';');
    result.strFile = result.strLineEntry.substr(0, semicolon);
    const std::string device = toLowerText(devicePath);
    if (!device.empty()) {
        std::string replaced;
        std::size_t from = 0;
        for (std::size_t at; (at = result.strLineEntry.find(device, from)) != std::string::npos;
             from = at + device.size()) {
            replaced.append(result.strLineEntry, from, at - from);
            replaced += "$$$DEVICEPATH$$$";
        }
        replaced.append(result.strLineEntry, from);
        result.strLineEntry = std::move(replaced);
    }
    return result;
}

std::string DownloadListText(const CTarvikApp& app, std::optional<std::uint32_t> nImageCrc) {
    const std::string image = foldCase(PathAsOnDisk(app.m_strResFile));
    std::string text;
    for (const std::string& entry : app.m_astrDownloadFiles) {
        const DownloadEntry prepared = PrepareDownloadEntry(entry, app.m_strDevicePath);
        std::uint32_t nCrc = 0;
        if (nImageCrc && foldCase(PathAsOnDisk(prepared.strFile)) == image) {
            nCrc = *nImageCrc;  // the image about to be written, not the one on disk
        } else {
            GetFileCrc(prepared.strFile, nCrc);  // a missing file leaves 0
        }
        text += fmt::sprintf("%s;%.10u\n", prepared.strLineEntry, nCrc);
    }
    return text;
}

void WriteDownloadList(const CTarvikApp& app) {
    const std::string path = DownloadListPath(app.m_strResFile);
    if (path.empty()) {
        return;
    }
    std::string reason;
    if (!FileSystem::instance().replaceFile(path, DownloadListText(app), &reason)) {
        ReportCannotCreate(path, reason);
    }
}

}  // namespace tarvik
