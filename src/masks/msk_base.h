// The element record family: CMSKBase (the 16-byte element header, the five
// levels with their per-type sizes, the level count against the default record
// of the type, the common fill), the mask record header CMSKHead and the end
// element CMSKLastElement, and the default table every element compares against.
//
// Adding an element class (one short file, e.g. msk_rectangle.cpp):
//
//   class CMSKRectangle final : public CMSKBase {
//   public:
//       explicit CMSKRectangle(CTarvikApp& app) : CMSKBase(app, kTypRectangle) {}  // level sizes from kLevelSizes
//   protected:
//       int FillRecord(const ElementIn& s, RecordOut& w) override;
//   };
//
//   int CMSKRectangle::FillRecord(const ElementIn& s, RecordOut& w) {
//       constexpr catalogue::FieldsOf<kElementRectangle> F;  // the structure's fields (element_catalogue.h)
//       constexpr records::RecordOf<kTypRectangle> R;         // the record's fields (element_records.h)
//       w.put(R("nX"), s[F("x")]);                             // in record order, one line a field
//       w.put(R("nColor"), Colour(s[F("color")]));
//       WriteVisibility(s, w, Visibility(F, R), Firmware() >= kFwElementDataPoints);
//       ApplyFlags({
//           {s[F("visibilityParameterSwitch")] != 0, 0x1000},  // one row per nFlags row, in table order
//       });
//       return CommonFill(s);                                  // always the last step
//   }
//
// with the class in its own header (msk_rectangle.h), then one case in
// element_factory.cpp (CreateElement: make_unique<CMSKRectangle>(app)) and the
// record's field table in element_records.h (which the inspector prints). Offsets and widths come from
// the two declarations: a name either lacks does not compile, and a value is
// written at the width of its record field. The helpers below add the ID offsets
// ("project ID + offset, written only when not 0"; the ...Always forms add it
// always), record text and font uses for the cross-reference files, mark used
// bitmaps and menus, and convert colours for the device; Firmware() serves the
// firmware gates and App() the rest of the project environment: the application
// object of the run, which every element receives at construction (CreateElement
// passes on the one the mask compiler or the default components hold). The record
// buffer holds every level at full size; the level count, and with it the record
// size, is computed from the bytes against DefaultRecord(). The reference checks
// of every element type are the compiler's (the table of element_references.h,
// which CMaskReader walks): a class only fills its record.
#pragma once

#include "image/container.h"
#include "masks/element_io.h"
#include "masks/record_types.h"
#include "platform/le.h"
#include "services/project_records.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

class CTarvikApp;

inline constexpr std::size_t kElementHeaderSize = 16;
inline constexpr std::size_t kLevelCount = 5;
using LevelSizes = std::array<std::uint32_t, kLevelCount>;

// The full level sizes of each record type, indexed by nTyp (0 unused).
inline constexpr std::array<LevelSizes, kTypHighest + 1> kLevelSizes = {{
    {0, 0, 0, 0, 0},       // 0: none
    {8, 24, 16, 8, 0},     // 1: background            72
    {12, 80, 84, 8, 12},   // 2: bitmap               212
    {12, 24, 60, 12, 64},  // 3: display field        188
    {12, 12, 36, 20, 0},   // 4: input field           96
    {140, 0, 0, 0, 0},     // 5: colour automation    156
    {12, 16, 64, 8, 0},    // 6: static text          116
    {28, 8, 28, 56, 36},   // 7: bar graph            172
    {4, 12, 16, 56, 0},    // 8: key                  104
    {28, 8, 12, 24, 16},   // 9: soft key             104
    {28, 32, 32, 76, 0},   // 10: data logger         184
    {32, 168, 16, 0, 0},   // 11: combo box           232
    {16, 8, 16, 16, 60},   // 12: touch key           132 (Level4 0 below firmware 1.54)
    {68, 16, 28, 20, 0},   // 13: list                148 (Level3 0 below firmware 2.30)
    {28, 12, 0, 0, 0},     // 14: rectangle            56
    {16, 12, 0, 0, 0},     // 15: line                 44
    {32, 248, 136, 0, 0},  // 16: list box            432
}};

