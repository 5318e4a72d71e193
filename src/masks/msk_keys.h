// The records of the operating elements: key (type 8), soft key (type 9),
// touch key (type 12), combo box (type 11), list (type 13, the event list) and
// list box (type 16).
#pragma once

#include "masks/msk_base.h"

namespace tarvik {

class CMSKButton final : public CMSKBase {
public:
    CMSKButton() : CMSKBase(kTypButton) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

class CMSKSoftButton final : public CMSKBase {
public:
    CMSKSoftButton() : CMSKBase(kTypSoftButton) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

class CMSKTouchKey final : public CMSKBase {
public:
    CMSKTouchKey() : CMSKBase(kTypTouchKey) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

class CMSKComboBox final : public CMSKBase {
public:
    CMSKComboBox() : CMSKBase(kTypComboBox) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

class CMSKList final : public CMSKBase {
public:
    CMSKList() : CMSKBase(kTypList) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

class CMSKListBox final : public CMSKBase {
public:
    CMSKListBox() : CMSKBase(kTypListBox) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

}  // namespace tarvik
