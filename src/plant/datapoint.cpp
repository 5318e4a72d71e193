// The data point section: the entry and extension record layouts, the attribute
// flag, the data point sizes and read block grouping, Generate, Size and Write.
#include "plant/datapoint.h"

#include "app/tarvik_app.h"
#include "plant/device.h"
#include "plant/logid_table.h"
#include "plant/plant_record.h"
#include "plant/plant_settings.h"
#include "platform/le.h"
#include "services/atodb4.h"
#include "services/localisation.h"
#include "services/project_model.h"
#include "support/fixed_field.h"
#include "ui/log_model.h"

#include <fmt/printf.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>

namespace tarvik {

namespace {

constexpr int kGeneratedDataPoints = 10055;  // "Generierte Datenpunkte :"
constexpr int kInvalidDataPoint = 10146;     // "ungültiger Datenpunkt '%s' !"
constexpr std::int32_t kInvalidDataPointCode = 2;

constexpr std::uint8_t kLogIdKindDataPoint = RES_TYPE_DATAPOINT_TABLE;

// The data point entry (28 bytes) and, with the flag, its attribute part (40 bytes).
void WriteEntry(LeWriter& w, std::size_t o, const CDatapoint& dp) {
    const DatapointEntry& e = dp.m_Entry;
    w.u32(o + 0, e.nResourceId);        // resource ID
    w.u32(o + 4, e.nDeviceResourceId);  // device resource ID
    w.u16(o + 8, e.OnlineType);         // OnlineType
    w.u16(o + 10, e.TargetType);        // TargetType
    w.u8(o + 12, e.IDConvertRead);      // IDConvertRead
    w.u8(o + 13, e.IDConvertWrite);     // IDConvertWrite
    w.u16(o + 14, e.nAddressSpan);      // address span
    w.u32(o + 16, e.eValue);            // eValue
    w.u32(o + 20, e.PhysAddress);       // PhysAddress
    w.u16(o + 24, e.AccessType);        // AccessType
    w.u8(o + 26, e.AddressMode);        // AddressMode
    w.u8(o + 27, e.bAttributes);        // attribute flag
    // The entry ends after 28 bytes here, or after 68 with the attribute part. Write advances by
    // EntryLength, which has to give the same figure, or the following entries shift.
    if (e.bAttributes == 0) {
        return;
    }
    const DatapointAttributes& a = dp.m_Attributes;
    w.u32(o + 28 + 0, a.SigMin);                          // SigMin
    w.u32(o + 28 + 4, a.SigMax);                          // SigMax
    w.u32(o + 28 + 8, a.MeasMin);                         // MeasMin
    w.u32(o + 28 + 12, a.MeasMax);                        // MeasMax
    w.u16(o + 28 + 16, a.nElementCount);                  // element count
    // The unit starts at byte 46 of the entry, and its 22 bytes complete the 68.
    CopyFixedField(w, o + 28 + 18, a.strUnit, 22, true);  // Unit
}

// A data point extension record (24 bytes, header included).
void WriteExtension(LeWriter& w, std::size_t o, const std::array<std::uint8_t, 12>& hdr, const CDatapoint& dp) {
    // The header takes the first 12 bytes, and its length field holds the full 24, not just the
    // payload.
    WriteRecordHeader(w, o, hdr, dp.m_nResourceId, CDatapointReader::kBlockTypeCode,
                      CDatapointReader::kExtensionLength);
    w.u32(o + 12, dp.m_BlockInfo.nBlockStart);   // block start
    w.u16(o + 16, dp.m_BlockInfo.nOffset);       // offset in the block
    w.u16(o + 18, dp.m_BlockInfo.nBlockLength);  // block length
    w.u8(o + 20, dp.m_BlockInfo.nUnitSize);      // unit size
    // Pads bytes 21 to 23, so that the record reaches 24 bytes with defined content.
    w.fill(o + 21, 3, 0);                        // 0
}

// Types outside this list, such as 256, 4096 or those from 0x2000 up, make AttributeFlag demand
// the attribute part whatever the other values are.
bool IsPlainType(std::uint16_t t) {
    switch (t) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 32:
        case 64:
        case 128:
        case 512:
        case 1024:
            return true;
        default:
            return false;
    }
}

// A limit value is not zero at the width of its type.
bool LimitNotZero(std::uint16_t type, std::uint32_t v) {
    switch (type) {
        case 1:
        case 2:
        case 4:
            // Only the low byte counts for these types: 0x100 is treated as zero.
            return (v & 0xFFu) != 0;
        case 8:
        case 16:
            return (v & 0xFFFFu) != 0;
        case 128:
            // The comparison is by value and not by bits, so negative zero (0x80000000) also
            // counts as zero.
            return !(std::bit_cast<float>(v) == 0.0f);  // not a number counts as not zero
        default:
            return v != 0;
    }
}

}  // namespace

