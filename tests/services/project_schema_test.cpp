// The JSON Schema of the project format (docs/project.schema.json) against the
// example's project.json and against an export, with a small validator of the
// schema keywords the file uses; and the schema refusing what import refuses.
#include "services/project_json.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using Json = nlohmann::json;

// Validates `v` against `schema` (keywords: $ref to "#/$defs/...", type, enum,
// properties, required, additionalProperties, items, minItems, maxItems,
// minimum, maximum, maxLength, anyOf); every fault as "path: reason".
class SchemaValidator {
public:
    explicit SchemaValidator(Json root) : m_root(std::move(root)) {}

    // Starts each run with an empty fault list, so one validator can check several documents in
    // turn. An empty result means that the value fits.
    std::vector<std::string> Validate(const Json& v) {
        m_faults.clear();
        Check(m_root, v, "$");
        return m_faults;
    }

private:
    // An "integer" also passes as a "number", but a value written as 1.0 is parsed as floating
    // point and is no "integer". A type name not listed here matches nothing, so the value gets a
    // fault.
    static bool HasType(const Json& v, const std::string& t) {
        if (t == "object")
            return v.is_object();
        if (t == "array")
            return v.is_array();
        if (t == "string")
            return v.is_string();
        if (t == "integer")
            return v.is_number_integer();
        if (t == "number")
            return v.is_number();
        if (t == "boolean")
            return v.is_boolean();
        if (t == "null")
            return v.is_null();
        return false;
    }

    static std::size_t CodePoints(const std::string& s) {
        std::size_t n = 0;
        for (const unsigned char c : s) {
            // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. The two bytes
            // C3 BC of "ü" therefore give 1: C3 & C0 is C0, BC & C0 is 80.
            n += (c & 0xC0) != 0x80 ? 1 : 0;
        }
        return n;
    }

    void Fault(const std::string& path, const std::string& reason) { m_faults.push_back(path + ": " + reason); }

    // Walks schema and value together and lengthens the path at each step. For {"drivers":
    // [{"number": 70000}]} it goes from $ to $.drivers, $.drivers[0] and $.drivers[0].number,
    // where the bound is checked.
    void Check(const Json& schema, const Json& v, const std::string& path) {
        if (schema.contains("$ref")) {
            const std::string ref = schema["$ref"];
            // References are looked up from the root, however deep the current schema is. Keywords
            // beside $ref are not looked at, as the function returns after following it.
            Check(m_root["$defs"][ref.substr(std::string("#/$defs/").size())], v, path);
            return;
        }
        if (schema.contains("anyOf")) {
            bool any = false;
            for (const Json& alt : schema["anyOf"]) {
                // Each alternative gets its own validator, so that the faults of those that do not
                // match stay out of the result. It needs the whole root, because an alternative
                // may itself be a $ref.
                SchemaValidator sub(m_root);
                sub.Check(alt, v, path);
                any = any || sub.m_faults.empty();
            }
            if (!any)
                Fault(path, "matches none of the alternatives");
        }
        if (schema.contains("type") && !HasType(v, schema["type"])) {
            Fault(path, "not of type " + schema["type"].get<std::string>());
            // A value of the wrong type gets this one fault; the remaining keywords would only add
            // noise about a value of another kind.
            return;
        }
        if (schema.contains("enum") &&
            std::find(schema["enum"].begin(), schema["enum"].end(), v) == schema["enum"].end()) {
            Fault(path, "not one of the allowed values");
        }
        if (v.is_number_integer()) {
            if (schema.contains("minimum") && v.get<std::int64_t>() < schema["minimum"].get<std::int64_t>()) {
                Fault(path, "below the minimum");
            }
            if (schema.contains("maximum") && v.get<std::int64_t>() > schema["maximum"].get<std::int64_t>()) {
                Fault(path, "above the maximum");
            }
        }
        // The limit counts characters, not bytes, so a text with umlauts is not refused for its
        // longer UTF-8 form.
        if (v.is_string() && schema.contains("maxLength") && CodePoints(v) > schema["maxLength"].get<std::size_t>()) {
            Fault(path, "longer than maxLength");
        }
        if (v.is_array()) {
            if (schema.contains("minItems") && v.size() < schema["minItems"].get<std::size_t>())
                Fault(path, "too few items");
            if (schema.contains("maxItems") && v.size() > schema["maxItems"].get<std::size_t>())
                Fault(path, "too many items");
            if (schema.contains("items")) {
                for (std::size_t i = 0; i < v.size(); ++i) {
                    Check(schema["items"], v[i], path + "[" + std::to_string(i) + "]");
                }
            }
        }
        if (v.is_object()) {
            // Missing keys are reported before the properties are walked. The order of faults
            // matters to the tests, which compare the first one.
            for (const Json& key : schema.value("required", Json::array())) {
                if (!v.contains(key.get<std::string>()))
                    Fault(path, "lacks " + key.get<std::string>());
            }
            const Json properties = schema.value("properties", Json::object());
            for (const auto& [key, value] : v.items()) {
                const std::string p = path + "." + key;
                if (properties.contains(key)) {
                    // A listed property is checked only against its own schema;
                    // additionalProperties is consulted just for names that are not listed.
                    // Without that keyword an unknown name is accepted.
                    Check(properties[key], value, p);
                } else if (schema.contains("additionalProperties")) {
                    const Json& extra = schema["additionalProperties"];
                    if (extra.is_boolean()) {
                        if (!extra.get<bool>())
                            Fault(p, "not allowed");
                    } else {
                        // Here additionalProperties is itself a schema, which the value of each
                        // unlisted name has to fit.
                        Check(extra, value, p);
                    }
                }
            }
        }
    }

