/* OLDPLC: sample driver of a register-addressed controller that offers only the
 * older entry point Device_DataPointInfo. Address text A: R<register>[,<count>] with
 * the register 0-9999 and the count 1-100; type text B as in sample_parse.h. */
#include <string.h>

#include "sample_parse.h"
#include "tarvik_driver.h"

/* Both data point entry points pass their texts to one parser, so the same rules decide every
   address and type, and nothing is kept between calls. The parser takes the type text first, then
   the address from left to right, and gives up at the first mismatch. Some outputs may be written
   by then, so the callers parse into locals and copy them out only after success. */
static int oldplc_parse(const char* textA, const char* textB, uint32_t* reg, uint32_t* count, uint32_t* code,
                        uint8_t* convert) {
    const char* p;
    uint32_t bytes = 0;
    if (textA == NULL || textB == NULL || !sp_type(textB, code, &bytes, convert)) {
        return 0;
    }
    p = sp_skip_blanks(textA);
    if (sp_upper(*p) != 'R') {
        return 0;
    }
    ++p;
    *count = 1;
    /* The digits must follow the letter directly, as sp_number skips no blanks: "r12" gives 12, "R
       12" is refused. */
    if (!sp_number(&p, 9999, reg)) {
        return 0;
    }
    /* The comma is stepped over before the count is read: "R100,5" gives register 100 and count 5,
       while "R100," and "R100,0" are refused. */
    if (*p == ',' && (++p, !sp_number(&p, 100, count) || *count == 0)) {
        return 0;
    }
    return *sp_skip_blanks(p) == 0;
}

TARVIK_DRIVER_API int TARVIK_DRIVER_CALL Device_DataPointInfo(
    const void* pInfo, const char* pszDllName, const char* pszNode, const char* pszTextA, const char* pszTextB,
    uint8_t* pAddressMode, uint32_t* pPhysAddress, uint32_t* pOnlineType, uint32_t* pTargetType,
    uint16_t* pAccessType, uint32_t* pReserved24, uint32_t* pReserved28, uint32_t* pSigMin, uint32_t* pSigMax,
    uint32_t* pMeasMin, uint32_t* pMeasMax, char* pszUnitText, uint32_t cbUnitText, uint32_t* pReserved56,
    uint16_t* pElementCount, uint32_t dwZero) {
    uint32_t reg = 0, count = 0, code = 0;
    uint8_t convert = 0;
    (void)pInfo;
    (void)pszNode;
    /* Parsing comes last, so a refused call leaves every output untouched. pszUnitText is not
       tested here because sp_copy_text ignores a null or zero-sized buffer. */
    if (pszDllName == NULL || dwZero != 0 || pAddressMode == NULL || pPhysAddress == NULL || pOnlineType == NULL ||
        pTargetType == NULL || pAccessType == NULL || pReserved24 == NULL || pReserved28 == NULL ||
        pSigMin == NULL || pSigMax == NULL || pMeasMin == NULL || pMeasMax == NULL || pReserved56 == NULL ||
        pElementCount == NULL || !oldplc_parse(pszTextA, pszTextB, &reg, &count, &code, &convert)) {
        return 0;
    }
    *pAddressMode = 7;
    *pPhysAddress = reg;
    *pOnlineType = code;
    *pTargetType = code;
    *pAccessType = 3;
    *pReserved24 = 0;
    *pReserved28 = 0;
    *pSigMin = 0;
    *pSigMax = 0;
    *pMeasMin = 0;
    *pMeasMax = 0;
    sp_copy_text(pszUnitText, cbUnitText, "");
    *pReserved56 = 0;
    *pElementCount = (uint16_t)count;
    return 1;
}

TARVIK_DRIVER_API int TARVIK_DRIVER_CALL Device_GetConvertFunctionIDs(const void* pInfo, const char* pszTextA,
                                                                      const char* pszTextB, uint8_t* pIDConvertRead,
                                                                      uint8_t* pIDConvertWrite) {
    uint32_t reg = 0, count = 0, code = 0;
    uint8_t convert = 0;
    (void)pInfo;
    /* The ID depends on the type text alone, for example 'F' for REAL and 0 for BIT. */
    if (pIDConvertRead == NULL || pIDConvertWrite == NULL ||
        !oldplc_parse(pszTextA, pszTextB, &reg, &count, &code, &convert)) {
        return 0;
    }
    *pIDConvertRead = convert;
    *pIDConvertWrite = convert;
    return 1;
}

TARVIK_DRIVER_API int TARVIK_DRIVER_CALL Device_GetConvertFunctions(void) { return 0; }
