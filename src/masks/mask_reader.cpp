// The mask compiler: masks by index, the base-mask chain, the background rule,
// the reference checks of every element type, the EEPROM registry, the key
// availability test, closing masks, Size and Write.
#include "masks/mask_reader.h"

#include "app/tarvik_app.h"
#include "image/container.h"
#include "masks/element_factory.h"
#include "masks/element_references.h"
#include "masks/msk_background.h"
#include "masks/msk_fields.h"
#include "plant/logid_table.h"
#include "services/localisation.h"
#include "services/project_model.h"
#include "ui/log_model.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tarvik {

namespace {

constexpr std::int32_t kElementCode = 1999;
constexpr std::int32_t kInternalErrorCode = 9999;
constexpr std::int32_t kEepromEditCode = 26;
constexpr std::int32_t kEepromSoftKeyCode = 27;
// Largest value of a 16-bit length. CloseMask compares the full sum with it before the length is
// cut to 16 bits.
constexpr std::uint32_t kMaxMaskRecord = 65535;

constexpr int kGeneratedMasks = 10115;      // "Generierte Masken :"
constexpr int kMaskNotFound = 10290;        // "Maske oder Basismaske '%s' nicht gefunden."
constexpr int kUnsupportedElement = 10232;  // "Maske '%s', Nicht unterstütztes Maskenelement"
constexpr int kResourceAborted = 10236;     // "Das Erzeugen der Ressource wird abgebrochen!"
constexpr int kEepromEdit1 = 10079;         // "Die EEprom Adresse 0x%s für ein Eingabeelement in der Maske"
constexpr int kEepromEdit2 = 10085;         // "'%s' wurde schon einmal für den Datenpunkt ID:'%s' vergeben !"
constexpr int kEepromSoftKey1 = 10093;      // "Die EEprom Adresse 0x%s für ein Tasterelement in der Maske"
constexpr int kEepromSoftKey2 = 10103;      // "'%s' wurde schon einmal für den Datenpunkt '%s' vergeben !"
// Our own texts.
constexpr int kNoBackground = 20012;  // "Maske '%s': kein Hintergrund, die Elemente der Maske werden nicht übersetzt!"
constexpr int kUnsupportedBackground =
    20013;  // "Maske '%s', Hintergrund: Hintergrundart %u wird nicht unterstützt, ..."
constexpr int kElementNotRepresentable = 20014;  // "Maske '%s': Element %u (Typ %u) kann nicht dargestellt werden ..."
constexpr int kKeyNotOnDevice = 20015;  // "  ... Maske '%s', Element %d: Taste 0x%X gibt es am Gerät nicht, ..."
constexpr int kMaskRecordTooLarge =
    20016;  // "Maske '%s': der Maskenrecord wäre %u Byte groß, mehr als 65535 Byte; ..."

constexpr std::size_t kBackgroundContentBegin = 0x44;
constexpr std::size_t kBackgroundContentSize = 84;

// Compile uses this to check that a key it has parsed is written in exactly this form.
std::string DataPointKey(std::uint32_t nResId) {
    return fmt::sprintf("%ld", static_cast<long>(nResId));
}

// Where a message of a mask points: the mask, or an element of it.
MessageContext MaskWhere(const std::string& mask, std::uint32_t maskId) {
    MessageContext where;
    where.strMask = mask;
    where.nMaskId = maskId;
    return where;
}
MessageContext ElementWhere(const MaskStructure& s, const std::string& mask) {
    MessageContext where;
    where.strMask = mask;
    where.nField = s.fieldNumber();
    where.nElementId = s.projectId();
    return where;
}

}  // namespace

// The hash sets of the reference checks, built once per compile run (the data
// points are looked up in the names of the data point section).
struct CMaskReader::KnownIds {
    std::unordered_set<std::uint32_t> fonts;    // project font IDs
    std::unordered_set<std::uint32_t> bitmaps;  // project bitmap IDs
    std::unordered_set<std::uint32_t> texts;    // project text IDs
    std::vector<std::uint32_t> dataPoints;      // resource IDs of the data point section's names, ascending
    std::uint32_t nDataPointOffset = 0;         // the data point ID offset
    bool bRemoteFonts = false;                  // remote device: any font ID but 0 is known
    ProjectModel* pProject = nullptr;
    DbHandle mskFld;
    bool bMskFldOpen = false;
    std::unordered_map<std::uint32_t, bool> masks;  // mask ID -> found by MSKFLD's MSK_ID, as asked so far

