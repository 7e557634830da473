#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

// A template file (.json): the description of an object tree, instantiated
// by engine::Instantiate. Nothing is checked here; instantiating reports
// what is wrong with the tree.
struct TemplateAsset {
    nlohmann::ordered_json json;
    std::string path; // packaged path without extension, "templates/TipWindow"
    std::string name; // last segment of the path; error messages use it

    // For templates made in code. `path` may carry an extension; it is dropped.
    static std::shared_ptr<TemplateAsset> FromJson(nlohmann::ordered_json json, std::string path);
};

} // namespace engine
