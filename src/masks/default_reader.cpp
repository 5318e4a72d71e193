// The default components: the settings-file defaults, the override from the
// project's "!DEFAULT_COMPONENTS" mask, Size and Write.
#include "masks/default_reader.h"

#include "app/tarvik_app.h"
#include "masks/default_keys.h"
#include "masks/element_factory.h"
#include "masks/msk_background.h"
#include "services/localisation.h"
#include "services/project_model.h"
#include "ui/log_model.h"

#include <fmt/format.h>

#include <cmath>

namespace tarvik {

namespace {

// Builds one default record per type in memory and later writes them out as a single section. The
// constructor fills the records from the settings file by walking the key table, then publishes
// them to the default table. Generate may afterwards let the elements of the project's default
// mask overwrite records, and must publish again, because the default table is set only by that
// explicit step. Write sends the same records to the image, so it has to run after Generate for
// the overrides to be included.
constexpr int kGenerateDefaultsLine = 10039;  // "Generiere Default Elemente:"
constexpr int kNoDefaultsLine = 10049;        // "  ... keine %s´ -> Standard verwenden"
constexpr int kUnknownDefaultElement =
    10026;                              // "Es wurde ein unbekanntes Element in der !DEFAULT_COMPONENTS definiert ! ..."
constexpr int kDesktopMissing = 10012;  // "Die Default Maske '!DEFAULT_DESKTOP' fehlt !"
constexpr int kDefaultsReadLine = 10038;  // "  ... Default Werte wurden aus %s gelesen"
constexpr std::int32_t kUnknownDefaultElementCode = 22;
constexpr std::int32_t kDesktopMissingCode = 21;

std::string SectionName(const char* pszWord, const char* pszSection) {
    const std::string_view section(pszSection);
    // A full section name is used unchanged, which lets a table row name a section whose spelling
    // differs from its type's word.
    if (section.starts_with("RES_MSK_")) {
        return std::string(section);
    }
    return fmt::format("RES_MSK_{}-{}", pszWord, section);
}

// One key read (its default written back when missing) and stored cut to the field's width.
void ReadKey(const CTarvikApp& app, CSettingsFile& settings, const std::string& section, const std::string& key,
             const DefaultKey& k, std::size_t at, LeWriter& w) {
    if (k.width == KeyWidth::F32) {
        w.f32(at, settings.GetFloat(section, key, static_cast<float>(k.dDefault), true));
        return;
    }
    const std::uint32_t def = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::llround(k.dDefault)));
    std::uint32_t v =
        (k.nForm & kKeyHex) != 0
            ? settings.GetHex(section, key, def, true)
            : static_cast<std::uint32_t>(settings.GetInt(section, key, static_cast<std::int32_t>(def), true));
    if ((k.nForm & kKeyColour) != 0) {
        v = app.ConvertColor(v);
    }
    switch (k.width) {
        case KeyWidth::U8:
            w.u8(at, static_cast<std::uint8_t>(v));
            break;
        case KeyWidth::U16:
            w.u16(at, static_cast<std::uint16_t>(v));
            break;
        default:
            w.u32(at, v);
            break;
    }
}

std::size_t FieldBytes(KeyWidth width) {
    switch (width) {
        case KeyWidth::U8:
            return 1;
        case KeyWidth::U16:
            return 2;
        default:
            return 4;
    }
}

}  // namespace

CMSKDefaultReader::CMSKDefaultReader(CTarvikApp& app, std::string_view settingsPath)
    : m_app(app), m_settings(settingsPath), m_abHeader(app.m_HdrTemplate) {
    LeWriter h{std::span<std::uint8_t>(m_abHeader)};
    h.u32(0, m_app.Offset(ResKind::Mask));  // resource ID
    h.u16(4, kTypeCode);                    // type code
    h.u32(8, kSectionSize);                 // record length
    ReadSettings();
    CopyToDefaultTable();
}

