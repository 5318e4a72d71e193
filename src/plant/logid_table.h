// The logical ID table: every section registers here the logical IDs of its
// data points, fonts, texts, bitmaps and masks; a logical ID given twice within
// one kind is refused, and the section (type 11) maps logical IDs to project
// numbers, one table per kind.
#pragma once

#include "image/container.h"
#include "image/section.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvik {

// One registration: the logical ID and the project number it stands for.
class CLogIDTableEntry {
public:
    CLogIDTableEntry(std::uint16_t logId, std::uint32_t projectNumber)
        : m_nLogID(logId), m_nProjectNumber(projectNumber) {}

    std::uint16_t m_nLogID;
    std::uint32_t m_nProjectNumber;
};

// The registrations of one kind (the resource type code of its objects), in registration order.
class CLogIDTable {
public:
    explicit CLogIDTable(std::uint8_t kind) : m_nKind(kind) {}

    bool HasLogID(std::uint16_t logId) const { return m_usedLogIDs.test(logId); }
    void Append(std::uint16_t logId, std::uint32_t projectNumber) {
        m_aEntries.emplace_back(logId, projectNumber);
        m_usedLogIDs.set(logId);
    }
    // Bytes of the table in the section: its 12-byte header and 4 bytes per entry.
    std::size_t Length() const { return 12 + 4 * m_aEntries.size(); }

    std::uint8_t m_nKind;
    std::vector<CLogIDTableEntry> m_aEntries;

private:
    std::bitset<65536> m_usedLogIDs;  // the logical IDs of m_aEntries, for the duplicate check
};

class CTarvikApp;

// The section generator: the tables in the order in which their kinds were first
// registered, with the ID offsets of the application object it is given.
class CLogIDTableReader : public CSectionGenerator {
public:
    explicit CLogIDTableReader(const CTarvikApp& app) : m_app(app) {}

    // The record ID of the section, fixed.
    static constexpr std::uint32_t kRecordId = 10000001;
    // The record type code of the section.
    static constexpr std::uint16_t kTypeCode = RES_TYPE_LOGID_TABLE;

    // Registers `logId` for the object `projectNumber` of `kind`: 1 when accepted
    // (also when nothing needs storing: project number or logical ID 0, or the
    // undetermined logical ID 0xFFFF, reported as RG0030), 0 when the logical
    // ID is already given within the kind (reported as RG0031); the caller
    // decides what a refusal means for its object.
    int Add(std::uint8_t kind, std::uint32_t projectNumber, std::uint16_t logId);

    // The table collects nothing of its own: the other sections register with it.
    int Generate() override { return 1; }
    // Bytes the section will write: 16 + the table lengths, 0 without a table.
    std::uint32_t Size() const override;
    // Writes the section at offset 0 of `destination` and returns nOffset + Size;
    // writes nothing without a table.
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override;

    const std::vector<CLogIDTable>& Tables() const { return m_aTables; }

private:
    const CTarvikApp& m_app;
    std::vector<CLogIDTable> m_aTables;
};

// The display name of a kind for messages ("Datenpunkt", "Font", "Text", "Bitmap", "Maske"), empty for others.
std::string LogIDKindName(std::uint8_t kind);

}  // namespace tarvik
