/* The interface between the target-system compiler and a device driver plug-in.
 * A driver plug-in is a shared object that exports the four entry points below as
 * C functions; the compiler asks it, data point by data point, for the target view. */
#ifndef TARVIK_DRIVER_H
#define TARVIK_DRIVER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define TARVIK_DRIVER_API __declspec(dllexport)
#define TARVIK_DRIVER_CALL __stdcall
#else
#define TARVIK_DRIVER_API __attribute__((visibility("default")))
#define TARVIK_DRIVER_CALL
#endif

/* Size of the unit text buffer the compiler hands to the driver. */
#define TARVIK_DRIVER_UNIT_TEXT_SIZE 22u

/* Text lengths of 0x2000 and above in TargetType: code - 0x2000 bytes of text. */
#define TARVIK_TARGET_TEXT_BASE 0x2000u

/* The driver information block, filled by Device_DataPointInfoEx. The compiler clears
 * it, sets cbSize to sizeof(TarvikDriverInfo), pszUnitText to a buffer of
 * TARVIK_DRIVER_UNIT_TEXT_SIZE characters and cbUnitText to that size before the call.
 * A driver must refuse (return 0) a block whose cbSize is smaller than it expects.
 * On a 32-bit platform the block is 144 bytes with the offsets given on each line; on
 * a 64-bit platform the text pointer takes 8 bytes and the fields after it move by 4. */
typedef struct TarvikDriverInfo {
    uint32_t cbSize;          /*   0 size of the block */
    uint8_t AddressMode;      /*   4 address mode of the data point */
    uint8_t abReserved5[3];   /*   5 */
    uint32_t PhysAddress;     /*   8 physical address */
    uint32_t OnlineType;      /*  12 the driver's view of the data type */
    uint32_t TargetType;      /*  16 data type in the device */
    uint16_t AccessType;      /*  20 access type proposed by the driver */
    uint16_t wReserved22;     /*  22 */
    uint32_t dwReserved24;    /*  24 free for the driver, not used by the compiler */
    uint32_t dwReserved28;    /*  28 free for the driver, not used by the compiler */
    uint32_t SigMin;          /*  32 default SigMin */
    uint32_t SigMax;          /*  36 default SigMax */
    uint32_t MeasMin;         /*  40 default MeasMin */
    uint32_t MeasMax;         /*  44 default MeasMax */
    char* pszUnitText;        /*  48 unit text buffer (the compiler does not use the text) */
    uint32_t cbUnitText;      /*  52 size of that buffer */
    uint32_t dwReserved56;    /*  56 free for the driver, not used by the compiler */
    uint16_t ElementCount;    /*  60 element count (1 for a scalar) */
    uint16_t wReserved62;     /*  62 */
    uint32_t dwReserved64;    /*  64 */
    uint32_t FirstIndex;      /*  68 first index of the data point's address range */
    uint32_t LastIndex;       /*  72 last index of the data point's address range */
    uint32_t adwReserved76[12]; /* 76 */
    uint32_t BlockArea;       /* 124 memory area; data points of different areas never share a block */
    uint32_t BlockEnable;     /* 128 non-zero: the data point may be read as part of a block */
    int32_t BlockMaxGap;      /* 132 largest gap in address units, negative = unlimited */
    int32_t BlockMaxLength;   /* 136 largest block length in address units, 0 = no blocks */
    int32_t BlockUnitSize;    /* 140 bytes per address unit, 0 = bit addressing */
} TarvikDriverInfo;

/* 1. The extended data point information. pszTextB and pszTextA are the driver argument
 * texts of the data point as the project gives them. Returns non-zero on success. */
typedef int(TARVIK_DRIVER_CALL* PFN_Device_DataPointInfoEx)(const char* pszTextB, const char* pszTextA,
                                                           TarvikDriverInfo* pInfo);

/* 2. The older form, used only when a driver has no Device_DataPointInfoEx. pInfo is the
 * project's data point information proper (opaque to the compiler). The outputs land in
 * the same fields as with the extended form; the address range and the block parameters
 * stay 0. The last argument is always 0. */
typedef int(TARVIK_DRIVER_CALL* PFN_Device_DataPointInfo)(
    const void* pInfo, const char* pszDllName, const char* pszNode, const char* pszTextA, const char* pszTextB,
    uint8_t* pAddressMode, uint32_t* pPhysAddress, uint32_t* pOnlineType, uint32_t* pTargetType,
    uint16_t* pAccessType, uint32_t* pReserved24, uint32_t* pReserved28, uint32_t* pSigMin, uint32_t* pSigMax,
    uint32_t* pMeasMin, uint32_t* pMeasMax, char* pszUnitText, uint32_t cbUnitText, uint32_t* pReserved56,
    uint16_t* pElementCount, uint32_t dwZero);

/* 3. The conversion function IDs for reading and writing the data point. */
typedef int(TARVIK_DRIVER_CALL* PFN_Device_GetConvertFunctionIDs)(const void* pInfo, const char* pszTextA,
                                                                 const char* pszTextB, uint8_t* pIDConvertRead,
                                                                 uint8_t* pIDConvertWrite);

/* 4. The conversion functions of the driver, for the panel's runtime tools. The compiler
 * requires the export but never calls it; its signature is the driver's own. */
typedef int(TARVIK_DRIVER_CALL* PFN_Device_GetConvertFunctions)(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(offsetof(TarvikDriverInfo, PhysAddress) == 8, "driver info layout");
static_assert(offsetof(TarvikDriverInfo, MeasMax) == 44, "driver info layout");
static_assert(offsetof(TarvikDriverInfo, pszUnitText) == 48, "driver info layout");
static_assert(sizeof(void*) != 4 || sizeof(TarvikDriverInfo) == 144, "driver info layout (32-bit)");
static_assert(sizeof(void*) != 8 || offsetof(TarvikDriverInfo, BlockUnitSize) == 144, "driver info layout (64-bit)");
#else
_Static_assert(offsetof(TarvikDriverInfo, pszUnitText) == 48, "driver info layout");
#endif

#endif /* TARVIK_DRIVER_H */
