// The JSON Schema of the project format (docs/project.schema.json) against the
// example's project.json and against an export, with a small validator of the
// schema keywords the file uses; and the schema refusing what import refuses.
#include "services/project_json.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using Json = nlohmann::json;

// Validates `v` against `schema` (keywords: $ref to "#/$defs/...", type, enum,
// properties, required, additionalProperties, propertyNames, minProperties, maxProperties,
// items, minItems, maxItems, minimum, maximum, minLength, maxLength, pattern,
// anyOf); every fault as "path: reason". A pattern is searched for, as JSON
// Schema does, with the ECMAScript grammar (the schema's patterns are ASCII).
class SchemaValidator {
public:
    // Takes the schema by value and keeps it in shared ownership, so the validators made for the
    // branches of an anyOf can use the same tree without copying it.
    explicit SchemaValidator(Json root) : m_owned(std::make_shared<const Json>(std::move(root))), m_root(*m_owned) {}

    // Clears the faults of the previous run first, so one validator can serve many documents. The
    // list comes back in the order found, empty when the document fits. The path starts at "$",
    // the root that import's messages use as well, which makes the two comparable.
    std::vector<std::string> Validate(const Json& v) {
        m_faults.clear();
        Check(m_root, v, "$");
        return m_faults;
    }

private:
    // The name must be a single type: a list of types in the schema would make the conversion to a
    // string throw at the call. An unknown name matches nothing, so a misspelt type shows up as a
    // fault instead of passing every value.
    static bool HasType(const Json& v, const std::string& t) {
        if (t == "object")
            return v.is_object();
        if (t == "array")
            return v.is_array();
        if (t == "string")
            return v.is_string();
        // True for signed and unsigned integers alike. The library stores a number written with a
        // fraction or an exponent as a float, so 1.5 fails here but passes "number".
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

    // JSON Schema measures lengths in characters, while std::string::size counts bytes, so this
    // counts code points in the UTF-8 text.
    static std::size_t CodePoints(const std::string& s) {
        std::size_t n = 0;
        for (const unsigned char c : s) {
            // Bytes of the form 10xxxxxx continue a character and are skipped. "°C" is C2 B0 43:
            // C2 and 43 count, B0 does not, which gives 2.
            n += (c & 0xC0) != 0x80 ? 1 : 0;
        }
        return n;
    }

    // a < b for two numbers, integers compared exactly (also unsigned ones above INT64_MAX).
    static bool Below(const Json& a, const Json& b) {
        // One float is enough to compare both sides as doubles; the exact comparison below is for
        // integer pairs only.
        if (a.is_number_float() || b.is_number_float())
            return a.get<double>() < b.get<double>();
        // A value above INT64_MAX can only be stored unsigned, and reading it as int64_t would
        // change it. The flag picks out these values before any such conversion.
        const bool aBig = a.is_number_unsigned() && a.get<std::uint64_t>() > INT64_MAX;
        const bool bBig = b.is_number_unsigned() && b.get<std::uint64_t>() > INT64_MAX;
        // If just one side is above INT64_MAX, that side is the larger, so a lies below b exactly
        // when b is the big one. For a = -1 and b = 9223372036854775808 the result is true.
        if (aBig != bBig)
            return bBig;
        if (aBig)
            return a.get<std::uint64_t>() < b.get<std::uint64_t>();
        // Both values fit int64_t here, so a negative one compares correctly with one stored as
        // unsigned: -1 is below 0, where an unsigned comparison would say the opposite.
        return a.get<std::int64_t>() < b.get<std::int64_t>();
    }

    // Because the pattern is searched for, it needs ^ and $ to bind the whole text. The search
    // runs over the full length of the std::string, so a NUL inside the text does not end it
    // early. A malformed pattern throws std::regex_error.
    static bool Matches(const Json& pattern, const std::string& text) {
        return std::regex_search(text, std::regex(pattern.get<std::string>(), std::regex::ECMAScript));
    }

    // Faults are collected, not thrown, so one run can report several. The tests compare the
    // resulting "path: reason" strings literally, so a change of wording here must be made in
    // their tables too.
    void Fault(const std::string& path, const std::string& reason) { m_faults.push_back(path + ": " + reason); }

    // Walks schema and value down together, extending the path by ".key" or "[index]" at each
    // step. Apart from a reference and a wrong type, which return early, the keywords are checked
    // one after another and each adds its own faults. A keyword not handled here is ignored
    // without a fault.
    void Check(const Json& schema, const Json& v, const std::string& path) {
        // A reference replaces the schema that holds it: keywords written beside $ref are not
        // looked at. The name after the prefix is looked up in the root's $defs, so "#/$defs/mask"
        // would look up "mask"; at() throws if there is no such definition.
        if (schema.contains("$ref")) {
            const std::string ref = schema["$ref"];
            Check(m_root.at("$defs").at(ref.substr(std::string("#/$defs/").size())), v, path);
            return;
        }
        // Keywords beside anyOf still apply, since this block does not return.
        if (schema.contains("anyOf")) {
            // None matching: the faults of the alternative that comes nearest (the first of the fewest).
            std::optional<std::vector<std::string>> nearest;
            for (const Json& alt : schema["anyOf"]) {
                // Each alternative gets a validator with a fault list of its own, so the faults of
                // a rejected alternative stay out of this one's result. It keeps the whole root,
                // not just the alternative, because a $ref inside still has to be resolved against
                // $defs.
                SchemaValidator sub(m_owned);
                sub.Check(alt, v, path);
                // The strict comparison keeps the earlier alternative on a tie: with 3, 1 and 1
                // faults, the second one is reported.
                if (!nearest || sub.m_faults.size() < nearest->size())
                    nearest = sub.m_faults;
            }
            // An alternative that matches has no faults and so is the nearest of all; the list is
            // then empty and nothing is added.
            if (nearest && !nearest->empty())
                m_faults.insert(m_faults.end(), nearest->begin(), nearest->end());
        }
        // A wrong type is reported alone. Without the return, an enum in the same schema would add
        // a second fault for the same value, which would also change the counts by which anyOf
        // picks its nearest alternative.
        if (schema.contains("type") && !HasType(v, schema["type"])) {
            Fault(path, "not of type " + schema["type"].get<std::string>());
            return;
        }
        // Compares whole JSON values, so an entry may be a string, a number or even an array.
        // Numbers are equal by value, whether stored as integer or float.
        if (schema.contains("enum") &&
            std::find(schema["enum"].begin(), schema["enum"].end(), v) == schema["enum"].end()) {
            Fault(path, "not one of the allowed values");
        }
        // Integers go through Below so that large ones are not rounded to double on the way. Both
        // limits are inclusive.
        if (v.is_number_integer() && !v.is_number_float()) {
            if (schema.contains("minimum") && Below(v, schema["minimum"]))
                Fault(path, "below the minimum");
            // The operands are swapped: the maximum being below the value means the value is above
            // it. A value equal to the maximum passes.
            if (schema.contains("maximum") && Below(schema["maximum"], v))
                Fault(path, "above the maximum");
        } else if (v.is_number()) {
            if (schema.contains("minimum") && v.get<double>() < schema["minimum"].get<double>())
                Fault(path, "below the minimum");
            if (schema.contains("maximum") && v.get<double>() > schema["maximum"].get<double>())
                Fault(path, "above the maximum");
        }
        // Code points are counted, not bytes, so an umlaut uses up one place of the length and not
        // two.
        if (v.is_string() && schema.contains("maxLength") && CodePoints(v) > schema["maxLength"].get<std::size_t>()) {
            Fault(path, "longer than maxLength");
        }
        if (v.is_string() && schema.contains("minLength") && CodePoints(v) < schema["minLength"].get<std::size_t>()) {
            Fault(path, "shorter than minLength");
        }
        if (v.is_string() && schema.contains("pattern") && !Matches(schema["pattern"], v.get<std::string>())) {
            Fault(path, "does not match the pattern");
        }
        // A wrong count does not stop the check of the items, so an array can yield a fault for
        // its length and further ones for its entries.
        if (v.is_array()) {
            if (schema.contains("minItems") && v.size() < schema["minItems"].get<std::size_t>())
                Fault(path, "too few items");
            if (schema.contains("maxItems") && v.size() > schema["maxItems"].get<std::size_t>())
                Fault(path, "too many items");
            if (schema.contains("items")) {
                for (std::size_t i = 0; i < v.size(); ++i) {
                    // Every item is held against the same schema. Indices count from 0, as in
                    // "$.masks[0].elements[0]".
                    Check(schema["items"], v[i], path + "[" + std::to_string(i) + "]");
                }
            }
        }
        if (v.is_object()) {
            if (schema.contains("minProperties") && v.size() < schema["minProperties"].get<std::size_t>())
                Fault(path, "too few properties");
            if (schema.contains("maxProperties") && v.size() > schema["maxProperties"].get<std::size_t>())
                Fault(path, "too many properties");
            // Each key is wrapped as a JSON string so that the string keywords, such as pattern,
            // can be applied to it. The suffix in the path tells a bad key from a bad value:
            // "$.texts[0].texts.abc (the key)" concerns "abc" itself.
            if (schema.contains("propertyNames")) {
                for (const auto& [key, value] : v.items()) {
                    Check(schema["propertyNames"], Json(key), path + "." + key + " (the key)");
                }
            }
            // A missing key has no value to point at, so the fault carries the path of the object:
            // "$.masks[0].elements[0]: lacks type". Without the keyword the default is an empty
            // array and the loop does nothing.
            for (const Json& key : schema.value("required", Json::array())) {
                if (!v.contains(key.get<std::string>()))
                    Fault(path, "lacks " + key.get<std::string>());
            }
            const Json properties = schema.value("properties", Json::object());
            // nlohmann::json keeps object keys sorted, so faults come in alphabetical order of the
            // keys and not in the order of the file. This matters to a test that looks at the
            // first fault only.
            for (const auto& [key, value] : v.items()) {
                const std::string p = path + "." + key;
                // A key named in properties is judged by that schema alone; additionalProperties
                // applies only to the rest. The contains() test is also needed because operator[]
                // on a const object requires the key to exist.
                if (properties.contains(key)) {
                    Check(properties[key], value, p);
                } else if (schema.contains("additionalProperties")) {
                    // Either a boolean, where false forbids the key and true lets any value
                    // through, or a schema that the value must fit. If the keyword is absent,
                    // unlisted keys pass unchecked.
                    const Json& extra = schema["additionalProperties"];
                    if (extra.is_boolean()) {
                        if (!extra.get<bool>())
                            Fault(p, "not allowed");
                    } else {
                        Check(extra, value, p);
                    }
                }
            }
        }
    }

    // An alternative's validator shares the schema.
    explicit SchemaValidator(std::shared_ptr<const Json> root) : m_owned(std::move(root)), m_root(*m_owned) {}

    // Must stay declared before m_root: members are initialised in the order of declaration, and
    // m_root is bound to the object this pointer owns.
    std::shared_ptr<const Json> m_owned;
    const Json& m_root;
    // Belongs to one validator only; the validator of an anyOf alternative fills its own list,
    // from which the caller copies what it needs.
    std::vector<std::string> m_faults;
};

// The path is relative to the source tree, so the result does not depend on the working directory.
// Text that is no JSON makes parse throw, which fails the calling test.
Json ReadJson(const std::string& rel) {
    return Json::parse(test::readBytes(std::string(TARVIK_SOURCE_DIR) + "/" + rel));
}

TEST(ProjectSchemaTest, ExampleProjectAndItsExportFitTheSchema) {
    SchemaValidator schema(ReadJson("docs/project.schema.json"));
    const Json example = ReadJson("examples/Kesselhaus/Panel1/project.json");
    // Comparing with an empty list, instead of asking empty(), makes a failure print the faults
    // themselves.
    EXPECT_EQ(schema.Validate(example), std::vector<std::string>{});

    std::string error;
    const std::optional<ProjectData> data = ProjectFromJson(example.dump(), &error);
    ASSERT_TRUE(data.has_value()) << error;
    // The export is parsed again and checked as a document, so a key or value that only the writer
    // produces must fit the schema as well.
    EXPECT_EQ(schema.Validate(Json::parse(ProjectToJson(*data))), std::vector<std::string>{});
}

TEST(ProjectSchemaTest, SchemaRefusesWhatImportRefuses) {
    SchemaValidator schema(ReadJson("docs/project.schema.json"));
    const struct {
        // Each document is valid JSON with one deliberate fault, and pszFault is the validator's
        // complete message for it. Import's own wording is not compared, only its refusal.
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszJson);
        const std::vector<std::string> faults = schema.Validate(Json::parse(c.pszJson));
        // Has to be an ASSERT: front() on an empty vector is undefined, so the test must end here
        // if the schema found nothing.
        ASSERT_FALSE(faults.empty());
        EXPECT_EQ(faults.front(), c.pszFault);
        std::string error;
        EXPECT_FALSE(ProjectFromJson(c.pszJson, &error).has_value()) << "import takes it";
    }
}

