// The menus: the tree nodes, the tag parser of the menu files, the item table
// layout with its POSITION walk and sub-menu offsets, Size and Write.
#include "sections/menus.h"

#include "app/command_line.h"
#include "app/tarvik_app.h"
#include "app/xref.h"
#include "plant/plant_record.h"
#include "plant/plant_settings.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "sections/text_lines.h"
#include "services/localisation.h"
#include "services/project_model.h"
#include "ui/log_model.h"
#include "ui/message_box.h"

#include <fmt/printf.h>

#include <algorithm>
#include <filesystem>
#include <unordered_map>

namespace tarvik {

namespace {

constexpr int kCannotCreateTable = 10214;   // "Fehler beim Erzeugen der Datenbankdatei\n'%s'!"
constexpr int kGeneratedMenus = 10217;      // "Generierte Menüs :"
constexpr std::int32_t kLimitCode = 9999;   // our own message, no help topic
constexpr int kTooDeep = 20003;             // "Menü '%s': Einträge tiefer als %u Ebenen werden übergangen!"
constexpr int kTooManyChildren = 20004;     // "Menü '%s': mehr als %u Einträge in einer Liste werden übergangen!"
constexpr int kNoPlainFileName = 20023;     // "'%s' ist kein Dateiname ohne Ordner: die Datei wird nicht gelesen!"
constexpr int kFileTooLarge = 20030;        // "Menü '%s': die Datei hält %s Byte, eine Menüdatei höchstens %u ..."
constexpr const char* kMenuMask = "!MENU";  // the mask name of the text cross-reference

constexpr std::uint32_t kParameterFlags = 2 | 4;  // an item with a parameter
constexpr std::uint32_t kSubMenuFlag = 8;         // an item that opens a sub-menu
constexpr std::size_t kItemSize = 16;
constexpr std::size_t kItemTableStart = 16;  // record offset of the item table

// One menu item at record offset `o`; a field the item does not use keeps the fill value.
void WriteMenuItem(LeWriter& w, std::size_t o, const CMenuItemSlot& item) {
    w.u32(o + 0, item.nFlags);          // type flags
    w.u32(o + 4, item.nTextId);         // text ID
    w.u16(o + 8, item.nPasswordLevel);  // password level
    w.u16(o + 10, item.nChildCount);    // number of child items
    if (item.nOffsetField) {
        w.u32(o + 12, *item.nOffsetField);  // "PARA1" + mask ID offset, or offset of the sub-menu
    }
}

// Where each end tag "</KEY>" stands in a text, found once for the whole text,
// so that looking one up costs no scan of the text. A tag holds no "<"; the
// index is keyed by the text between "</" and the next ">".
class EndTagIndex {
public:
    explicit EndTagIndex(std::string_view text) : m_text(text) {
        std::size_t gt = 0;  // the first ">" at or after i + 2, moved on only when passed
        for (std::size_t i = text.find("</"); i != std::string_view::npos; i = text.find("</", i + 1)) {
            if (gt < i + 2) {
                gt = text.find('>', i + 2);
            }
            if (gt == std::string_view::npos) {
                break;
            }
            const std::string_view key = text.substr(i + 2, gt - i - 2);
            if (key.find('<') == std::string_view::npos) {
                m_positions[std::string(key)].push_back(i);
            }
        }
    }
    // The first "</key>" at or after `from`. A key that holds ">" is found among
    // the end tags of its part before the first ">".
    std::size_t Find(const std::string& key, std::size_t from) const {
        const auto it = m_positions.find(key.substr(0, key.find('>')));
        if (it == m_positions.end()) {
            return std::string_view::npos;
        }
        const std::string endTag = "</" + key + ">";
        for (auto at = std::lower_bound(it->second.begin(), it->second.end(), from); at != it->second.end(); ++at) {
            if (m_text.compare(*at, endTag.size(), endTag) == 0) {
                return *at;
            }
        }
        return std::string_view::npos;
    }

private:
    std::string_view m_text;
    std::unordered_map<std::string, std::vector<std::size_t>> m_positions;
};

}  // namespace

CETreeNode* CETreeNode::FindChild(std::string_view name) const {
    if (m_childNames.count(std::string(name)) == 0) {
        return nullptr;
    }
    for (CETreeNode* child : m_apChildren) {
        if (child->m_strName == name) {
            return child;
        }
    }
    return nullptr;
}

int CETreeNode::SetAttribute(const std::string& key, std::string_view text, bool bReplace) {
    const auto [it, inserted] = m_mapAttributes.try_emplace(key, text);
    if (!inserted) {
        if (!bReplace) {
            return kKeyKept;
        }
        it->second = text;
    }
    return 0;
}

int CETreeNode::SetNumberAttribute(const std::string& key, int number, bool bReplace) {
    return SetAttribute(key, fmt::sprintf("%d", number), bReplace);
}

const std::string* CETreeNode::Attribute(const std::string& key) const {
    const auto it = m_mapAttributes.find(key);
    return it == m_mapAttributes.end() ? nullptr : &it->second;
}

int CETreeNode::GetInt(const std::string& key, int nDefault) const {
    const std::string* value = Attribute(key);
    return value ? DecimalPrefix(*value) : nDefault;
}

long CETreeNode::GetLong(const std::string& key, long nDefault) const {
    return GetInt(key, static_cast<int>(nDefault));  // long has 32 bits on the panel's platform
}

std::uint16_t CETreeNode::GetU16(const std::string& key, std::uint16_t nDefault) const {
    const std::string* value = Attribute(key);
    return value ? static_cast<std::uint16_t>(DecimalPrefix(*value)) : nDefault;
}

CETreeNode* CETNFactory::CreateRoot(std::string name) {
    m_apNodes.push_back(std::make_unique<CETreeNode>(std::move(name), nullptr));
    return m_apNodes.back().get();
}

CETreeNode* CETNFactory::Create(std::string name, CETreeNode& parent, int* result) {
    int nResult = kCreated;
    if (name.empty()) {
        nResult = kEmptyName;
    } else if (parent.m_childNames.count(name) != 0) {
        nResult = kRepeatedName;
    }
    if (result) {
        *result = nResult;
    }
    if (nResult != kCreated) {
        return nullptr;
    }
    parent.m_childNames.insert(name);
    m_apNodes.push_back(std::make_unique<CETreeNode>(std::move(name), &parent));
    parent.m_apChildren.push_back(m_apNodes.back().get());
    return m_apNodes.back().get();
}

bool CResMenu::Load(const std::string& file) {
    // A file above the limit is not read at all; it is named, so that the missing menu is seen.
    if (const auto status = FileSystem::instance().status(file); status && status->nSize > kMaxFileSize) {
        AddMessage(LocalFormat(kFileTooLarge, PathAsOnDisk(file), std::to_string(status->nSize),
                               static_cast<unsigned>(kMaxFileSize)),
                   kLimitCode, FileContext(PathAsOnDisk(file)));
        return false;
    }
    const std::optional<std::string> text = FileSystem::instance().readFile(file);
    if (!text || text->size() > kMaxFileSize) {
        return false;
    }
    const std::vector<std::string_view> lines = TextLines(*text);
    if (lines.empty() || trim(lines[0]) != "<MENU>") {
        return false;
    }
    std::string joined;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        joined += trim(lines[i]);
    }
    Parse(joined);
    return true;
}

