#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

// A packaged file read as text (.txt, .json, .md).
struct TextAsset {
    std::string text;
};

// A packaged .json file, parsed with its key order kept.
struct JsonAsset {
    nlohmann::ordered_json json;
};

} // namespace engine
