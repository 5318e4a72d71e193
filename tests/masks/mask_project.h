// A device set up as the run sets it up (Project.Set, Device.Set, the hardware
// description, the project database from JSON, Tarvik.SET in a settings folder
// of its own), with the mask compiler's collaborators at hand and readers of
// the records it writes.
#pragma once

#include "app/tarvik_app.h"
#include "masks/default_reader.h"
#include "masks/mask_reader.h"
#include "plant/logid_table.h"
#include "platform/le.h"
#include "services/scoped_env.h"
#include "support/project_fixture.h"
#include "support/temp_dir.h"
#include "ui/log_model.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::test {

struct DeviceOptions {
    int nFirmware = 220;
    int nWidth = 320;
    int nHeight = 240;
    int nColorDepth = 1;  // 1: colours pass unchanged
    std::string strKeys = R"(<Key code="0x70" name="F1"/>)";
    std::uint16_t wLanguage = 1031;
    bool bDisplayProp1 = true;
    // false: Tarvik.SET starts as the completed file of an earlier reading
    // (written back key by key once per test program), true: it is missing.
    bool bFreshSettings = false;
};

// The font map of the tests: project font 3 is known.
inline const FontNameMap kKnownFonts = {{"ARIAL", 7000003}};

// One numbered message: code, text (without "RGnnnn: "), context, element ID.
struct LoggedMessage {
    int nCode;
    std::string strText;
    std::string strContext;
    std::uint32_t nElementId;
    bool operator==(const LoggedMessage&) const = default;
};
inline void PrintTo(const LoggedMessage& m, std::ostream* os) {
    *os << "{" << m.nCode << ", \"" << m.strText << "\", \"" << m.strContext << "\", " << m.nElementId << "}";
}

// One element record inside a mask record: its bytes.
using RecordBytes = std::vector<std::uint8_t>;

// A mask record: resource ID, the length in its header, the element records (end element included).
struct MaskRecord {
    std::uint32_t nResId = 0;
    std::uint32_t nLength = 0;
    std::vector<RecordBytes> elements;
};

class MaskProject {
public:
    explicit MaskProject(std::string_view json, DeviceOptions options = {});
    ~MaskProject();

    ProjectModel& model() { return theApp().Project(); }
    const std::filesystem::path& deviceFolder() const { return m_fixture.deviceFolder(); }
    std::filesystem::path settingsFile() const { return m_env / "settings" / "Tarvik.SET"; }
    std::string resFile() const { return (m_fixture.deviceFolder() / "resource" / "resourc.res").string(); }
    TempDir& dir() { return m_env; }

    // The default components read and generated, then the masks compiled; the compile result.
    int Compile(std::span<const std::uint32_t> textIds = {}, std::span<const std::uint32_t> bitmapIds = {},
                const FontNameMap& fonts = {});
    CMSKDefaultReader& defaults() { return *m_pDefaults; }
    CMaskReader& masks() { return *m_pMasks; }
    // The masks' section as written, cut into mask records.
    std::vector<MaskRecord> MaskRecords();

    std::vector<LoggedMessage> Messages() const;
    const std::vector<std::string>& ProgressLines() const { return m_log.ProgressLines(); }

private:
    TempDir m_env;
    ScopedEnv m_configEnv;
    ProjectFixture m_fixture;
    LogCapture m_log;
    CLogIDTableReader m_logIds{theApp()};
    std::unique_ptr<CMSKDefaultReader> m_pDefaults;
    std::unique_ptr<CMaskReader> m_pMasks;
};

// Little-endian field readers over a record.
std::uint32_t U32(const RecordBytes& r, std::size_t at);
std::uint16_t U16(const RecordBytes& r, std::size_t at);

// A record as the expected-bytes table gives it: its length and the fields
// (offset, width 1/2/4, value) that are not 0.
struct FieldValue {
    std::size_t nOffset;
    int nWidth;
    std::uint32_t nValue;
};
RecordBytes ExpectedRecord(std::size_t nLength, std::initializer_list<FieldValue> fields);
// Writes one field of such a table (or of a structure) at its offset.
void PutField(LeWriter& w, const FieldValue& f);

}  // namespace tarvik::test
