// The records of the elements that draw graphics or show a value graphically:
// bitmap (type 2), colour automation (type 5), bar graph (type 7), data logger
// (type 10), rectangle (type 14) and line (type 15).
#pragma once

#include "masks/msk_base.h"

namespace tarvik {

class CMSKBitmap final : public CMSKBase {
public:
    explicit CMSKBitmap(CTarvikApp& app) : CMSKBase(app, kTypBitmap) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

class CMSKColorautomation final : public CMSKBase {
public:
    explicit CMSKColorautomation(CTarvikApp& app) : CMSKBase(app, kTypColorautomation) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

class CMSKProgressbar final : public CMSKBase {
public:
    explicit CMSKProgressbar(CTarvikApp& app) : CMSKBase(app, kTypProgressbar) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

class CMSKDataLogger final : public CMSKBase {
public:
    explicit CMSKDataLogger(CTarvikApp& app) : CMSKBase(app, kTypDataLogger) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

class CMSKRectangle final : public CMSKBase {
public:
    explicit CMSKRectangle(CTarvikApp& app) : CMSKBase(app, kTypRectangle) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

class CMSKLine final : public CMSKBase {
public:
    explicit CMSKLine(CTarvikApp& app) : CMSKBase(app, kTypLine) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

}  // namespace tarvik
