// The background record of a mask (type 1), filled from the mask's own element 0.
#pragma once

#include "masks/msk_base.h"

#include <string_view>

namespace tarvik {

inline constexpr std::string_view kDefaultDesktopMask = "!DEFAULT_DESKTOP";

class CMSKBackground final : public CMSKBase {
public:
    explicit CMSKBackground(CTarvikApp& app) : CMSKBase(app, kTypBackground) {}
    // A background kind above 5 gives 0 before anything is filled. The mask
    // "!DEFAULT_DESKTOP" takes the display size and writes it back into its row.

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

}  // namespace tarvik
