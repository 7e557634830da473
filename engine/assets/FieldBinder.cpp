/*
 * Looks keys up in a component's JSON object and turns values into colours, vectors and reference
 * paths for the templated readers in the header. Those readers throw on a bad value, and the
 * header's call operator turns a JsonError into a recorded error, so one bad field doesn't stop
 * the rest from being read. References are queued while fields are read and filled by a later
 * ResolveReferences call, which needs the finished object tree. Keys that were asked for are
 * remembered, so UnusedKeys makes sense after the last field has been read.
 */
#include "engine/assets/FieldBinder.h"

#include <algorithm>

#include "engine/core/Hex.h"

namespace engine {

namespace {

constexpr std::string_view kColorForms = "a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)]";

} // namespace

// A non-object is recorded with an empty field name instead of thrown. Find then returns null for
// each name, so fields keep their values.
FieldBinder::FieldBinder(const Json& fields, AssetStore* store) : object(&fields), assets(store) {
    if (!fields.is_object())
        errors.push_back({{}, "expected an object, got " + std::string(json_detail::DescribeValue(fields))});
}

const FieldBinder::Json* FieldBinder::Find(std::string_view name) const {
    if (!object->is_object()) return nullptr;
    for (const auto& [key, value] : object->get_ref<const Json::object_t&>()) {
        if (key == name) return &value;
    }
    return nullptr;
}

// Returns nothing for a non-object, whose error the constructor has already recorded.
std::vector<std::string> FieldBinder::UnusedKeys() const {
    std::vector<std::string> out;
    if (!object->is_object()) return out;
    for (const auto& [key, value] : object->get_ref<const Json::object_t&>()) {
        if (std::find(used.begin(), used.end(), key) == used.end()) out.push_back(key);
    }
    return out;
}

SceneObject* FieldBinder::FindRelative(SceneObject& root, std::string_view path) {
    if (path.empty() || path == ".") return &root;
    return root.Find(path);
}

void FieldBinder::ResolveReferences(SceneObject& root) {
    std::vector<Reference> pending;
    // The list is emptied before any assignment runs, so a second call finds nothing left to
    // repeat. A failed reference is recorded and the loop goes on.
    pending.swap(references);
    for (auto& reference : pending) {
        SceneObject* target = FindRelative(root, reference.path);
        if (!target) {
            errors.push_back({reference.field, "no object \"" + reference.path + "\""});
            continue;
        }
        std::string problem = reference.assign(*target);
        if (!problem.empty()) {
            // An empty path or "." would read badly in a message, so the root's name is shown
            // instead.
            std::string shown = reference.path.empty() || reference.path == "." ? root.Name() : reference.path;
            errors.push_back({reference.field, "object \"" + shown + "\" " + problem});
        }
    }
}

Color FieldBinder::ReadColor(const Json& json, const std::string& path) {
    if (json.is_string()) {
        const auto& text = json.get_ref<const std::string&>();
        if (text.size() != 7 && text.size() != 9) json_detail::ThrowWrongType(path, kColorForms, json);
        if (text[0] != '#') json_detail::ThrowWrongType(path, kColorForms, json);
        float channels[4] = {1, 1, 1, 1};
        // Two hex digits make one channel: in "#FF8000", FF gives 255/255 = 1, 80 gives 128/255 =
        // about 0.5 and 00 gives 0. With six digits the loop stops after three channels and alpha
        // stays 1.
        for (std::size_t i = 0; i < (text.size() - 1) / 2; ++i) {
            int high = HexDigit(text[1 + 2 * i]);
            int low = HexDigit(text[2 + 2 * i]);
            if (high < 0 || low < 0) throw JsonError(path, "\"" + text + "\" is not a hex colour");
            channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
        }
        return {channels[0], channels[1], channels[2], channels[3]};
    }
    if (json.is_array() && (json.size() == 3 || json.size() == 4)) {
        float channels[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < json.size(); ++i) {
            if (!json[i].is_number()) json_detail::ThrowWrongType(path, kColorForms, json);
            double v = json[i].get<double>();
            // Written as a negated range so that NaN, which fails both comparisons, is refused
            // too.
            if (!(v >= 0 && v <= 1)) throw JsonError(path, "colour channels go from 0 to 1, got " + json[i].dump());
            channels[i] = static_cast<float>(v);
        }
        return {channels[0], channels[1], channels[2], channels[3]};
    }
    json_detail::ThrowWrongType(path, kColorForms, json);
}

Vec2 FieldBinder::ReadVec2(const Json& json, const std::string& path) {
    if (!json.is_array() || json.size() != 2 || !json[0].is_number() || !json[1].is_number())
        json_detail::ThrowWrongType(path, "[x, y]", json);
    return {json[0].get<float>(), json[1].get<float>()};
}

Vec3 FieldBinder::ReadVec3(const Json& json, const std::string& path, float keptZ) {
    bool ok = json.is_array() && (json.size() == 2 || json.size() == 3) &&
              std::all_of(json.begin(), json.end(), [](const Json& v) { return v.is_number(); });
    if (!ok) json_detail::ThrowWrongType(path, "[x, y] or [x, y, z]", json);
    return {json[0].get<float>(), json[1].get<float>(), json.size() == 3 ? json[2].get<float>() : keptZ};
}

std::string FieldBinder::ReadReferencePath(const Json& json, const std::string& path) {
    if (!json.is_string()) json_detail::ThrowWrongType(path, "an object path", json);
    const auto& text = json.get_ref<const std::string&>();
    // References stay inside the template.
    std::size_t start = 0;
    // Compares whole segments: "a/../b" is refused at its second segment, while "a/..b" passes.
    while (start <= text.size()) {
        std::size_t slash = text.find('/', start);
        std::size_t end = slash == std::string::npos ? text.size() : slash;
        if (std::string_view(text).substr(start, end - start) == "..")
            throw JsonError(path, "\"" + text + "\" leaves the template");
        start = end + 1;
    }
    return text;
}

} // namespace engine
