// The JSON project format: the whole model of one device with named fields,
// for version control, the example project and the test fixtures. Reading
// validates everything and names the first bad value by its JSON path.
#pragma once

#include "services/project_types.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

inline constexpr std::string_view kProjectJsonFormat = "tarvik-project";
inline constexpr int kProjectJsonVersion = 1;

// Parses and validates a JSON project text. On failure: nothing, and `error`
// holds "<JSON path>: <reason>" (for example "$.dataPoints[2].name: ...") for
// a value the model refuses, or "LINE:COLUMN: error: <reason>" for a text that
// is no JSON (also a number beyond what a double holds, "1e400"). With
// `source` (the file name) the reason reads "FILE: error: $.path: ..." or "FILE:LINE:COLUMN: error: ...".
std::optional<ProjectData> ProjectFromJson(std::string_view json, std::string* error, std::string_view source = {});
// The JSON text of a model (deterministic: same model, same text). With
// JsonDefaults::Omit, keys that hold the value import takes for a missing key
// are left out (a small file for version control that imports to the same model).
enum class JsonDefaults { Keep, Omit };
std::string ProjectToJson(const ProjectData& data, JsonDefaults defaults = JsonDefaults::Keep);

// The checks import applies after parsing: lengths that the delivered
// structures can carry, value ranges, unique keys, the field catalogue.
// The first fault as "<JSON path>: <reason>", nothing when the model is sound.
std::optional<std::string> ValidateProject(const ProjectData& data);

}  // namespace tarvik
