// The part of the SARIF 2.1.0 JSON schema that the tools' logs use, written
// out here, with a validator of the keywords it needs (type, required,
// properties, items, enum, minItems, minimum, $ref): the SARIF tests check
// their logs against it without a network.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvik::test {

// The definitions of the SARIF 2.1.0 schema for the objects the log holds,
// with their required properties, types and enumerations as the schema gives them.
inline constexpr const char* kSarifSchema = R"({
  "type": "object",
  "required": ["version", "runs"],
  "properties": {
    "$schema": {"type": "string"},
    "version": {"enum": ["2.1.0"]},
    "runs": {"type": "array", "items": {"$ref": "#/definitions/run"}}
  },
  "definitions": {
    "run": {
      "type": "object",
      "required": ["tool"],
      "properties": {
        "tool": {"$ref": "#/definitions/tool"},
        "invocations": {"type": "array", "items": {"$ref": "#/definitions/invocation"}},
        "originalUriBaseIds": {"type": "object"},
        "results": {"type": "array", "items": {"$ref": "#/definitions/result"}}
      }
    },
    "tool": {
      "type": "object",
      "required": ["driver"],
      "properties": {"driver": {"$ref": "#/definitions/toolComponent"}}
    },
    "toolComponent": {
      "type": "object",
      "required": ["name"],
      "properties": {
        "name": {"type": "string"},
        "version": {"type": "string"},
        "informationUri": {"type": "string"},
        "rules": {"type": "array", "items": {"$ref": "#/definitions/reportingDescriptor"}}
      }
    },
    "reportingDescriptor": {
      "type": "object",
      "required": ["id"],
      "properties": {
        "id": {"type": "string"},
        "shortDescription": {"$ref": "#/definitions/multiformatMessageString"},
        "helpUri": {"type": "string"},
        "defaultConfiguration": {"$ref": "#/definitions/reportingConfiguration"}
      }
    },
    "multiformatMessageString": {
      "type": "object",
      "required": ["text"],
      "properties": {"text": {"type": "string"}}
    },
    "notification": {
      "type": "object",
      "required": ["message"],
      "properties": {
        "message": {"$ref": "#/definitions/message"},
        "level": {"enum": ["none", "note", "warning", "error"]},
        "descriptor": {"$ref": "#/definitions/reportingDescriptorReference"}
      }
    },
    "reportingDescriptorReference": {
      "type": "object",
      "properties": {"id": {"type": "string"}, "index": {"type": "integer", "minimum": -1}}
    },
    "reportingConfiguration": {
      "type": "object",
      "properties": {"level": {"enum": ["none", "note", "warning", "error"]}}
    },
    "invocation": {
      "type": "object",
      "required": ["executionSuccessful"],
      "properties": {
        "executionSuccessful": {"type": "boolean"},
        "exitCode": {"type": "integer"},
        "toolExecutionNotifications": {"type": "array", "items": {"$ref": "#/definitions/notification"}}
      }
    },
    "result": {
      "type": "object",
      "required": ["message"],
      "properties": {
        "ruleId": {"type": "string"},
        "ruleIndex": {"type": "integer", "minimum": -1},
        "level": {"enum": ["none", "note", "warning", "error"]},
        "message": {"$ref": "#/definitions/message"},
        "locations": {"type": "array", "minItems": 0, "items": {"$ref": "#/definitions/location"}},
        "relatedLocations": {"type": "array", "minItems": 0, "items": {"$ref": "#/definitions/location"}},
        "partialFingerprints": {"type": "object"}
      }
    },
    "message": {
      "type": "object",
      "required": ["text"],
      "properties": {"text": {"type": "string"}}
    },
    "location": {
      "type": "object",
      "properties": {
        "id": {"type": "integer", "minimum": -1},
        "message": {"$ref": "#/definitions/message"},
        "physicalLocation": {"$ref": "#/definitions/physicalLocation"},
        "logicalLocations": {"type": "array", "minItems": 0, "items": {"$ref": "#/definitions/logicalLocation"}}
      }
    },
    "physicalLocation": {
      "type": "object",
      "required": ["artifactLocation"],
      "properties": {
        "artifactLocation": {"$ref": "#/definitions/artifactLocation"},
        "region": {"$ref": "#/definitions/region"}
      }
    },
    "region": {
      "type": "object",
      "properties": {
        "startLine": {"type": "integer", "minimum": 1},
        "startColumn": {"type": "integer", "minimum": 1}
      }
    },
    "artifactLocation": {
      "type": "object",
      "properties": {"uri": {"type": "string"}, "uriBaseId": {"type": "string"}}
    },
    "logicalLocation": {
      "type": "object",
      "properties": {
        "name": {"type": "string"},
        "fullyQualifiedName": {"type": "string"},
        "kind": {"type": "string"},
        "properties": {"type": "object"}
      }
    }
  }
})";