void CResMenu::Parse(std::string_view text) {
    const EndTagIndex endTags(text);
    CETreeNode* node = m_pRoot;
    std::size_t nDepth = 0;
    bool bTooDeep = false;
    bool bTooMany = false;
    // Ends the current node: the scan goes on in its parent; false when the node is the root.
    const auto endNode = [&]() {
        if (node == m_pRoot) {
            return false;
        }
        node = node->Parent();
        --nDepth;
        return true;
    };
    std::size_t nLastLt = std::string_view::npos;    // the last "<" before the scanned ">"
    std::size_t nScanned = 0;                        // the text before it has been searched for "<"
    for (std::size_t pos = 1; pos < text.size();) {  // the scan starts at the second character
        const std::size_t gt = text.find('>', pos);
        if (gt == std::string_view::npos) {
            break;
        }
        for (; nScanned < gt; ++nScanned) {  // ">" only moves forward, so each "<" is seen once
            if (text[nScanned] == '<') {
                nLastLt = nScanned;
            }
        }
        const std::size_t tagStart = nLastLt == std::string_view::npos ? 0 : nLastLt + 1;
        const std::string tag(text.substr(tagStart, gt - tagStart));
        if (tag == "ITEM") {
            const std::size_t nameEnd = text.find('<', gt + 1);
            if (nameEnd == std::string_view::npos) {
                if (!endNode()) {
                    break;
                }
                pos = gt + 1;
                continue;
            }
            std::string name(trim(text.substr(gt + 1, nameEnd - gt - 1)));
            CETreeNode* child = nullptr;
            if (nDepth >= kMaxDepth) {
                bTooDeep = true;
            } else if (node->ChildCount() >= kMaxChildren) {
                bTooMany = true;
            } else {
                child = m_factory.Create(std::move(name), *node);
            }
            if (child == nullptr) {
                pos = gt + 1;  // refused: the scan goes on in the current node from the name
                continue;
            }
            ++m_nNodes;
            node = child;
            ++nDepth;
            pos = nameEnd;
        } else if (tag == "/ITEM") {
            if (!endNode()) {
                break;
            }
            pos = gt + 1;
        } else if (tag == "/MENU") {
            break;
        } else {
            const std::size_t end = endTags.Find(tag, gt + 1);
            if (end == std::string_view::npos) {
                if (!endNode()) {
                    break;
                }
                pos = gt + 1;
                continue;
            }
            node->SetAttribute(tag, trim(text.substr(gt + 1, end - gt - 1)), true);
            pos = end + tag.size() + 3;  // behind "</KEY>"
        }
    }
    if (bTooDeep) {
        AddMessage(LocalFormat(kTooDeep, m_strFileName, static_cast<unsigned>(kMaxDepth)), kLimitCode,
                   ObjectContext("menu", std::nullopt, m_strFileName));
    }
    if (bTooMany) {
        AddMessage(LocalFormat(kTooManyChildren, m_strFileName, static_cast<unsigned>(kMaxChildren)), kLimitCode,
                   ObjectContext("menu", std::nullopt, m_strFileName));
    }
}

