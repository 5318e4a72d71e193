// Element type -> element class. A new element class gets one case here.
#include "masks/element_factory.h"

#include "masks/msk_background.h"
#include "masks/msk_label.h"

namespace tarvik {

std::unique_ptr<CMSKBase> CreateElement(std::uint32_t elementType, std::uint32_t kind) {
    switch (elementType) {
        case 0:
            return std::make_unique<CMSKBackground>();
        case 2:
            if (kind == 4) {
                return std::make_unique<CMSKStaticlabel>();
            }
            return std::make_unique<CMSKLabel>();
        case 3:
            return std::make_unique<CMSKEdit>();
        // 1 CMSKBitmap, 4 CMSKButton, 5 CMSKProgressbar, 7 CMSKColorautomation,
        // 9 CMSKSoftButton, 10 CMSKDataLogger, 11 CMSKComboBox, 12 CMSKTouchKey,
        // 13 CMSKList, 14 CMSKRectangle, 15 CMSKLine, 16 CMSKListBox: one case each.
        default:
            return nullptr;
    }
}

}  // namespace tarvik