// Maps a schema type name to the JSON library's own test of the stored value. A number parsed as
// 1.0 is stored as floating point, so it passes as "number" but not as "integer". A name not
// listed here matches no value, so Validate reports a type error for it.
inline bool HasType(const nlohmann::json& v, const std::string& type) {
    if (type == "object")
        return v.is_object();
    if (type == "array")
        return v.is_array();
    if (type == "string")
        return v.is_string();
    if (type == "boolean")
        return v.is_boolean();
    if (type == "integer")
        return v.is_number_integer();
    if (type == "number")
        return v.is_number();
    return false;
}

// The validation errors of `v` against `schema`, each with the path where it lies.
inline void Validate(const nlohmann::json& v, const nlohmann::json& schema, const nlohmann::json& root,
                     const std::string& path, std::vector<std::string>& errors) {
    // A reference replaces the schema it stands in: keywords beside "$ref" are not looked at. It
    // must have the form "#/definitions/<name>" and name an existing definition, because
    // operator[] on a const JSON object requires the key to be there.
    if (schema.contains("$ref")) {
        const std::string ref = schema["$ref"];
        // Cuts off the 14 characters of the prefix, so "#/definitions/run" looks up "run" in
        // `root`, which is handed down unchanged through the recursion for this purpose. The path
        // stays the same, as the value itself has not been entered any deeper.
        Validate(v, root["definitions"][ref.substr(std::string("#/definitions/").size())], root, path, errors);
        return;
    }
    // A value of the wrong type gets this one error and no further checks: an object given for
    // "runs" yields "/runs: not of type array" and nothing about its contents.
    if (schema.contains("type") && !HasType(v, schema["type"])) {
        errors.push_back(path + ": not of type " + schema["type"].get<std::string>());
        return;
    }
    // Compares whole JSON values, so the type counts as well as the text. A level of "fatal" is
    // reported together with the list of allowed values.
    if (schema.contains("enum") && std::find(schema["enum"].begin(), schema["enum"].end(), v) == schema["enum"].end()) {
        errors.push_back(path + ": " + v.dump() + " is not one of " + schema["enum"].dump());
    }
    // The bound itself is allowed: with a minimum of 1 a startLine of 1 passes and 0 is reported.
    // Values that are no numbers are left to the "type" check.
    if (schema.contains("minimum") && v.is_number() && v.get<double>() < schema["minimum"].get<double>()) {
        errors.push_back(path + ": below the minimum");
    }
    if (v.is_object()) {
        if (schema.contains("required")) {
            const nlohmann::json& required = schema["required"];
            for (std::size_t i = 0; i < required.size(); ++i) {
                if (!v.contains(required[i].get<std::string>())) {
                    errors.push_back(path + ": lacks the required property " + required[i].get<std::string>());
                }
            }
        }
        if (schema.contains("properties")) {
            const nlohmann::json& properties = schema["properties"];
            // Walks the properties of the schema, not those of the value, so a property the schema
            // does not list is accepted without an error. A listed one that is absent is skipped
            // here, since "required" above covers it.
            for (auto it = properties.begin(); it != properties.end(); ++it) {
                if (v.contains(it.key())) {
                    // Each level adds its key to the path, which starts empty: "/runs", then
                    // "/runs/0" through the array branch, then "/runs/0/tool".
                    Validate(v[it.key()], it.value(), root, path + "/" + it.key(), errors);
                }
            }
        }
    }
    if (v.is_array()) {
        if (schema.contains("minItems") && v.size() < schema["minItems"].get<std::size_t>()) {
            errors.push_back(path + ": too few items");
        }
        // One schema applies to all the elements, and the index becomes part of the path. An empty
        // array passes unless "minItems" is above 0.
        if (schema.contains("items")) {
            for (std::size_t i = 0; i < v.size(); ++i) {
                Validate(v[i], schema["items"], root, path + "/" + std::to_string(i), errors);
            }
        }
    }
}

// Parses the schema and starts with it both as the schema to apply and as the root for references.
// An empty list means that the log conforms; an error at the top level has an empty path and so
// begins with ": ".
inline std::vector<std::string> SarifErrors(const nlohmann::json& log) {
    const nlohmann::json schema = nlohmann::json::parse(kSarifSchema);
    std::vector<std::string> errors;
    Validate(log, schema, schema, "", errors);
    return errors;
}

