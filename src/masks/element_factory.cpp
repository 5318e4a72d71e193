// Element type -> element class. A new element class gets one case here.
#include "masks/element_factory.h"

#include "masks/msk_background.h"
#include "masks/msk_graphics.h"
#include "masks/msk_keys.h"
#include "masks/msk_label.h"

namespace tarvik {

// Chooses the element class from the structure's element type and hands the caller sole ownership
// of a new object bound to app, still to be filled. The element type is not the record type
// number: a bitmap is 1 here, while its record table stands at index 2 of kTypeRecords. A null
// result is an ordinary answer, and CMSKDefaultReader::Generate skips such an element.
std::unique_ptr<CMSKBase> CreateElement(std::uint32_t elementType, std::uint32_t kind, CTarvikApp& app) {
    switch (elementType) {
        case 0:
            return std::make_unique<CMSKBackground>(app);
        case 2:
            // Type 2 is the one case where kind counts: kind 4 gives the static label, every other
            // kind the ordinary label.
            if (kind == 4) {
                return std::make_unique<CMSKStaticlabel>(app);
            }
            return std::make_unique<CMSKLabel>(app);
        case 3:
            return std::make_unique<CMSKEdit>(app);
        case 1:
            return std::make_unique<CMSKBitmap>(app);
        case 4:
            return std::make_unique<CMSKButton>(app);
        case 5:
            return std::make_unique<CMSKProgressbar>(app);
        case 7:
            return std::make_unique<CMSKColorautomation>(app);
        case 9:
            return std::make_unique<CMSKSoftButton>(app);
        case 10:
            return std::make_unique<CMSKDataLogger>(app);
        case 11:
            return std::make_unique<CMSKComboBox>(app);
        case 12:
            return std::make_unique<CMSKTouchKey>(app);
        case 13:
            return std::make_unique<CMSKList>(app);
        case 14:
            return std::make_unique<CMSKRectangle>(app);
        case 15:
            return std::make_unique<CMSKLine>(app);
        case 16:
            return std::make_unique<CMSKListBox>(app);
        default:
            return nullptr;
    }
}

}  // namespace tarvik
