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

    explicit CRecipeDefinitionsReader(ProjectModel& project) : m_project(project) {}

    // Reads the recipe files and, from firmware 2.10 on, the data-logger list. Always 1.
    int Generate() override;
    std::uint32_t Size() const override;
    std::uint32_t Write(LeWriter& destination, std::uint32_t nOffset) override;

    const std::vector<CRecipeDefinition>& Definitions() const { return m_aDefinitions; }

private:
    // One definition file: its lines, looked up in the project, appended as a definition.
    void ReadDefinitionFile(DatPktContext& context, const std::string& file, const std::string& strTitle,
                            const std::string& strName, const DefinitionTexts& texts);

    ProjectModel& m_project;
    std::vector<CRecipeDefinition> m_aDefinitions;  // recipe files first, the data logger last
};

}  // namespace tarvik