// The attribute part can be left out only if it would say nothing: no unit, exactly one element, a
// plain type and four zero limits. An element count of 0 also sets the flag, since DatapointUnits
// assumes 1 when the part is absent. Type and attributes must be filled in before the call.
std::uint8_t AttributeFlag(const DatapointEntry& entry, const DatapointAttributes& a) {
    const std::uint16_t type = entry.OnlineType;
    const bool any = !a.strUnit.empty() || a.nElementCount != 1 || !IsPlainType(type) || LimitNotZero(type, a.SigMin) ||
                     LimitNotZero(type, a.SigMax) || LimitNotZero(type, a.MeasMin) || LimitNotZero(type, a.MeasMax);
    return any ? 1 : 0;
}

// Gives the length of a data point in the address units of its device, rounded up to whole units.
// A unit size of 0 means that the result is in bits. Both the type and the attribute flag of the
// entry must already be final.
std::uint16_t DatapointUnits(const CDatapoint& dp) {
    const std::int64_t count = dp.m_Entry.bAttributes ? dp.m_Attributes.nElementCount : 1;
    const std::int64_t unit = dp.m_Block.nUnitSize;
    const std::uint16_t type = dp.m_Entry.OnlineType;
    // Type 4 counts single bits, so its elements share units: with 2-byte units, 17 elements need
    // (17 + 15) / 16 = 2 units.
    if (type == 4) {
        if (unit == 0) {
            return static_cast<std::uint16_t>(count);
        }
        const std::int64_t bitsPerUnit = unit * 8;
        return static_cast<std::uint16_t>((count + bitsPerUnit - 1) / bitsPerUnit);
    }
    // Stays at 4 for the types not named below.
    std::int64_t bytesPerElement = 4;
    if (type == 1 || type == 2 || type == 256) {
        bytesPerElement = 1;
    } else if (type == 8 || type == 16) {
        bytesPerElement = 2;
    } else if (type == 4096) {
        bytesPerElement = 3;
    } else if (type >= 0x2000) {
        // For these types the target type carries the byte length above 0x2000: 0x200A gives 10
        // bytes per element.
        bytesPerElement = static_cast<std::uint16_t>(dp.m_Entry.TargetType - 0x2000);
    }
    const std::uint16_t total = static_cast<std::uint16_t>(bytesPerElement * count);
    if (unit == 0) {
        return static_cast<std::uint16_t>(total * 8);
    }
    // Rounds up: three bytes in 2-byte units take (3 + 1) / 2 = 2 units.
    return static_cast<std::uint16_t>((total + unit - 1) / unit);
}