    Json m_root;
    std::vector<std::string> m_faults;
};

Json ReadJson(const std::string& rel) {
    return Json::parse(test::readBytes(std::string(TARVIK_SOURCE_DIR) + "/" + rel));
}

TEST(ProjectSchemaTest, ExampleProjectAndItsExportFitTheSchema) {
    SchemaValidator schema(ReadJson("docs/project.schema.json"));
    const Json example = ReadJson("examples/Kesselhaus/Panel1/project.json");
    EXPECT_EQ(schema.Validate(example), std::vector<std::string>{});

    // Sends the example through import and export again, so that what the exporter writes is held
    // to the same schema as the file kept by hand.
    std::string error;
    const std::optional<ProjectData> data = ProjectFromJson(example.dump(), &error);
    // Must stop the test on failure, since the data is dereferenced below.
    ASSERT_TRUE(data.has_value()) << error;
    EXPECT_EQ(schema.Validate(Json::parse(ProjectToJson(*data))), std::vector<std::string>{});
}

TEST(ProjectSchemaTest, SchemaRefusesWhatImportRefuses) {
    SchemaValidator schema(ReadJson("docs/project.schema.json"));
    const struct {
        const char* pszJson;
        const char* pszFault;
    } cases[] = {
        {R"({"nonsense": 1})", "$.nonsense: not allowed"},
        {R"({"drivers": [{"number": 70000, "name": "x"}]})", "$.drivers[0].number: above the maximum"},
        {R"({"masks": [{"name": "M", "id": 1, "fields": {"width": -1}}]})",
         "$.masks[0].fields.width: below the minimum"},
        {R"({"masks": [{"name": "M", "id": 1, "fields": {"widht": 1}}]})", "$.masks[0].fields.widht: not allowed"},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2}]}]})",
         "$.masks[0].elements[0]: lacks type"},
    };
    // Each text has to fail twice, in the schema with the given first fault and in the import, so
    // the two cannot drift apart on these cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszJson);
        const std::vector<std::string> faults = schema.Validate(Json::parse(c.pszJson));
        // Ends the test when there is no fault, because front() needs a non-empty vector.
        ASSERT_FALSE(faults.empty());
        EXPECT_EQ(faults.front(), c.pszFault);
        std::string error;
        EXPECT_FALSE(ProjectFromJson(c.pszJson, &error).has_value()) << "import takes it";
    }
}

}  // namespace
}  // namespace tarvik
