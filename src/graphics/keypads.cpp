// Keypad layouts: reading the layout files with pugixml, the sorted image list,
// the download list entries, and the rewrite of the bitmap table's keypad range.
#include "graphics/keypads.h"

#include "app/command_line.h"
#include "app/tarvik_app.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "services/localisation.h"
#include "services/project_model.h"
#include "support/settings_file.h"
#include "ui/log_model.h"
#include "ui/message_box.h"

#include <fmt/printf.h>
#include <pugixml.hpp>

#include <algorithm>

namespace tarvik {

namespace {

constexpr int kParseError =
    10277;  // "Fehler beim Parsen von %s.\nGrund: %s\nBeschreibung: %s\nZeile:%ld\nZeilenpos.: %ld"
constexpr int kCannotLoad = 10278;          // "Konnte die Datei %s nicht laden!\nFehlercode: %X"
constexpr int kLayoutImageMissing = 10280;  // "Keypad Layout '%s' nicht gefunden!"
constexpr std::int32_t kLayoutImageMissingCode = 35;

// Our own message when the keypad range is full: more images would take IDs of ordinary bitmaps.
constexpr int kTooManyKeypadImages = 20011;  // "Zu viele Keypad Bilder: %u verschiedene Bilder, höchstens %u ..."
constexpr std::int32_t kLimitCode = 9999;

// The two folders of layout files below the device folder, searched in this order.
constexpr const char* kLayoutFolders[] = {"keypads", "hardware"};

// What reading the layout files gave: the image names, or the end of the whole step.
enum class LayoutRead { Done, Stopped };

// The images of one layout file. Stopped after a message box.
LayoutRead ReadLayoutFile(CTarvikApp& app, const std::string& strFolder, const std::string& strLayoutPath,
                          std::vector<std::string>& names, std::map<std::string, std::string>* layoutOf) {
    const std::optional<std::string> text = FileSystem::instance().readFile(strLayoutPath);
    if (!text) {
        ShowFailureBox(LocalFormat(kCannotLoad, strLayoutPath, static_cast<unsigned>(pugi::status_io_error)),
                       MessageIcon::Error);
        return LayoutRead::Stopped;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_buffer(text->data(), text->size());
    if (!result) {
        const TextPosition at =
            PositionOfOffset(*text, static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0)));
        ShowFailureBox(LocalFormat(kParseError, strLayoutPath, std::string(result.description()), at.strLineText,
                                   at.nLine, at.nColumn),
                       MessageIcon::Error);
        return LayoutRead::Stopped;
    }
    // "/keypads/*": the child elements of the root element "keypads".
    const pugi::xml_node root = doc.child("keypads");
    for (const pugi::xml_node keypad : root.children()) {
        if (keypad.type() != pugi::node_element || !equalsIgnoreCase(keypad.name(), "keypad")) {
            continue;
        }
        const pugi::xml_node bmp = keypad.child("bmp");
        if (!bmp) {
            continue;
        }
        const auto attributes = bmp.attributes();
        const auto nameAttribute = std::find_if(attributes.begin(), attributes.end(), [](const pugi::xml_attribute& a) {
            return equalsIgnoreCase(a.name(), "name");
        });
        if (nameAttribute == attributes.end()) {
            continue;
        }
        // The value as UTF-8 where it is valid, else in the code page (a file of an older tool that
        // declares its code page, which the XML parser passes through as it stands).
        const std::string name = fileTextToUtf8(nameAttribute->value());
        const std::string path =
            fmt::sprintf("%s%c%s%c%s", app.m_strDevicePath, kPathSeparator, strFolder, kPathSeparator, name);
        // A name with a folder part would name a file outside the layout file's folder: not looked for.
        if (!IsPlainFileName(name) || !FileSystem::instance().isFile(path)) {
            // Where the layout file names the image: its element "bmp".
            const TextPosition at =
                PositionOfOffset(*text, static_cast<std::size_t>(std::max<std::ptrdiff_t>(bmp.offset_debug() - 1, 0)));
            MessageContext where = FileContext(PathAsOnDisk(strLayoutPath), static_cast<std::uint32_t>(at.nLine),
                                               static_cast<std::uint32_t>(at.nColumn));
            where.strObjectKind = "bitmap";
            where.strObjectName = name;
            AddMessage(LocalFormat(kLayoutImageMissing, path), kLayoutImageMissingCode, std::move(where));
            continue;
        }
        const bool bKnown =
            std::any_of(names.begin(), names.end(), [&](const std::string& n) { return equalsIgnoreCase(n, name); });
        if (!bKnown) {
            names.push_back(name);
            if (layoutOf != nullptr) {
                layoutOf->emplace(name, strLayoutPath);
            }
            app.m_astrDownloadFiles.push_back(strLayoutPath + "\n");
        }
    }
    return LayoutRead::Done;
}

// Where a message about an image points: the layout file that names it first, and the image.
MessageContext LayoutWhere(const std::map<std::string, std::string>& layoutOf, const std::string& name) {
    const auto it = layoutOf.find(name);
    MessageContext where = it != layoutOf.end() ? FileContext(PathAsOnDisk(it->second)) : MessageContext();
    where.strObjectKind = "bitmap";
    where.strObjectName = name;
    return where;
}

// The keypad entries to enter for `names` (sorted): a name that equals the one before it ignoring case is
// skipped; beyond the reserved range the rest is left out with the message.
std::vector<std::string> KeypadEntries(const std::vector<std::string>& names,
                                       const std::map<std::string, std::string>& layoutOf) {
    std::vector<std::string> entries;
    std::string previous;
    for (const std::string& name : names) {
        if (equalsIgnoreCase(name, previous)) {
            continue;
        }
        if (entries.size() == kMaxKeypadImages) {
            AddMessage(LocalFormat(kTooManyKeypadImages, static_cast<unsigned>(names.size()),
                                   static_cast<unsigned>(kMaxKeypadImages), name),
                       kLimitCode, LayoutWhere(layoutOf, name));
            break;
        }
        entries.push_back(name);
        previous = name;
    }
    return entries;
}

// Whether the table's keypad entries are exactly the entries a rewrite would leave: the same IDs and file
// names, no logical ID, no thinning mark. Then the rewrite would change nothing and is not made.
bool KeypadEntriesAreThere(ProjectModel& project, DbHandle& handle, const std::vector<std::string>& entries) {
    BitmapRecord row;
    std::uint32_t nNext = kFirstKeypadBitmapId;
    std::size_t j = 0;
    while (project.bitmap_select(handle, row, 5, 0, "-ID", fmt::sprintf("%10lu", static_cast<unsigned long>(nNext))) !=
               0 &&
           row.id() <= kLastKeypadBitmapId) {
        if (j == entries.size() || row.id() != kFirstKeypadBitmapId + j || row.fileName() != entries[j] ||
            row.logicalId() != 0 || project.GetUnusedMark("BITMAP", row.id()) != false) {
            return false;
        }
        nNext = row.id() + 1;
        ++j;
    }
    return j == entries.size();
}

// Removes the keypad entries of earlier runs and enters `names` (sorted) when the device has keypads; entries
// that are there already as they would be entered stay untouched.
void RewriteKeypadEntries(CTarvikApp& app, ProjectModel& project, const std::vector<std::string>& names,
                          const std::map<std::string, std::string>& layoutOf) {
    project.dbank_open();
    DbHandle handle;
    if (project.db_open("BITMAP", handle, 1, 0) != 0) {
        const std::vector<std::string> entries = KeypadEntries(names, layoutOf);
        const bool bThere = KeypadEntriesAreThere(project, handle, entries);
        const std::string key = fmt::sprintf("%10lu", static_cast<unsigned long>(kFirstKeypadBitmapId));
        BitmapRecord row;
        while (!bThere && project.bitmap_select(handle, row, 5, 0, "-ID", key) != 0 &&
               row.id() <= kLastKeypadBitmapId) {
            if (project.bitmap_delete_current(handle) == 0) {
                break;  // a row that cannot be deleted would be selected again and again
            }
        }
        project.db_close(handle);

        for (std::uint32_t j = 0; j < entries.size(); ++j) {
            if (!bThere) {
                project.bitmap_add2(kFirstKeypadBitmapId + j, entries[j]);
            }
            app.m_mapUsedBitmaps.Add(kFirstKeypadBitmapId + j);
        }
    }
    project.dbank_close();
}

}  // namespace