// Walks the list once and either adds a point to the open block or starts a new one. The list must
// hold the points of one device, sorted by area and then address: only the open block is
// considered, and offsets are computed as unsigned differences from its start.
void GroupReadBlocks(std::vector<CDatapoint>& points, const std::vector<std::size_t>& list) {
    std::optional<std::uint32_t> curArea;
    std::optional<std::int32_t> curUnit;
    std::uint32_t curStart = 0;
    std::uint16_t curLength = 0;
    std::size_t head = 0;  // position in `list` of the current block's first member
    std::size_t members = 0;
    auto close = [&](std::size_t end) {
        // The length is written only for blocks of two or more, and only at the end, because each
        // new member can still extend it. A lone point keeps its length untouched, which Generate
        // uses to recognise it.
        if (members >= 2) {
            for (std::size_t i = head; i < end; ++i) {
                points[list[i]].m_BlockInfo.nBlockLength = curLength;
            }
        }
    };
    for (std::size_t pos = 0; pos < list.size(); ++pos) {
        CDatapoint& dp = points[list[pos]];
        const std::uint32_t addr = dp.m_Entry.PhysAddress;
        const std::uint16_t size = DatapointUnits(dp);
        // A point joins if unit size and area match, its end stays within the maximum block length
        // and the gap before it is small enough. With a block at 100 of length 4, a maximum length
        // of 32 and a gap of 2, address 106 joins if it ends by 132, and 107 opens a new block. A
        // negative maximum gap lifts the gap limit. An empty curUnit makes the first point open a
        // block.
        const bool joins =
            curUnit && *curUnit == dp.m_Block.nUnitSize && *curArea == dp.m_Block.nArea &&
            size + addr <= curStart + static_cast<std::uint32_t>(dp.m_Block.nMaxBlockLength) &&
            (dp.m_Block.nMaxGap < 0 || addr <= curStart + curLength + static_cast<std::uint32_t>(dp.m_Block.nMaxGap));
        if (joins) {
            dp.m_BlockInfo.nBlockStart = curStart;
            dp.m_BlockInfo.nOffset = static_cast<std::uint16_t>(addr - curStart);
            dp.m_BlockInfo.nUnitSize = static_cast<std::uint8_t>(*curUnit);
            // A member may lie inside the range already covered, so the length never shrinks: in a
            // block of length 10 at 100, a point at 102 of size 2 reaches only 4, and 10 stays.
            curLength = std::max(curLength, static_cast<std::uint16_t>(size + addr - curStart));
            ++members;
            continue;
        }
        // The finished block must be closed before head, length and member count are overwritten
        // for the new one.
        close(pos);
        dp.m_BlockInfo.nBlockStart = addr;
        dp.m_BlockInfo.nOffset = 0;
        dp.m_BlockInfo.nUnitSize = static_cast<std::uint8_t>(dp.m_Block.nUnitSize);
        curArea = dp.m_Block.nArea;
        curUnit = dp.m_Block.nUnitSize;
        curStart = addr;
        curLength = size;
        head = pos;
        members = 1;
    }
    // No further point follows to close the last block, so it is closed here.
    close(list.size());
}

int CDatapointReader::Generate() {
    if (m_pDevices == nullptr || m_pProject == nullptr) {
        return 0;
    }
    return Generate(*m_pDevices, *m_pProject);
}

