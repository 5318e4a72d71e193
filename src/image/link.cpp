// The link pass; see link.h. Masks are looked up by resource ID through one map
// built by the same walk the reader's mask lookup takes, so the first mask of an
// ID wins as it does there, without walking all masks for every key.
#include "image/link.h"

#include "image/container.h"
#include "image/reader.h"
#include "image/res_debug.h"
#include "platform/le.h"

#include <unordered_map>

namespace tarvik {
namespace {

struct MaskIndex {
    std::unordered_map<std::uint32_t, ResRecord> masks;

    ResRecord find(std::uint32_t nMaskId) const {
        if (auto it = masks.find(nMaskId); it != masks.end()) {
            return it->second;
        }
        // The map holds every mask the reader's walk reaches, so the lookup would fail as well.
        ResDebugPrintf("res_GetMaskByID mask %d not found in resource !\n", static_cast<std::int32_t>(nMaskId));
        return {};
    }
};

// Copies the target mask's two values into the element; a target that is not in
// the image, or an element too short for the fields, leaves the element as it was.
void LinkElement(const MaskIndex& index, ResElement element, std::size_t nTargetOffset, std::size_t nValue1Offset,
                 std::size_t nValue2Offset) {
    const LeReader er(element);
    if (!er.has(nTargetOffset, 4) || !er.has(nValue1Offset, 4) || !er.has(nValue2Offset, 4)) {
        ResDebugPrintf("LinkImage element of length %d too short for its follow-up mask fields !\n",
                       static_cast<int>(element.size()));
        return;
    }
    const ResRecord target = index.find(er.u32(nTargetOffset));
    const LeReader tr(target);
    if (!tr.has(kMaskLinkValue1Offset, 4) || !tr.has(kMaskLinkValue2Offset, 4)) {
        return;
    }
    LeWriter ew(element);
    ew.u32(nValue1Offset, tr.u32(kMaskLinkValue1Offset));
    ew.u32(nValue2Offset, tr.u32(kMaskLinkValue2Offset));
}

void LinkWithContext(std::span<std::uint8_t> image, bool bChecked) {
    RES_CONTEXT ctx;
    if ((bChecked ? res_InitContext(image, &ctx) : res_InitContextOfUnsummedImage(image, &ctx)) == 0) {
        return;
    }
    MaskIndex index;
    if (!ctx.pFirstMask.empty()) {
        RES_CONTEXT walk = ctx;
        for (ResRecord mask = res_WalkThroughResource(&walk, RES_TYPE_MASK, 1); !mask.empty();
             mask = res_WalkThroughResource(&walk, RES_TYPE_MASK, 0)) {
            index.masks.emplace(LeReader(mask).u32(0), mask);
        }
    }
    for (ResRecord mask = res_WalkThroughResource(&ctx, RES_TYPE_MASK, 1); !mask.empty();
         mask = res_WalkThroughResource(&ctx, RES_TYPE_MASK, 0)) {
        for (ResElement element = res_GetResMskElement(mask, 1); !element.empty();
             element = res_GetResMskElement(mask, 0)) {
            const LeReader er(element);
            const std::uint8_t nTyp = er.u8(0);
            const std::uint32_t nFlags = er.u32(kElementFlagsOffset);
            if (nTyp == kElementTypeKey && (nFlags & kKeyFollowUpMaskFlag) != 0) {
                LinkElement(index, element, kKeyFollowUpMaskIdOffset, kKeyLinkValue1Offset, kKeyLinkValue2Offset);
            } else if (nTyp == kElementTypeTouchKey && (nFlags & kTouchKeyFollowUpMaskFlag) != 0) {
                LinkElement(index, element, kTouchKeyFollowUpMaskIdOffset, kTouchKeyLinkValue1Offset,
                            kTouchKeyLinkValue2Offset);
            }
        }
    }
}

}  // namespace

void LinkImage(std::span<std::uint8_t> image) {
    LinkWithContext(image, true);
}

void LinkUnsummedImage(std::span<std::uint8_t> image) {
    LinkWithContext(image, false);
}

}  // namespace tarvik