void CResMenu::LayOut(CTarvikApp& app) {
    m_aItems.clear();
    std::uint32_t nNextFree = static_cast<std::uint32_t>(kItemSize * m_pRoot->ChildCount());
    LayOutTable(app, *m_pRoot, 0, nNextFree);
}

// The item table of `node` at `nTableOffset`. While position i is below the
// child count, a walk goes through the children in list order and fills the
// next item from each child whose "POSITION" equals i, increasing i after each
// (so a later child may match the next position, also one at or beyond the child
// count); a walk that finds nothing leaves position i empty and increases it.
// The children of each position are looked up in list order instead of
// walking every child, which gives the same items in the same order.
void CResMenu::LayOutTable(CTarvikApp& app, const CETreeNode& node, std::uint32_t nTableOffset,
                           std::uint32_t& nNextFree) {
    const std::vector<CETreeNode*>& children = node.Children();
    const std::size_t n = children.size();
    // Position -> child indexes in list order; a walk reaches positions below 2 n at most.
    std::vector<std::vector<std::size_t>> atPosition(2 * n);
    for (std::size_t k = 0; k < n; ++k) {
        const int position = children[k]->GetInt("POSITION", -1);
        if (position >= 0 && static_cast<std::size_t>(position) < atPosition.size()) {
            atPosition[static_cast<std::size_t>(position)].push_back(k);
        }
    }
    std::uint32_t nItem = nTableOffset;
    for (std::size_t i = 0; i < n;) {
        bool bFound = false;
        for (std::size_t walkFrom = 0; i < atPosition.size();) {
            const std::vector<std::size_t>& candidates = atPosition[i];
            const auto next = std::lower_bound(candidates.begin(), candidates.end(), walkFrom);
            if (next == candidates.end()) {
                break;  // the walk reaches the end of the list
            }
            walkFrom = *next + 1;
            bFound = true;
            ++i;
            const CETreeNode& child = *children[*next];
            LayOutItem(app, child, nItem, nNextFree);
            nItem += kItemSize;
        }
        if (!bFound) {
            ++i;  // position i stays empty
        }
    }
}

