// The JSON project format: the whole model of one device with named fields,
// for version control, the example project and the test fixtures. Reading
// validates everything and names the first bad value by its JSON path.
#pragma once

#include "services/project_sink.h"
#include "services/project_types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

inline constexpr std::string_view kProjectJsonFormat = "tarvik-project";
inline constexpr int kProjectJsonVersion = 1;

// Parses and validates a JSON project text (ReadProjectJson into memory). On
// failure: nothing, and `error` holds "<JSON path>: <reason>" (for example "$.dataPoints[2].name: ...") for
// a value the model refuses, or "LINE:COLUMN: error: <reason>" for a text that
// is no JSON (also a number beyond what a double holds, "1e400"). With
// `source` (the file name) the reason reads "FILE: error: $.path: ..." or "FILE:LINE:COLUMN: error: ...".
std::optional<ProjectData> ProjectFromJson(std::string_view json, std::string* error, std::string_view source = {});
// Where a JSON project text comes from when it is read as it arrives.
class JsonInput {
public:
    virtual ~JsonInput() = default;
    // The next bytes of the text (valid until the next call); empty at its end.
    virtual std::string_view next() = 0;
};

// Reads a JSON project from `input` as it arrives: each record (a driver, a
// data point, a mask with its elements, ...) is read, checked and handed to
// `sink` as soon as it is complete, so that only one record is held at a time.
// The first fault in the order of the file is reported (a text that is no
// JSON before any fault); after it nothing more reaches `sink`. On failure:
// false, and `error` as ProjectFromJson gives it.
bool ReadProjectJson(JsonInput& input, ProjectRecordSink& sink, std::string* error, std::string_view source = {});

// The JSON text of a model (deterministic: same model, same text). With
// JsonDefaults::Omit, keys that hold the value import takes for a missing key
// are left out (a small file for version control that imports to the same model).
enum class JsonDefaults { Keep, Omit };
std::string ProjectToJson(const ProjectData& data, JsonDefaults defaults = JsonDefaults::Keep);

// Writes the JSON text of a model as its records arrive (a streaming export):
// byte for byte what ProjectToJson gives of the whole model, handed to the
// output in chunks, with one record's object in memory at a time (a mask's
// rows until the mask is complete). The records come as ProjectModel::ReadModelTo
// gives them: the default language first, then section after section in the
// order of the file's keys, the rows of a mask together.
class ProjectJsonWriter final : public ProjectRecordReceiver {
public:
    // Takes the next bytes of the text; false when they could not be written.
    using Output = std::function<bool(std::string_view bytes)>;

    explicit ProjectJsonWriter(Output output, JsonDefaults defaults = JsonDefaults::Keep);
    ~ProjectJsonWriter() override;

    void setDefaultLanguage(std::uint16_t language) override;
    void add(const ProjectDriver& driver) override;
    void add(const ProjectDevice& device) override;
    void add(const ProjectDataPoint& point) override;
    void add(const ProjectText& text) override;
    void add(ProjectSection files, const ProjectFileEntry& entry) override;
    void add(const ProjectCalendar& calendar) override;
    void add(const ProjectMaskElement& row) override;

    // Ends the text and hands on the rest of it. True when all of it was
    // written; else the output refused (failed()) or a value is no JSON (fault()).
    // After either, nothing more reaches the output and the records that follow are skipped.
    bool finish();
    bool failed() const;
    // A record whose value the JSON library cannot write (a text that is no
    // UTF-8) as "$.<array>[<index>]: <reason>"; nothing while there is none.
    const std::optional<std::string>& fault() const;

private:
    struct State;
    std::unique_ptr<State> m;
};

// The checks import applies after parsing: lengths that the delivered
// structures can carry, value ranges, unique keys, the field catalogue.
// The first fault as "<JSON path>: <reason>", nothing when the model is sound.
std::optional<std::string> ValidateProject(const ProjectData& data);

}  // namespace tarvik
