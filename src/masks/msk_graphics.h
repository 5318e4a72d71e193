// The records of the elements that draw graphics or show a value graphically:
// bitmap (type 2), colour automation (type 5), bar graph (type 7), data logger
// (type 10), rectangle (type 14) and line (type 15).
#pragma once

#include "masks/msk_base.h"

namespace tarvik {

class CMSKBitmap final : public CMSKBase {
public:
    CMSKBitmap() : CMSKBase(kTypBitmap) {}
    int Fill(const MaskStructure& s) override;
};

class CMSKColorautomation final : public CMSKBase {
public:
    CMSKColorautomation() : CMSKBase(kTypColorautomation) {}
    int Fill(const MaskStructure& s) override;
};

class CMSKProgressbar final : public CMSKBase {
public:
    CMSKProgressbar() : CMSKBase(kTypProgressbar) {}
    int Fill(const MaskStructure& s) override;
};

class CMSKDataLogger final : public CMSKBase {
public:
    CMSKDataLogger() : CMSKBase(kTypDataLogger) {}
    int Fill(const MaskStructure& s) override;
};

class CMSKRectangle final : public CMSKBase {
public:
    CMSKRectangle() : CMSKBase(kTypRectangle) {}
    int Fill(const MaskStructure& s) override;
};

class CMSKLine final : public CMSKBase {
public:
    CMSKLine() : CMSKBase(kTypLine) {}
    int Fill(const MaskStructure& s) override;
};

}  // namespace tarvik
