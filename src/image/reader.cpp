// The resource reader; see reader.h. Every byte is read through LeReader over
// the context's image, so no damaged length can lead a read outside it.
#include "image/reader.h"

#include "image/checksum.h"
#include "image/container.h"
#include "image/res_debug.h"
#include "platform/le.h"
#include "platform/text.h"

#include <functional>

namespace tarvik {
namespace {

// True when `p` points into the image (its end excluded).
bool Inside(std::span<const std::uint8_t> image, const std::uint8_t* p) {
    // std::less and std::less_equal order pointers into different buffers consistently, where the
    // built-in comparison is unspecified. That matters because `p` may come from another image.
    const std::less_equal<const std::uint8_t*> le;
    const std::less<const std::uint8_t*> lt;
    return p != nullptr && le(image.data(), p) && lt(p, image.data() + image.size());
}

// True when the whole record lies inside the image.
bool InsideRecord(std::span<const std::uint8_t> image, ResRecord rec) {
    // Inside has to pass first: it proves that the record does not begin before the image, so the
    // pointer difference is not negative. The size is then compared with the bytes left: in an
    // image of 100 bytes, a record at offset 90 may have 10 bytes, not 12.
    return !rec.empty() && Inside(image, rec.data()) &&
           rec.size() <= image.size() - static_cast<std::size_t>(rec.data() - image.data());
}

std::size_t OffsetOf(std::span<const std::uint8_t> image, const std::uint8_t* p) {
    return static_cast<std::size_t>(p - image.data());
}

std::uint16_t TypeOf(ResRecord rec) {
    return LeReader(rec).u16(4);
}

// A record searched from the image start; a missing one writes its line.
ResRecord FindFromStart(const RES_CONTEXT& ctx, int nType, const char* pszMissing) {
    // A miss writes two lines, the search's own and then pszMissing. Null leaves the second to the
    // caller, as InitContext does for the system info record. ctx.pImage must be set before.
    ResRecord rec = res_GetResByType(&ctx, ctx.pImage.data(), nType);
    if (rec.empty() && pszMissing != nullptr) {
        ResDebugPrintf(pszMissing);
    }
    return rec;
}

// The process-wide state of the element iteration.
struct ElementIteration {
    ResRecord pMask;
    std::size_t nCurrent = 0;
};
ElementIteration g_elements;

// A non-end element at `nPos` of the mask, or none with a line of ours when it does not fit.
ResElement ElementAt(ResRecord pMask, std::size_t nPos) {
    const LeReader r(pMask);
    // The header must fit before the length inside it is read. Callers test for the end element
    // first, since that is recognised by its type byte alone and need not have 16 bytes.
    if (!r.has(nPos, kElementHeaderSize)) {
        ResDebugPrintf("res_GetResMskElement element at %d lies outside the mask !\n", static_cast<int>(nPos));
        return {};
    }
    const std::uint32_t nLength = r.u32(nPos + kElementLengthOffset);
    // The length counts the header, so less than 16 is invalid; a length of 0 would also keep the
    // iteration on the same element for ever. At offset 12 of a 60-byte mask, lengths 16 to 48
    // pass.
    if (nLength < kElementHeaderSize || !r.has(nPos, nLength)) {
        ResDebugPrintf("res_GetResMskElement invalid element length %u at %d !\n", nLength, static_cast<int>(nPos));
        return {};
    }
    return pMask.subspan(nPos, nLength);
}

}  // namespace

// Walks from header to header, adding each record's length to the position, until the type matches
// or the walk cannot go on. pStart must be the first byte of a record, because the bytes there are
// read as a header. The result is a view into the image, so writing through it changes the image.
ResRecord res_GetResByType(const RES_CONTEXT* pContext, const std::uint8_t* pStart, int nType) {
    if (pStart == nullptr) {
        ResDebugPrintf("res_GetResByType invalid resource pointer !\n");
        return {};
    }
    if (pContext == nullptr) {
        ResDebugPrintf("res_GetResByType invalid resource context !\n");
        return {};
    }
    const std::span<std::uint8_t> image = pContext->pImage;
    if (!Inside(image, pStart)) {
        ResDebugPrintf("res_GetResByType invalid resource pointer !\n");
        return {};
    }
    const std::size_t nStart = OffsetOf(image, pStart);
    std::size_t nPos = nStart;
    for (;;) {
        const ResSlotAt at = ResSlotAtOffset(image, nPos);
        switch (at.eSlot) {
            case ResSlot::Record:
                if (at.hdr.nTyp == nType) {
                    return image.subspan(nPos, at.hdr.nLength);
                }
                nPos += at.hdr.nLength;
                break;
            // The ordinary miss. It writes a line too, so a caller that loops until nothing is
            // found leaves one at the end.
            case ResSlot::EndMarker:
                ResDebugPrintf("res_GetResByType resource type %d not found in %d\n", nType, static_cast<int>(nStart));
                return {};
            case ResSlot::ZeroLength:
            case ResSlot::BadLength:
                ResDebugPrintf("res_GetResByType resource type %d invalid pointer found in %d\n", nType,
                               static_cast<int>(nStart));
                return {};
            case ResSlot::Outside:
                ResDebugPrintf("res_GetResByType resource type %d: record at %d reaches beyond the resource\n", nType,
                               static_cast<int>(nPos));
                return {};
        }
    }
}

// Needs pMultiLanguageIdTable filled in: without that table no text table is searched for, even if
// the image holds some.
ResRecord res_GetMultilanguageTexttableByLanguage(const RES_CONTEXT* pContext, std::uint8_t nLanguage) {
    if (pContext == nullptr || pContext->pMultiLanguageIdTable.empty()) {
        ResDebugPrintf("res_GetMultilanguageTexttableByLanguage there are no multi texts !\n");
        return {};
    }
    ResRecord rec = res_GetResByType(pContext, pContext->pImage.data(), RES_TYPE_TEXT_TABLE);
    while (!rec.empty()) {
        const LeReader r(rec);
        if (r.has(kTextTableLanguageOffset, 1) && r.u8(kTextTableLanguageOffset) == nLanguage) {
            return rec;
        }
        // The search continues behind this record: a table at offset 600 with 200 bytes sends it
        // to 800. If that is the image's end, res_GetResByType rejects the pointer and returns
        // none, which ends the loop.
        const std::size_t nNext = OffsetOf(pContext->pImage, rec.data()) + rec.size();
        rec = res_GetResByType(pContext, pContext->pImage.data() + nNext, RES_TYPE_TEXT_TABLE);
    }
    ResDebugPrintf("res_GetNextMultilanguageTexttableByLanguage no texttable found !");
    return {};
}

namespace {

// Validation comes first and leaves *pContext untouched when it fails. Filling then follows the
// dependencies: the image, the language ID table, the default language, its text table. A missing
// system info record fails afterwards, with the fields before it already set; other missing
// records only write their lines.
int InitContext(std::span<std::uint8_t> image, RES_CONTEXT* pContext, bool bCheckSum) {
    if (image.data() == nullptr || image.empty()) {
        ResDebugPrintf("res_InitContext invalid resource pointer !\n");
        return 0;
    }
    if (pContext == nullptr) {
        ResDebugPrintf("res_InitContext invalid RES_CONTEXT !\n");
        return 0;
    }
    const LeReader r(image);
    // The minimum length also keeps the subtraction in the checksum call below from wrapping, and
    // has() keeps a tiny buffer from being read past its end.
    if (!r.has(kImageLengthOffset, 4) || r.u32(kImageLengthOffset) < kSystemInfoLength) {
        ResDebugPrintf("res_InitContext invalid length of resource !\n");
        return 0;
    }
    const std::uint32_t nLength = r.u32(kImageLengthOffset);
    if (nLength > image.size()) {
        // The length field would lead the checksum and the walk beyond the bytes at hand.
        ResDebugPrintf("res_InitContext length of resource %u exceeds the %u bytes available !\n", nLength,
                       static_cast<std::uint32_t>(image.size()));
        return 0;
    }
    const std::uint32_t nStored = r.u32(kImageChecksumOffset);
    // The sum starts at the length field, so the stored checksum is not part of its own input.
    // Without the test the stored value stands in for the computed one and the comparison passes.
    const std::uint32_t nComputed =
        bCheckSum ? Get32BitChecksum(image.data() + kImageLengthOffset, nLength - kImageLengthOffset) : nStored;
    if (nStored != nComputed) {
        ResDebugPrintf("res_InitContext invalid checksum (it should be %d but calculated %d) !\n",
                       static_cast<std::int32_t>(nStored), static_cast<std::int32_t>(nComputed));
        return 0;
    }

    RES_CONTEXT& ctx = *pContext;
    // The buffer may be longer than the image: of 4096 bytes with a length field of 4000, the
    // first 4000 are kept. The searches below read ctx.pImage, so it has to be set before them.
    ctx.pImage = image.first(nLength);
    ctx.pLogIdTable =
        FindFromStart(ctx, RES_TYPE_LOGID_TABLE, "res_InitContext could not find LogIdTable in resource !\n");
    ctx.pMultiLanguageIdTable = FindFromStart(ctx, RES_TYPE_MULTILANGUAGE_ID_TABLE,
                                              "res_InitContext could not find Multilanguageidtable in resource !\n");
    ctx.nDefaultLanguage = 0;
    if (const LeReader ml(ctx.pMultiLanguageIdTable); ml.has(kMultiLanguageDefaultLanguageOffset, 1)) {
        ctx.nDefaultLanguage = ml.u8(kMultiLanguageDefaultLanguageOffset);
    }
    ctx.nSelectedLanguage = ctx.nDefaultLanguage;

    ctx.pDefaultTextTable = res_GetMultilanguageTexttableByLanguage(&ctx, ctx.nDefaultLanguage);
    if (ctx.pDefaultTextTable.empty()) {
        ResDebugPrintf("res_InitContext could not find default text table no.%d in resource context !\n",
                       static_cast<int>(ctx.nDefaultLanguage));
    }
    ctx.pSelectedTextTable = ctx.pDefaultTextTable;
    ctx.pszErrorText = "ERROR";

    ctx.pSystemInfo = FindFromStart(ctx, RES_TYPE_SYSTEM_INFO, nullptr);
    if (ctx.pSystemInfo.empty()) {
        ResDebugPrintf("res_InitContext no systeminfo found in resource context !\n");
        return 0;
    }
    ctx.pDataPoints =
        FindFromStart(ctx, RES_TYPE_DATAPOINT_TABLE, "res_InitContext no datapoints found in resource context !\n");
    ctx.pDataPointExtensions = FindFromStart(ctx, RES_TYPE_DATAPOINT_EXTENSION_TABLE,
                                             "res_InitContext no datapoints extensions found in resource context !\n");
    ctx.pActual = {};
    ctx.pFirstMask = FindFromStart(ctx, RES_TYPE_MASK, "res_InitContext no masks found in the resource context !\n");
    ctx.pFirstBitmap =
        FindFromStart(ctx, RES_TYPE_BITMAP, "res_InitContext no bitmaps found in the resource context !\n");
    ctx.pFirstFont = FindFromStart(ctx, RES_TYPE_FONT, "res_InitContext no fonts found in the resource context !\n");
    ctx.pFirstDevice =
        FindFromStart(ctx, RES_TYPE_DEVICE, "res_InitContext no devices found in the resource context !\n");
    ctx.pFirstDriver =
        FindFromStart(ctx, RES_TYPE_DRIVER, "res_InitContext no drivers found in the resource context !\n");

    if (!ctx.pDefaultTextTable.empty()) {
        const LeReader t(ctx.pDefaultTextTable);
        // The table was matched by its byte at offset 120, so it has at least 121 bytes and the
        // subtraction cannot wrap.
        const std::string name = t.fixedText(kTextTableNameOffset, t.size() - kTextTableNameOffset);
        ResDebugPrintf("res_InitContext successful init of resource context by '%s' !\n",
                       CodePage::active().toUtf8(name));
    } else {
        ResDebugPrintf("res_InitContext successful init of resource context by unknown Language !\n");
    }
    return 1;
}

}  // namespace

int res_InitContext(std::span<std::uint8_t> image, RES_CONTEXT* pContext) {
    return InitContext(image, pContext, true);
}

int res_InitContextOfUnsummedImage(std::span<std::uint8_t> image, RES_CONTEXT* pContext) {
    return InitContext(image, pContext, false);
}

// A first call starts from the record stored in the context; a next call searches behind pActual.
// pActual moves only when a record is found or a first call has a valid start, so at the end it
// stays on the last record and further next calls with that filter also return none. The filter
// may change between calls: the search then goes on from the current position.
ResRecord res_WalkThroughResource(RES_CONTEXT* pContext, int nFilterType, int bFirst) {
    if (pContext == nullptr) {
        ResDebugPrintf("res_WalkThroughResource invalid resource context !\n");
        return {};
    }
    RES_CONTEXT& ctx = *pContext;
    if (bFirst != 0) {
        ResRecord start;
        switch (nFilterType) {
            case RES_TYPE_DRIVER:
                start = ctx.pFirstDriver;
                break;
            case RES_TYPE_DEVICE:
                start = ctx.pFirstDevice;
                break;
            case RES_TYPE_DATAPOINT_TABLE:
                start = ctx.pDataPoints;
                break;
            case RES_TYPE_FONT:
                start = ctx.pFirstFont;
                break;
            case RES_TYPE_MULTILANGUAGE_ID_TABLE:
                start = ctx.pMultiLanguageIdTable;
                break;
            case RES_TYPE_TEXT_TABLE:
                // The walk begins at the selected table, so text tables that lie before it in the
                // image are not visited.
                start = ctx.pSelectedTextTable;
                break;
            case RES_TYPE_BITMAP:
                start = ctx.pFirstBitmap;
                break;
            case RES_TYPE_MASK:
                start = ctx.pFirstMask;
                break;
            case RES_TYPE_SYSTEM_INFO:
                start = ctx.pSystemInfo;
                break;
            case RES_TYPE_LOGID_TABLE:
                start = ctx.pLogIdTable;
                break;
            case RES_TYPE_MENU:
                start = ctx.pMenuStart;
                break;
            default:
                ResDebugPrintf("res_WalkThroughResource undefined filter type %d !\n", nFilterType);
                return {};
        }
        // A start record from another image (the menu start is never set here) counts as none.
        if (!InsideRecord(ctx.pImage, start)) {
            ResDebugPrintf("res_WalkThroughResource invalid actual pointer or no resource !\n");
            return {};
        }
        ctx.pActual = start;
        // A start of another type is only a position: the code below then searches for the first
        // matching record behind it.
        if (TypeOf(start) == nFilterType) {
            return start;
        }
    }
    if (!InsideRecord(ctx.pImage, ctx.pActual)) {
        ResDebugPrintf(
            "res_WalkThroughResource invalid actual pointer or no resource of needed type found! \n"
            "-> try start with TRUE as bFirst !\n");
        return {};
    }
    const std::size_t nActual = OffsetOf(ctx.pImage, ctx.pActual.data());
    if (ResSlotAtOffset(ctx.pImage, nActual).eSlot == ResSlot::EndMarker) {
        ResDebugPrintf("res_WalkThroughResource end of resource reached !\n");
        return {};
    }
    // The switch above checks the filter on first calls only, so next calls need this test. The
    // logical ID table, type 11, is outside the range: a first call returns it, a next call does
    // not.
    const bool bSearchable =
        (nFilterType >= RES_TYPE_DRIVER && nFilterType <= RES_TYPE_SYSTEM_INFO) || nFilterType == RES_TYPE_MENU;
    if (!bSearchable) {
        ResDebugPrintf("res_WalkThroughResource undefined filter type %d !\n", nFilterType);
        return {};
    }
    const std::size_t nNext = nActual + ctx.pActual.size();
    ResRecord next;
    if (nNext < ctx.pImage.size()) {
        next = res_GetResByType(&ctx, ctx.pImage.data() + nNext, nFilterType);
    }
    if (next.empty()) {
        ResDebugPrintf("res_WalkThroughResource end of resource reached !\n");
        return {};
    }
    ctx.pActual = next;
    return next;
}

ResRecord res_GetMaskByID(const RES_CONTEXT* pContext, std::uint32_t nMaskId) {
    if (pContext == nullptr) {
        ResDebugPrintf("res_GetMaskByID invalid resource context !\n");
        return {};
    }
    if (pContext->pSystemInfo.empty()) {
        ResDebugPrintf("res_GetMaskByID invalid systeminfo pointer in resource context !\n");
        return {};
    }
    if (pContext->pFirstMask.empty()) {
        ResDebugPrintf("res_GetMaskByID maybe no mask in resource or invalid resource context !\n");
        return {};
    }
    // The copy takes the walk position, so the caller's context can stay const. It duplicates
    // views, not image bytes, and the mask returned points into the shared image.
    RES_CONTEXT copy = *pContext;
    for (ResRecord mask = res_WalkThroughResource(&copy, RES_TYPE_MASK, 1); !mask.empty();
         mask = res_WalkThroughResource(&copy, RES_TYPE_MASK, 0)) {
        if (LeReader(mask).u32(0) == nMaskId) {
            return mask;
        }
    }
    ResDebugPrintf("res_GetMaskByID mask %d not found in resource !\n", static_cast<std::int32_t>(nMaskId));
    return {};
}

ResElement res_GetResMskElement(ResRecord pMask, int bFirst) {
    if (pMask.empty()) {
        ResDebugPrintf("res_GetResMskElement invalid resource !\n");
        return {};
    }
    if (bFirst != 0) {
        // Set before the mask is checked, so a first call that fails still replaces the old
        // iteration, and next calls on this mask answer from offset 12.
        g_elements = ElementIteration{pMask, kMaskFirstElementOffset};
        const LeReader r(pMask);
        if (!r.has(kMaskFirstElementOffset, 1) || r.u8(kMaskFirstElementOffset) == kEndElementType) {
            ResDebugPrintf("res_GetResMskElement mask contains no element !\n");
            return {};
        }
        return ElementAt(pMask, kMaskFirstElementOffset);
    }
    // The iteration belongs to the mask of the last first call; another mask has no current element.
    if (g_elements.pMask.data() != pMask.data() || g_elements.pMask.size() != pMask.size()) {
        ResDebugPrintf("res_GetResMskElement no element iteration on this mask !\n");
        return {};
    }
    const LeReader r(pMask);
    const std::size_t nCurrent = g_elements.nCurrent;
    if (!r.has(nCurrent, 1) || r.u8(nCurrent) == kEndElementType) {
        ResDebugPrintf("res_GetResMskElement last element of mask already reached !\n");
        return {};
    }
    const ResElement current = ElementAt(pMask, nCurrent);
    if (current.empty()) {
        return {};
    }
    const std::size_t nNext = nCurrent + current.size();
    // Stored before the end test, so the position rests on the end element and later calls stop at
    // the test above. From offset 12, an element of 40 bytes leads to 52.
    g_elements.nCurrent = nNext;
    if (!r.has(nNext, 1) || r.u8(nNext) == kEndElementType) {
        ResDebugPrintf("res_GetResMskElement reached end of mask !\n");
        return {};
    }
    // If the element here is malformed, none is returned although the position has moved; the next
    // call fails on it again.
    return ElementAt(pMask, nNext);
}

}  // namespace tarvik
