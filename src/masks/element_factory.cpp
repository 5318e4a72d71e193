// Element type -> element class. A new element class gets one case here.
#include "masks/element_factory.h"

#include "masks/msk_background.h"
#include "masks/msk_graphics.h"
#include "masks/msk_keys.h"
#include "masks/msk_label.h"

namespace tarvik {

// Turns an element type into a new, still unfilled element object that the caller owns. These
// numbers are not the record types of the default records: a label has element type 2 here but
// record type 3 there. The caller must test for nullptr before filling the object, as the default
// components do by skipping such an element.
std::unique_ptr<CMSKBase> CreateElement(std::uint32_t elementType, std::uint32_t kind) {
    switch (elementType) {
        case 0:
            return std::make_unique<CMSKBackground>();
        case 2:
            // Type 2 is shared by two classes, and only kind 4 selects the static one; any other
            // kind gives a plain label.
            if (kind == 4) {
                return std::make_unique<CMSKStaticlabel>();
            }
            return std::make_unique<CMSKLabel>();
        case 3:
            return std::make_unique<CMSKEdit>();
        case 1:
            return std::make_unique<CMSKBitmap>();
        case 4:
            return std::make_unique<CMSKButton>();
        case 5:
            return std::make_unique<CMSKProgressbar>();
        case 7:
            return std::make_unique<CMSKColorautomation>();
        case 9:
            return std::make_unique<CMSKSoftButton>();
        case 10:
            return std::make_unique<CMSKDataLogger>();
        case 11:
            return std::make_unique<CMSKComboBox>();
        case 12:
            return std::make_unique<CMSKTouchKey>();
        case 13:
            return std::make_unique<CMSKList>();
        case 14:
            return std::make_unique<CMSKRectangle>();
        case 15:
            return std::make_unique<CMSKLine>();
        case 16:
            return std::make_unique<CMSKListBox>();
        default:
            return nullptr;
    }
}

}  // namespace tarvik
