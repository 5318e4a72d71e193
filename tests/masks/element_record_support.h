// Shared ground of the element record tests: a project with a TrueType and a
// raster font and a write-protected data point, the environment of a device
// (offsets, firmware, 24-bit colours), and tables of (offset, width, value)
// from which a test builds an element structure and the record it expects.
#pragma once

#include "app/tarvik_app.h"
#include "app/xref.h"
#include "mask_project.h"
#include "masks/element_factory.h"
#include "masks/msk_base.h"
#include "platform/le.h"
#include "services/project_records.h"
#include "support/project_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvik::test {

// One field: offset, width in bytes (1, 2 or 4), value (the masks tests' FieldValue).
using Field = FieldValue;
using Fields = std::vector<Field>;

inline std::uint32_t F32(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// `n` characters "ABC...Z" "ABC..." at `at`, one byte each, appended to `fields`.
inline Fields WithText(Fields fields, std::size_t at, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        fields.push_back({at + i, 1, static_cast<std::uint32_t>('A' + i % 26)});
    return fields;
}

// Project IDs of the fixture.
inline constexpr std::uint32_t kTrueTypeFont = 1;    // "arial.ttf"
inline constexpr std::uint32_t kRasterFont = 2;      // "small.fnt"
inline constexpr std::uint32_t kProtectedPoint = 5;  // properties bit 0 set
inline constexpr std::uint32_t kPlainPoint = 6;
inline constexpr std::uint32_t kElementId = 7;  // every test element's project ID

inline constexpr std::uint32_t kBitmapOffset = 1000000;
inline constexpr std::uint32_t kTextOffset = 2000000;
inline constexpr std::uint32_t kDataPointOffset = 3000000;
inline constexpr std::uint32_t kMaskOffset = 4000000;
inline constexpr std::uint32_t kFontOffset = 7000000;

// One case of a record table: the structure's fields in, the record's fields out.
struct RecordCase {
    const char* pszName;
    int nFirmware;
    std::uint32_t nKind;  // the structure's 0x44
    Fields in;
    std::uint32_t nFlags;  // the whole nFlags, level bits included
    std::uint32_t nSize;
    Fields out;
};

class ElementRecordTest : public ::testing::Test {
protected:
    // Compiles every case and compares it with the record the table gives.
    void Run(std::uint32_t elementType, std::uint8_t nTyp, std::span<const RecordCase> cases);

    void SetUp() override {
        theApp().Reset();
        m_project = std::make_unique<ProjectFixture>(R"json({
          "dataPoints": [{"id": 5, "name": "Locked", "properties": 1}, {"id": 6, "name": "Free"}],
          "fonts": [{"id": 1, "file": "arial.ttf"}, {"id": 2, "file": "small.fnt"}]})json");
        ASSERT_NE(theApp().Project().SetDevicePath(m_project->deviceFolder().string()), 0);
        theApp().m_strDevicePath = m_project->deviceFolder().string();
        theApp().m_nColorDepth = 24;  // colours come out with red and blue swapped
        for (std::uint8_t typ = 1; typ <= kTypHighest; ++typ) {
            SetDefaultRecord(typ, std::vector<std::uint8_t>(FullRecordSize(typ), 0));
        }
    }
    void TearDown() override {
        CloseCrossReferenceFiles();
        theApp().Reset();
    }

    // A default record of `nTyp` holding the given fields (all else 0).
    static void SetDefault(std::uint8_t nTyp, const Fields& fields) {
        std::vector<std::uint8_t> rec(FullRecordSize(nTyp), 0);
        LeWriter w{std::span<std::uint8_t>(rec)};
        for (const Field& f : fields)
            PutField(w, f);
        SetDefaultRecord(nTyp, rec);
    }

    // The element structure of mask "M", field 1: element type, kind and the given fields.
    static MaskStructure Structure(std::uint32_t type, std::uint32_t kind, const Fields& fields) {
        MaskStructure s;
        LeWriter w = s.writer();
        const std::string name = "M" + std::string(29, ' ');
        w.bytes(0, name);
        w.i16(0x20, 1);
        w.u32(0x2c, kElementId);
        w.u32(0x30, type);
        w.u32(0x44, kind);
        for (const Field& f : fields)
            PutField(w, f);
        return s;
    }

    // The element's record as the compiler writes it (created by the factory, ID set, filled).
    static std::vector<std::uint8_t> Compile(const MaskStructure& s, int nFirmware) {
        theApp().m_nFWVersion = static_cast<std::int16_t>(nFirmware);
        std::unique_ptr<CMSKBase> e = CreateElement(s.elementType(), s.kind(), theApp());
        if (!e) {
            ADD_FAILURE() << "no element class for type " << s.elementType();
            return {};
        }
        e->SetID(s.projectId() + kMaskOffset);
        e->Fill(s);
        std::vector<std::uint8_t> out(e->GetSize(), 0xEE);
        LeWriter w{std::span<std::uint8_t>(out)};
        EXPECT_EQ(e->Write(w, 0), out.size());
        return out;
    }

    // The record the table gives: header (nTyp, resource ID, nFlags, size) and the fields, all else 0.
    static std::vector<std::uint8_t> Expected(std::uint8_t nTyp, std::uint32_t nFlags, std::uint32_t nSize,
                                              const Fields& fields) {
        std::vector<std::uint8_t> rec(nSize, 0);
        LeWriter w{std::span<std::uint8_t>(rec)};
        w.u8(0, nTyp);
        w.u32(4, kElementId + kMaskOffset);
        w.u32(8, nFlags);
        w.u32(12, nSize);
        for (const Field& f : fields)
            PutField(w, f);
        return rec;
    }

    // The first offset where two records differ, for a readable failure.
    static std::string FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        if (a.size() != b.size())
            return "size " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) {
                return "offset " + std::to_string(i) + ": " + std::to_string(a[i]) + " vs " + std::to_string(b[i]);
            }
        }
        return "none";
    }

    std::unique_ptr<ProjectFixture> m_project;
};

inline void ElementRecordTest::Run(std::uint32_t elementType, std::uint8_t nTyp, std::span<const RecordCase> cases) {
    for (const RecordCase& c : cases) {
        const std::vector<std::uint8_t> got = Compile(Structure(elementType, c.nKind, c.in), c.nFirmware);
        const std::vector<std::uint8_t> want = Expected(nTyp, c.nFlags, c.nSize, c.out);
        EXPECT_EQ(got, want) << c.pszName << ": first difference at " << FirstDifference(got, want);
    }
}

}  // namespace tarvik::test
