// The project model of one device as plain values: what the project database
// holds, what the JSON project format names, and what import and export pass
// between the two. Texts are UTF-8; IDs are the project's own (no resource offsets).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

struct ProjectDriver {
    std::int16_t nNumber = 0;   // driver number
    std::string strName;        // at most 30 characters
    std::string strType;        // driver type text, at most 8 characters
    std::string strSecond;      // second driver text, at most 10 characters
    std::string strParameters;  // driver parameter text, at most 256 characters
    std::string strDll;         // base name of the device driver plug-in, at most 8 characters
    bool operator==(const ProjectDriver&) const = default;
};

struct ProjectDevice {
    std::int16_t nNumber = 0;   // device number
    std::string strName;        // at most 48 characters
    std::string strType;        // device type text, at most 40 characters
    std::int16_t nDriver = -1;  // driver number, -1 for none
    std::string strNode;        // node address text, at most 10 characters
    std::string strParameters;  // parameter text, at most 399 characters
    bool operator==(const ProjectDevice&) const = default;
};

// A data point. `Text` is std::string for the value (ProjectDataPoint) and
// std::string_view for a view of a fetched row (DataPointView: the enumeration of a
// run packs straight from the row). Its fields' JSON keys, SQL columns and record
// places are the rows of DataPointFieldTable (project_fields.h).
template <typename Text>
struct BasicDataPoint {
    std::uint32_t nId = 0;
    Text strName;               // unique, at most 30 characters
    Text strDescription;        // at most 48 characters
    bool bSelfDefined = false;  // refers to a self-defined data point (marker '8')
    Text strDefinition;         // definition text of the referred self-defined data point, at most 47
    std::uint16_t nType = 0;    // data type code
    std::int16_t nDevice = 0;   // device number
    Text strEValue, strSigMin, strSigMax, strMeasMin, strMeasMax;  // value texts, at most 16 each
    Text strUnit;                                                  // at most 21 characters
    std::uint16_t nAccessType = 0;
    std::uint16_t nElementCount = 1;
    std::uint16_t nLogicalId = 0;
    Text strArgA;                   // driver argument text A, at most 399 characters
    Text strArgB;                   // driver argument text B, at most 75 characters
    std::uint16_t nProperties = 0;  // property bits delivered by GetDPFields (bit 0 used)
    bool operator==(const BasicDataPoint&) const = default;
};
using ProjectDataPoint = BasicDataPoint<std::string>;
using DataPointView = BasicDataPoint<std::string_view>;

// One text ID with its texts per language (language code -> text).
struct ProjectText {
    std::uint32_t nId = 0;
    std::uint16_t nLogicalId = 0;
    bool bUnused = false;  // thinning mark
    std::map<std::uint16_t, std::string> mapTexts;
    bool operator==(const ProjectText&) const = default;
};

// A bitmap, font or menu: a file of the device folder under a project ID.
struct ProjectFileEntry {
    std::uint32_t nId = 0;
    std::string strFile;  // file name with extension, without folder, at most 271 characters
    std::uint16_t nLogicalId = 0;
    bool bUnused = false;  // thinning mark
    bool operator==(const ProjectFileEntry&) const = default;
};

struct ProjectCalendarAction {
    std::uint8_t nKind = 0;
    std::uint8_t nTable = 0;  // number of its switching-time table, 0 to 29
    std::array<std::uint8_t, 6> abParams{};
    bool operator==(const ProjectCalendarAction&) const = default;
};

struct ProjectSwitchTimes {
    std::uint8_t nTable = 0;  // 0 to 29
    std::array<std::array<std::uint8_t, 4>, 8> aEntries{};
    bool operator==(const ProjectSwitchTimes&) const = default;
};

struct ProjectCalendar {
    std::uint32_t nId = 0;
    std::string strName;  // at most 259 characters
    bool bInUse = true;
    std::vector<ProjectCalendarAction> actions;  // at most 50
    std::vector<ProjectSwitchTimes> tables;      // at most 30, distinct table numbers
    bool operator==(const ProjectCalendar&) const = default;
};

// One row of the mask field table: the background (field number 0, type 0)
// or an element. The type-specific fields are named by the element field
// catalogue; bytes no catalogue field covers are kept in `unnamed`.
struct ProjectMaskElement {
    std::string strMask;  // mask name, at most 30 characters
    std::int16_t nField = 0;
    std::uint32_t nId = 0;    // mask ID for the background, element ID otherwise
    std::uint32_t nType = 0;  // element type code
    std::uint16_t nX = 0, nY = 0;
    std::uint8_t nUserType = 0;
    std::uint16_t nLogicalId = 0;
    std::uint32_t nKind = 0;  // the 32-bit field at 0x44 (kind or function)
    // Catalogue field name -> values (one for a scalar, `count` for an array);
    // fields that are zero are left out.
    std::map<std::string, std::vector<std::int64_t>> fields;
    // Offset -> bytes of non-zero bytes outside every named field.
    std::map<std::uint16_t, std::vector<std::uint8_t>> unnamed;
    bool operator==(const ProjectMaskElement&) const = default;
};

struct ProjectData {
    std::uint16_t nDefaultLanguage = 1031;
    std::vector<ProjectDriver> drivers;
    std::vector<ProjectDevice> devices;
    std::vector<ProjectDataPoint> dataPoints;
    std::vector<ProjectText> texts;
    std::vector<ProjectFileEntry> bitmaps, fonts, menus;
    std::vector<ProjectCalendar> calendars;
    std::vector<ProjectMaskElement> maskElements;  // every row, backgrounds included
    bool operator==(const ProjectData&) const = default;
};

// The data type codes the data point section gives a size and a limit width of
// their own: 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 4096, and 0x2000 and
// above (a byte count of the device's own type). Any other code is sized as 4 bytes.
constexpr bool IsKnownDataPointType(std::int64_t type) {
    switch (type) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 32:
        case 64:
        case 128:
        case 256:
        case 512:
        case 1024:
        case 4096:
            return true;
        default:
            return type >= 0x2000 && type <= 0xFFFF;
    }
}

}  // namespace tarvik
