// The records of the text elements: display field (type 3), static text
// (type 6, a display field of kind 4) and input field (type 4).
#pragma once

#include "masks/msk_base.h"

namespace tarvik {

class CMSKLabel final : public CMSKBase {
public:
    explicit CMSKLabel(CTarvikApp& app) : CMSKBase(app, kTypLabel) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

class CMSKStaticlabel final : public CMSKBase {
public:
    explicit CMSKStaticlabel(CTarvikApp& app) : CMSKBase(app, kTypStaticlabel) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

class CMSKEdit final : public CMSKBase {
public:
    explicit CMSKEdit(CTarvikApp& app) : CMSKBase(app, kTypEdit) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

// The format text field of a display or input field: the project ID as it
// stands, or the built-in default format of the data point's type (0x400:
// 32775, 0x200: 32785); 0 for other types and below firmware 1.54 (the firmware
// and the data point's type are those of `app`, the run's application object).
std::uint32_t FormatTextId(CTarvikApp& app, std::uint32_t dataPointId, std::uint32_t formatId);

}  // namespace tarvik