// The full record size of a type: header and all five levels.
std::uint32_t FullRecordSize(std::uint8_t nTyp);
// The level sizes of a type on a device of firmware `nFirmware`: the full sizes with the
// firmware limits (touch key Level4 below 154, list Level3 below 230) applied.
LevelSizes DeviceLevelSizes(std::uint8_t nTyp, int nFirmware);

// The default table: one full-size default record per nTyp, against which every
// element computes its level count. The default components fill it.
std::span<const std::uint8_t> DefaultRecord(std::uint8_t nTyp);
void SetDefaultRecord(std::uint8_t nTyp, std::span<const std::uint8_t> record);

// The record type of an element structure's type (0x30) and kind (0x44):
// 0 -> 1, 1 -> 2, 2 -> 3 (6 for kind 4), 3 -> 4, 4 -> 8, 5 -> 7, 7 -> 5, 9-16 the
// same; 0 for types without a record (6, 8, above 16).
std::uint8_t RecordTypeOf(std::uint32_t elementType, std::uint32_t kind);

// One nFlags row: the bits are OR-ed in when the condition holds.
struct FlagRow {
    bool bCondition;
    std::uint32_t nBits;
};

// The nFlags bits of a 32-bit selector field: 1 gives 0x200000, 2 gives
// 0x400000, any other value 0x100000.
constexpr std::uint32_t SelectorFlags(std::uint32_t selector) {
    return selector == 1 ? 0x200000u : selector == 2 ? 0x400000u : 0x100000u;
}

class CMSKBase {
public:
    // An element of record type `nTyp` of the run of `app` (which the element reads and marks while it
    // fills): level sizes for the device, the level buffer cleared.
    CMSKBase(CTarvikApp& app, std::uint8_t nTyp);
    virtual ~CMSKBase() = default;
    CMSKBase(const CMSKBase&) = delete;
    CMSKBase& operator=(const CMSKBase&) = delete;

    // Writes the header (with the resource ID) and the levels present at `nAt`
    // of `w`; returns nAt + GetSize().
    virtual std::size_t Write(LeWriter& w, std::size_t nAt);
    // Computes the level count and returns 16 + the sizes of the levels present.
    virtual std::uint32_t GetSize();
    // Fills levels, nFlags and header from the structure; 1, or 0 for a
    // structure the record cannot represent (such an object is never written).
    int Fill(const MaskStructure& s) { return Fill(s, nullptr); }
    // The same, with every read of the structure and every write of the record noted in `log`.
    int Fill(const MaskStructure& s, AccessLog* log);

    void SetID(std::uint32_t nResId) { m_nResId = nResId; }
    std::uint32_t GetID() const { return m_nResId; }
    void SetFlags(std::uint32_t nBits);    // OR
    void ClearFlags(std::uint32_t nBits);  // AND NOT
    bool TestFlags(std::uint32_t nBits) const { return (Flags() & nBits) != 0; }
    std::uint32_t Flags() const;
    // The number of levels beyond Level0, from bits 28-31 (thermometer code).
    int GetLevelCount() const;
    void SetLevelCount(int n);
    std::uint8_t Typ() const { return m_abRecord[0]; }
    std::uint8_t ClassTyp() const { return m_nClassTyp; }
    const LevelSizes& Levels() const { return m_anLevelSize; }
    const std::string& Name() const { return m_strName; }
    // The 16 header bytes.
    std::array<std::uint8_t, kElementHeaderSize> CopyHeader() const;
    // The whole record buffer (header and all levels at their full sizes).
    std::span<const std::uint8_t> RecordBytes() const { return m_abRecord; }
    // Copies the header and the levels up to the level count into a full-size
    // default record of the type, and sets its size field to the full size.
    void CopyIntoDefault(std::span<std::uint8_t> defaultRecord);

protected:
    // The element's writer: reads the structure only through `s` and writes the
    // record (header and levels, Level0 at record offset 16) only through `w`.
    virtual int FillRecord(const ElementIn& s, RecordOut& w) = 0;
    // The last step of every writer: name, resource ID, nTyp, size, nUserType.
    int CommonFill(const ElementIn& s);
    void ApplyFlags(std::initializer_list<FlagRow> rows);
    // The visibility fields: the data point and the password level written when
    // `bOn` (the firmware gate of the type), the parameter when its switch is set
    // and `bParameter`.
    [[gnu::always_inline]] void WriteVisibility(const ElementIn& s, RecordOut& w, const VisibilityFields& v, bool bOn,
                                                bool bParameter = true) {
        if (bOn) {
            w.put(v.rDataPoint, DataPoint(s[v.dataPoint]));
        }
        if (bParameter && s[v.parameterSwitch] != 0) {
            w.put(v.rParameter, s[v.parameter]);
        }
        if (bOn) {
            w.put(v.rPasswordLevel, s[v.passwordLevel]);
        }
    }