    const CTextMap* pDataPointNames = nullptr;

    // The checks; each message is formatted with the mask name and carries where it
    // points: the mask, the element, and the field and object of the row checked (put
    // together only for a message).
    std::string strMask;
    std::uint32_t nMaskId = 0;
    std::int32_t nField = -1;
    std::uint32_t nElementId = 0;
    const ElementReference* pRow = nullptr;
    std::size_t nEntry = 0;
    std::uint32_t nReferred = 0;

    void Element(const std::string& mask, std::uint32_t maskId, std::int32_t field, std::uint32_t elementId) {
        strMask = mask;
        nMaskId = maskId;
        nField = field;
        nElementId = elementId;
        pRow = nullptr;
    }
    // The row and the entry checked next.
    void Referring(const ElementReference& r, std::size_t index, std::uint32_t id) {
        pRow = &r;
        nEntry = index;
        nReferred = id;
    }
    MessageContext Where() const {
        MessageContext where;
        where.strMask = strMask;
        where.nMaskId = nMaskId;
        where.nField = nField;
        where.nElementId = nElementId;
        if (pRow == nullptr) {
            return where;
        }
        const std::string field = pRow->pszField != nullptr ? pRow->pszField : "";
        where.strField = pRow->nEntries > 1 && !field.empty() ? fmt::format("{}[{}]", field, nEntry) : field;
        if (const char* noun = ObjectNoun(pRow->kind)) {
            where.strObjectKind = noun;
            where.nObjectId = nReferred;
        }
        if (pRow->kind == RefKind::DataPoint && pDataPointNames != nullptr) {
            if (const std::optional<std::string_view> name =
                    pDataPointNames->Find(DataPointKey(nReferred + nDataPointOffset))) {
                where.strObjectName = std::string(*name);
            }
        }
        return where;
    }

    void Report(int nStringId) const {
        // The editor opens the element, or the mask for its background.
        AddMessage(LocalFormat(nStringId, strMask), kElementCode, strMask, nElementId != 0 ? nElementId : nMaskId,
                   Where());
    }
    bool KnownDataPoint(std::uint32_t id) const {
        // The names of the data point section, keyed by "%ld" resource ID.
        return std::binary_search(dataPoints.begin(), dataPoints.end(), id + nDataPointOffset);
    }
    bool KnownFont(std::uint32_t id) const { return bRemoteFonts ? id != 0 : fonts.count(id) != 0; }
    bool KnownMask(std::uint32_t id) {
        if (!bMskFldOpen) {
            return true;  // MSKFLD did not open: the check is skipped
        }
        // The compile run changes no background, so each ID is looked up once (a mask is
        // the follow-up of many keys).
        const auto [it, inserted] = masks.try_emplace(id, false);
        if (inserted) {
            MaskStructure row;
            it->second = pProject->msk_fld_select(mskFld, row, 2, 0, "MSK_ID",
                                                  fmt::sprintf("%10lu", static_cast<unsigned long>(id))) != 0;
        }
        return it->second;
    }
    void DataPoint(std::uint32_t id, int nStringId) const {
        if (!KnownDataPoint(id)) {
            Report(nStringId);
        }
    }
    void Font(std::uint32_t id, int nStringId) const {
        if (!KnownFont(id)) {
            Report(nStringId);
        }
    }
    void Bitmap(std::uint32_t id, int nStringId) const {
        if (bitmaps.count(id) == 0) {
            Report(nStringId);
        }
    }
    void Text(std::uint32_t id, int nStringId) const {
        if (texts.count(id) == 0) {
            Report(nStringId);
        }
    }
    void Mask(std::uint32_t id, int nStringId) {
        if (!KnownMask(id)) {
            Report(nStringId);
        }
    }
    // The format text, checked only for data points of a type that shows one (a date, a time).
    void Format(std::uint32_t dataPointId, std::uint32_t formatId, int nStringId) const {
        DPFields fields;
        if (pProject->GetDPFields(dataPointId, fields) == 0) {
            return;
        }
        const std::uint16_t type = fields.dataType();
        if (msk::ShowsFormatText(type) && texts.count(formatId) == 0) {
            Report(nStringId);
        }
    }
};

