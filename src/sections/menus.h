// The menus: each menu of the project is a tag file in the device's MENUS
// folder describing a tree of items; it is parsed into a tree of CETreeNode
// and flattened into one record (type 12) of 16-byte items in which sub-menus
// are reached by offsets.
#pragma once

#include "image/container.h"
#include "image/section.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tarvik {

class CLogIDTableReader;
class CTarvikApp;
class ProjectModel;

// A named tree node with its children in the order they were added and a map of attributes.
class CETreeNode {
public:
    CETreeNode(std::string name, CETreeNode* pParent) : m_pSelf(this), m_pParent(pParent), m_strName(std::move(name)) {}
    CETreeNode(const CETreeNode&) = delete;
    CETreeNode& operator=(const CETreeNode&) = delete;

    bool IsValid() const { return m_pSelf == this; }
    const std::string& Name() const { return m_strName; }
    CETreeNode* Parent() const { return m_pParent; }
    std::size_t ChildCount() const { return m_apChildren.size(); }
    const std::vector<CETreeNode*>& Children() const { return m_apChildren; }
    // The first child of exactly that name, or nullptr.
    CETreeNode* FindChild(std::string_view name) const;

    static constexpr int kKeyKept = 4;  // SetAttribute without replace found the key
    // Sets the attribute; without `bReplace` an existing key stays as it is (kKeyKept). 0 when set.
    int SetAttribute(const std::string& key, std::string_view text, bool bReplace);
    int SetNumberAttribute(const std::string& key, int number, bool bReplace);
    // The attribute read as the C library's atoi/atol read it (leading decimal
    // digits, 0 for none, clamped to 32 bits); `nDefault` when the key is absent.
    int GetInt(const std::string& key, int nDefault) const;
    long GetLong(const std::string& key, long nDefault) const;
    std::uint16_t GetU16(const std::string& key, std::uint16_t nDefault) const;
    const std::string* Attribute(const std::string& key) const;

private:
    friend class CETNFactory;
    CETreeNode* m_pSelf;  // points at the node itself while it is valid
    CETreeNode* m_pParent;
    std::string m_strName;
    std::vector<CETreeNode*> m_apChildren;
    std::unordered_set<std::string> m_childNames;
    std::map<std::string, std::string> m_mapAttributes;
};

// Makes the nodes and owns every one it made; all go together with the factory.
class CETNFactory {
public:
    static constexpr int kCreated = 0;
    static constexpr int kRepeatedName = 2;  // the parent already has a child of that name
    static constexpr int kEmptyName = 3;

    // A root node (no parent).
    CETreeNode* CreateRoot(std::string name);
    // A child of `parent` appended to its children; nullptr (and the reason in `result`) when refused.
    CETreeNode* Create(std::string name, CETreeNode& parent, int* result = nullptr);
    void Clear() { m_apNodes.clear(); }
    std::size_t NodeCount() const { return m_apNodes.size(); }

private:
    std::vector<std::unique_ptr<CETreeNode>> m_apNodes;
};

// One item of a menu record as it is written: where it stands in the item
// table and its fields; the offset field is written only for items with a
// parameter (flag 2 or 4) or a sub-menu (flag 8).
struct CMenuItemSlot {
    std::uint32_t nTableOffset = 0;  // from the start of the item table
    std::uint32_t nFlags = 0;        // "MENUTYPE"
    std::uint32_t nTextId = 0;       // with the text ID offset
    std::uint16_t nPasswordLevel = 0;
    std::uint16_t nChildCount = 0;
    std::optional<std::uint32_t> nOffsetField;  // "PARA1" + mask ID offset, or the sub-menu's offset
};

class CResMenu {
public:
    static constexpr std::size_t kMaxDepth = 1000;         // deeper items are refused
    static constexpr std::size_t kMaxChildren = 0xFFFF;    // the child count is 16 bits
    static constexpr std::size_t kMaxFileSize = 16 << 20;  // larger files are no menu files

    explicit CResMenu(CETNFactory& factory) : m_pRoot(factory.CreateRoot("Menu")), m_factory(factory) {}

    // Loads the menu file: false when it is missing, too large (a message of ours names
    // the file and the limit), or its first line is not "<MENU>".
    bool Load(const std::string& file);
    // Parses the joined tag text (the lines after "<MENU>") into the tree.
    void Parse(std::string_view text);
    // Lays out the item table: the items in POSITION order with their sub-menus, the
    // text cross-reference recorded for every item that will be written; the text and
    // mask ID offsets are those of `app`, which records the texts used.
    void LayOut(CTarvikApp& app);

    CETreeNode& Root() { return *m_pRoot; }
    std::size_t NodeCount() const { return m_nNodes; }
    // 4 + 16 x the nodes of the tree, root excluded.
    std::uint32_t PayloadLength() const { return static_cast<std::uint32_t>(4 + 16 * m_nNodes); }
    std::uint32_t RecordLength() const { return 12 + ((PayloadLength() + 3) & ~3u); }
    const std::vector<CMenuItemSlot>& Items() const { return m_aItems; }
    // The menu record at `pos`: header, number of top-level items, the item table.
    void Write(LeWriter& w, std::size_t pos, const std::array<std::uint8_t, 12>& hdrTemplate) const;

    std::uint32_t m_nMenuId = 0;
    std::string m_strFileName;

private:
    void LayOutTable(CTarvikApp& app, const CETreeNode& node, std::uint32_t nTableOffset, std::uint32_t& nNextFree);
    void LayOutItem(CTarvikApp& app, const CETreeNode& child, std::uint32_t nItem, std::uint32_t& nNextFree);

    CETreeNode* m_pRoot;
    CETNFactory& m_factory;
    std::size_t m_nNodes = 0;
    std::vector<CMenuItemSlot> m_aItems;
};

class CResMenuReader : public CSectionGenerator {
public:
    static constexpr std::uint16_t kTypeCode = RES_TYPE_MENU;

    // The menus come from `project` and the menu files of the device folder of
    // `app`, which gives the header template and ID offsets and records the menus used.
    CResMenuReader(CTarvikApp& app, CLogIDTableReader& logIds, ProjectModel& project)
        : m_app(app), m_logIds(logIds), m_project(project) {}

    // Makes sure the menu table exists, then reads every menu of the project. Always 0.
    int Generate() override;
    std::uint32_t Size() const override;
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override;

    const std::vector<std::unique_ptr<CResMenu>>& Menus() const { return m_apMenus; }

private:
    CTarvikApp& m_app;
    CLogIDTableReader& m_logIds;  // given, not used by the menus
    ProjectModel& m_project;
    std::string m_strMenuFolder;
    CETNFactory m_TreeFactory;
    std::vector<std::unique_ptr<CResMenu>> m_apMenus;
};

}  // namespace tarvik