// The schema says what import accepts: each document below is refused by both
// or accepted by both (key patterns, ranges, required keys, counts, texts).
TEST(ProjectSchemaTest, SchemaAndImportAgreeOnEachDocument) {
    SchemaValidator schema(ReadJson("docs/project.schema.json"));
    // The string holds the six characters of the escape and no NUL byte. The NUL appears only when
    // a parser decodes the document, so the text reaches both checks at full length.
    const std::string nul = "\\u0000";  // a NUL character, as JSON writes it
    // Many groups pair refused documents with an accepted one close to the limit. For the offsets,
    // 0x1d8 is 256 + 208 + 8 = 472, the first one outside the structure, while 0x1D7 = 471 still
    // has room for the single byte "01".
    const struct {
        std::string json;
        // The verdict expected of import and schema alike. A rule changed on one side only makes
        // its case fail, so both have to be changed together.
        bool bImportAccepts;
    } cases[] = {
        // A text's languages: decimal codes 0 .. 65535, at least one.
        {R"({"texts": [{"id": 1, "texts": {"abc": "x"}}]})", false},
        {R"({"texts": [{"id": 1, "texts": {"": "x"}}]})", false},
        {R"({"texts": [{"id": 1, "texts": {"-1": "x"}}]})", false},
        {R"({"texts": [{"id": 1, "texts": {"+1031": "x"}}]})", false},
        {R"({"texts": [{"id": 1, "texts": {"1031 ": "x"}}]})", false},
        {R"({"texts": [{"id": 1, "texts": {"65536": "x"}}]})", false},
        {R"({"texts": [{"id": 1, "texts": {"99999999999": "x"}}]})", false},
        {R"({"texts": [{"id": 1, "texts": {"0x407": "x"}}]})", false},
        {R"({"texts": [{"id": 1, "texts": {}}]})", false},
        {R"({"texts": [{"id": 1}]})", false},
        {R"({"texts": [{"id": 1, "texts": {"1031": "a)" + nul + R"(b"}}]})", false},
        {R"({"texts": [{"id": 1, "texts": {"65535": "x", "0": "y", "01033": "z", "1031": ""}}]})", true},
        // Unnamed bytes: an offset inside the 472-byte structure, pairs of hexadecimal digits.
        {R"({"masks": [{"name": "M", "id": 1, "unnamed": {"0x1d8": "01"}}]})", false},
        {R"({"masks": [{"name": "M", "id": 1, "unnamed": {"472": "01"}}]})", false},
        {R"({"masks": [{"name": "M", "id": 1, "unnamed": {"0x": "01"}}]})", false},
        {R"({"masks": [{"name": "M", "id": 1, "unnamed": {"0X1c0": "01"}}]})", false},
        {R"({"masks": [{"name": "M", "id": 1, "unnamed": {"x1c0": "01"}}]})", false},
        {R"({"masks": [{"name": "M", "id": 1, "unnamed": {"0x1c0": "012"}}]})", false},
        {R"({"masks": [{"name": "M", "id": 1, "unnamed": {"0x1c0": ""}}]})", false},
        {R"({"masks": [{"name": "M", "id": 1, "unnamed": {"0x1c0": "0g"}}]})", false},
        {R"({"masks": [{"name": "M", "id": 1, "unnamed": {"0x1c0": 1}}]})", false},
        {R"({"masks": [{"name": "M", "id": 1, "unnamed": {"0x1c0": "0aFf", "0x1D7": "01", "460": "02"}}]})", true},
        // Elements: field numbers from 1, no second background.
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 0, "id": 2, "type": "key"}]}]})", false},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": -1, "id": 2, "type": "key"}]}]})", false},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": "background"}]}]})", false},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": 0}]}]})", false},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": "frob"}]}]})", false},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": 2},
             {"field": 32767, "id": 3, "type": 17}]}]})",
         true},
        // Names: a mask name not empty and without a blank at its end; a file name not only blanks.
        {R"({"masks": [{"name": "", "id": 1}]})", false},
        {R"({"masks": [{"name": "M ", "id": 1}]})", false},
        {R"({"masks": [{"name": "M\t", "id": 1}]})", false},
        {R"({"masks": [{"name": " M", "id": 1}]})", true},
        {R"({"dataPoints": [{"id": 1, "name": ""}]})", false},
        {R"({"dataPoints": [{"id": 1, "name": "a)" + nul + R"("}]})", false},
        {R"({"bitmaps": [{"id": 1, "file": "  "}]})", false},
        {R"({"bitmaps": [{"id": 1, "file": ""}]})", false},
        {R"({"bitmaps": [{"id": 1, "file": " a.bmp "}]})", true},
        {R"({"drivers": [{"number": 1, "dll": "A)" + nul + R"("}]})", false},
        {R"({"devices": [{"number": 1, "node": ")" + nul + R"("}]})", false},
        // Keys import takes as optional: a driver's, a device's and a calendar's name.
        {R"({"drivers": [{"number": 1}], "devices": [{"number": 2}], "calendars": [{"id": 3}]})", true},
        // Calendars: an action's kind, a table's number, at most 6 parameter bytes.
        {R"({"calendars": [{"id": 1, "actions": [{"table": 0}]}]})", false},
        {R"({"calendars": [{"id": 1, "actions": [{"kind": 1, "params": [0, 0, 0, 0, 0, 0, 0]}]}]})", false},
        {R"({"calendars": [{"id": 1, "switchTimes": [{"entries": []}]}]})", false},
        {R"({"calendars": [{"id": 1, "name": "W)" + nul + R"("}]})", false},
        {R"({"calendars": [{"id": 1, "actions": [{"kind": 1, "params": [0, 0, 0, 0, 0, 255]}],
             "switchTimes": [{"table": 29}]}]})",
         true},
        // The fields of each element type, from the catalogue: names, ranges, counts, floats and texts.
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": "key",
             "fields": {"keyCod": 1}}]}]})",
         false},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": "key",
             "fields": {"keyCode": 65536}}]}]})",
         false},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": "key",
             "fields": {"keyCode": 1.5}}]}]})",
         false},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": "key",
             "fields": {"parameters": [1, 2, 3]}}]}]})",
         false},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": "key",
             "fields": {"parameters": 1}}]}]})",
         false},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": "key",
             "fields": {"value": "nan"}}]}]})",
         false},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": "key",
             "fields": {"value": 1e39}}]}]})",
         false},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": "key",
             "fields": {"text": ")" +
             std::string(64, 't') + R"("}}]}]})",
         false},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": "key",
             "fields": {"text": "a)" +
             nul + R"("}}]}]})",
         false},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": "key",
             "fields": {"text": 5}}]}]})",
         false},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": "line",
             "fields": {"keyCode": 1}}]}]})",
         false},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": 17, "fields": {"a": 1}}]}]})",
         false},
        {R"({"masks": [{"name": "M", "id": 1, "elements": [{"field": 1, "id": 2, "type": 6, "fields": {"a": 1}}]}]})",
         false},
        {R"({"masks": [{"name": "M", "id": 1, "fields": {"width": 1.5}}]})", false},
        {R"({"masks": [{"name": "M", "id": 1, "fields": {"width": [1, 2]}}]})", false},
        {R"({"masks": [{"name": "M", "id": 1, "fields": {"width": [320], "baseMask": -5}, "elements": [
             {"field": 1, "id": 2, "type": "key", "fields": {"keyCode": [65535], "parameters": [1, 2, 3, 65535],
              "value": -3.4028234e38, "text": ")" +
             std::string(63, 't') + R"("}},
             {"field": 2, "id": 3, "type": 4, "fields": {"value": "0x7fc00000", "keyCode": 0}},
             {"field": 3, "id": 4, "type": "colourAutomation", "fields": {"from": [1, 2.5, 0, 0, 0, 0, 0, 0, 0, 0],
              "defaultColor": 16711680, "count": 2}},
             {"field": 4, "id": 5, "type": "ignored", "fields": {}}, {"field": 5, "id": 6, "type": 17}]}]})",
         true},
        // Ranges at their edges.
        {R"({"version": 0})", false},
        {R"({"defaultLanguage": 65536})", false},
        {R"({"dataPoints": [{"id": 4294967296, "name": "a"}]})", false},
        {R"({"dataPoints": [{"id": 4294967295, "name": "a", "device": -32768, "elementCount": 65535}],
             "defaultLanguage": 0, "version": 1, "format": "tarvik-project"})",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        const bool imported = ProjectFromJson(c.json, &error).has_value();
        // Checked first, so a wrong expectation in the table or a change in import is told apart
        // from a disagreement with the schema. Being an ASSERT, it ends the test, and the cases
        // after it do not run.
        ASSERT_EQ(imported, c.bImportAccepts) << error;
        const std::vector<std::string> faults = schema.Validate(Json::parse(c.json));
        if (c.bImportAccepts) {
            EXPECT_EQ(faults, std::vector<std::string>{});
        } else {
            // Only the refusal is required, not a particular fault, since the two sides may object
            // to different places. The message adds import's reason, which shows the rule the
            // schema would lack.
            EXPECT_FALSE(faults.empty()) << "the schema takes what import refuses: " << error;
        }
    }
}

}  // namespace
}  // namespace tarvik