CMaskReader::CMaskReader(CTarvikApp& app, CLogIDTableReader& logIds) : m_app(app), m_LogIds(logIds) {}

// Defined here and not in the header because destroying the unique_ptr to KnownIds needs the
// complete type, which exists only in this file.
CMaskReader::~CMaskReader() = default;

int CMaskReader::Compile(const FontNameMap& fontNames, std::span<const std::uint32_t> bitmapIds,
                         std::span<const std::uint32_t> textIds, const CTextMap& dataPointNames) {
    CTarvikApp& app = m_app;
    ProjectModel& project = app.Project();
    m_pKnown = std::make_unique<KnownIds>();
    KnownIds& known = *m_pKnown;
    known.pProject = &project;
    known.pDataPointNames = &dataPointNames;
    known.nDataPointOffset = app.Offset(ResKind::DataPoint);
    m_DefaultMasks = {};
    for (const auto& [name, nResId] : fontNames) {
        known.fonts.insert(nResId - app.Offset(ResKind::Font));
    }
    for (const std::uint32_t id : bitmapIds) {
        known.bitmaps.insert(id - app.Offset(ResKind::Bitmap));
    }
    for (const std::uint32_t id : textIds) {
        known.texts.insert(id - app.Offset(ResKind::Text));
    }
    // The resource IDs whose "%ld" key the names of the data point section hold.
    for (const auto& [key, name] : dataPointNames) {
        std::uint32_t nResId = 0;
        const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), nResId);
        if (ec == std::errc{} && end == key.data() + key.size() && DataPointKey(nResId) == key) {
            known.dataPoints.push_back(nResId);
        }
    }
    std::sort(known.dataPoints.begin(), known.dataPoints.end());
    known.bRemoteFonts = app.m_bCanRemote != 0;
    known.bMskFldOpen = project.db_open("MSKFLD", known.mskFld, 1, 0) != 0;

    m_mapEeprom.clear();
    m_astrDeletions.clear();
    m_nHeadIndex = -1;
    m_bAbort = false;
    AddProgressLine(LocalString(kGeneratedMasks));

    const int nMasks = project.GetMaskCount();
    MaskStructure mask;
    for (int i = 0; i < nMasks && !m_bAbort; ++i) {
        project.GetMaskByIndex(i, mask);
        CompileMask(mask);
        ReportItemProgress(static_cast<std::size_t>(i) + 1, static_cast<std::size_t>(nMasks));
    }
    if (known.bMskFldOpen) {
        project.db_close(known.mskFld);
    }
    if (m_bAbort) {
        m_pKnown.reset();
        return 0;
    }
    if (m_nHeadIndex >= 0) {
        CloseMask();
    }
    DeleteMissingKeys();
    m_nSize = 0;
    for (const auto& element : m_aElements) {
        m_nSize += element->GetSize();
    }
    m_pKnown.reset();
    return 1;
}

