/* A driver that lacks one of the entry points the compiler requires (which one is
 * chosen when it is built); every entry point it has accepts any data point, except
 * that the CVFAIL build has all four and refuses every conversion, and the WAYWARD
 * build has all four and answers with what address text A asks for:
 * "<TargetType> <first index> <last index>" in decimal. */
#include "tarvik_driver.h"

#ifdef RESULTS_FROM_TEXT_A
/* The next decimal number of *pp (blanks before it skipped); 0 when there is none. */
static uint32_t next_number(const char** pp) {
    const char* p = *pp;
    uint32_t v = 0;
    while (*p == ' ') {
        ++p;
    }
    while (*p >= '0' && *p <= '9') {
        v = v * 10u + (uint32_t)(*p - '0');
        ++p;
    }
    *pp = p;
    return v;
}
#endif

#ifndef WITHOUT_DATA_POINT_INFO
TARVIK_DRIVER_API int TARVIK_DRIVER_CALL Device_DataPointInfoEx(const char* pszTextB, const char* pszTextA,
                                                                TarvikDriverInfo* pInfo) {
    (void)pszTextB;
    (void)pszTextA;
    if (pInfo == 0 || pInfo->cbSize < sizeof(TarvikDriverInfo)) {
        return 0;
    }
    pInfo->OnlineType = 16;
    pInfo->TargetType = 16;
    pInfo->ElementCount = 1;
#ifdef RESULTS_FROM_TEXT_A
    if (pszTextA != 0) {
        const char* p = pszTextA;
        pInfo->TargetType = next_number(&p);
        pInfo->FirstIndex = next_number(&p);
        pInfo->LastIndex = next_number(&p);
    }
#endif
    return 1;
}
#endif

#ifndef WITHOUT_CONVERT_FUNCTION_IDS
TARVIK_DRIVER_API int TARVIK_DRIVER_CALL Device_GetConvertFunctionIDs(const void* pInfo, const char* pszTextA,
                                                                      const char* pszTextB, uint8_t* pIDConvertRead,
                                                                      uint8_t* pIDConvertWrite) {
    (void)pInfo;
    (void)pszTextA;
    (void)pszTextB;
    if (pIDConvertRead == 0 || pIDConvertWrite == 0) {
        return 0;
    }
#ifdef REFUSE_CONVERT_FUNCTION_IDS
    *pIDConvertRead = 'X';
    *pIDConvertWrite = 'X';
    return 0;
#endif
    *pIDConvertRead = 0;
    *pIDConvertWrite = 0;
    return 1;
}
#endif

#ifndef WITHOUT_CONVERT_FUNCTIONS
TARVIK_DRIVER_API int TARVIK_DRIVER_CALL Device_GetConvertFunctions(void) { return 0; }
#endif
