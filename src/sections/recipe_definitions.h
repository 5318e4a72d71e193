// The recipe and data-logger definitions: the recipe files ("Recipe/*.rdf")
// and the data-logger list ("datenlogger/datenlogger.log", firmware 2.10 and
// later) of the device folder, each a list of project data point IDs, as the
// blocks of one record (type 16): per definition its name, the image IDs of
// its data points and their quoted names.
#pragma once

#include "image/container.h"
#include "image/section.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class CTarvikApp;
class CTextMap;
class ProjectModel;
struct DatPktContext;

class CRecipeDefinition {
public:
    std::uint32_t m_nStringBytes = 0;            // the names with their NUL bytes
    std::vector<std::uint32_t> m_adwDataPoints;  // project data point IDs, in file order
    std::vector<std::string> m_astrNames;        // in the project's code page, in double quotes
    std::string m_strName;                       // the file title (UTF-8)

    // 40 + 8 n + string bytes, rounded up to a multiple of 4.
    std::uint32_t BlockSize() const;
};

// The texts of one kind of definition file: recipe or data logger.
struct DefinitionTexts {
    int nCannotOpen;     // "'%s' - unbekannte ...definition!"
    int nUnknownPoint;   // "...definition '%s': Datenpunkt - ID %ld - unbekannt!"
    int nDataPointLine;  // " ...  (...definition=%s) DataPoint=%s"
};

class CRecipeDefinitionsReader : public CSectionGenerator {
public:
    static constexpr std::uint32_t kResourceId = 15000000;
    static constexpr std::uint16_t kTypeCode = RES_TYPE_RECIPE_DEFINITIONS;
    static constexpr std::size_t kBlockHeaderSize = 40;
    static constexpr std::size_t kMaxDataPoints = 0xFFFF;  // the count is 16 bits
    static const DefinitionTexts kRecipeTexts;
    static const DefinitionTexts kDataLoggerTexts;

    // The definitions come from `project` and the files of the device folder of
    // `app` (firmware version, data point ID offset); a line's data point is looked
    // up in `dataPointNames`, the names of the data point section ("%ld" resource ID).
    CRecipeDefinitionsReader(const CTarvikApp& app, ProjectModel& project, const CTextMap& dataPointNames)
        : m_app(app), m_project(project), m_dataPointNames(dataPointNames) {}

    // Reads the recipe files and, from firmware 2.10 on, the data-logger list. Always 1.
    int Generate() override;
    std::uint32_t Size() const override;
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override;

    const std::vector<CRecipeDefinition>& Definitions() const { return m_aDefinitions; }

private:
    // One definition file: its lines, looked up in the project, appended as a definition.
    void ReadDefinitionFile(DatPktContext& context, const std::string& file, const std::string& strTitle,
                            const std::string& strName, const DefinitionTexts& texts);

    const CTarvikApp& m_app;
    ProjectModel& m_project;
    const CTextMap& m_dataPointNames;
    std::vector<CRecipeDefinition> m_aDefinitions;  // recipe files first, the data logger last
};

}  // namespace tarvik