void CMaskReader::CompileMask(const MaskStructure& mask) {
    ProjectModel& project = m_app.Project();
    m_astrChain.clear();
    const std::string ownName = mask.maskName();
    if (ownName == "!DEFAULT_COMPONENTS") {
        return;  // carried by the default components
    }
    // The own-mask copy: mask ID, type, position, user type, logical ID and the background contents.
    MaskStructure own = mask;

    // The chain, from the mask down to its deepest base mask; a mask ID met
    // again (a mask that is its own base mask) ends it.
    std::unordered_set<std::uint32_t> seen;
    std::uint32_t id = own.projectId();
    std::string lastRead = ownName;
    MaskStructure chainMask;
    while (seen.insert(id).second) {
        if (project.GetMaskByID(id, chainMask) <= -1) {
            MessageContext where;
            where.strMask = lastRead;
            where.strObjectKind = "mask";
            where.nObjectId = id;
            AddMessage(LocalFormat(kMaskNotFound, lastRead), kElementCode, lastRead, id, std::move(where));
            break;
        }
        lastRead = chainMask.maskName();
        m_astrChain.push_back(lastRead);
        const std::int32_t base = chainMask.baseMaskId();
        if (base <= 0) {
            break;
        }
        id = static_cast<std::uint32_t>(base);
    }

    m_bAcceptElements = false;
    bool bBackgroundSeen = false;  // a refused logical ID or background was reported where it was met
    bool bReported = false;
    const std::size_t n = m_astrChain.size();
    MaskStructure s;
    for (std::size_t k = n; k >= 1 && !m_bAbort; --k) {
        const std::string name = m_astrChain[k - 1];
        const int count = project.GetMaskElementCount(name);
        for (int j = 0; j <= count && !m_bAbort; ++j) {
            if (project.GetMaskElementByIndex(j, name, s) == kNoElement) {
                continue;
            }
            if (s.elementType() == 0) {
                if (k > 1) {
                    // A base mask's background takes the mask's own identity.
                    LeWriter w = s.writer();
                    const LeReader o = own.reader();
                    w.u32(0x2c, o.u32(0x2c));  // mask ID
                    w.u32(0x30, o.u32(0x30));  // element type
                    w.u8(0x38, o.u8(0x38));    // user type
                    w.u16(0x3a, o.u16(0x3a));  // logical ID
                    w.u16(0x34, o.u16(0x34));  // X
                    w.u16(0x36, o.u16(0x36));  // Y
                    w.u16(0x62, o.u16(0x62));
                    w.u16(0x64, o.u16(0x64));
                    const std::uint32_t ownKind = own.kind();
                    if (ownKind != 4 && ownKind != 5) {
                        w.bytes(kBackgroundContentBegin, o.bytes(kBackgroundContentBegin, kBackgroundContentSize));
                    }
                }
                if (k == n) {
                    bBackgroundSeen = true;
                    m_bAcceptElements = CompileBackground(s, ownName);
                }
                continue;
            }
            if (!m_bAcceptElements) {
                // The mask has no head: its elements would stand outside every mask record.
                if (!bBackgroundSeen && !bReported) {
                    AddMessage(LocalFormat(kNoBackground, ownName), kElementCode, ownName, own.projectId(),
                               MaskWhere(ownName, own.projectId()));
                    bReported = true;
                }
                continue;
            }
            CompileElement(s);
        }
    }
}

bool CMaskReader::CompileBackground(MaskStructure& s, const std::string& ownName) {
    const CTarvikApp& app = m_app;
    if (m_nHeadIndex >= 0) {
        CloseMask();
    }
    const std::uint32_t maskId = s.projectId();
    const std::uint32_t nResId = maskId + app.Offset(ResKind::Mask);
    const bool bRegistered = m_LogIds.Add(RES_TYPE_MASK, maskId, s.logicalId()) != 0;

    std::unique_ptr<CMSKBackground> background;
    if (bRegistered) {
        auto head = std::make_unique<CMSKHead>(m_app);
        head->Fill(s);
        m_aElements.push_back(std::move(head));
        m_nHeadIndex = static_cast<std::ptrdiff_t>(m_aElements.size()) - 1;
        m_strOpenMask = ownName;
        m_nOpenMaskId = maskId;
        AddProgressLine(fmt::sprintf("  ... (%d) '%s'", static_cast<int>(nResId), ownName));
        if (ownName == kDefaultDesktopMask) {
            m_DefaultMasks.nDesktopId = nResId;
        } else if (ownName == kDefaultGraphMask) {
            m_DefaultMasks.nGraphId = nResId;
        }
        background = std::make_unique<CMSKBackground>(m_app);
    }

    m_pKnown->Element(ownName, maskId, -1, 0);
    CheckReferences(s, ownName);

    if (!background) {
        return false;
    }
    background->SetID(nResId);
    if (background->Fill(s) == 0) {
        // A background the record cannot represent: the mask is left out as a whole.
        AddMessage(LocalFormat(kUnsupportedBackground, ownName, static_cast<unsigned>(s.kind())), kElementCode, ownName,
                   maskId, MaskWhere(ownName, maskId));
        m_aElements.pop_back();  // the head
        m_nHeadIndex = -1;
        return false;
    }
    m_aElements.push_back(std::move(background));
    return true;
}

