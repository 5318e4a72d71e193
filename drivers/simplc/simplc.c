/* SIMPLC: sample driver of a byte-addressed controller with four memory areas.
 * Address text A: <area><word>[.<bit>][,<count>] with the area D, M, I or Q, the word
 * 0-32767 (byte address = 2 x word), the bit 0-15 and the count 1-1000; type text B
 * as in sample_parse.h. Data points of one area may be read together in blocks. */
#include <string.h>

#include "sample_parse.h"
#include "tarvik_driver.h"

typedef struct SimplcAddress {
    uint32_t area;      /* 1 D, 2 M, 3 I, 4 Q */
    uint32_t byteAddr;  /* first byte of the data point */
    uint32_t bit;       /* bit number inside the word, for BIT */
    uint32_t count;     /* element count */
    uint32_t code;      /* type code */
    uint32_t bytes;     /* bytes taken by all elements */
    uint8_t convert;    /* conversion function ID */
} SimplcAddress;

static const char kAreas[] = "DMIQ";

/* Parses the address and the type text; 0 for anything malformed or out of range. */
static int simplc_parse(const char* textA, const char* textB, SimplcAddress* out) {
    const char* p;
    const char* area;
    uint32_t word = 0, bit = 0, count = 1, elementBytes = 0;
    if (textA == NULL || textB == NULL) {
        return 0;
    }
    memset(out, 0, sizeof *out);
    if (!sp_type(textB, &out->code, &elementBytes, &out->convert)) {
        return 0;
    }
    p = sp_skip_blanks(textA);
    area = (*p != 0) ? strchr(kAreas, sp_upper(*p)) : NULL;
    if (area == NULL) {
        return 0;
    }
    ++p;
    if (!sp_number(&p, 32767, &word)) {
        return 0;
    }
    if (*p == '.') {
        ++p;
        if (out->code != 4 || !sp_number(&p, 15, &bit)) {
            return 0;
        }
    }
    if (*p == ',') {
        ++p;
        if (!sp_number(&p, 1000, &count) || count == 0) {
            return 0;
        }
    }
    if (*sp_skip_blanks(p) != 0) {
        return 0;
    }
    out->area = (uint32_t)(area - kAreas) + 1u;
    out->bit = bit;
    out->count = count;
    out->byteAddr = word * 2u + (out->code == 4 ? bit / 8u : 0u);
    out->bytes = out->code == 4 ? ((bit % 8u) + count + 7u) / 8u : elementBytes * count;
    if (out->byteAddr + out->bytes > 65536u) {
        return 0;
    }
    return 1;
}

TARVIK_DRIVER_API int TARVIK_DRIVER_CALL Device_DataPointInfoEx(const char* pszTextB, const char* pszTextA,
                                                                TarvikDriverInfo* pInfo) {
    SimplcAddress a;
    if (pInfo == NULL || pInfo->cbSize < sizeof(TarvikDriverInfo) || !simplc_parse(pszTextA, pszTextB, &a)) {
        return 0;
    }
    pInfo->AddressMode = (uint8_t)a.area;
    pInfo->PhysAddress = a.byteAddr;
    pInfo->OnlineType = a.code;
    pInfo->TargetType = a.code;
    pInfo->AccessType = a.area == 3 ? 1 : 3; /* inputs are read only */
    pInfo->dwReserved24 = a.bit % 8u;
    if (a.code == 16) {
        pInfo->SigMax = 0xFFFF;
        pInfo->MeasMax = 0xFFFF;
    } else if (a.code == 8) {
        pInfo->SigMin = 0xFFFF8000u;
        pInfo->SigMax = 0x7FFF;
    }
    sp_copy_text(pInfo->pszUnitText, pInfo->cbUnitText < TARVIK_DRIVER_UNIT_TEXT_SIZE ? pInfo->cbUnitText
                                                                                   : TARVIK_DRIVER_UNIT_TEXT_SIZE,
                 "");
    pInfo->ElementCount = (uint16_t)a.count;
    pInfo->FirstIndex = a.byteAddr;
    pInfo->LastIndex = a.byteAddr + a.bytes - 1u;
    pInfo->BlockArea = a.area;
    pInfo->BlockEnable = 1;
    pInfo->BlockMaxGap = 8;
    pInfo->BlockMaxLength = 64;
    pInfo->BlockUnitSize = 1;
    return 1;
}

TARVIK_DRIVER_API int TARVIK_DRIVER_CALL Device_GetConvertFunctionIDs(const void* pInfo, const char* pszTextA,
                                                                      const char* pszTextB, uint8_t* pIDConvertRead,
                                                                      uint8_t* pIDConvertWrite) {
    SimplcAddress a;
    (void)pInfo;
    if (pIDConvertRead == NULL || pIDConvertWrite == NULL || !simplc_parse(pszTextA, pszTextB, &a)) {
        return 0;
    }
    *pIDConvertRead = a.convert;
    *pIDConvertWrite = a.convert;
    return 1;
}

/* The runtime tools' conversion table: this driver converts with the panel's built-in functions. */
TARVIK_DRIVER_API int TARVIK_DRIVER_CALL Device_GetConvertFunctions(void) { return 0; }

/* Which of the two builds this is (for diagnostics). */
TARVIK_DRIVER_API const char* SampleDriver_FileName(void) { return SIMPLC_FILE; }