// Fills the item at `nItem` from `child`; a sub-menu's items follow at the next free offset.
void CResMenu::LayOutItem(CTarvikApp& app, const CETreeNode& child, std::uint32_t nItem, std::uint32_t& nNextFree) {
    CMenuItemSlot item;
    item.nTableOffset = nItem;
    item.nFlags = static_cast<std::uint32_t>(child.GetLong("MENUTYPE", 0));
    const auto nProjectText = static_cast<std::uint32_t>(DecimalPrefix(child.Name()));
    item.nTextId = nProjectText + app.Offset(ResKind::Text);
    RecordTextUse(app, kMenuMask, static_cast<int>(item.nTextId), nProjectText);
    item.nChildCount = static_cast<std::uint16_t>(child.ChildCount());
    item.nPasswordLevel = child.GetU16("PWLEVEL", 0);
    if ((item.nFlags & kParameterFlags) != 0) {
        item.nOffsetField = static_cast<std::uint32_t>(child.GetLong("PARA1", 0)) + app.Offset(ResKind::Mask);
        m_aItems.push_back(item);
        return;
    }
    if ((item.nFlags & kSubMenuFlag) == 0) {
        m_aItems.push_back(item);
        return;
    }
    const std::uint32_t nSubTable = nNextFree;
    item.nOffsetField = nSubTable;
    m_aItems.push_back(item);
    nNextFree += static_cast<std::uint32_t>(kItemSize * child.ChildCount());
    LayOutTable(app, child, nSubTable, nNextFree);
}

void CResMenu::Write(LeWriter& w, std::size_t pos, const std::array<std::uint8_t, 12>& hdrTemplate) const {
    WriteRecordHeader(w, pos, hdrTemplate, m_nMenuId, CResMenuReader::kTypeCode, RecordLength());
    w.u16(pos + 12, static_cast<std::uint16_t>(m_pRoot->ChildCount()));  // number of top-level items
    // record offsets 14 and 15 are not written
    for (const CMenuItemSlot& item : m_aItems) {
        WriteMenuItem(w, pos + kItemTableStart + item.nTableOffset, item);
    }
}

int CResMenuReader::Generate() {
    CTarvikApp& app = m_app;
    m_apMenus.clear();
    m_TreeFactory.Clear();
    const std::string table = (std::filesystem::path(app.m_strDevicePath) / "MENU").string();
    if (!FileSystem::instance().isFile(table + ".dbf")) {
        m_project.dbank_open();
        const int created = m_project.db_create_dbf(table);
        m_project.dbank_close();  // also after a failure, so that no change of the run stays open
        if (created == 0) {
            // A database locked by another process is the run's failure of its own
            // (the run stops without an image); any other cause is this box.
            if (m_project.LockFailure().empty()) {
                ShowFailureBox(LocalFormat(kCannotCreateTable, table), MessageIcon::Exclamation);
            }
            return 0;
        }
    }
    AddProgressLine(LocalString(kGeneratedMenus));
    m_strMenuFolder = (std::filesystem::path(app.m_strDevicePath) / "MENUS").string() + kPathSeparator;
    MenuRecord record;
    for (int first = 1; m_project.GetMenuStructure(first, record) == kDelivered; first = 0) {
        auto menu = std::make_unique<CResMenu>(m_TreeFactory);
        menu->m_strFileName = record.fileName();
        if (!IsPlainFileName(menu->m_strFileName)) {
            // A folder part would name a file outside the menu folder: not read, the menu dropped.
            AddMessage(LocalFormat(kNoPlainFileName, menu->m_strFileName), kLimitCode,
                       ObjectContext("menu", record.id(), menu->m_strFileName));
            continue;
        }
        if (!menu->Load(m_strMenuFolder + menu->m_strFileName)) {
            continue;  // a missing file or one without "<MENU>" is dropped silently
        }
        menu->m_nMenuId = record.id() + app.Offset(ResKind::Menu);
        if (record.logicalId() != 0) {
            m_app.m_mapUsedMenus.Add(record.id());
        }
        menu->LayOut(app);
        AddProgressLine(fmt::sprintf(" ...  (%d) %s", menu->m_nMenuId, menu->m_strFileName));
        m_apMenus.push_back(std::move(menu));
    }
    return 0;
}

std::uint32_t CResMenuReader::Size() const {
    std::uint32_t n = 0;
    for (const auto& menu : m_apMenus) {
        n += menu->RecordLength();
    }
    return n;
}

std::uint32_t CResMenuReader::Write(LeWriter& w, std::uint32_t nOffset) {
    std::size_t pos = 0;
    for (const auto& menu : m_apMenus) {
        menu->Write(w, pos, m_app.m_HdrTemplate);
        pos += menu->RecordLength();
    }
    return nOffset + static_cast<std::uint32_t>(pos);
}

}  // namespace tarvik
