// The driver section: the payload of a driver record, collection and writing.
#include "plant/driver.h"

#include "app/tarvik_app.h"
#include "plant/plant_record.h"
#include "platform/le.h"
#include "platform/text.h"
#include "services/localisation.h"
#include "services/project_model.h"
#include "support/fixed_field.h"
#include "ui/log_model.h"

#include <fmt/printf.h>

namespace tarvik {

namespace {

constexpr int kGeneratedDrivers = 10060;  // "Generierte Driver :"

// The 280-byte payload of a driver record.
void FillDriverPayload(LeWriter& w, const DriverFields& d) {
    CopyFixedField(w, 0, d.strType, 10, true);          // driver type text
    CopyFixedField(w, 10, d.strSecond, 12, true);       // second driver text
    CopyFixedField(w, 22, d.strParameters, 256, true);  // driver parameter text
    // The three texts fill 10 + 12 + 256 = 278 bytes, so this word completes the 280-byte payload.
    w.u16(278, 0);                                      // 0
}

}  // namespace

// Without a project this returns 0 before Begin runs, so a list collected earlier stays as it was.
int CDriverReader::Generate() {
    return m_pProject != nullptr ? Generate(*m_pProject) : 0;
}

int CDriverReader::Generate(ProjectModel& project) {
    Begin();
    DriverRecord r;
    // The flag is 1 for the first call only, then 0 to continue; any result other than kDelivered
    // ends the loop, and the drivers read so far are kept.
    for (int first = 1; project.GetDriver(first, r) == kDelivered; first = 0) {
        AddDriver({r.name(), r.typeText(), r.secondText(), r.parameterText(), r.number()});
    }
    return Result();
}

void CDriverReader::Begin() {
    AddProgressLine(LocalString(kGeneratedDrivers));
    m_aDrivers.clear();
}

void CDriverReader::AddDriver(const DriverFields& driver) {
    CDriver d;
    LeWriter w(std::span<std::uint8_t>(d.m_abPayload));
    FillDriverPayload(w, driver);
    // The ID is the project's number plus the section offset, not the list position: number 3 with
    // offset 100 gives 103.
    d.m_nResourceId = static_cast<std::uint32_t>(driver.nNumber) + m_app.Offset(ResKind::Driver);
    d.m_strName = cutToChars(driver.strName, 31);
    AddProgressLine(fmt::sprintf("  ... (%d) %s", d.m_nResourceId, d.m_strName));
    m_aDrivers.push_back(std::move(d));
}

// Positions count from the start of the writer; nOffset enters only the returned end. Two drivers
// put headers at 0 and 292 and return nOffset + 584, in step with Size().
std::uint32_t CDriverReader::Write(LeWriter& w, std::uint32_t nOffset) {
    std::size_t pos = 0;
    for (const CDriver& d : m_aDrivers) {
        WriteRecordHeader(w, pos, m_app.m_HdrTemplate, d.m_nResourceId, kTypeCode, CDriver::kRecordLength);
        w.bytes(pos + 12, std::span<const std::uint8_t>(d.m_abPayload));
        pos += CDriver::kRecordLength;
    }
    return nOffset + static_cast<std::uint32_t>(pos);
}

}  // namespace tarvik