void CMSKDefaultReader::ReadSettings() {
    for (std::uint8_t typ = 1; typ <= kTypHighest; ++typ) {
        m_aRecords[typ].assign(FullRecordSize(typ), 0);
    }
    // The missing keys are written back together, in one replacement of the file under its lock: runs of
    // several devices at once wait on each other for that one write only.
    m_settings.BeginWriteBacks();
    for (const DefaultRecordKeys& type : DefaultRecordKeyTable()) {
        std::vector<std::uint8_t>& record = m_aRecords[type.nTyp];
        LeWriter w{std::span<std::uint8_t>(record)};
        for (const DefaultKey& k : type.keys) {
            const std::string section = SectionName(type.pszWord, k.pszSection);
            if (k.nCount == 0) {
                ReadKey(m_app, m_settings, section, k.pszKey, k, k.nOffset, w);
                continue;
            }
            for (std::uint8_t q = 0; q < k.nCount; ++q) {
                const std::string key = fmt::format("{}[{}]", k.pszKey, k.nFirst + q);
                ReadKey(m_app, m_settings, section, key, k, k.nOffset + q * FieldBytes(k.width), w);
            }
        }
        w.u32(4, m_app.Offset(ResKind::Mask));  // resource ID
        w.u32(12, FullRecordSize(type.nTyp));   // size
    }
    m_settings.EndWriteBacks();
}

void CMSKDefaultReader::CopyToDefaultTable() const {
    for (std::uint8_t typ = 1; typ <= kTypHighest; ++typ) {
        SetDefaultRecord(typ, m_aRecords[typ]);
    }
}

int CMSKDefaultReader::Generate() {
    AddProgressLine(LocalString(kGenerateDefaultsLine));
    ProjectModel& project = m_app.Project();
    const std::uint32_t nMaskOffset = m_app.Offset(ResKind::Mask);
    m_aElements.clear();

    MaskStructure s;
    int result = project.GetMaskElement(1, s);
    if (result != kDelivered || s.maskName() != kDefaultComponentsMask || s.elementType() != 0) {
        AddProgressLine(LocalFormat(kNoDefaultsLine, std::string(kDefaultComponentsMask)));
        return 0;
    }
    auto head = std::make_unique<CMSKHead>(m_app);
    head->Fill(s);
    m_aElements.push_back(std::move(head));
    auto background = std::make_unique<CMSKBackground>(m_app);
    background->Fill(s);
    background->SetID(nMaskOffset);
    background->CopyIntoDefault(m_aRecords[kTypBackground]);
    m_aElements.push_back(std::move(background));

    while ((result = project.GetMaskElement(0, s)) == kDelivered && s.maskName() == kDefaultComponentsMask) {
        const std::uint32_t type = s.elementType();
        if (type == 4) {
            continue;  // the key's default stays the settings file's
        }
        if (type == 0 || type == 6 || type == 8 || type > kTypHighest) {
            MessageContext where;
            where.strMask = s.maskName();
            where.nField = s.fieldNumber();
            where.nElementId = s.projectId();
            AddMessage(LocalString(kUnknownDefaultElement), kUnknownDefaultElementCode, std::move(where));
            // The default table follows the records the image carries, so that
            // the elements compare against what the panel holds.
            CopyToDefaultTable();
            return 0;
        }
        std::unique_ptr<CMSKBase> element = CreateElement(type, s.kind(), m_app);
        if (!element) {
            continue;  // no element class for the type in this build
        }
        if (element->Fill(s) != 0) {
            element->CopyIntoDefault(m_aRecords[element->Typ()]);
        }
        element->SetID(nMaskOffset);
        m_aElements.push_back(std::move(element));
    }
    if (result != kDelivered || s.maskName() != kDefaultDesktopMask) {
        AddMessage(LocalString(kDesktopMissing), kDesktopMissingCode,
                   ObjectContext("mask", std::nullopt, std::string(kDefaultDesktopMask)));
    }
    m_aElements.push_back(std::make_unique<CMSKLastElement>(m_app));
    CopyToDefaultTable();
    AddProgressLine(LocalFormat(kDefaultsReadLine, std::string(kDefaultComponentsMask)));
    return 1;
}

std::uint32_t CMSKDefaultReader::Write(LeWriter& destination, std::uint32_t nOffset) {
    const std::uint32_t nMaskOffset = m_app.Offset(ResKind::Mask);
    LeWriter h{std::span<std::uint8_t>(m_abHeader)};
    h.u32(0, nMaskOffset);
    destination.bytes(0, std::span<const std::uint8_t>(m_abHeader));
    std::size_t at = m_abHeader.size();
    for (const std::uint8_t typ : kWriteOrder) {
        std::vector<std::uint8_t>& record = m_aRecords[typ];
        LeWriter(std::span<std::uint8_t>(record)).u32(4, nMaskOffset);
        destination.bytes(at, std::span<const std::uint8_t>(record));
        at += record.size();
    }
    destination.fill(at, kElementHeaderSize, 0xFF);  // the end element
    at += kElementHeaderSize;
    return nOffset + static_cast<std::uint32_t>(at);
}

}  // namespace tarvik
