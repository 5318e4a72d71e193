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
        "rules": {"type": "array", "items": {"$ref": "#/definitions/reportingDescriptor"}}
      }
    },
    "reportingDescriptor": {
      "type": "object",
      "required": ["id"],
      "properties": {
        "id": {"type": "string"},
        "defaultConfiguration": {"$ref": "#/definitions/reportingConfiguration"}
      }
    },
    "reportingConfiguration": {
      "type": "object",
      "properties": {"level": {"enum": ["none", "note", "warning", "error"]}}
    },
    "invocation": {
      "type": "object",
      "required": ["executionSuccessful"],
      "properties": {"executionSuccessful": {"type": "boolean"}, "exitCode": {"type": "integer"}}
    },
    "result": {
      "type": "object",
      "required": ["message"],
      "properties": {
        "ruleId": {"type": "string"},
        "ruleIndex": {"type": "integer", "minimum": -1},
        "level": {"enum": ["none", "note", "warning", "error"]},
        "message": {"$ref": "#/definitions/message"},
        "locations": {"type": "array", "minItems": 0, "items": {"$ref": "#/definitions/location"}}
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
        "physicalLocation": {"$ref": "#/definitions/physicalLocation"},
        "logicalLocations": {"type": "array", "minItems": 0, "items": {"$ref": "#/definitions/logicalLocation"}}
      }
    },
    "physicalLocation": {
      "type": "object",
      "required": ["artifactLocation"],
      "properties": {"artifactLocation": {"$ref": "#/definitions/artifactLocation"}}
    },
    "artifactLocation": {
      "type": "object",
      "properties": {"uri": {"type": "string"}}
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

// Maps a schema type name to the JSON library's own type query. A number parsed from "3.0" is held
// as floating point, so it passes as "number" but not as "integer".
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
    // A type name outside this list matches nothing, so a misspelt type in the schema shows up as
    // an error on the value.
    return false;
}

// The validation errors of `v` against `schema`, each with the path where it lies.
inline void Validate(const nlohmann::json& v, const nlohmann::json& schema, const nlohmann::json& root,
                     const std::string& path, std::vector<std::string>& errors) {
    // A reference replaces the schema at hand completely, so keywords written beside "$ref" are
    // not looked at. Cutting the 14 characters of the prefix turns "#/definitions/run" into "run",
    // which must exist under the root's definitions.
    if (schema.contains("$ref")) {
        const std::string ref = schema["$ref"];
        Validate(v, root["definitions"][ref.substr(std::string("#/definitions/").size())], root, path, errors);
        return;
    }
    // A value of the wrong type gives this one error and ends its check, as the remaining keywords
    // would say nothing useful about it.
    if (schema.contains("type") && !HasType(v, schema["type"])) {
        errors.push_back(path + ": not of type " + schema["type"].get<std::string>());
        return;
    }
    // The comparison is between whole JSON values, so the type counts too: "version" has no type
    // keyword, yet the number 2.1 fails against the string "2.1.0". The check goes on after this
    // error.
    if (schema.contains("enum") && std::find(schema["enum"].begin(), schema["enum"].end(), v) == schema["enum"].end()) {
        errors.push_back(path + ": " + v.dump() + " is not one of " + schema["enum"].dump());
    }
    // The bound itself is allowed: with a minimum of -1, a "ruleIndex" of -1 passes and -2 is
    // reported. Values that are not numbers are left to the type keyword.
    if (schema.contains("minimum") && v.is_number() && v.get<double>() < schema["minimum"].get<double>()) {
        errors.push_back(path + ": below the minimum");
    }
    if (v.is_object()) {
        if (schema.contains("required")) {
            const nlohmann::json& required = schema["required"];
            // Missing properties are reported one by one: an empty object as the log gives two
            // errors, for "version" and for "runs".
            for (std::size_t i = 0; i < required.size(); ++i) {
                if (!v.contains(required[i].get<std::string>())) {
                    errors.push_back(path + ": lacks the required property " + required[i].get<std::string>());
                }
            }
        }
        if (schema.contains("properties")) {
            const nlohmann::json& properties = schema["properties"];
            // The loop goes over the schema's properties, not the value's, so a property the
            // schema does not name passes unreported. An absent one is skipped here, since its
            // absence matters only under "required".
            for (auto it = properties.begin(); it != properties.end(); ++it) {
                // The const index operator below needs an existing key, so this test must come
                // first.
                if (v.contains(it.key())) {
                    Validate(v[it.key()], it.value(), root, path + "/" + it.key(), errors);
                }
            }
        }
    }
    if (v.is_array()) {
        // Being short does not end the check: the items that are there are still validated below.
        if (schema.contains("minItems") && v.size() < schema["minItems"].get<std::size_t>()) {
            errors.push_back(path + ": too few items");
        }
        if (schema.contains("items")) {
            for (std::size_t i = 0; i < v.size(); ++i) {
                // The index becomes part of the path, so an error in the third result of the first
                // run is reported under "/runs/0/results/2".
                Validate(v[i], schema["items"], root, path + "/" + std::to_string(i), errors);
            }
        }
    }
}

// Passes the parsed schema twice, as the part to check against and as the root. The recursion
// narrows the first and hands the second on unchanged, so that references can be resolved at any
// depth. An empty result means that the log meets the keywords handled here.
inline std::vector<std::string> SarifErrors(const nlohmann::json& log) {
    const nlohmann::json schema = nlohmann::json::parse(kSarifSchema);
    std::vector<std::string> errors;
    Validate(log, schema, schema, "", errors);
    return errors;
}

}  // namespace tarvik::test
