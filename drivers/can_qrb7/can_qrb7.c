/* CAN_QRB7: sample driver of the CAN network. Address text A: <index>.<sub>[,<count>]
 * with the object index 0-65535, the sub-index 0-255 and the count 1-1000; type text B
 * as in sample_parse.h, or BLOCK: a domain object of bytes with the target type 0x100.
 * The physical address is index x 256 + sub-index; the nodes are little-endian, so no
 * value needs a conversion except REAL ('F'). No block reading. */
#include "sample_parse.h"
#include "tarvik_driver.h"

typedef struct CanObject {
    uint32_t index;
    uint32_t sub;
    uint32_t count;
    uint32_t code;
    uint32_t bytes; /* per element */
} CanObject;

#define CAN_TARGET_DOMAIN 0x100u

/* The type text: BLOCK, or one of sample_parse.h. */
static int can_type(const char* textB, CanObject* out) {
    const char* rest;
    uint8_t convert = 0;
    if (sp_keyword(sp_skip_blanks(textB), "BLOCK", &rest) && *sp_skip_blanks(rest) == 0) {
        out->code = CAN_TARGET_DOMAIN;
        out->bytes = 1;
        return 1;
    }
    return sp_type(textB, &out->code, &out->bytes, &convert);
}

static int can_parse(const char* textA, const char* textB, CanObject* out) {
    const char* p;
    if (textA == NULL || textB == NULL || !can_type(textB, out)) {
        return 0;
    }
    p = sp_skip_blanks(textA);
    if (!sp_number(&p, 65535, &out->index) || *p != '.') {
        return 0;
    }
    ++p;
    if (!sp_number(&p, 255, &out->sub)) {
        return 0;
    }
    out->count = 1;
    if (*p == ',' && (++p, !sp_number(&p, 1000, &out->count) || out->count == 0)) {
        return 0;
    }
    return *sp_skip_blanks(p) == 0;
}

TARVIK_DRIVER_API int TARVIK_DRIVER_CALL Device_DataPointInfoEx(const char* pszTextB, const char* pszTextA,
                                                                TarvikDriverInfo* pInfo) {
    CanObject o;
    if (pInfo == NULL || pInfo->cbSize < sizeof(TarvikDriverInfo) || !can_parse(pszTextA, pszTextB, &o)) {
        return 0;
    }
    pInfo->AddressMode = 0x20;
    pInfo->PhysAddress = o.index * 256u + o.sub;
    pInfo->OnlineType = o.code;
    pInfo->TargetType = o.code;
    pInfo->AccessType = 3;
    pInfo->ElementCount = (uint16_t)o.count;
    pInfo->FirstIndex = o.sub;
    pInfo->LastIndex = o.sub + o.count - 1u;
    return 1;
}

TARVIK_DRIVER_API int TARVIK_DRIVER_CALL Device_GetConvertFunctionIDs(const void* pInfo, const char* pszTextA,
                                                                      const char* pszTextB, uint8_t* pIDConvertRead,
                                                                      uint8_t* pIDConvertWrite) {
    CanObject o;
    (void)pInfo;
    if (pIDConvertRead == NULL || pIDConvertWrite == NULL || !can_parse(pszTextA, pszTextB, &o)) {
        return 0;
    }
    *pIDConvertRead = o.code == 128 ? 'F' : 0;
    *pIDConvertWrite = *pIDConvertRead;
    return 1;
}

TARVIK_DRIVER_API int TARVIK_DRIVER_CALL Device_GetConvertFunctions(void) {
    return 0;
}