// What code scanning of a GitHub repository requires of an uploaded SARIF file, as its
// documentation lists the required properties: "version" 2.1.0 and "runs"; per run
// "tool.driver" with its "name" and "results"; per rule an "id"; per result a "ruleId",
// "message.text", "partialFingerprints" and from 1 to 10 "locations", each with a
// "physicalLocation" whose "artifactLocation.uri" is given and whose "region.startLine"
// is 1 or more; a "uriBaseId" names one of the run's "originalUriBaseIds", whose URIs end
// in a slash. An empty list when the log meets them.
inline std::vector<std::string> CodeScanningUploadErrors(const nlohmann::json& log) {
    std::vector<std::string> errors;
    // Records a failed requirement and lets the checks go on, so one call lists several faults of
    // a log. Many of the texts are simply the path of the property that is missing or has the
    // wrong type.
    const auto need = [&errors](bool ok, const std::string& what) {
        if (!ok) {
            errors.push_back(what);
        }
    };
    // `log` must be a JSON object, since value() throws on other types. A missing version becomes
    // the empty string and is reported like a wrong one.
    need(log.value("version", "") == "2.1.0", "version: not 2.1.0");
    // Without an array there is nothing to walk, so this is the one early return.
    if (!log.contains("runs") || !log["runs"].is_array()) {
        need(false, "runs: missing");
        return errors;
    }
    for (std::size_t r = 0; r < log["runs"].size(); ++r) {
        const nlohmann::json& run = log["runs"][r];
        const std::string at = "/runs/" + std::to_string(r);
        // Null stands in when "tool" or "driver" is absent, so the next check reports a missing
        // tool, driver or name with the same text.
        const nlohmann::json driver = run.contains("tool") ? run["tool"].value("driver", nlohmann::json()) : nullptr;
        need(driver.is_object() && driver.contains("name") && driver["name"].is_string(), at + "/tool/driver/name");
        // Rules are optional; when they are present, each needs a string "id".
        if (driver.is_object() && driver.contains("rules")) {
            for (const nlohmann::json& rule : driver["rules"]) {
                need(rule.contains("id") && rule["id"].is_string(), at + "/tool/driver/rules: a rule without id");
            }
        }
        // Falls back to an empty object, so that the loop below has nothing to do and the lookup
        // of a "uriBaseId" further down finds no match.
        const nlohmann::json bases = run.value("originalUriBaseIds", nlohmann::json::object());
        for (auto it = bases.begin(); it != bases.end(); ++it) {
            need(it.value().value("uri", "").ends_with("/"),
                 at + "/originalUriBaseIds/" + it.key() + ": no final slash");
        }
        if (!run.contains("results") || !run["results"].is_array()) {
            need(false, at + "/results: missing");
            // Gives up on this run alone; the runs after it are still checked. An empty "results"
            // array is accepted and adds no errors.
            continue;
        }
        for (std::size_t i = 0; i < run["results"].size(); ++i) {
            const nlohmann::json& result = run["results"][i];
            const std::string where = at + "/results/" + std::to_string(i);
            need(result.contains("ruleId") && result["ruleId"].is_string(), where + "/ruleId");
            // The order of the tests matters: each contains() guards the operator[] after it,
            // which needs an existing key on a const value.
            need(result.contains("message") && result["message"].contains("text") &&
                     result["message"]["text"].is_string(),
                 where + "/message/text");
            // Asks for an object and does not look inside it, so an empty one passes.
            need(result.contains("partialFingerprints") && result["partialFingerprints"].is_object(),
                 where + "/partialFingerprints");
            // A missing list is treated as an empty one, and both fail the count below. With 1 or
            // 10 locations the count passes, with 11 it fails, yet all 11 are still examined one
            // by one.
            const nlohmann::json locations = result.value("locations", nlohmann::json::array());
            need(!locations.empty() && locations.size() <= 10, where + "/locations: not 1 to 10");
            for (const nlohmann::json& location : locations) {
                // Becomes null when absent; the is_object() tests that follow are needed because
                // value() throws on anything but an object.
                const nlohmann::json physical = location.value("physicalLocation", nlohmann::json());
                const nlohmann::json artifact =
                    physical.is_object() ? physical.value("artifactLocation", nlohmann::json()) : nullptr;
                // The text names the result but not the position of the location, so two faulty
                // locations of one result give two equal lines.
                need(artifact.is_object() && artifact.contains("uri") && artifact["uri"].is_string(),
                     where + "/locations: physicalLocation/artifactLocation/uri");
                // The default of 0 makes a region without a "startLine" fail in the same way as
                // one with a line below 1.
                need(physical.is_object() && physical.contains("region") &&
                         physical["region"].value("startLine", 0) >= 1,
                     where + "/locations: physicalLocation/region/startLine");
                // An artifact without a "uriBaseId" is accepted as it is. One that has it must
                // name a key of `bases`, so in a run without base IDs any such name is reported.
                if (artifact.is_object() && artifact.contains("uriBaseId")) {
                    need(bases.contains(artifact["uriBaseId"].get<std::string>()),
                         where + "/locations: uriBaseId not among originalUriBaseIds");
                }
            }
        }
    }
    // The errors stand in the order of the walk: the version first, then run by run the driver,
    // the bases and the results.
    return errors;
}

}  // namespace tarvik::test
