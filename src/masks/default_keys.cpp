// The key table of the default records, type by type in reading order; within
// a type the keys in the order they are read (and first written back). Each key
// names the record field it fills (element_records.h): offset, width and, for an
// array, the number of keys come from there.
#include "masks/default_keys.h"

namespace tarvik {

namespace {

constexpr std::uint8_t H = kKeyHex;
constexpr std::uint8_t C = kKeyColour;
constexpr std::uint8_t CH = kKeyColour | kKeyHex;
constexpr std::uint8_t F = kKeyFloat;

// The keys of the element header; R is the record type's look-up.
#define HEADER(typ, flags)                                                            \
    {"Header", "nTyp", R("nTyp"), typ}, {"Header", "nUserType", R("nUserType"), 0}, { \
        "Header", "nFlags", R("nFlags"), flags                                        \
    }

namespace background {
constexpr records::RecordOf<kTypBackground> R;
constexpr DefaultKey kKeys[] = {
    HEADER(1, 8192),
    {"Level0", "nX", R("nX"), 0},
    {"Level0", "nY", R("nY"), 0},
    {"Level0", "nWidth", R("nWidth"), 200},
    {"Level0", "nHeight", R("nHeight"), 100},
    {"Level1", "nCaptionID", R("nCaptionID"), 0},
    {"Level1", "nPasswordLevel", R("nPasswordLevel"), 0},
    {"Level1", "nBGColor", R("nBGColor"), 0xFFFFFF, CH},
    {"Level1", "nWholeHeigth", R("nWholeHeigth"), 100},
    {"Level1", "nTitleFGColor", R("nTitleFGColor"), 16777215, C},
    {"Level1", "nTitleBGColor", R("nTitleBGColor"), 0, C},
    {"Level1", "nFontVectorID", R("nFontVectorID"), 0},
    {"Level2", "nBitmapID", R("nBitmapID"), 0},
    {"Level3", "nBedienbarDataPointID", R("nBedienbarDataPointID"), 0},
};
}  // namespace background

namespace bitmap {
constexpr records::RecordOf<kTypBitmap> R;
constexpr DefaultKey kKeys[] = {
    HEADER(2, 0),
    {"Level0", "nX", R("nX"), 0},
    {"Level0", "nY", R("nY"), 0},
    {"Level0", "nBitmapID", R("nBitmapID"), 0},
    {"Level0", "nScaleFactor", R("nScaleFactor"), 1},
    {"Level1", "nLogDataPointID", R("nLogDataPointID"), 0},
    {"Level1", "nPolltime", R("nPolltime"), 1000},
    {"Level1", "nBMPCount", R("nBMPCount"), 0},
    {"Level1", "fFrom", R("fFrom"), 0.0, F},
    {"Level1", "fTo", R("fTo"), 0.0, F},
    {"Level1", "nBitmapIDs", R("nBitmapIDs"), 0},
    {"Level2", "fFrom", R("fFrom (Level2)"), 0.0, F},
    {"Level2", "fTo", R("fTo (Level2)"), 0.0, F},
    {"Level2", "nBitmapIDs", R("nBitmapIDs (Level2)"), 0},
    {"Level3", "nDataPointXID", R("nDataPointXID"), 0},
    {"Level3", "nDataPointYID", R("nDataPointYID"), 0},
    {"Level4", "nSichtbarDataPointID", R("nSichtbarDataPointID"), 0},
    {"Level4", "nSichtbarKennwortebene", R("nSichtbarKennwortebene"), 0},
};
}  // namespace bitmap

namespace staticlabel {
constexpr records::RecordOf<kTypStaticlabel> R;
constexpr DefaultKey kKeys[] = {
    HEADER(6, 0),
    {"Level0", "nX", R("nX"), 32},
    {"Level0", "nY", R("nY"), 0},
    {"Level0", "nWidth", R("nWidth"), 32},
    {"Level0", "nTextID", R("nTextID"), 0},
    {"Level1", "nHeight", R("nHeight"), 8},
    {"Level1", "nFGColor", R("nFGColor"), 0x0, CH},
    {"Level1", "nBGColor", R("nBGColor"), 0xFFFFFF, CH},
    {"Level1", "nFontScaleFactor", R("nFontScaleFactor"), 1},
    {"Level1", "nFontVectorID", R("nFontVectorID"), 0},
    {"Level3", "nSichtbarDataPointID", R("nSichtbarDataPointID"), 0},
    {"Level3", "nSichtbarKennwortebene", R("nSichtbarKennwortebene"), 0},
};
}  // namespace staticlabel

namespace label {
constexpr records::RecordOf<kTypLabel> R;
constexpr DefaultKey kKeys[] = {
    HEADER(3, 4608),
    {"Level0", "nX", R("nX"), 32},
    {"Level0", "nY", R("nY"), 0},
    {"Level0", "nWidth", R("nWidth"), 32},
    {"Level0", "nLogDataPointID", R("nLogDataPointID"), 0},
    {"Level1", "nFGColor", R("nFGColor"), 0x0, CH},
    {"Level1", "nBGColor", R("nBGColor"), 0xFFFFFF, CH},
    {"Level1", "nFontScaleFactor", R("nFontScaleFactor"), 1},
    {"Level1", "nText1ID", R("nText1ID"), 0},
    {"Level1", "nText2ID", R("nText2ID"), 0},
    {"Level1", "nFontVectorID", R("nFontVectorID"), 0},
    {"Level1", "nHeight", R("nHeight"), 8},
    {"Level2", "nBoolLogDataPointID", R("nBoolLogDataPointID"), 0},
    {"Level2", "nFGColors", R("nFGColors"), 0x0, CH},
    {"Level2", "nBGColors", R("nBGColors"), 0xFFFFFF, CH},
    {"Level3", "nErrorTextID", R("nErrorTextID"), 0},
    {"Level3", "nPrePrecision", R("nPrePrecision"), 2},
    {"Level3", "nPostPrecision", R("nPostPrecision"), 1},
    {"Level3", "nPolltime", R("nPolltime"), 1000},
    {"Level4", "nSichtbarDataPointID", R("nSichtbarDataPointID"), 0},
    {"Level4", "nSichtbarKennwortebene", R("nSichtbarKennwortebene"), 0},
    {"Level4", "nFormatTextID", R("nFormatTextID"), 0},
};
}  // namespace label

namespace edit {
constexpr records::RecordOf<kTypEdit> R;
constexpr DefaultKey kKeys[] = {
    HEADER(4, 20480),
    {"Level0", "nX", R("nX"), 64},
    {"Level0", "nY", R("nY"), 0},
    {"Level0", "nLogDataPointID", R("nLogDataPointID"), 0},
    {"Level0", "nWidth", R("nWidth"), 32},
    {"Level1", "nEEpromAdress", R("nEEpromAdress"), -1},
    {"Level1", "nFontScaleFactor", R("nFontScaleFactor"), 1},
    {"Level1", "nKeyCodeIncrement", R("nKeyCodeIncrement"), 17},
    {"Level1", "nKeyCodeDecrement", R("nKeyCodeDecrement"), 17},
    {"Level1", "nUnitWidth", R("nUnitWidth"), 32},
    {"Level2", "nFontVectorID", R("nFontVectorID"), 0},
    {"Level2", "nPrePrecision", R("nPrePrecision"), 2},
    {"Level2", "nPostPrecision", R("nPostPrecision"), 1},
    {"Level2", "nPolltime", R("nPolltime"), 1000},
    {"Level2", "nFGColor", R("nFGColor"), 0x0, CH},
    {"Level2", "nBGColor", R("nBGColor"), 0xFFFFFF, CH},
    {"Level2", "nUnitColor", R("nUnitColor"), 0x0, CH},
    {"Level2", "nPasswordLevel", R("nPasswordLevel"), 0},
    {"Level2", "nFocusFGColor", R("nFocusFGColor"), 16777215, C},
    {"Level2", "nFocusBGColor", R("nFocusBGColor"), 0, C},
    {"Level3", "nBedienbarDataPointID", R("nBedienbarDataPointID"), 0},
    {"Level3", "nSichtbarDataPointID", R("nSichtbarDataPointID"), 0},
    {"Level3", "nSichtbarKennwortebene", R("nSichtbarKennwortebene"), 0},
    {"Level3", "nFormatTextID", R("nFormatTextID"), 0},
};
}  // namespace edit

namespace colorautomation {
constexpr records::RecordOf<kTypColorautomation> R;
constexpr DefaultKey kKeys[] = {
    HEADER(5, 0),
    {"Level0", "nX", R("nX"), 0},
    {"Level0", "nY", R("nY"), 32},
    {"Level0", "nLogDataPointID", R("nLogDataPointID"), 0},
    {"Level0", "nPolltime", R("nPolltime"), 1000},
    {"Level0", "nDefaultColor", R("nDefaultColor"), 0x0, CH},
    {"Level0", "nCount", R("nCount"), 2},
    {"Level0", "fFrom", R("fFrom"), 0.0, F},
    {"Level0", "fTo", R("fTo"), 0.0, F},
    {"Level0", "nColors", R("nColors"), 0xFFFFFF, CH},
};
}  // namespace colorautomation

namespace progressbar {
constexpr records::RecordOf<kTypProgressbar> R;
constexpr DefaultKey kKeys[] = {
    HEADER(7, 69341184),
    {"Level0", "nX", R("nX"), 32},
    {"Level0", "nY", R("nY"), 32},
    {"Level0", "nLogDataPointID", R("nLogDataPointID"), 0},
    {"Level0", "nWidth", R("nWidth"), 30},
    {"Level0", "nHeight", R("nHeight"), 30},
    {"Level0", "fFrom", R("fFrom"), 0.0, F},
    {"Level0", "fTo", R("fTo"), 0.0, F},
    {"Level0", "fTicks", R("fTicks"), 0.0, F},
    {"Level0", "nTicks", R("nTicks"), 0},
    {"Level2", "nCount", R("nCount"), 1},
    {"Level2", "fTo", R("fTo ranges"), 0.0, F},
    {"Level2", "nRangeColor", R("nRangeColor"), 0x0, CH},
    {"Level3", "fTo", R("fTo (Level3)"), 0.0, F, 3},
    {"Level3", "nRangeColor", R("nRangeColor (Level3)"), 0x0, CH, 3},
    {"Level4", "nFGScaleColor", R("nFGScaleColor"), 0x0, CH},
    {"Level4", "nPrePrecision", R("nPrePrecision"), 2},
    {"Level4", "nPostPrecision", R("nPostPrecision"), 0},
    {"Level4", "nPolltime", R("nPolltime"), 1000},
    {"Level4", "nFontVectorID", R("nFontVectorID"), 0},
    {"Level4", "nFontScaleFactor", R("nFontScaleFactor"), 1},
    {"Level4", "nBGColor", R("nBGColor"), 0xFFFFFF, CH},
    {"Level4", "nSichtbarDataPointID", R("nSichtbarDataPointID"), 0},
    {"Level4", "nSichtbarKennwortebene", R("nSichtbarKennwortebene"), 0},
    {"RES_MSK_PrOGRESSBAR-Level4", "nBGScaleColor", R("nBGScaleColor"), 0xFFFFFF, CH},  // the section spelled so
};
}  // namespace progressbar

namespace softbutton {
constexpr records::RecordOf<kTypSoftButton> R;
constexpr DefaultKey kKeys[] = {
    HEADER(9, 4096),
    {"Level0", "nX", R("nX"), 32},
    {"Level0", "nY", R("nY"), 64},
    {"Level0", "nLogDataPointID", R("nLogDataPointID"), 0},
    {"Level0", "nBitmapIDs", R("nBitmapIDs"), 0},
    {"Level0", "nKeyCount", R("nKeyCount"), 1},
    {"Level0", "nKeyCodeIncrement", R("nKeyCodeIncrement"), 0x11, H},
    {"Level0", "nKeyCodeDecrement", R("nKeyCodeDecrement"), 0x0, H},
    {"Level0", "nLEDCode1", R("nLEDCode1"), 0},
    {"Level0", "nLEDCode2", R("nLEDCode2"), 0},
    {"Level1", "nEEpromAdress", R("nEEpromAdress"), 0},
    {"Level1", "nFontScaleFactor", R("nFontScaleFactor"), 1},
    {"Level2", "nTextID1", R("nTextID1"), 0},
    {"Level2", "nTextID2", R("nTextID2"), 0},
    {"Level2", "nFontVectorID", R("nFontVectorID"), 0},
    {"Level3", "nWidth", R("nWidth"), 30},
    {"Level3", "nHeight", R("nHeight"), 30},
    {"Level3", "nPasswordLevel", R("nPasswordLevel"), 0},
    {"Level3", "nFGColor", R("nFGColor"), 0x0, CH},
    {"Level3", "nBGColor", R("nBGColor"), 0xFFFFFF, CH},
    {"Level3", "nPolltime", R("nPolltime"), 1000},
    {"Level4", "nBedienbarDataPointID", R("nBedienbarDataPointID"), 0},
    {"Level4", "nSichtbarDataPointID", R("nSichtbarDataPointID"), 0},
    {"Level4", "nSichtbarKennwortebene", R("nSichtbarKennwortebene"), 0},
};
}  // namespace softbutton

namespace button {
constexpr records::RecordOf<kTypButton> R;
constexpr DefaultKey kKeys[] = {
    HEADER(8, 1),
    {"Level0", "nKeyCode", R("nKeyCode"), 0x11, H},
    {"Level0", "nTyp", R("nTyp (Level0)"), 11},
    {"Level1", "nVirtKeyCode", R("nVirtKeyCode"), 0xA, H},
    {"Level1", "nMaskID", R("nMaskID"), 0},
    {"Level1", "nPasswordLevel", R("nPasswordLevel"), 0},
};
}  // namespace button

namespace datalogger {
constexpr records::RecordOf<kTypDataLogger> R;
constexpr DefaultKey kKeys[] = {
    HEADER(10, 946176),
    {"Level0", "nX", R("nX"), 32},
    {"Level0", "nY", R("nY"), 64},
    {"Level0", "nWidth", R("nWidth"), 150},
    {"Level0", "nHeight", R("nHeight"), 50},
    {"Level0", "nLogDatapointID", R("nLogDatapointID"), 0},
    {"Level0", "nOrdFrom", R("nOrdFrom"), 0},
    {"Level0", "nOrdTo", R("nOrdTo"), 100},
    {"Level0", "nAbzView", R("nAbzView"), 120},
    {"Level0", "fMoveFactor", R("fMoveFactor"), 0.25, F},
    {"Level0", "enumType", R("enumType"), 0},
    {"Level0", "nOrdPos", R("nOrdPos"), 0},
    {"Level1", "nBGColor", R("nBGColor"), 0xFFFFFF, CH},
    {"Level1", "nGraphicColor", R("nGraphicColor"), 0x0, CH},
    {"Level1", "nIDFontOrd", R("nIDFontOrd"), 0},
    {"Level1", "nIDFontAbz", R("nIDFontAbz"), 0},
    {"Level1", "nPolltime", R("nPolltime"), 1000},
    {"Level1", "fFactor", R("fFactor"), 1.0, F},
    {"Level1", "fOffset", R("fOffset"), 0.0, F},
    {"Level1", "nOrdStepSize", R("nOrdStepSize"), 100},
    {"Level1", "nAbzStepSize", R("nAbzStepSize"), 60},
    {"Level1", "nGraphicColor1", R("nGraphicColor1"), 0x0, CH},
    {"Level1", "nGraphicColor2", R("nGraphicColor2"), 0x0, CH},
    {"Level2", "nIDLogDataPointY", R("nIDLogDataPointY"), 0},
    {"Level2", "nIDLogDataPointStart", R("nIDLogDataPointStart"), 0},
    {"Level2", "nIDLogDataPointEnd", R("nIDLogDataPointEnd"), 0},
    {"Level2", "nIDLogDataPointTrigger1", R("nIDLogDataPointTrigger1"), 0},
    {"Level2", "nIDLogDataPointTrigger2", R("nIDLogDataPointTrigger2"), 0},
    {"Level2", "nIDUnitOrd", R("nIDUnitOrd"), 0},
    {"Level2", "nIDUnitAbz", R("nIDUnitAbz"), 0},
    {"Level2", "nAbzFrom", R("nAbzFrom"), 0},
    {"Level2", "nAbzTo", R("nAbzTo"), 100},
    {"Level3", "nSichtbarDataPointID", R("nSichtbarDataPointID"), 0},
    {"Level3", "nSichtbarKennwortebene", R("nSichtbarKennwortebene"), 0},
};
}  // namespace datalogger

// The combo box and the list box read nLogDatapointID and nWidth twice in one
// section (for two fields each): on a writable file the first read writes its
// default back, so the later fields read that value.
namespace combobox {
constexpr records::RecordOf<kTypComboBox> R;
constexpr DefaultKey kKeys[] = {
    HEADER(11, 2),
    {"Level0", "nX", R("nX"), 32},
    {"Level0", "nY", R("nY"), 64},
    {"Level0", "nWidth", R("nWidth"), 100},
    {"Level0", "nComboHeight", R("nComboHeight"), 3},
    {"Level0", "nLogDatapointID", R("nLogDatapointID"), 0},
    {"Level0", "nPassword", R("nPassword"), 0},
    {"Level0", "nPolltime", R("nPolltime"), 1000},
    {"Level0", "nFGColor", R("nFGColor"), 0x0, CH},
    {"Level0", "nBGColor", R("nBGColor"), 0xFFFFFF, CH},
    {"Level0", "nIDFont", R("nIDFont"), 0},
    {"Level0", "nLogDatapointID", R("text data point"), 0},
    {"Level0", "nWidth", R("parameter 212"), 0},
    {"Level0", "nWidth", R("parameter 214"), 0},
    {"Level2", "nBedienbarDataPointID", R("nBedienbarDataPointID"), 0},
    {"Level2", "nSichtbarDataPointID", R("nSichtbarDataPointID"), 0},
    {"Level2", "nSichtbarKennwortebene", R("nSichtbarKennwortebene"), 0},
};
}  // namespace combobox

namespace listbox {
constexpr records::RecordOf<kTypListBox> R;
constexpr DefaultKey kKeys[] = {
    HEADER(16, 2),
    {"Level0", "nX", R("nX"), 32},
    {"Level0", "nY", R("nY"), 64},
    {"Level0", "nWidth", R("nWidth"), 100},
    {"Level0", "nHeight", R("nHeight"), 50},
    {"Level0", "nLogDatapointID", R("nLogDatapointID"), 0},
    {"Level0", "nPassword", R("nPassword"), 0},
    {"Level0", "nPolltime", R("nPolltime"), 1000},
    {"Level0", "nFGColor", R("nFGColor"), 0x0, CH},
    {"Level0", "nBGColor", R("nBGColor"), 0xFFFFFF, CH},
    {"Level0", "nIDFont", R("nIDFont"), 0},
    {"Level0", "nLogDatapointID", R("text data point"), 0},
    {"Level0", "nWidth", R("parameter 292"), 0},
    {"Level0", "nWidth", R("parameter 294"), 0},
    {"Level2", "nBedienbarDataPointID", R("nBedienbarDataPointID"), 0},
    {"Level2", "nSichtbarDataPointID", R("nSichtbarDataPointID"), 0},
    {"Level2", "nSichtbarKennwortebene", R("nSichtbarKennwortebene"), 0},
};
}  // namespace listbox

namespace touchkey {
constexpr records::RecordOf<kTypTouchKey> R;
constexpr DefaultKey kKeys[] = {
    HEADER(12, 4096),
    {"Level0", "nX", R("nX"), 32},
    {"Level0", "nY", R("nY"), 64},
    {"Level0", "nWidth", R("nWidth"), 30},
    {"Level0", "nHeight", R("nHeight"), 30},
    {"Level0", "nBitmapTextIDs", R("nBitmapTextIDs"), 0},
    {"Level1", "nVirtKeyCode", R("nVirtKeyCode"), 0xA, H},
    {"Level1", "nMaskID", R("nMaskID"), 0},
    {"Level2", "nFontScaleFactor", R("nFontScaleFactor"), 1},
    {"Level2", "nFontID", R("nFontID"), 0},
    {"Level2", "nPasswordLevel", R("nPasswordLevel"), 0},
    {"Level2", "nFGColor", R("nFGColor"), 0x0, CH},
    {"Level2", "nBGColor", R("nBGColor"), 0xFFFFFF, CH},
    {"Level3", "nOperatorOffset", R("nOperatorOffset"), 0x0, H},
    {"Level3", "nOperatorModule", R("nOperatorModule"), 0x0, H},
    {"Level3", "nValueOffset", R("nValueOffset"), 0x0, H},
    {"Level3", "nValueModule", R("nValueModule"), 0x0, H},
    {"Level4", "nBedienbarDataPointID", R("nBedienbarDataPointID"), 0},
    {"Level4", "nSichtbarKennwortebene", R("nSichtbarKennwortebene"), 0},
    {"Level4", "nSichtbarDataPointID", R("nSichtbarDataPointID"), 0},
    {"Level4", "nPolltime", R("nPolltime"), 1000},
    {"Level4", "nFunktiontyp", R("nFunktiontyp"), 0},
    {"Level4", "rezept_funktion", R("rezept_funktion"), 0},
    {"Level4", "nDPOperator", R("nDPOperator"), 0},
    {"Level4", "fDPIncDecValue", R("fDPIncDecValue"), 0.0, F},
};
}  // namespace touchkey

namespace list {
constexpr records::RecordOf<kTypList> R;
constexpr DefaultKey kKeys[] = {
    HEADER(13, 851968),
    {"Level0", "nX", R("nX"), 32},
    {"Level0", "nY", R("nY"), 64},
    {"Level0", "nWidth", R("nWidth"), 150},
    {"Level0", "nHeight", R("nHeight"), 30},
    {"Level0", "nFGColor", R("nFGColor"), 0x0, CH},
    {"Level0", "nBGColor", R("nBGColor"), 0xFFFFFF, CH},
    {"Level0", "nIDFont", R("nIDFont"), 0},
    {"Level0", "nKeyCode", R("nKeyCode"), 10},
    {"Level0", "nFGColor", R("colours")[0], 0x0, CH},
    {"Level0", "nFGColor", R("colours")[1], 0x0, CH},
    {"Level0", "nFGColor", R("colours")[2], 0x0, CH},
    {"Level2", "nBedienbarKennwortebene", R("nBedienbarKennwortebene"), 0},
    {"Level2", "nBedienbarDataPointID", R("nBedienbarDataPointID"), 0},
    {"Level2", "nSichtbarKennwortebene", R("nSichtbarKennwortebene"), 0},
    {"Level2", "nSichtbarDataPointID", R("nSichtbarDataPointID"), 0},
    {"Level2", "nPolltime", R("nPolltime"), 1000},
    {"Level2", "nDateFormatID", R("nDateFormatID"), 0},
    {"Level2", "nTimeFormatID", R("nTimeFormatID"), 0},
    {"Level3", "widthDateColumn", R("widthDateColumn"), 48},
    {"Level3", "widthTimeColumn", R("widthTimeColumn"), 64},
    {"Level3", "widthStateColumn", R("widthStateColumn"), 8},
    {"Level3", "widthClassColumn", R("widthClassColumn"), 16},
    {"Level3", "nDatapointFilterStateID", R("nDatapointFilterStateID"), 0},
    {"Level3", "nDatapointFilterClassID", R("nDatapointFilterClassID"), 0},
};
}  // namespace list

namespace rectangle {
constexpr records::RecordOf<kTypRectangle> R;
constexpr DefaultKey kKeys[] = {
    HEADER(14, 4194304),
    {"Level0", "nX", R("nX"), 32},
    {"Level0", "nY", R("nY"), 64},
    {"Level0", "nWidth", R("nWidth"), 100},
    {"Level0", "nHeight", R("nHeight"), 10},
    {"Level0", "nColor", R("nColor"), 0xFFFFFF, CH},
    {"Level0", "nColorFrame1", R("nColorFrame1"), 0x0, CH},
    {"Level0", "nColorFrame2", R("nColorFrame2"), 0xFFFFFF, CH},
    {"Level0", "nColorFrame3", R("nColorFrame3"), 0x808080, CH},
    {"Level0", "nColorFrame4", R("nColorFrame4"), 0xC0C0C0, CH},
    {"Level1", "nSichtbarDataPointID", R("nSichtbarDataPointID"), 0},
    {"Level1", "nSichtbarKennwortebene", R("nSichtbarKennwortebene"), 0},
    {"Level1", "nPollTime", R("nPollTime"), 1000},
};
}  // namespace rectangle

namespace line {
constexpr records::RecordOf<kTypLine> R;
constexpr DefaultKey kKeys[] = {
    HEADER(15, 0),
    {"Level0", "nX", R("nX"), 32},
    {"Level0", "nY", R("nY"), 64},
    {"Level0", "nX2", R("nX2"), 132},
    {"Level0", "nY2", R("nY2"), 64},
    {"Level0", "nColor", R("nColor"), 0x0, CH},
    {"Level0", "nThickness", R("nThickness"), 1},
    {"Level1", "nSichtbarDataPointID", R("nSichtbarDataPointID"), 0},
    {"Level1", "nSichtbarKennwortebene", R("nSichtbarKennwortebene"), 0},
    {"Level1", "nPollTime", R("nPollTime"), 1000},
};
}  // namespace line

#undef HEADER

constexpr DefaultRecordKeys kTable[] = {
    {1, "BACKGROUND", background::kKeys},
    {2, "BITMAP", bitmap::kKeys},
    {6, "STATICLABEL", staticlabel::kKeys},
    {3, "LABEL", label::kKeys},
    {4, "EDIT", edit::kKeys},
    {5, "COLORAUTOMATION", colorautomation::kKeys},
    {7, "PROGRESSBAR", progressbar::kKeys},
    {9, "SOFTBUTTON", softbutton::kKeys},
    {8, "BUTTON", button::kKeys},
    {10, "DATALOGGER", datalogger::kKeys},
    {11, "COMBOBOX", combobox::kKeys},
    {16, "LISTBOX", listbox::kKeys},
    {12, "TOUCHKEY", touchkey::kKeys},
    {13, "LIST", list::kKeys},
    {14, "RECTANGLE", rectangle::kKeys},
    {15, "LINE", line::kKeys},
};

}  // namespace

// The span refers to constants that live as long as the program, so callers may keep it, and
// nothing is copied.
std::span<const DefaultRecordKeys> DefaultRecordKeyTable() {
    return kTable;
}

}  // namespace tarvik