int CDatapointReader::Generate(const CDeviceReader& devices, const DataPointSource& source) {
    AddProgressLine(LocalString(kGeneratedDataPoints));
    CDriverBinder binder(CDriverBinder::DriverFolderFromSettings());
    binder.SetPanelNode([this] { return ReadSettingString(m_app.m_strDeviceSet, "Connection", "Node", ""); });

    m_SelfDefined.SetAreaBytes(SelfDefinedAreaBytesOfDevice(m_app));
    m_SelfDefined.ReadDefinitions(devices, m_app.Offset(ResKind::Device));
    m_Names = {};
    m_aDatapoints.clear();
    m_aDatapoints.reserve(source.nCount);  // the count of the project (a hint: the array grows past it if need be)
    // One block list per device (by device resource ID, in order of first use):
    // indices into m_aDatapoints in arrival order, sorted after the last data point.
    struct BlockList {
        std::uint32_t nDeviceResourceId;
        std::vector<std::size_t> aMembers;
    };
    std::vector<BlockList> blockLists;
    const std::uint32_t dpOffset = m_app.Offset(ResKind::DataPoint);
    const std::uint32_t devOffset = m_app.Offset(ResKind::Device);

    DataPointFields f;
    std::size_t nDelivered = 0;
    for (int first = 1; source.getDataPoint && source.getDataPoint(first, f) == 0; first = 0) {
        ReportItemProgress(++nDelivered, source.nCount);
        DataPointInfoBytes info{};
        LeWriter(std::span<std::uint8_t>(info)).u32(0, kDataPointInfoSize);
        if (!source.getInfo || !source.getInfo(f.strName, info)) {
            AddMessage(LocalFormat(kInvalidDataPoint, f.strName), kInvalidDataPointCode,
                       ObjectContext("data point", static_cast<std::uint32_t>(f.nId), f.strName));
            m_SelfDefined.Clear();
            return 0;
        }
        const DataPointInfoFields infoFields = ReadDataPointInfoFields(info);
        if (!binder.Bind(f.nDevice, infoFields.strDllName)) {
            continue;
        }
        CDatapoint dp;
        // The driver step works on the information fetched above: once per data point.
        if (!binder.DriverStep(f.strName, info, infoFields, dp.m_Entry, dp.m_Attributes, dp.m_Block)) {
            continue;
        }
        DatapointEntry& e = dp.m_Entry;
        e.nResourceId = f.nId + dpOffset;
        e.nDeviceResourceId = static_cast<std::uint32_t>(f.nDevice) + devOffset;
        e.OnlineType = f.nType;
        e.eValue = atodb4(f.strEValue, f.nType);
        e.AccessType = f.nAccessType;
        DatapointAttributes& a = dp.m_Attributes;
        a.SigMin = atodb4(f.strSigMin, f.nType);
        a.SigMax = atodb4(f.strSigMax, f.nType);
        a.MeasMin = atodb4(f.strMeasMin, f.nType);
        a.MeasMax = atodb4(f.strMeasMax, f.nType);
        a.nElementCount = f.nElementCount;
        a.strUnit = f.strUnit;
        e.bAttributes = AttributeFlag(e, a);
        dp.m_nResourceId = e.nResourceId;
        m_nHighestId = std::max(m_nHighestId, dp.m_nResourceId);

        if (m_pLogIds != nullptr && m_pLogIds->Add(kLogIdKindDataPoint, f.nId, f.nLogicalId) == 0) {
            continue;
        }
        m_aDatapoints.push_back(dp);
        const std::size_t index = m_aDatapoints.size() - 1;

        if (dp.m_Block.nBlockEnable != 0 && dp.m_Block.nMaxBlockLength > 0 && f.nDevice >= 2) {
            auto list = std::find_if(blockLists.begin(), blockLists.end(),
                                     [&](const BlockList& l) { return l.nDeviceResourceId == e.nDeviceResourceId; });
            if (list == blockLists.end()) {
                blockLists.push_back({e.nDeviceResourceId, {}});
                list = blockLists.end() - 1;
            }
            list->aMembers.push_back(index);  // sorted once, after the last data point
        }

        const std::string key = std::to_string(static_cast<long>(dp.m_nResourceId));  // "%ld"
        // The keys mostly arrive in ascending order: appended at the end.
        m_Names.mapNames.Assign(key, f.strName);
        m_Names.mapDescriptions.Assign(key, f.strDescription);
        // "  ... (%d) %s": the ID as a signed 32-bit number, as %d prints it.
        AddProgressLine("  ... (" + std::to_string(static_cast<std::int32_t>(dp.m_nResourceId)) + ") " + f.strName);

        if (f.bSelfDefined && f.nDevice >= 2 && f.nDevice < static_cast<int>(devices.GetCount()) + 2) {
            m_SelfDefined.CheckReference(f.nDevice, f.strName, f.strDefinition);
        }
    }

    m_Names.mapNames.Compact();
    m_Names.mapDescriptions.Compact();

    // Each list by area, then address; members of equal keys stay in arrival order,
    // as if each had been inserted before the first member of a greater key.
    for (BlockList& list : blockLists) {
        std::stable_sort(list.aMembers.begin(), list.aMembers.end(), [&](std::size_t a, std::size_t b) {
            const CDatapoint& x = m_aDatapoints[a];
            const CDatapoint& y = m_aDatapoints[b];
            return std::make_pair(x.m_Block.nArea, x.m_Entry.PhysAddress) <
                   std::make_pair(y.m_Block.nArea, y.m_Entry.PhysAddress);
        });
    }
    // Only members of a block of two or more keep their block info.
    for (const BlockList& list : blockLists) {
        GroupReadBlocks(m_aDatapoints, list.aMembers);
        for (std::size_t i : list.aMembers) {
            if (m_aDatapoints[i].m_BlockInfo.nBlockLength == 0) {
                m_aDatapoints[i].m_BlockInfo = DatapointBlockInfo{};
            }
        }
    }
    m_SelfDefined.Clear();
    return 1;
}

