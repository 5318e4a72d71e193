// Thinning of the project tables: the four steps, each a progress line, the
// zero-terminated list of used IDs, the project model's update, "... OK".
#include "run/thinning.h"

#include "app/tarvik_app.h"
#include "services/localisation.h"
#include "services/project_model.h"
#include "ui/log_model.h"

#include <span>

namespace tarvik {

namespace {

// One step: the progress line before it and the model's update.
struct ThinningStep {
    int nProgressLineId;
    int (ProjectModel::*pUpdate)(std::span<const std::uint32_t> ids);
};

constexpr ThinningStep kBitmaps = {10109, &ProjectModel::UpdateBitmapDBF};
constexpr ThinningStep kFonts = {10134, &ProjectModel::UpdateFontDBF};
constexpr ThinningStep kMenus = {10194, &ProjectModel::UpdateMenuDBF};
constexpr ThinningStep kTexts = {10251, &ProjectModel::UpdateTextDBF};

constexpr int kOkLineId = 10121;  // "... OK"

void RunStep(const ThinningStep& step, ProjectModel& model, const CIdSet& used) {
    AddProgressLine(LocalString(step.nProgressLineId));
    const std::vector<std::uint32_t> list = BuildUsedIdList(used);
    (model.*step.pUpdate)(list);  // what the model does with unknown IDs is its own concern
    AddProgressLine(LocalString(kOkLineId));
}

}  // namespace

void AdaptBitmapStatus(ProjectModel& model, const CIdSet& usedBitmaps) {
    RunStep(kBitmaps, model, usedBitmaps);
}
void ThinFonts(ProjectModel& model, const CIdSet& usedFonts) {
    RunStep(kFonts, model, usedFonts);
}
void ThinMenus(ProjectModel& model, const CIdSet& usedMenus) {
    RunStep(kMenus, model, usedMenus);
}
void ThinTexts(ProjectModel& model, const CIdSet& usedTexts) {
    RunStep(kTexts, model, usedTexts);
}

std::vector<std::uint32_t> BuildUsedIdList(const CIdSet& used) {
    std::vector<std::uint32_t> list;
    list.reserve(used.Count() + 1);
    for (std::uint32_t id : used.Ids()) {
        if (id != 0) {
            list.push_back(id);
        }
    }
    list.push_back(0);
    return list;
}

}  // namespace tarvik
