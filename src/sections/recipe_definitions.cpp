// The recipe and data-logger definitions: the block layout, the reading of the
// definition files against the project's data points, Size and Write.
#include "sections/recipe_definitions.h"

#include "app/firmware.h"
#include "app/tarvik_app.h"
#include "image/container.h"
#include "plant/plant_settings.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "sections/text_lines.h"
#include "services/localisation.h"
#include "services/project_model.h"
#include "support/text_map.h"
#include "ui/log_model.h"

#include <fmt/printf.h>

#include <filesystem>
#include <optional>

namespace tarvik {

namespace {

constexpr int kGeneratedRecipes = 10272;  // "Generierte Rezeptdefinitionen:"
constexpr std::int32_t kCannotOpenCode = 33;
constexpr std::int32_t kUnknownPointCode = 34;
constexpr std::int32_t kLimitCode = 9999;  // our own message, no help topic
constexpr int kTooManyPoints = 20009;      // "'%s': mehr als %u Datenpunkte! Die Datenpunkte ab Zeile %u fe..."

constexpr std::size_t kNameField = 32;  // 31 characters and a NUL

std::uint32_t RoundUp4(std::size_t n) {
    return static_cast<std::uint32_t>((n + 3) & ~std::size_t{3});
}

// One definition block at `b`; the name bytes behind its NUL and the bytes behind
// the names keep the image's fill value.
void WriteDefinitionBlock(LeWriter& w, std::size_t b, const CRecipeDefinition& d, std::uint32_t nDataPointOffset) {
    const std::size_t n = d.m_adwDataPoints.size();
    w.u32(b + 0, d.BlockSize());  // block size
    const std::string name = CodePage::active().fromUtf8(cutToChars(d.m_strName, kNameField - 1));
    w.bytes(b + 4, name);  // definition name, then its NUL
    w.u8(b + 4 + name.size(), 0);
    w.u16(b + 36, static_cast<std::uint16_t>(n));  // n = number of data points
    w.u16(b + 38, 0);                              // 0
    std::size_t nNameOffset = CRecipeDefinitionsReader::kBlockHeaderSize + 8 * n;
    for (std::size_t i = 0; i < n; ++i) {
        w.u32(b + 40 + 8 * i, d.m_adwDataPoints[i] + nDataPointOffset);  // data point ID with offset
        w.u32(b + 44 + 8 * i, static_cast<std::uint32_t>(nNameOffset));  // offset of its name in the block
        w.bytes(b + nNameOffset, d.m_astrNames[i]);                      // the quoted name and its NUL
        w.u8(b + nNameOffset + d.m_astrNames[i].size(), 0);
        nNameOffset += d.m_astrNames[i].size() + 1;
    }
}

}  // namespace

const DefinitionTexts CRecipeDefinitionsReader::kRecipeTexts = {
    10254,  // "'%s' - unbekannte Rezeptdefinition!"
    10293,  // "Rezeptdefinition '%s': Datenpunkt - ID %ld - unbekannt!"
    10253,  // " ...  (Rezeptdefinition=%s) DataPoint=%s"
};
const DefinitionTexts CRecipeDefinitionsReader::kDataLoggerTexts = {
    10296,  // "'%s' - unbekannte Datenloggerdefinition!"
    10294,  // "Datenloggerdefinition '%s': Datenpunkt - ID %ld - unbekannt!"
    10295,  // " ...  (Datenloggerdefinition=%s) DataPoint=%s"
};

std::uint32_t CRecipeDefinition::BlockSize() const {
    return RoundUp4(CRecipeDefinitionsReader::kBlockHeaderSize + 8 * m_adwDataPoints.size() + m_nStringBytes);
}

int CRecipeDefinitionsReader::Generate() {
    m_project.dbank_open();
    m_aDefinitions.clear();
    AddProgressLine(LocalString(kGeneratedRecipes));
    DatPktContext context;
    if (m_project.datpkt_open(context) == 0) {
        m_project.dbank_close();
        return 1;
    }
    const CTarvikApp& app = m_app;
    const std::filesystem::path device(app.m_strDevicePath);
    FileSystem& fs = FileSystem::instance();
    for (const std::filesystem::path& file : fs.findFiles(device / "Recipe", "*.rdf")) {
        // A name that an older tool gave in the code page reads as it does there (UTF-8 where it is valid).
        const std::string title = fileTextToUtf8(file.stem().string());
        ReadDefinitionFile(context, file.string(), title, title, kRecipeTexts);
    }
    if (app.m_nFWVersion >= kFwDataLoggerList) {
        const std::filesystem::path logger = device / "datenlogger" / "datenlogger.log";
        if (const std::optional<std::filesystem::path> found = fs.resolve(logger)) {
            const std::string title = fileTextToUtf8(found->stem().string());
            ReadDefinitionFile(context, found->string(), title, fmt::sprintf("$$$%s$$$", title), kDataLoggerTexts);
        }
    }
    m_project.dbank_close();
    return 1;
}

void CRecipeDefinitionsReader::ReadDefinitionFile(DatPktContext& context, const std::string& file,
                                                  const std::string& strTitle, const std::string& strName,
                                                  const DefinitionTexts& texts) {
    const std::optional<std::string> text = FileSystem::instance().readFile(file);
    if (!text) {
        AddMessage(LocalFormat(texts.nCannotOpen, strTitle), kCannotOpenCode, FileContext(file));
        return;
    }
    const CTarvikApp& app = m_app;
    const std::int64_t nDataPointOffset = app.Offset(ResKind::DataPoint);
    CRecipeDefinition d;
    d.m_strName = strName;
    std::size_t nLine = 0;
    for (const std::string_view line : TextLines(*text)) {
        ++nLine;
        const long nId = DecimalPrefix(line);  // the line's leading decimal number
        const std::optional<std::string_view> known = m_dataPointNames.Find(fmt::format("{}", nId + nDataPointOffset));
        // Where the line's data point is named.
        MessageContext where = FileContext(file, static_cast<std::uint32_t>(nLine), 1);
        where.strObjectKind = "data point";
        where.nObjectId = static_cast<std::uint32_t>(nId);
        if (!known) {
            AddMessage(LocalFormat(texts.nUnknownPoint, strTitle, nId), kUnknownPointCode, std::move(where));
            continue;
        }
        context.key = fmt::sprintf("%10lu", static_cast<unsigned long>(static_cast<std::uint32_t>(nId)));
        if (nId < 0 || m_project.datpkt_select(context, 2, 0, "ID") == 0) {
            AddMessage(LocalFormat(texts.nUnknownPoint, strTitle, nId), kUnknownPointCode, std::move(where));
            continue;
        }
        if (d.m_adwDataPoints.size() == kMaxDataPoints) {
            AddMessage(LocalFormat(kTooManyPoints, strTitle, static_cast<unsigned>(kMaxDataPoints),
                                   static_cast<unsigned>(nLine)),
                       kLimitCode, FileContext(file, static_cast<std::uint32_t>(nLine)));
            break;
        }
        const std::string quoted = "\"" + CodePage::active().fromUtf8(trimRight(context.name())) + "\"";
        d.m_adwDataPoints.push_back(static_cast<std::uint32_t>(nId));
        d.m_astrNames.push_back(quoted);
        d.m_nStringBytes += static_cast<std::uint32_t>(quoted.size() + 1);
        AddProgressLine(LocalFormat(texts.nDataPointLine, strTitle, *known));
    }
    m_aDefinitions.push_back(std::move(d));
}

std::uint32_t CRecipeDefinitionsReader::Size() const {
    if (m_aDefinitions.empty()) {
        return 0;
    }
    std::uint32_t n = kResHeaderSize;
    for (const CRecipeDefinition& d : m_aDefinitions) {
        n += d.BlockSize();
    }
    return n;
}

std::uint32_t CRecipeDefinitionsReader::Write(LeWriter& w, std::uint32_t nOffset) {
    const std::uint32_t nLength = Size();
    if (nLength == 0) {
        return nOffset;
    }
    RES_HEADER hdr;  // all fields set here, not from the header template
    hdr.nResID = kResourceId;
    hdr.nTyp = kTypeCode;
    hdr.nReserved = 0;
    hdr.nLength = nLength;
    WriteResHeader(w, 0, hdr);
    const std::uint32_t nDataPointOffset = m_app.Offset(ResKind::DataPoint);
    std::size_t b = kResHeaderSize;
    for (const CRecipeDefinition& d : m_aDefinitions) {
        WriteDefinitionBlock(w, b, d, nDataPointOffset);
        b += d.BlockSize();
    }
    return nOffset + nLength;
}

}  // namespace tarvik
