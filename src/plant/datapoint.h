// The data point section: one type-3 container with an entry per data point (28
// bytes, 68 with the attribute part) and one type-19 container with the extension
// records of the read blocks. Collects the data point names for the sections after
// it (the result of its collection) and registers the logical IDs.
#pragma once

#include "image/container.h"
#include "image/section.h"
#include "plant/datapoint_entry.h"
#include "plant/driver_binder.h"
#include "plant/selfdefined.h"
#include "services/project_types.h"
#include "support/text_map.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

class CDeviceReader;
class CTarvikApp;
class ProjectModel;
class CLogIDTableReader;

// A data point as the project delivers it: the fields of the data point structure
// (the fields of scope kInRecord of the data point field table).
using DataPointFields = ProjectDataPoint;

// What the data point section asks of the project: the data points in order
// (first = 1, then 0; 0 while one is delivered) and the information by name.
struct DataPointSource {
    std::function<int(int first, DataPointFields& out)> getDataPoint;
    DataPointInfoSource getInfo;
    std::size_t nCount = 0;  // how many getDataPoint delivers, where known (the window's progress)
};
// The data points and their information as the project's tables deliver them.
DataPointSource ProjectDataPointSource(ProjectModel& project);

class CDatapoint {
public:
    DatapointEntry m_Entry;
    DatapointAttributes m_Attributes;
    DatapointBlockInfo m_BlockInfo;
    std::uint32_t m_nResourceId = 0;
    DriverBlockParams m_Block;  // area, block enable, maximum gap, maximum block length, unit size

    // Bytes of the entry in the type-3 container.
    std::size_t EntryLength() const { return m_Entry.bAttributes ? 68 : 28; }
};

// The attribute flag of an entry (1 when the 40-byte attribute part is written).
std::uint8_t AttributeFlag(const DatapointEntry& entry, const DatapointAttributes& attributes);
// The size of a data point in address units, for the block grouping.
std::uint16_t DatapointUnits(const CDatapoint& dp);
// Groups one sorted block list (indices into `points`) into read blocks.
void GroupReadBlocks(std::vector<CDatapoint>& points, const std::vector<std::size_t>& list);

// What the data point section hands to the sections after it: resource ID ("%ld")
// -> name, and -> description, iterated in the order of the keys.
struct DataPointNames {
    CTextMap mapNames;
    CTextMap mapDescriptions;
};

// The section reads the record header template, the ID offsets and the device
// settings file of the application object it is given; the run gives it the
// devices and the project it collects from.
class CDatapointReader final : public CSectionGenerator {
public:
    static constexpr std::uint16_t kTypeCode = RES_TYPE_DATAPOINT_TABLE;
    static constexpr std::uint16_t kBlockTypeCode = RES_TYPE_DATAPOINT_EXTENSION_TABLE;
    static constexpr std::uint32_t kExtensionLength = 24;

    CDatapointReader(const CTarvikApp& app, CLogIDTableReader* logIds, const CDeviceReader* devices = nullptr,
                     ProjectModel* project = nullptr)
        : m_app(app), m_pLogIds(logIds), m_pDevices(devices), m_pProject(project) {}

    // Reads every data point of the project given at construction, given the devices
    // given at construction; 0 without them.
    int Generate() override;
    // Reads every data point through the binder; 1 on completion, 0 when it stopped
    // at an invalid data point.
    int Generate(const CDeviceReader& devices, const DataPointSource& source);
    // The same over the project's data point table.
    int Generate(const CDeviceReader& devices, ProjectModel& project);

    std::uint32_t Size() const override;
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override;

    std::uint32_t HighestDataPointId() const { return m_nHighestId; }
    // The names of the data points generated (the result for the sections after it).
    const DataPointNames& Names() const { return m_Names; }
    DataPointNames TakeNames() { return std::move(m_Names); }
    const std::vector<CDatapoint>& Datapoints() const { return m_aDatapoints; }
    CSelfDefinedDatapoints& SelfDefined() { return m_SelfDefined; }

private:
    std::size_t ExtensionCount() const;

    std::uint32_t m_nHighestId = 0;
    const CTarvikApp& m_app;
    CLogIDTableReader* m_pLogIds;
    const CDeviceReader* m_pDevices;
    ProjectModel* m_pProject;
    DataPointNames m_Names;
    std::vector<CDatapoint> m_aDatapoints;
    CSelfDefinedDatapoints m_SelfDefined;
};

}  // namespace tarvik