void CMaskReader::CompileElement(const MaskStructure& s) {
    const std::string maskName = s.maskName();
    const std::uint32_t type = s.elementType();
    if (type == kElementIgnored) {
        return;  // ignored: no object, no message
    }
    if (type == kElementUnsupported || type > kElementListBox) {
        AddMessage(LocalFormat(kUnsupportedElement, maskName), kElementCode, maskName, s.projectId(),
                   ElementWhere(s, maskName));
        AddMessage(LocalString(kResourceAborted), kElementCode, {}, 0);
        m_bAbort = true;
        return;
    }
    m_pKnown->Element(maskName, maskName == m_strOpenMask ? m_nOpenMaskId : 0, s.fieldNumber(), s.projectId());
    if (!CheckReferences(s, maskName) || !KeyOnDevice(s, maskName)) {
        return;
    }
    std::unique_ptr<CMSKBase> element = CreateElement(type, s.kind(), m_app);
    if (!element) {
        return;  // no element class for the type in this build
    }
    Append(std::move(element), s, maskName);
}

void CMaskReader::Append(std::unique_ptr<CMSKBase> element, const MaskStructure& s, const std::string& maskName) {
    element->SetID(s.projectId() + m_app.Offset(ResKind::Mask));
    int filled = 0;
    try {
        filled = element->Fill(s);
    } catch (const LeBoundsError& e) {
        // A field outside the element's record: our fault, reported, the element left out.
        AddMessage(fmt::format("internal error: element {} of mask '{}' (type {}): {}", s.projectId(), maskName,
                               s.elementType(), e.what()),
                   kInternalErrorCode, maskName, s.projectId(), ElementWhere(s, maskName));
        return;
    }
    if (filled == 0) {
        AddMessage(LocalFormat(kElementNotRepresentable, maskName, static_cast<unsigned>(s.projectId()),
                               static_cast<unsigned>(s.elementType())),
                   kElementCode, maskName, s.projectId(), ElementWhere(s, maskName));
        return;
    }
    m_aElements.push_back(std::move(element));
}

// A key whose key code the device lacks is left out, and its field goes from the project's mask field table.
bool CMaskReader::KeyOnDevice(const MaskStructure& s, const std::string& maskName) {
    if (s.elementType() != kElementKey) {
        return true;
    }
    const auto keyCode = static_cast<std::uint16_t>(StructureView(s).Field("keyCode"));
    if (m_app.IsKeyAvailable(keyCode)) {
        return true;
    }
    m_astrDeletions.push_back(MskFldKey(maskName, s.fieldNumber()));
    AddProgressLine(LocalFormat(kKeyNotOnDevice, maskName, static_cast<int>(s.fieldNumber()), keyCode));
    return false;
}

// The references of the element's type, row by row (the rows of the linter's only are
// passed over); false when a row refuses the element.
bool CMaskReader::CheckReferences(const MaskStructure& s, const std::string& maskName) {
    KnownIds& c = *m_pKnown;
    const StructureView view(s);
    return ForEachReference(view, m_app.m_nFWVersion, [&](const ElementReference& r, std::size_t i, std::uint32_t id) {
        const int message = r.nMessage;
        c.Referring(r, i, id);
        switch (r.kind) {
            case RefKind::DataPoint:
                c.DataPoint(id, message);
                break;
            case RefKind::Font:
                c.Font(id, message);
                break;
            case RefKind::Bitmap:
                c.Bitmap(id, message);
                break;
            case RefKind::Text:
                c.Text(id, message);
                break;
            case RefKind::Mask:
                c.Mask(id, message);
                break;
            case RefKind::FormatText:
                c.Format(static_cast<std::uint32_t>(view.Field("dataPoint")), id, message);
                break;
            case RefKind::EepromAddress:
                CheckEeprom(s, maskName, s.elementType() == kElementSoftKey);
                break;
            case RefKind::Refusal:
                if (message != 0) {
                    c.Report(message);
                }
                break;
            case RefKind::Menu:
                break;  // the linter's rule only
        }
    });
}

