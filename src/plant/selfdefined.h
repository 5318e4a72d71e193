// Self-defined data points: the definitions of every device's datpkt.set, their
// memory checked against an occupancy map of the self-defined area, and the check
// of a project data point against the definition it refers to. Messages only;
// nothing of this goes into the image.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class CDeviceReader;
class CTarvikApp;

// One definition line, parsed.
struct SelfDefinedDefinition {
    std::string strName;  // with "#S " for a device-local line
    std::string strType;  // trailing blanks removed
    int nByteAddress = 0;
    int nLength = 0;  // for "Bit": the bit number
    int nCount = 1;
    int nTextLength = 0;  // for "VText"
};

// Parses a definition line (old or segment form).
SelfDefinedDefinition ParseSelfDefined(std::string_view line);
// The normalized definition text: "%s|%d|%d|%d|%d" of type, byte address, length, count, text length.
std::string NormalizedSelfDefined(const SelfDefinedDefinition& d);

// The size in bytes of the self-defined area that the device configuration of the
// project environment's device gives; nothing without a device folder or a
// configuration (the fixed size applies then).
std::optional<std::int64_t> SelfDefinedAreaBytesOfDevice(const CTarvikApp& app);

class CSelfDefinedDatapoints {
public:
    static constexpr int kDefaultAreaWords = 11776;
    static constexpr int kBaseSegment = 81;
    // The largest occupancy map we build, whatever a device configuration claims.
    static constexpr int kMaxAreaWords = 1 << 24;

    // The area size in 4-byte words, from the device configuration's size in bytes
    // (nothing: no device configuration).
    void SetAreaBytes(std::optional<std::int64_t> areaBytes);
    int AreaWords() const { return m_nAreaWords; }

    // Reads the definitions of every device of the list (RG0040 and the out-of-range box).
    // `nDeviceOffset` is the device ID offset, taken off a device's resource ID for its number.
    void ReadDefinitions(const CDeviceReader& devices, std::uint32_t nDeviceOffset);
    // Reads the definitions of one device from its folder into its table.
    void ReadDevice(std::int16_t deviceNumber, const std::string& folder);
    // Checks a project data point's definition text against its device's definitions (RG0038, RG0039).
    void CheckReference(std::int16_t deviceNumber, std::string_view dataPointName, std::string_view definition);
    // Drops the definition tables.
    void Clear() { m_mapTables.clear(); }

    // Marks the memory of a definition in the occupancy map; false when it is out of
    // range (after the message box) or overlaps another.
    bool MarkMemory(const SelfDefinedDefinition& d);
    void ClearOccupancy() { m_anOccupancy.assign(static_cast<std::size_t>(m_nAreaWords), 0); }

    const std::map<std::int16_t, std::map<std::string, std::string>>& Tables() const { return m_mapTables; }

private:
    void Add(std::map<std::string, std::string>& table, std::string_view line);

    int m_nAreaWords = kDefaultAreaWords;
    std::vector<std::uint32_t> m_anOccupancy;
    std::map<std::int16_t, std::map<std::string, std::string>> m_mapTables;
};

}  // namespace tarvik
