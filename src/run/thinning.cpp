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

// One step: the progress line before it, the used-ID set and the model's update.
struct ThinningStep {
    int nProgressLineId;
    CIdSet CTarvikApp::*pUsed;
    int (ProjectModel::*pUpdate)(std::span<const std::uint32_t> ids);
};

constexpr ThinningStep kBitmaps = {10109, &CTarvikApp::m_mapUsedBitmaps, &ProjectModel::UpdateBitmapDBF};
constexpr ThinningStep kFonts = {10134, &CTarvikApp::m_mapUsedFonts, &ProjectModel::UpdateFontDBF};
constexpr ThinningStep kMenus = {10194, &CTarvikApp::m_mapUsedMenus, &ProjectModel::UpdateMenuDBF};
constexpr ThinningStep kTexts = {10251, &CTarvikApp::m_mapUsedTexts, &ProjectModel::UpdateTextDBF};

constexpr int kOkLineId = 10121;  // "... OK"

void RunStep(const ThinningStep& step, ProjectModel& model) {
    AddProgressLine(LocalString(step.nProgressLineId));
    const std::vector<std::uint32_t> list = BuildUsedIdList(theApp().*step.pUsed);
    (model.*step.pUpdate)(list);  // what the model does with unknown IDs is its own concern
    AddProgressLine(LocalString(kOkLineId));
}

}  // namespace

void AdaptBitmapStatus(ProjectModel& model) {
    RunStep(kBitmaps, model);
}
void ThinFonts(ProjectModel& model) {
    RunStep(kFonts, model);
}
void ThinMenus(ProjectModel& model) {
    RunStep(kMenus, model);
}
void ThinTexts(ProjectModel& model) {
    RunStep(kTexts, model);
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