// Input fields and soft keys that keep their value in the EEPROM must not share an address.
void CMaskReader::CheckEeprom(const MaskStructure& s, const std::string& maskName, bool bSoftKey) {
    const std::size_t switchAt = bSoftKey ? 0x52 : 0x5a;
    const std::size_t addressAt = bSoftKey ? 0x54 : 0x5c;
    if (s.u16(switchAt) != 1 || s.i32(addressAt) == -1) {
        return;
    }
    const std::string address = fmt::sprintf("%X", s.u32(addressAt));
    const std::uint32_t dataPoint = s.u32(0x48);
    const auto it = m_mapEeprom.find(address);
    if (it == m_mapEeprom.end()) {
        m_mapEeprom.emplace(address, dataPoint);
        return;
    }
    const std::string registered = fmt::format("{}", it->second);
    // The second line names the mask: it carries the element and the data point that holds the address.
    MessageContext where = ElementWhere(s, maskName);
    where.strField = "dataPoint";
    where.strObjectKind = "data point";
    where.nObjectId = it->second;
    if (bSoftKey) {
        AddMessage(LocalFormat(kEepromSoftKey1, address), kEepromSoftKeyCode, {}, 0);
        AddMessage(LocalFormat(kEepromSoftKey2, maskName, registered), kEepromSoftKeyCode, std::move(where));
    } else if (it->second != dataPoint) {
        AddMessage(LocalFormat(kEepromEdit1, address), kEepromEditCode, {}, 0);
        AddMessage(LocalFormat(kEepromEdit2, maskName, registered), kEepromEditCode, std::move(where));
    }
}

// Closes the open mask: the end element, then the record length in the head.
// A mask whose record would not fit its 16-bit length is reported and left out.
void CMaskReader::CloseMask() {
    m_aElements.push_back(std::make_unique<CMSKLastElement>(m_app));
    const std::size_t head = static_cast<std::size_t>(m_nHeadIndex);
    std::uint64_t sum = CMSKHead::kSize;
    for (std::size_t i = head + 1; i < m_aElements.size(); ++i) {
        sum += m_aElements[i]->GetSize();
    }
    m_nHeadIndex = -1;
    if (sum > kMaxMaskRecord) {
        AddMessage(LocalFormat(kMaskRecordTooLarge, m_strOpenMask, static_cast<unsigned>(sum)), kElementCode,
                   m_strOpenMask, m_nOpenMaskId, MaskWhere(m_strOpenMask, m_nOpenMaskId));
        m_aElements.erase(m_aElements.begin() + static_cast<std::ptrdiff_t>(head), m_aElements.end());
        return;
    }
    const std::uint32_t length = (static_cast<std::uint32_t>(sum & 0xFFFF) + 3u) & ~3u;
    static_cast<CMSKHead&>(*m_aElements[head]).SetLength(length);
}

// The keys the device lacks leave the project's mask field table.
void CMaskReader::DeleteMissingKeys() {
    if (m_astrDeletions.empty()) {
        return;
    }
    ProjectModel& project = m_app.Project();
    project.dbank_open();
    DbHandle h;
    if (project.db_open("MSKFLD", h, 1, 0) != 0) {
        MaskStructure row;
        for (const std::string& key : m_astrDeletions) {
            if (project.msk_fld_select(h, row, 2, 0, "MSK_FLD", key) != 0) {
                project.msk_fld_delete(h, 0, 8, "MSK_FLD");
            }
        }
        project.db_close(h);
    }
    project.dbank_close();
}

// Writes the elements in list order, each starting where the previous one ended. Positions in the
// destination count from 0; the offset enters only the result. With an offset of 0x200 and 0x64
// bytes written, the return value is 0x264.
std::uint32_t CMaskReader::Write(LeWriter& destination, std::uint32_t nOffset) {
    std::size_t at = 0;
    for (const auto& element : m_aElements) {
        at = element->Write(destination, at);
    }
    return nOffset + static_cast<std::uint32_t>(at);
}

}  // namespace tarvik
