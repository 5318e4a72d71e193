// Every element writer, run through a recording ElementIn and RecordOut: each read
// of the structure lies inside a catalogue field of the element's type, each write
// inside a field of the record's own declaration, the writes are all the record
// holds and the reads all the writer depends on.
#include "element_record_support.h"

#include "masks/element_io.h"
#include "masks/mask_decoder.h"
#include "services/project_catalogue.h"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace tarvik::test {
namespace {

// The element types with a record; every one is run with each of these kinds.
constexpr std::uint32_t kElementTypes[] = {0, 1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr std::uint32_t kHighestKind = 12;
constexpr int kFirmwares[] = {100, 154, 230};

std::size_t RecordFieldBytes(const ElementField& f) {
    return f.width == ElementFieldWidth::Text ? f.nCount : RecordEntrySize(f.width, f.nCount) * f.nCount;
}

bool InsideStructureField(const CatalogueField& f, const FieldAccess& a) {
    return a.nOffset >= f.nOffset && a.nOffset + a.nSize <= f.nOffset + FieldWidth(f.kind) * f.nCount;
}

bool InsideRecordField(const ElementField& f, const FieldAccess& a) {
    return a.nOffset >= f.nOffset && a.nOffset + a.nSize <= f.nOffset + RecordFieldBytes(f);
}

// The reads outside every catalogue field of `type` (its own and the common ones) and the
// writes outside every field of the record declaration `record`, one line each.
std::vector<std::string> Undeclared(std::uint32_t type, std::span<const ElementField> record, const AccessLog& log) {
    std::vector<std::string> out;
    const ElementTypeInfo* info = FindElementType(type);
    for (const FieldAccess& a : log.reads) {
        bool bDeclared = false;
        for (const CatalogueField& f : CommonMaskFields())
            bDeclared = bDeclared || InsideStructureField(f, a);
        for (const CatalogueField& f : info != nullptr ? info->fields : std::span<const CatalogueField>{})
            bDeclared = bDeclared || InsideStructureField(f, a);
        if (!bDeclared)
            out.push_back(fmt::format("read of {} bytes at 0x{:x}", a.nSize, a.nOffset));
    }
    for (const FieldAccess& a : log.writes) {
        bool bDeclared = false;
        for (const ElementField& f : record)
            bDeclared = bDeclared || InsideRecordField(f, a);
        for (const ElementField& f : records::kElementHeader)
            bDeclared = bDeclared || InsideRecordField(f, a);
        if (!bDeclared)
            out.push_back(fmt::format("write of {} bytes at {}", a.nSize, a.nOffset));
    }
    return out;
}

// A structure of `type` and `kind` whose named bytes follow a pattern: random words,
// every 16-bit field 1 (the switches that test == 1), or every byte 0xFF.
enum class Pattern { Random, Ones, Full };

class ElementAccessTest : public ElementRecordTest {
protected:
    static MaskStructure Filled(std::uint32_t type, std::uint32_t kind, Pattern pattern, std::uint32_t& seed) {
        Fields in;
        for (std::size_t at = 0x48; at + 4 <= MaskStructure::kSize; at += 4) {
            seed = seed * 1103515245u + 12345u;
            const std::uint32_t v = pattern == Pattern::Random ? seed
                                    : pattern == Pattern::Ones ? 0x00010001u
                                                               : 0xFFFFFFFFu;
            in.push_back({at, 4, v});
        }
        return Structure(type, kind, in);
    }
};

struct Filling {
    std::unique_ptr<CMSKBase> element;
    AccessLog log;
    int nResult = 0;
};

Filling Fill(const MaskStructure& s, int nFirmware) {
    theApp().m_nFWVersion = static_cast<std::int16_t>(nFirmware);
    Filling r;
    r.element = CreateElement(s.elementType(), s.kind(), theApp());
    if (r.element) {
        r.element->SetID(s.projectId() + kMaskOffset);
        r.nResult = r.element->Fill(s, &r.log);
    }
    return r;
}

std::string Case(std::uint32_t type, std::uint32_t kind, int fw, Pattern p) {
    return fmt::format("type {} kind {} firmware {} pattern {}", type, kind, fw, static_cast<int>(p));
}

TEST_F(ElementAccessTest, EveryReadAndWriteOfEveryWriterIsADeclaredField) {
    std::uint32_t seed = 7;
    for (const std::uint32_t type : kElementTypes) {
        for (std::uint32_t kind = 0; kind <= kHighestKind; ++kind) {
            for (const int fw : kFirmwares) {
                for (const Pattern p : {Pattern::Random, Pattern::Ones, Pattern::Full}) {
                    SCOPED_TRACE(Case(type, kind, fw, p));
                    const Filling r = Fill(Filled(type, kind, p, seed), fw);
                    ASSERT_TRUE(r.element);
                    EXPECT_FALSE(r.log.reads.empty());
                    if (r.nResult == 0)
                        continue;  // a structure the record cannot represent
                    EXPECT_FALSE(r.log.writes.empty());
                    for (const std::string& line : Undeclared(type, ElementFieldTable(r.element->ClassTyp()), r.log))
                        ADD_FAILURE() << line;
                }
            }
        }
    }
}

// No writer writes past its RecordOut: every byte of the levels that is not 0 was written through it.
TEST_F(ElementAccessTest, EveryByteOfTheLevelsCameThroughTheRecordWriter) {
    std::uint32_t seed = 11;
    for (const std::uint32_t type : kElementTypes) {
        for (std::uint32_t kind = 0; kind <= kHighestKind; ++kind) {
            SCOPED_TRACE(Case(type, kind, 230, Pattern::Random));
            const Filling r = Fill(Filled(type, kind, Pattern::Random, seed), 230);
            if (r.nResult == 0)
                continue;
            const std::span<const std::uint8_t> bytes = r.element->RecordBytes();
            std::vector<bool> written(bytes.size(), false);
            for (const FieldAccess& a : r.log.writes) {
                for (std::size_t b = a.nOffset; b < a.nOffset + a.nSize && b < written.size(); ++b)
                    written[b] = true;
            }
            for (std::size_t b = kElementHeaderSize; b < bytes.size(); ++b)
                EXPECT_TRUE(bytes[b] == 0 || written[b]) << "byte " << b;
        }
    }
}

// No writer reads past its ElementIn: changing every byte it did not read leaves the record as it was.
TEST_F(ElementAccessTest, TheBytesAWriterDidNotReadDoNotChangeItsRecord) {
    std::uint32_t seed = 13;
    for (const std::uint32_t type : kElementTypes) {
        for (std::uint32_t kind = 0; kind <= kHighestKind; ++kind) {
            SCOPED_TRACE(Case(type, kind, 230, Pattern::Random));
            const MaskStructure s = Filled(type, kind, Pattern::Random, seed);
            const Filling first = Fill(s, 230);
            if (first.nResult == 0)
                continue;
            std::vector<bool> read(MaskStructure::kSize, false);
            for (const FieldAccess& a : first.log.reads) {
                for (std::size_t b = a.nOffset; b < a.nOffset + a.nSize && b < read.size(); ++b)
                    read[b] = true;
            }
            MaskStructure changed = s;
            for (std::size_t b = 0; b < MaskStructure::kSize; ++b) {
                if (!read[b])
                    changed.setU8(b, static_cast<std::uint8_t>(~s.u8(b)));
            }
            const Filling second = Fill(changed, 230);
            ASSERT_EQ(second.nResult, first.nResult);
            const std::span<const std::uint8_t> a = first.element->RecordBytes();
            const std::span<const std::uint8_t> b = second.element->RecordBytes();
            EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
        }
    }
}

// The mask record header writes its own declaration's fields.
TEST_F(ElementAccessTest, TheMaskHeaderWritesItsDeclaredFields) {
    CMSKHead head(theApp());
    AccessLog log;
    ASSERT_EQ(head.Fill(Structure(0, 0, {}), &log), 1);
    ASSERT_EQ(log.writes.size(), 2u);
    for (const FieldAccess& a : log.writes) {
        bool bDeclared = false;
        for (const ElementField& f : records::kMaskHeader)
            bDeclared = bDeclared || InsideRecordField(f, a);
        EXPECT_TRUE(bDeclared) << "write at " << a.nOffset;
    }
}

// The check itself: an element that reads and writes bytes no declaration names is caught.
class StrayElement final : public CMSKBase {
public:
    StrayElement() : CMSKBase(theApp(), kTypBitmap) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override {
        w.put(RecordSlot{26, ElementFieldWidth::U8}, s[StructField{0x40, FieldKind::U8}]);  // between the fields
        return CommonFill(s);
    }
};

TEST_F(ElementAccessTest, AReadOrWriteOutsideTheDeclarationsIsNamed) {
    StrayElement e;
    AccessLog log;
    e.Fill(Structure(1, 0, {{0x40, 1, 5}}), &log);
    const std::vector<std::string> lines = Undeclared(1, ElementFieldTable(kTypBitmap), log);
    EXPECT_EQ(lines, (std::vector<std::string>{"read of 1 bytes at 0x40", "write of 1 bytes at 26"}));
}

}  // namespace
}  // namespace tarvik::test
