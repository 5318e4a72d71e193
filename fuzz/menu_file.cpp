// A menu file on arbitrary bytes: a file that loads gives a tree whose item
// table has at most one slot per node (an item whose position is never reached
// is left out, its room stays), each slot in a place of its own inside the
// table, every sub-menu's items inside it, and a record of the announced length.
#include "app/tarvik_app.h"
#include "fuzz_support.h"
#include "platform/le.h"
#include "sections/menus.h"
#include "ui/log_model.h"

#include <set>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    LogCapture log;
    theApp().Reset();
    const std::filesystem::path file = fuzz::WriteInput("MENUS/menu.mnu", data, size);
    CETNFactory factory;
    CResMenu menu(factory);
    if (!menu.Load(file.string())) {
        return 0;
    }
    menu.LayOut(theApp());
    const std::uint32_t nTable = menu.PayloadLength() - 4;  // after the count and two unwritten bytes
    fuzz::Check(menu.Items().size() <= menu.NodeCount(), "at most one slot per node");
    fuzz::Check(factory.NodeCount() >= menu.NodeCount() + 1, "every node made by the factory");
    std::set<std::uint32_t> offsets;
    for (const CMenuItemSlot& item : menu.Items()) {
        fuzz::Check(item.nTableOffset % 16 == 0 && item.nTableOffset + 16 <= nTable, "a slot inside the table");
        fuzz::Check(offsets.insert(item.nTableOffset).second, "no two slots in one place");
        if ((item.nFlags & 6) == 0 && (item.nFlags & 8) != 0) {
            fuzz::Check(item.nOffsetField.has_value(), "a sub-menu has its offset");
            fuzz::Check(*item.nOffsetField + 16u * item.nChildCount <= nTable, "a sub-menu inside the table");
        }
    }
    std::vector<std::uint8_t> bytes(menu.RecordLength(), 0xEE);
    LeWriter w(bytes);
    menu.Write(w, 0, std::array<std::uint8_t, 12>{});
    return 0;
}