namespace {

// Whether every text of the row reads back from the data point record as it is
// stored: ASCII (the same in every code page), no NUL byte, within the characters
// its field holds.
bool ReadsAsStored(const DataPointView& row) {
    // One pass: ASCII and no NUL.
    const auto plain = [](std::string_view text, std::size_t max) {
        return text.size() <= max && std::all_of(text.begin(), text.end(), [](char c) {
                   return c != '\0' && static_cast<unsigned char>(c) < 0x80;
               });
    };
    bool bPlain = true;
    ForEachField<DataPointView>([&](const auto& field, std::size_t) {
        using M = typename std::remove_cvref_t<decltype(field)>::Member;
        if constexpr (kTextMember<M>) {
            if (field.nScope & kInRecord)
                bPlain = bPlain && plain(row.*(field.member), field.nMaxChars);
        }
    });
    return bPlain;
}

}  // namespace

DataPointSource ProjectDataPointSource(ProjectModel& project) {
    DataPointSource source;
    source.nCount = static_cast<std::size_t>(std::max(project.GetDataPointCount(), 0));
    auto record = std::make_shared<DataPointRecord>();
    source.getDataPoint = [&project, record](int first, DataPointFields& f) {
        DataPointView row;
        const int result = project.GetDataPointFields(first, row);
        if (result != kDelivered) {
            return result;
        }
        if (ReadsAsStored(row)) {
            AssignFields(row, f, kInRecord);
            return result;
        }
        // A text the record cuts or converts: read back from the record, as the record has it.
        PackDataPoint(row, *record);
        UnpackDataPoint(*record, f);
        return result;
    };
    source.getInfo = [&project](const std::string& name, DataPointInfoBytes& bytes) {
        DataPointInfo info;
        info.setU32(0, DataPointInfo::kExpectedSize);
        if (project.GetDataPointInfoEx(name, info) != 0) {
            return false;
        }
        bytes = info.bytes;
        return true;
    };
    return source;
}

int CDatapointReader::Generate(const CDeviceReader& devices, ProjectModel& project) {
    return Generate(devices, ProjectDataPointSource(project));
}

// A block length above 0 marks a grouped point. Write uses the same test, and the two must stay
// alike, or the announced length no longer fits the records.
std::size_t CDatapointReader::ExtensionCount() const {
    return static_cast<std::size_t>(std::count_if(m_aDatapoints.begin(), m_aDatapoints.end(),
                                                  [](const CDatapoint& d) { return d.m_BlockInfo.nBlockLength > 0; }));
}

std::uint32_t CDatapointReader::Size() const {
    if (m_aDatapoints.empty()) {
        return 0;
    }
    std::size_t entries = 0;
    for (const CDatapoint& d : m_aDatapoints) {
        entries += d.EntryLength();
    }
    const std::size_t size = 12 + entries + 12 + kExtensionLength * ExtensionCount();
    return static_cast<std::uint32_t>(std::min<std::size_t>(size, std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t CDatapointReader::Write(LeWriter& w, std::uint32_t nOffset) {
    if (m_aDatapoints.empty()) {
        return nOffset;
    }
    const std::uint32_t firstId = m_aDatapoints.front().m_nResourceId;
    std::size_t entries = 0;
    for (const CDatapoint& d : m_aDatapoints) {
        entries += d.EntryLength();
    }
    WriteRecordHeader(w, 0, m_app.m_HdrTemplate, firstId, kTypeCode, static_cast<std::uint32_t>(12 + entries));
    std::size_t pos = 12;
    for (const CDatapoint& d : m_aDatapoints) {
        WriteEntry(w, pos, d);
        pos += d.EntryLength();
    }
    WriteRecordHeader(w, pos, m_app.m_HdrTemplate, firstId, kBlockTypeCode,
                      static_cast<std::uint32_t>(12 + kExtensionLength * ExtensionCount()));
    pos += 12;
    for (const CDatapoint& d : m_aDatapoints) {
        if (d.m_BlockInfo.nBlockLength > 0) {
            WriteExtension(w, pos, m_app.m_HdrTemplate, d);
            pos += kExtensionLength;
        }
    }
    return nOffset + static_cast<std::uint32_t>(pos);
}

}  // namespace tarvik
