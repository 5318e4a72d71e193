// The texts the panel's runtime and the mask records rely on: the dialog
// captions, the escape key's caption, the built-in date and time formats, and
// the column headers of every list element that has none. Entered into the
// project's text table before the texts are generated and the masks compiled.
#include "masks/mask_reader.h"

#include "app/firmware.h"
#include "app/tarvik_app.h"
#include "masks/default_reader.h"
#include "platform/text.h"
#include "services/localisation.h"
#include "services/project_model.h"
#include "ui/log_model.h"

#include <array>

namespace tarvik {

namespace {

constexpr int kColumnHeaderUpdateFailed =
    10228;  // "Maske '%s', Element Liste: Update der Spaltenüberschriften fehlgeschlagen!"
constexpr std::int32_t kElementCode = 1999;
constexpr std::uint16_t kGermanLanguage = 1031;

constexpr std::uint32_t kInputCaptionId = 32773;     // 0x8005
constexpr std::uint32_t kPasswordCaptionId = 32774;  // 0x8006
constexpr std::uint32_t kEscCaptionId = 32797;       // 0x801D

constexpr std::uint32_t kListElementType = 13;
constexpr std::size_t kColumnTexts = 0x64;  // ten u32 column text IDs
constexpr std::size_t kColumnSet = 0x9c;

struct ColumnHeader {
    std::uint32_t nBit;
    std::u16string_view german;
    std::u16string_view other;
};

// The first five columns: date, time, state, class, description.
constexpr std::array<ColumnHeader, 5> kColumnHeaders = {{
    {0x01, u"Datum", u"Date"},
    {0x02, u"Zeit", u"Time"},
    {0x04, u"S", u"S"},
    {0x08, u"K", u"C"},
    {0x10, u"Bezeichnung", u"Description"},
}};

}  // namespace

void CMaskReader::AddBuiltinTexts() {
    CTarvikApp& app = m_app;
    ProjectModel& project = app.Project();
    const bool bGerman = app.m_wDefaultLanguage == kGermanLanguage;

    project.dbank_open();
    if (app.m_bDisplayProp1) {
        project.wtext_add_string2(kInputCaptionId, bGerman ? u"Eingabe" : u"Input");
    }
    project.wtext_add_string2(kPasswordCaptionId, bGerman ? u"Kennwort" : u"Password");
    project.wtext_add_string2(kEscCaptionId, u"Esc");
    if (app.m_nFWVersion >= kFwBuiltinFormats) {
        project.default_dateformats_add();
        project.default_timeformats_add();
    }
    project.dbank_close();

    MaskStructure e;
    for (int first = 1; project.GetMaskElementOfType(first, kListElementType, e) == kDelivered; first = 0) {
        if (equalsIgnoreCase(e.maskName(), kDefaultComponentsMask)) {
            continue;
        }
        const std::uint32_t columns = e.u32(kColumnSet);
        bool bAdded = false;
        for (std::size_t q = 0; q < kColumnHeaders.size(); ++q) {
            const std::size_t at = kColumnTexts + 4 * q;
            if (e.u32(at) != 0 || (columns & kColumnHeaders[q].nBit) == 0) {
                continue;
            }
            const std::uint32_t id =
                project.wtext_add_string(bGerman ? kColumnHeaders[q].german : kColumnHeaders[q].other);
            e.setU32(at, id);
            bAdded = true;
        }
        if (!bAdded) {
            continue;
        }
        DbHandle h;
        if (project.db_open("MSKFLD", h, 1, 0) == 0) {
            continue;  // the element keeps its empty headers
        }
        if (project.msk_fld_update(h, e) == 0) {
            const std::string mask = e.maskName();
            AddMessage(LocalFormat(kColumnHeaderUpdateFailed, mask), kElementCode, mask, e.projectId());
        }
        project.db_close(h);
    }
}

}  // namespace tarvik
