// Thinning of the project tables: after the collection the sets of used
// bitmaps, fonts, menus and texts go to the project model, which marks the
// entries of its tables that the image no longer uses (nothing is deleted).
#pragma once

#include "support/id_set.h"

#include <cstdint>
#include <vector>

namespace tarvik {

class ProjectModel;

// The four steps, one call each for the pipeline. Each adds its progress line,
// hands the zero-terminated list of the used-ID set it is given (the run's set of
// the application object) to the project model's update, and adds "... OK"; the
// model's result is not used.

// "Bitmap Status anpassen :": m_mapUsedBitmaps to UpdateBitmapDBF. In the collect
// phase, after the recipe definitions and before the bitmaps apply the set.
void AdaptBitmapStatus(ProjectModel& model, const CIdSet& usedBitmaps);
// "Ausdünnen der Fonts :": m_mapUsedFonts to UpdateFontDBF. After the plan.
void ThinFonts(ProjectModel& model, const CIdSet& usedFonts);
// "Ausdünnen der Menüs :": m_mapUsedMenus to UpdateMenuDBF. After the fonts.
void ThinMenus(ProjectModel& model, const CIdSet& usedMenus);
// "Ausdünnen der Texte :": m_mapUsedTexts to UpdateTextDBF. After the menus.
void ThinTexts(ProjectModel& model, const CIdSet& usedTexts);

// The list handed to the project model: every ID of the set that is not 0, in
// the set's order (each once), followed by the terminator 0.
std::vector<std::uint32_t> BuildUsedIdList(const CIdSet& used);

}  // namespace tarvik
