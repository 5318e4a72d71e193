// The OPC server configuration export: for a device on a CAN network, the text
// file of comma-separated sections that configures the suite's CAN OPC server
// (network, devices, one data item per data point with the addressing its driver
// plug-in gives, conversions, the empty simulation and alarm sections), copied to
// where the installed OPC server reads its configuration.
#pragma once

#include "plant/driver_binder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class ProjectModel;

// The name of an item as a Name column carries it: letters A-Z and a-z, digits and
// "_" stay, a digit in the first position gets an "A" before it, the umlauts and
// "ß" are spelt out ("ae", ..., "ss"), every other character becomes "_"; at most
// 259 characters. Works on characters (UTF-8), never on bytes.
std::string OpcItemName(std::string_view name);

// A number of a project text as the C library's decimal conversion reads it
// (leading white space, a sign, a decimal or "0x" hexadecimal number, "inf",
// "nan"), but always with "." as the decimal point whatever the user's locale;
// 0 for a text that is no number.
double ReadDecimal(std::string_view text);

// One scaling of a data item: engineering units from the measuring range,
// internal range from the signal range.
struct OpcConversion {
    std::uint32_t nId = 0;  // counted from 1 in order of creation
    double LowEU = 0;       // MeasMin
    double HighEU = 0;      // MeasMax
    double LowIR = 0;       // SigMin
    double HighIR = 0;      // SigMax
};

class CTarvikApp;

class COPCGenerateData {
public:
    // Reads the driver folder of the plug-ins (RG0001 when it is not set); the
    // device's settings files and capabilities are those of `app`.
    explicit COPCGenerateData(const CTarvikApp& app);
    virtual ~COPCGenerateData() = default;
    COPCGenerateData(const COPCGenerateData&) = delete;
    COPCGenerateData& operator=(const COPCGenerateData&) = delete;

    // Writes the configuration of the project's CAN network to `strFile` and
    // copies it to the OPC server's configuration file; 1 when the file was
    // written, 0 after a numbered message (nothing written then).
    int Generate(ProjectModel& project, const std::string& strFile);

private:
    bool Collect(ProjectModel& project);
    void CopyToServerConfiguration(const std::string& bytes) const;

    const CTarvikApp& m_app;
    CDriverBinder m_Binder;  // the module cache and the driver folder
    std::string m_strText;   // the file's text during the export (UTF-8, "\n" line ends)
};

}  // namespace tarvik
