// The parts of a data point as the data point section writes them: the 28-byte
// entry, the 40-byte attribute part, the block info of the extension record, and
// the five block parameters that the driver reports.
#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

// The data point entry of the type-3 container, field by field (written in datapoint.cpp).
struct DatapointEntry {
    std::uint32_t nResourceId = 0;        // 0
    std::uint32_t nDeviceResourceId = 0;  // 4
    std::uint16_t OnlineType = 0;         // 8
    std::uint16_t TargetType = 0;         // 10
    std::uint8_t IDConvertRead = 0;       // 12
    std::uint8_t IDConvertWrite = 0;      // 13
    std::uint16_t nAddressSpan = 0;       // 14
    std::uint32_t eValue = 0;             // 16
    std::uint32_t PhysAddress = 0;        // 20
    std::uint16_t AccessType = 0;         // 24
    std::uint8_t AddressMode = 0;         // 26
    std::uint8_t bAttributes = 0;         // 27
};

// The optional attribute part that follows an entry whose attribute flag is 1.
struct DatapointAttributes {
    std::uint32_t SigMin = 0;          // 0
    std::uint32_t SigMax = 0;          // 4
    std::uint32_t MeasMin = 0;         // 8
    std::uint32_t MeasMax = 0;         // 12
    std::uint16_t nElementCount = 0;   // 16
    std::string strUnit;               // 18, char[22]
};

// The payload of a data point extension record (type 19).
struct DatapointBlockInfo {
    std::uint32_t nBlockStart = 0;   // 12
    std::uint16_t nOffset = 0;       // 16
    std::uint16_t nBlockLength = 0;  // 18
    std::uint8_t nUnitSize = 0;      // 20
};

// The driver's block parameters of a data point (0 with the older entry point).
struct DriverBlockParams {
    std::uint32_t nArea = 0;
    std::uint32_t nBlockEnable = 0;
    std::int32_t nMaxGap = 0;
    std::int32_t nMaxBlockLength = 0;
    std::int32_t nUnitSize = 0;
};

}  // namespace tarvik
