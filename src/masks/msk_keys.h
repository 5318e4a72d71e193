// The records of the operating elements: key (type 8), soft key (type 9),
// touch key (type 12), combo box (type 11), list (type 13, the event list) and
// list box (type 16).
#pragma once

#include "masks/msk_base.h"

namespace tarvik {

class CMSKButton final : public CMSKBase {
public:
    explicit CMSKButton(CTarvikApp& app) : CMSKBase(app, kTypButton) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

class CMSKSoftButton final : public CMSKBase {
public:
    explicit CMSKSoftButton(CTarvikApp& app) : CMSKBase(app, kTypSoftButton) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

class CMSKTouchKey final : public CMSKBase {
public:
    explicit CMSKTouchKey(CTarvikApp& app) : CMSKBase(app, kTypTouchKey) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

class CMSKComboBox final : public CMSKBase {
public:
    explicit CMSKComboBox(CTarvikApp& app) : CMSKBase(app, kTypComboBox) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

class CMSKList final : public CMSKBase {
public:
    explicit CMSKList(CTarvikApp& app) : CMSKBase(app, kTypList) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

class CMSKListBox final : public CMSKBase {
public:
    explicit CMSKListBox(CTarvikApp& app) : CMSKBase(app, kTypListBox) {}

protected:
    int FillRecord(const ElementIn& s, RecordOut& w) override;
};

}  // namespace tarvik
