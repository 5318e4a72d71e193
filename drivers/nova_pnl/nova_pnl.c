/* NOVA_PNL: sample driver of the panel's own memory. Address text A: PW<word>[,<count>]
 * with the word 0-4095 and the count 1-100; type text B as in sample_parse.h. Its
 * conversions are 'K' (the panel's node conversion), which the compiler clears for a
 * data point on the panel's own node. No block reading. The same source builds the
 * panel drivers of other families (VX_BOARD, TWINS), with the conversion ID given by
 * NODE_CONVERSION. */
#include <string.h>

#include "sample_parse.h"
#include "tarvik_driver.h"

#ifndef NODE_CONVERSION
#define NODE_CONVERSION 'K'
#endif

static int nova_parse(const char* textA, const char* textB, uint32_t* word, uint32_t* count, uint32_t* code,
                      uint32_t* bytes) {
    const char* p;
    uint8_t convert = 0;
    if (textA == NULL || textB == NULL || !sp_type(textB, code, bytes, &convert)) {
        return 0;
    }
    p = sp_skip_blanks(textA);
    if (!sp_keyword(p, "PW", &p) || !sp_number(&p, 4095, word)) {
        return 0;
    }
    *count = 1;
    if (*p == ',' && (++p, !sp_number(&p, 100, count) || *count == 0)) {
        return 0;
    }
    return *sp_skip_blanks(p) == 0;
}

TARVIK_DRIVER_API int TARVIK_DRIVER_CALL Device_DataPointInfoEx(const char* pszTextB, const char* pszTextA,
                                                                TarvikDriverInfo* pInfo) {
    uint32_t word = 0, count = 0, code = 0, bytes = 0;
    if (pInfo == NULL || pInfo->cbSize < sizeof(TarvikDriverInfo) ||
        !nova_parse(pszTextA, pszTextB, &word, &count, &code, &bytes)) {
        return 0;
    }
    pInfo->AddressMode = 0x10;
    pInfo->PhysAddress = word;
    pInfo->OnlineType = code;
    pInfo->TargetType = code;
    pInfo->AccessType = 3;
    pInfo->ElementCount = (uint16_t)count;
    pInfo->FirstIndex = word;
    pInfo->LastIndex = word + (bytes * count + 1u) / 2u - 1u;
    return 1;
}

TARVIK_DRIVER_API int TARVIK_DRIVER_CALL Device_GetConvertFunctionIDs(const void* pInfo, const char* pszTextA,
                                                                      const char* pszTextB, uint8_t* pIDConvertRead,
                                                                      uint8_t* pIDConvertWrite) {
    uint32_t word = 0, count = 0, code = 0, bytes = 0;
    (void)pInfo;
    if (pIDConvertRead == NULL || pIDConvertWrite == NULL ||
        !nova_parse(pszTextA, pszTextB, &word, &count, &code, &bytes)) {
        return 0;
    }
    *pIDConvertRead = (uint8_t)(NODE_CONVERSION);
    *pIDConvertWrite = (uint8_t)(NODE_CONVERSION);
    return 1;
}

TARVIK_DRIVER_API int TARVIK_DRIVER_CALL Device_GetConvertFunctions(void) { return 0; }
