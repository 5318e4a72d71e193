// The background record (type 1): field table and nFlags rows in record order,
// and the desktop size write-back.
#include "masks/msk_background.h"

#include "app/firmware.h"
#include "app/tarvik_app.h"
#include "services/project_model.h"

namespace tarvik {

namespace {

// Fills the type 1 record from a mask's background structure. For the desktop mask the display
// size first replaces the stored size, in a local copy that is also written back to the project's
// MSKFLD table, so the record and the project agree. The fields then pass through the CMSKBase
// helpers, which add ID offsets and note the fonts, texts, bitmaps and menus in use. CommonFill
// closes the fill because it compares the finished level bytes with the default record.
constexpr catalogue::FieldsOf<kElementBackground> F;
constexpr records::RecordOf<kTypBackground> R;

// The display size for the desktop mask, set in `sized` (read through `s`); true when it changed.
bool TakeDisplaySize(const CTarvikApp& app, const ElementIn& s, MaskStructure& sized) {
    // A display dimension of 0 leaves the stored one alone. With 800 x 480 stored and a display of
    // 800 x 600, height and wholeHeight both become 600; with equal sizes nothing is touched, not
    // even a differing wholeHeight.
    const std::uint32_t w = app.m_nDisplayWidth;
    const std::uint32_t h = app.m_nDisplayHeight;
    const bool bWidth = w != 0 && w != s[F("width")];
    const bool bHeight = h != 0 && h != s[F("height")];
    if (!bWidth && !bHeight) {
        return false;
    }
    if (w != 0) {
        SetField(sized, F("width"), w);
    }
    if (h != 0) {
        SetField(sized, F("height"), h);
        SetField(sized, F("wholeHeight"), h);
    }
    return true;
}

// When the table does not open, the row stays as it was, but the record being filled still carries
// the display size.
void WriteBackRow(CTarvikApp& app, const MaskStructure& s) {
    ProjectModel& project = app.Project();
    DbHandle h;
    if (project.db_open("MSKFLD", h, 1, 0) == 0) {
        return;
    }
    project.msk_fld_update(h, s);
    project.db_close(h);
}

}  // namespace

int CMSKBackground::FillRecord(const ElementIn& structure, RecordOut& w) {
    const std::uint32_t kind = structure.kind();
    if (kind > 5) {
        return 0;
    }
    // The caller's structure stays unchanged: the new size goes into `sized`, and `s` reads
    // through it, so the width and height rows below see the replaced values.
    MaskStructure sized = structure.Copy();
    const ElementIn s = structure.Over(sized);
    const bool bDesktop = s.maskName() == kDefaultDesktopMask;
    if (bDesktop && TakeDisplaySize(App(), s, sized)) {
        WriteBackRow(App(), sized);
    }
    const bool bCaption = s[F("caption")] != 0 && !bDesktop;
    // The font use is recorded only when a caption or menu will show it, whereas the font ID
    // itself is written in either case; hence RecordFont here and the plain FontId below.
    if (bCaption || s[F("menu")] != 0) {
        RecordFont(s, s[F("titleFont")]);  // the title font
    }
    const bool bBitmapKind = kind == 0 || kind == 2 || kind == 3;

    w.put(R("nX"), s[F("x")]);
    w.put(R("nY"), s[F("y")]);
    w.put(R("nWidth"), s[F("width")]);
    w.put(R("nHeight"), s[F("height")]);
    w.put(R("nCaptionID"), bCaption ? Text(s, s[F("caption")]) : 0);
    w.put(R("nWholeHeigth"), s[F("wholeHeight")]);
    w.put(R("nPasswordLevel"), s[F("passwordLevel")]);
    w.put(R("nBGColor"), Colour(s[F("bgColor")]));
    w.put(R("nTitleFGColor"), Colour(s[F("titleFgColor")]));
    w.put(R("nTitleBGColor"), Colour(s[F("titleBgColor")]));
    w.put(R("nFontVectorID"), FontId(s[F("titleFont")]));
    // BitmapAlways adds the offset even to ID 0, so the kind test is what keeps this field 0 for
    // kinds 1, 4 and 5.
    w.put(R("nBitmapID"), bBitmapKind ? BitmapAlways(s[F("bitmap")]) : 0);
    w.put(R("offset data point"), DataPoint(s[F("offsetDataPoint")]));
    w.put(R("module data point"), DataPoint(s[F("moduleDataPoint")]));
    w.put(R("menu"), Menu(s[F("menu")]));
    if (Firmware() >= kFwElementDataPoints) {
        w.put(R("nBedienbarDataPointID"), DataPoint(s[F("operableDataPoint")]));
    }
    if (s[F("parameterSwitch")] != 0) {
        w.put(R("parameter"), s[F("parameter")]);
    }
    // The font is looked up by its project ID, without the offset that FontId adds for the record.
    if (App().Project().IsTrueTypeFont(s[F("titleFont")]) != 0) {
        w.put(R("TrueType parameter"), s[F("trueTypeParameter")]);
    }
    // Only the value 1 sets a bit: 1 and 1 give 0x3, while 2 and 1 give 0x2.
    w.put(R("switches"), (s[F("recordSwitch0")] == 1 ? 0x1 : 0) | (s[F("recordSwitch1")] == 1 ? 0x2 : 0));

    // Kind 5 yields 0x8000100 and kind 3 adds no bits of its own. The parameter row uses the same
    // condition as the parameter field above, so flag and field must change together.
    ApplyFlags({
        {kind == 0, 0x1000},
        {kind == 1, 0x2000},
        {kind == 2, 0x3000},
        {kind == 4, 0x100},
        {kind == 5, 0x100 | 0x8000000},
        {s[F("option10")] != 0, 0x10},
        {s[F("option20")] != 0, 0x20},
        {s[F("option40")] != 0, 0x40},
        {true, SelectorFlags(s[F("selector")])},  // 0x200000 / 0x400000 / 0x100000
        {s[F("option4000")] != 0, 0x4000},
        {s[F("option8000")] != 0, 0x8000},
        {s[F("offsetDataPoint")] != 0 || s[F("moduleDataPoint")] != 0, 0x1000000},
        {s[F("parameterSwitch")] != 0, 0x2000000},
        {s[F("option4000000")] == 1, 0x4000000},
    });
    return CommonFill(s);
}

}  // namespace tarvik
