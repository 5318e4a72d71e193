// The project's JSON format (tarvik-project import): any text is a project or an
// error; an accepted project exports to JSON that imports to the same project.
#include "services/project_json.h"
#include "fuzz_support.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    std::string error;
    const std::optional<ProjectData> project = ProjectFromJson(fuzz::AsText(data, size), &error);
    fuzz::Check(project.has_value() == error.empty(), "a project or an error");
    if (!project) {
        return 0;
    }
    (void)ValidateProject(*project);
    const std::string exported = ProjectToJson(*project);
    std::string again;
    const std::optional<ProjectData> reread = ProjectFromJson(exported, &again);
    fuzz::Check(reread.has_value(), "an exported project imports again");
    fuzz::Check(ProjectToJson(*reread) == exported, "export, import and export agree");
    return 0;
}
