// The resource reader: a context over a finished image (validated by length,
// checksum and the presence of the system info record) and the walk, lookup
// and mask element operations that the link pass and the inspector use. Every
// failure writes its diagnostic line to the reader's debug channel (res_debug.h).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tarvik {

// A record of the image, header included, exactly its record length long; empty: none.
using ResRecord = std::span<std::uint8_t>;
// An element of a mask record, exactly its element length long; empty: none.
using ResElement = std::span<std::uint8_t>;

// The reader context that res_InitContext fills. Every record lies inside pImage.
struct RES_CONTEXT {
    std::span<std::uint8_t> pImage;   // the image, as long as its length field says
    ResRecord pActual;                // record reached by the last walk call; none after initialisation
    ResRecord pSystemInfo;            // the system info record (type 9)
    ResRecord pDataPoints;            // first record of type 3
    ResRecord pDataPointExtensions;   // first record of type 19
    ResRecord pFirstMask;             // first record of type 8
    ResRecord pFirstBitmap;           // first record of type 7
    ResRecord pFirstFont;             // first record of type 4
    ResRecord pFirstDevice;           // first record of type 2
    ResRecord pFirstDriver;           // first record of type 1
    ResRecord pLogIdTable;            // first record of type 11
    ResRecord pMultiLanguageIdTable;  // first record of type 5
    ResRecord pSelectedTextTable;     // the language text table in use
    std::uint8_t nSelectedLanguage = 0;
    ResRecord pDefaultTextTable;        // the text table of the default language
    std::string_view pszErrorText;      // "ERROR", returned by text lookups that fail
    std::uint8_t nDefaultLanguage = 0;  // the multilanguage ID table's byte at record offset 13
    ResRecord pMenuStart;               // left as it was by the initialisation
};

// Record offsets the reader relies on.
inline constexpr std::size_t kMultiLanguageDefaultLanguageOffset = 13;  // in the multilanguage ID table
inline constexpr std::size_t kTextTableNameOffset = 12;                 // in a language text table
inline constexpr std::size_t kTextTableLanguageOffset = 120;            // in a language text table
inline constexpr std::size_t kMaskFirstElementOffset = 12;              // in a mask record
inline constexpr std::size_t kElementFlagsOffset = 8;                   // in a mask element
inline constexpr std::size_t kElementLengthOffset = 12;                 // in a mask element
inline constexpr std::size_t kElementHeaderSize = 16;
inline constexpr std::uint8_t kEndElementType = 0xFF;

// Validates the image and fills the context: 1 on success, 0 on failure. `image`
// is the buffer at hand; the image's own length field must lie within it.
int res_InitContext(std::span<std::uint8_t> image, RES_CONTEXT* pContext);
// The same without the checksum test: for the run's own image before its checksum
// is computed (once, after the link pass); every other test and line is the same.
int res_InitContextOfUnsummedImage(std::span<std::uint8_t> image, RES_CONTEXT* pContext);

// The first record of `nType` at or after `pStart` (a position inside the context's image).
ResRecord res_GetResByType(const RES_CONTEXT* pContext, const std::uint8_t* pStart, int nType);

// The first (bFirst != 0) or next record of the filter type; moves the walk position.
ResRecord res_WalkThroughResource(RES_CONTEXT* pContext, int nFilterType, int bFirst);

// The mask record with resource ID `nMaskId`; the caller's walk position stays as it was.
ResRecord res_GetMaskByID(const RES_CONTEXT* pContext, std::uint32_t nMaskId);

// The first (bFirst != 0) or next element of `pMask`. One iteration at a time:
// the current element is process-wide state.
ResElement res_GetResMskElement(ResRecord pMask, int bFirst);

// The language text table of `nLanguage` (matched by its byte at record offset 120).
ResRecord res_GetMultilanguageTexttableByLanguage(const RES_CONTEXT* pContext, std::uint8_t nLanguage);

}  // namespace tarvik
