// The background record (type 1): field table and nFlags rows in record order,
// and the desktop size write-back.
#include "masks/msk_background.h"

#include "app/firmware.h"
#include "app/tarvik_app.h"
#include "services/project_model.h"

namespace tarvik {

namespace {

// The display size for the desktop mask; true when the structure changed.
bool TakeDisplaySize(MaskStructure& s) {
    const CTarvikApp& app = theApp();
    const std::uint32_t w = app.m_nDisplayWidth;
    const std::uint32_t h = app.m_nDisplayHeight;
    const bool bWidth = w != 0 && w != s.u16(0x48);
    const bool bHeight = h != 0 && h != s.u16(0x4a);
    if (!bWidth && !bHeight) {
        return false;
    }
    if (w != 0) {
        s.setU16(0x48, static_cast<std::uint16_t>(w));  // width
    }
    if (h != 0) {
        s.setU16(0x4a, static_cast<std::uint16_t>(h));  // height
        s.setU16(0x4c, static_cast<std::uint16_t>(h));  // whole height
    }
    return true;
}

void WriteBackRow(const MaskStructure& s) {
    ProjectModel& project = theApp().Project();
    DbHandle h;
    if (project.db_open("MSKFLD", h, 1, 0) == 0) {
        return;
    }
    project.msk_fld_update(h, s);
    project.db_close(h);
}

}  // namespace

int CMSKBackground::Fill(const MaskStructure& structure) {
    const std::uint32_t kind = structure.kind();
    if (kind > 5) {
        return 0;
    }
    MaskStructure s = structure;
    const bool bDesktop = s.maskName() == kDefaultDesktopMask;
    if (bDesktop && TakeDisplaySize(s)) {
        WriteBackRow(s);
    }
    const bool bCaption = s.u32(0x58) != 0 && !bDesktop;
    if (bCaption || s.u32(0x80) != 0) {
        RecordFont(s, s.u32(0x70));  // the title font
    }
    const bool bBitmapKind = kind == 0 || kind == 2 || kind == 3;

    LeWriter w = Record();
    w.u16(16, s.u16(0x34));                                  // nX
    w.u16(18, s.u16(0x36));                                  // nY
    w.u16(20, s.u16(0x48));                                  // nWidth
    w.u16(22, s.u16(0x4a));                                  // nHeight
    w.u32(24, bCaption ? Text(s, s.u32(0x58)) : 0);          // nCaptionID
    w.u16(28, s.u16(0x4c));                                  // nWholeHeigth
    w.u8(30, s.u8(0x4e));                                    // nPasswordLevel
    w.u32(32, Colour(s.u32(0x54)));                          // nBGColor
    w.u32(36, Colour(s.u32(0x68)));                          // nTitleFGColor
    w.u32(40, Colour(s.u32(0x6c)));                          // nTitleBGColor
    w.u32(44, FontId(s.u32(0x70)));                          // nFontVectorID
    w.u32(48, bBitmapKind ? BitmapAlways(s.u32(0x50)) : 0);  // nBitmapID
    w.u32(52, DataPoint(s.u32(0x78)));                       // offset data point
    w.u32(56, DataPoint(s.u32(0x7c)));                       // module data point
    w.u32(60, Menu(s.u32(0x80)));                            // menu
    if (Firmware() >= kFwElementDataPoints) {
        w.u32(64, DataPoint(s.u32(0x84)));  // nBedienbarDataPointID
    }
    if (s.u16(0x8a) != 0) {
        w.u16(68, s.u16(0x8c));  // parameter
    }
    if (theApp().Project().IsTrueTypeFont(s.u32(0x70)) != 0) {
        w.u8(70, s.u8(0x8e));  // TrueType parameter
    }
    w.u8(71, static_cast<std::uint8_t>((s.u16(0x90) == 1 ? 0x1 : 0) | (s.u16(0x92) == 1 ? 0x2 : 0)));  // switches

    ApplyFlags({
        {kind == 0, 0x1000},
        {kind == 1, 0x2000},
        {kind == 2, 0x3000},
        {kind == 4, 0x100},
        {kind == 5, 0x100 | 0x8000000},
        {s.u16(0x5c) != 0, 0x10},
        {s.u16(0x5e) != 0, 0x20},
        {s.u16(0x60) != 0, 0x40},
        {true, SelectorFlags(s.u32(0x74))},  // 0x200000 / 0x400000 / 0x100000
        {s.u16(0x62) != 0, 0x4000},
        {s.u16(0x64) != 0, 0x8000},
        {s.u32(0x78) != 0 || s.u32(0x7c) != 0, 0x1000000},
        {s.u16(0x8a) != 0, 0x2000000},
        {s.u16(0x88) == 1, 0x4000000},
    });
    return CommonFill(s);
}

}  // namespace tarvik