bool DeviceHasKeypads(const CTarvikApp& app) {
    if (app.m_bCapability1) {
        return true;
    }
    CSettingsFile deviceSet(app.m_strDeviceSet);
    const std::string type = deviceSet.GetString("Config", "Type", "", false);
    return type.size() >= 7 && equalsIgnoreCase(std::string_view(type).substr(0, 7), "nova_q9");
}

void SortIgnoringCase(std::vector<std::string>& names) {
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return toLowerText(a) < toLowerText(b); });
}

TextPosition PositionOfOffset(std::string_view text, std::size_t nOffset) {
    nOffset = std::min(nOffset, text.size());
    TextPosition at;
    const std::size_t lineStart = nOffset == 0 ? 0 : text.rfind('\n', nOffset - 1) + 1;  // npos + 1 == 0
    at.nLine =
        1 + static_cast<long>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(lineStart), '\n'));
    at.nColumn = 1 + static_cast<long>(nOffset - lineStart);
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) {
        lineEnd = text.size();
    }
    at.strLineText = std::string(trimRight(text.substr(lineStart, lineEnd - lineStart)));
    return at;
}

std::optional<std::vector<std::string>> CollectKeypadImages(CTarvikApp& app,
                                                            std::map<std::string, std::string>* layoutOf) {
    std::vector<std::string> names;
    for (const char* folder : kLayoutFolders) {
        const std::string strFolderPath = fmt::sprintf("%s%c%s", app.m_strDevicePath, kPathSeparator, folder);
        for (const std::filesystem::path& file : FileSystem::instance().findFiles(strFolderPath, "keypad*.xml")) {
            const std::string strLayoutPath = strFolderPath + kPathSeparator + file.filename().string();
            if (ReadLayoutFile(app, folder, strLayoutPath, names, layoutOf) == LayoutRead::Stopped) {
                return std::nullopt;
            }
        }
    }
    return names;
}

void GenerateKeypadLayouts(CTarvikApp& app, ProjectModel& project) {
    const bool bHasKeypads = DeviceHasKeypads(app);
    std::vector<std::string> names;
    std::map<std::string, std::string> layoutOf;
    if (bHasKeypads) {
        std::optional<std::vector<std::string>> collected = CollectKeypadImages(app, &layoutOf);
        if (!collected) {
            return;  // after a message box the bitmap table stays as it was
        }
        names = std::move(*collected);
        SortIgnoringCase(names);
    }
    RewriteKeypadEntries(app, project, bHasKeypads ? names : std::vector<std::string>{}, layoutOf);
}

}  // namespace tarvik
