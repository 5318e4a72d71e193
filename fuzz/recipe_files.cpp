// A recipe file and the data-logger list on arbitrary bytes, over a project
// with three data points: each definition holds at most one data point per
// line, one quoted name per data point, string bytes that count the names,
// and the record is written at the length it announces.
#include "app/tarvik_app.h"
#include "fuzz_support.h"
#include "platform/le.h"
#include "sections/recipe_definitions.h"
#include "sections/text_lines.h"
#include "services/project_json.h"
#include "services/project_model.h"
#include "ui/log_model.h"

#include <vector>

namespace {

// The model is built on the first call and then kept, so later inputs in the same process reuse it
// and only the files written for them differ.
tarvik::ProjectModel& Project() {
    static const std::unique_ptr<tarvik::ProjectModel> model = [] {
        const std::filesystem::path device = tarvik::fuzz::Scratch() / "Project" / "device";
        std::filesystem::create_directories(device);
        std::string error;
        // The ids leave a gap between 2 and 9, and the names bring in escaped quotes and a letter
        // outside ASCII.
        const auto data = tarvik::ProjectFromJson(
            R"({"dataPoints": [{"id": 1, "name": "Temp"}, {"id": 2, "name": "Druck \"hoch\""}, {"id": 9, "name": "Ä"}]})",
            &error);
        auto m = tarvik::CreateProjectModel();
        // The order matters: data is tested before it is dereferenced for ReplaceModel.
        tarvik::fuzz::Check(data && m->SetDevicePath(device.string()) && m->ReplaceModel(*data), "the project");
        return m;
    }();
    return *model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    ProjectModel& project = Project();
    LogCapture log;
    CTarvikApp& app = theApp();
    // The application object outlives one input, so it is reset before the path and version are
    // set for this one.
    app.Reset();
    app.m_strDevicePath = (fuzz::Scratch() / "Project" / "device").string();
    // 220 lies above both kFwRecipes (154) and kFwDataLoggerList (210), so neither firmware gate
    // shuts out its file.
    app.m_nFWVersion = 220;
    fuzz::WriteInput("Project/device/Recipe/Fuzz.rdf", data, size);
    fuzz::WriteInput("Project/device/datenlogger/datenlogger.log", data, size);
    // Both files hold the same bytes, so one line count bounds the definitions of either.
    const std::size_t nLines = TextLines(fuzz::AsText(data, size)).size();

    CRecipeDefinitionsReader reader(theApp(), project, theApp().m_mapDataPointIds);
    fuzz::Check(reader.Generate() == 1, "always 1");
    for (const CRecipeDefinition& d : reader.Definitions()) {
        fuzz::Check(d.m_adwDataPoints.size() <= nLines, "at most one data point per line");
        fuzz::Check(d.m_astrNames.size() == d.m_adwDataPoints.size(), "one name per data point");
        std::uint32_t nBytes = 0;
        for (const std::string& name : d.m_astrNames) {
            // The length test keeps a lone quote from passing as both the opening and the closing
            // one.
            fuzz::Check(name.size() >= 2 && name.front() == '"' && name.back() == '"', "a quoted name");
            // Each name counts one byte more than its text: "Temp" with its quotes is 6 characters
            // and adds 7.
            nBytes += static_cast<std::uint32_t>(name.size() + 1);
        }
        fuzz::Check(d.m_nStringBytes == nBytes, "the string bytes count the names");
        // With the single data point "Temp" the lower bound is 40 + 8 + 7 = 55, so the smallest
        // block accepted is 56 bytes.
        fuzz::Check(d.BlockSize() % 4 == 0 && d.BlockSize() >= 40 + 8 * d.m_adwDataPoints.size() + nBytes,
                    "a block holds its data points and names");
    }
    std::vector<std::uint8_t> bytes(reader.Size(), 0xEE);
    LeWriter w(bytes);
    fuzz::Check(reader.Write(w, 0) == bytes.size(), "the record has the announced length");
    return 0;
}