    // Project ID + offset of its kind when not 0, else 0; the Always forms add the offset to 0 too.
    std::uint32_t DataPoint(std::uint32_t id);
    std::uint32_t DataPointAlways(std::uint32_t id);
    std::uint32_t MaskId(std::uint32_t id);
    std::uint32_t TextId(std::uint32_t id);  // without a text reference
    std::uint32_t FontId(std::uint32_t id);  // without a font reference
    // A text or font reference: + offset when not 0, and the use recorded for the
    // cross-reference files (mask name and field number of `s`).
    std::uint32_t Text(const ElementIn& s, std::uint32_t id);
    std::uint32_t TextAlways(const ElementIn& s, std::uint32_t id);
    std::uint32_t Font(const ElementIn& s, std::uint32_t id);
    void RecordFont(const ElementIn& s, std::uint32_t id);
    void RecordText(const ElementIn& s, std::uint32_t id);
    // The name of the element's mask (`s` is the structure it is filled from), read once.
    const std::string& MaskName(const ElementIn& s);
    // Bitmap used / menu used: + offset when not 0, the project ID marked used.
    std::uint32_t Bitmap(std::uint32_t id);
    std::uint32_t BitmapAlways(std::uint32_t id);
    std::uint32_t Menu(std::uint32_t id);
    std::uint32_t Colour(std::uint32_t colour);
    int Firmware() const;
    // The application object of the run: the project, the offsets, the marks and the data point names.
    CTarvikApp& App() const { return m_app; }

private:
    // The whole buffer: header and levels (the header fields of the common fill).
    LeWriter Record() { return LeWriter(std::span<std::uint8_t>(m_abRecord)); }
    int ComputeLevelCount() const;
    bool LevelDiffers(int n, std::span<const std::uint8_t> def) const;
    std::size_t LevelOffset(int n) const;

    CTarvikApp& m_app;
    std::uint8_t m_nClassTyp;
    bool m_bNameRead = false;
    LevelSizes m_anLevelSize{};
    std::uint32_t m_nResId = 0;
    // The version of the default records the level count was last computed against (0: none).
    std::uint32_t m_nSizeVersion = 0;
    std::string m_strName;
    std::vector<std::uint8_t> m_abRecord;  // header (16 bytes) + the levels back to back, at full size
};

// The mask record header: the 12-byte common record header (type code 8).
class CMSKHead final : public CMSKBase {
public:
    static constexpr std::uint16_t kTypeCode = RES_TYPE_MASK;
    static constexpr std::uint32_t kSize = 12;
    explicit CMSKHead(CTarvikApp& app) : CMSKBase(app, 0) {}
    std::size_t Write(LeWriter& w, std::size_t nAt) override;
    std::uint32_t GetSize() override { return kSize; }
    void SetLength(std::uint32_t nLength) { m_nLength = nLength; }
    std::uint32_t Length() const { return m_nLength; }

protected:
    // The header template, resource ID = mask ID + mask ID offset, type code 8.
    int FillRecord(const ElementIn& s, RecordOut& w) override;

private:
    std::array<std::uint8_t, 12> m_abHeader{};
    std::uint32_t m_nLength = 0;
};

// The end element: 16 bytes 0xFF.
class CMSKLastElement final : public CMSKBase {
public:
    explicit CMSKLastElement(CTarvikApp& app) : CMSKBase(app, 0) {}
    std::size_t Write(LeWriter& w, std::size_t nAt) override;
    std::uint32_t GetSize() override { return kElementHeaderSize; }

protected:
    int FillRecord(const ElementIn&, RecordOut&) override { return 1; }
};

}  // namespace tarvik
