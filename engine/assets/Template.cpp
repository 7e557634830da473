#include "engine/assets/Template.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

using Json = nlohmann::ordered_json;

// Empty parts are left out. A field without a component is called a key: object "A/b" key "scale",
// but component "Text" field "fontSize".
std::string Compose(const std::string& templateName, const std::string& objectPath, const std::string& component,
                    const std::string& field, const std::string& reason) {
    std::string text = "Template \"" + templateName + "\"";
    if (!objectPath.empty()) text += ": object \"" + objectPath + "\"";
    if (!component.empty()) text += " component \"" + component + "\"";
    if (!field.empty()) text += (component.empty() ? " key \"" : " field \"") + field + "\"";
    return text + ": " + reason;
}

// The default case covers the signed, unsigned and floating-point number types.
std::string_view Describe(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "a boolean";
    default: return "a number";
    }
}

// A component's binder kept from the first pass to the second, with the object path and type that
// an error in the second pass has to name.
struct BoundComponent {
    FieldBinder binder;
    std::string objectPath;
    std::string type;
};

// Where an included template took a value its includer gave ("with"), so a
// bad value is reported in the includer's file, at the entry that gave it.
struct GivenValueSite {
    std::string objectPath;
    std::string component;
    std::string field; // "text", "rect.sizeDelta", "items[2]"
    std::string param;
};

// Thrown out of an included template's build when a given value is at fault;
// the includer turns it into its own error (or passes it further up when the
// value came to it as a parameter too).
class GivenValueError : public std::runtime_error {
public:
    GivenValueError(std::string name, const std::string& why) : std::runtime_error(why), param(std::move(name)) {}
    std::string param;
};

// `field` is `prefix` or goes on inside it ("rect" covers "rect.sizeDelta").
bool Covers(std::string_view prefix, std::string_view field) {
    if (field.size() < prefix.size() || field.substr(0, prefix.size()) != prefix) return false;
    return field.size() == prefix.size() || field[prefix.size()] == '.' || field[prefix.size()] == '[';
}

std::string ListKeys(const Json& object) {
    std::string text;
    for (const auto& [key, value] : object.items()) text += (text.empty() ? "" : ", ") + key;
    return text;
}

// A template that includes itself would never end; real scenes nest two or three deep.
constexpr int MaxNesting = 16;

class Builder {
public:
    // `given` is the including node's "with" object, null at the top.
    Builder(const TemplateAsset& source, const ComponentRegistry& components, AssetStore& store, int nesting = 0,
            int level = 0, const Json* givenValues = nullptr)
        : asset(source),
          registry(components),
          assets(store),
          depth(nesting),
          baseLevel(level),
          given(givenValues) {}

    std::unique_ptr<SceneObject> Build() {
        const Json* node = &asset.json;
        if (!node->is_object()) Fail({}, {}, {}, "expected an object, got " + std::string(Describe(*node)));
        std::string name = NameOf(*node, {}, {});
        if (const Json* params = Member(*node, "params")) {
            if (!params->is_object())
                Fail(name, {}, "params", "expected an object, got " + std::string(Describe(*params)));
            // Binders keep pointers into the JSON, so the filled-in copy lives as long as the builder.
            document = *node;
            SubstituteNode(document, name, *params, 0);
            node = &document;
        }
        auto root = std::make_unique<SceneObject>(name);
        Configure(*root, *node, name, baseLevel, true);
        // Second pass: every object exists now, so references may point forward.
        for (auto& bound : boundComponents) {
            bound.binder.ResolveReferences(*root);
            FailOnErrors(bound);
        }
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& objectPath, const std::string& component, const std::string& field,
                           const std::string& reason) const {
        throw TemplateError(asset.name, objectPath, component, field, reason);
    }

    // A bad value: the includer's fault when the value is one it gave.
    // `located` when the reason already says where inside the included file.
    [[noreturn]] void FailValue(const std::string& objectPath, const std::string& component, const std::string& field,
                                const std::string& reason, bool located = false) const {
        for (const auto& site : sites) {
            if (site.objectPath != objectPath || site.component != component) continue;
            if (!Covers(site.field, field) && !Covers(field, site.field)) continue;
            if (located) throw GivenValueError(site.param, reason);
            std::string where = " (in \"" + asset.path + "\" at object \"" + objectPath + "\"";
            if (!component.empty()) where += " component \"" + component + "\"";
            where += (component.empty() ? " key \"" : " field \"") + field + "\")";
            throw GivenValueError(site.param, reason + where);
        }
        Fail(objectPath, component, field, reason);
    }

    void FailOnErrors(const BoundComponent& bound) const {
        if (!bound.binder.HasErrors()) return;
        const FieldError& error = bound.binder.Errors().front();
        FailValue(bound.objectPath, bound.type, error.field, error.message);
    }

    // Fills in {"$param": "caption"} everywhere but names, types, template
    // paths and the declarations themselves, recording where given values land.
    void SubstituteNode(Json& node, const std::string& path, const Json& params, int level) {
        if (!node.is_object() || level >= MaxJsonDepth) return;
        for (auto& [key, value] : node.items()) {
            if (key == "name" || key == "template" || key == "params") continue;
            if (key == "children" && value.is_array()) {
                for (auto& child : value) {
                    auto name = child.is_object() ? child.find("name") : child.end();
                    bool named = name != child.end() && name->is_string();
                    SubstituteNode(child, path + "/" + (named ? name->get<std::string>() : "?"), params, level + 1);
                }
            } else if (key == "components" && value.is_array()) {
                for (auto& entry : value) {
                    if (!entry.is_object()) continue;
                    auto type = entry.find("type");
                    std::string component = type != entry.end() && type->is_string() ? type->get<std::string>() : "";
                    for (auto& [field, fieldValue] : entry.items())
                        if (field != "type") SubstituteValue(fieldValue, path, component, field, params, level + 1);
                }
            } else {
                SubstituteValue(value, path, {}, key, params, level + 1);
            }
        }
    }

    void SubstituteValue(Json& value, const std::string& path, const std::string& component, const std::string& field,
                         const Json& params, int level) {
        if (level >= MaxJsonDepth) return;
        if (value.is_array()) {
            for (std::size_t i = 0; i < value.size(); ++i)
                SubstituteValue(value[i], path, component, field + "[" + std::to_string(i) + "]", params, level + 1);
            return;
        }
        if (!value.is_object()) return;
        auto ref = value.find("$param");
        if (ref == value.end()) {
            for (auto& [key, member] : value.items())
                SubstituteValue(member, path, component, field + "." + key, params, level + 1);
            return;
        }
        if (value.size() != 1 || !ref->is_string())
            Fail(path, component, field, "a parameter is written {\"$param\": \"name\"}");
        const auto& name = ref->get_ref<const std::string&>();
        auto declared = params.find(name);
        if (declared == params.end())
            Fail(path, component, field,
                 "no parameter \"" + name + "\" declared (\"params\" has: " + ListKeys(params) + ")");
        const Json* chosen = &*declared;
        if (given) {
            if (auto it = given->find(name); it != given->end()) {
                sites.push_back({path, component, field, name});
                chosen = &*it;
            }
        }
        value = *chosen;
    }

    // `where` is the key under the owner ("children[2]"); both empty for the root.
    std::string NameOf(const Json& node, const std::string& ownerPath, const std::string& where) const {
        // The object has no path of its own until its name is known, so errors point at the owner
        // and the key under it.
        auto it = node.find("name");
        if (it == node.end()) Fail(ownerPath, {}, where, "missing \"name\"");
        if (!it->is_string())
            Fail(ownerPath, {}, where, "\"name\" expected a string, got " + std::string(Describe(*it)));
        return it->get<std::string>();
    }

    // `level` counts objects from the outermost template's root, included
    // templates too: building recurses, so the tree's depth is bounded.
    void Configure(SceneObject& object, const Json& node, const std::string& path, int level, bool root = false) {
        if (level >= MaxJsonDepth)
            Fail(path, {}, "children", "objects nest more than " + std::to_string(MaxJsonDepth) + " deep");
        // Read in place below: component binders keep pointers into the asset's JSON.
        if (root) ApplyPlacement(object, node, path, {"components", "children", "params"});
        else ApplyPlacement(object, node, path, {"components", "children"});

        AddComponents(object, node, path);
        if (const Json* list = Member(node, "children")) {
            if (!list->is_array()) Fail(path, {}, "children", "expected an array, got " + std::string(Describe(*list)));
            for (std::size_t i = 0; i < list->size(); ++i) {
                const Json& childNode = (*list)[i];
                std::string where = "children[" + std::to_string(i) + "]";
                if (!childNode.is_object())
                    Fail(path, {}, where, "expected an object, got " + std::string(Describe(childNode)));
                std::string name = NameOf(childNode, path, where);
                if (childNode.contains("template")) {
                    object.AddChild(BuildNested(childNode, path + "/" + name, name, level + 1));
                    continue;
                }
                // Attached before it is configured, so its rectangle sees the parent's.
                SceneObject* child = object.AddChild(std::make_unique<SceneObject>(name));
                Configure(*child, childNode, path + "/" + name, level + 1);
            }
        }
    }

    void AddComponents(SceneObject& object, const Json& node, const std::string& path) {
        const Json* list = Member(node, "components");
        if (!list) return;
        if (!list->is_array()) Fail(path, {}, "components", "expected an array, got " + std::string(Describe(*list)));
        for (std::size_t i = 0; i < list->size(); ++i) AddComponent(object, (*list)[i], path, i);
    }

    // A child node {"name", "template": "templates/Other", "with": {...}, ...}:
    // the other template's whole tree, built and resolved on its own (its
    // references stay inside it) with the values "with" gives its parameters,
    // renamed, with this node's placement keys applied and its components
    // added to the included root (their references resolve out here).
    std::unique_ptr<SceneObject> BuildNested(const Json& node, const std::string& path, const std::string& name,
                                             int level) {
        const Json& ref = node["template"];
        if (!ref.is_string()) Fail(path, {}, "template", "expected an asset path, got " + std::string(Describe(ref)));
        if (node.contains("children"))
            Fail(path, {}, "children", "not allowed beside \"template\"; put it in the included template");
        if (depth + 1 > MaxNesting)
            Fail(path, {}, "template",
                 "templates nest more than " + std::to_string(MaxNesting) + " deep (one includes itself?)");
        const auto& included = ref.get_ref<const std::string&>();
        std::shared_ptr<TemplateAsset> nested = assets.Load<TemplateAsset>(included);
        if (!nested) Fail(path, {}, "template", "missing template \"" + included + "\"");
        const Json* with = Member(node, "with");
        if (with) {
            if (!with->is_object()) Fail(path, {}, "with", "expected an object, got " + std::string(Describe(*with)));
            const Json* params = nested->json.is_object() ? Member(nested->json, "params") : nullptr;
            for (const auto& [key, value] : with->items()) {
                if (params && params->is_object() && params->contains(key)) continue;
                std::string has = params && params->is_object() ? "its \"params\" has: " + ListKeys(*params)
                                                                : "it declares no \"params\"";
                Fail(path, {}, "with." + key, "\"" + included + "\" has no parameter \"" + key + "\" (" + has + ")");
            }
        }
        std::unique_ptr<SceneObject> root;
        try {
            root = Builder(*nested, registry, assets, depth + 1, level, with).Build();
        } catch (const GivenValueError& e) {
            FailValue(path, {}, "with." + e.param, e.what(), true);
        }
        root->SetName(name);
        // The included root's own keys stay unless this node overrides them.
        ApplyPlacement(*root, node, path, {"template", "with", "components"});
        AddComponents(*root, node, path);
        return root;
    }

    // The object's own keys (active, position, scale, rotation, rect) go
    // through a binder too, for the same value rules and messages as fields;
    // any other key but `alsoAllowed` is an error.
    void ApplyPlacement(SceneObject& object, const Json& node, const std::string& path,
                        std::initializer_list<const char*> alsoAllowed) {
        FieldBinder keys(node, &assets);
        keys.MarkUsed("name");
        keys.MarkUsed("rect");
        for (const char* key : alsoAllowed) keys.MarkUsed(key);
        std::optional<bool> active;
        std::optional<Vec3> position;
        // Seeded, so a two-value scale keeps the object's z.
        std::optional<Vec3> scale = object.GetTransform().LocalScale();
        std::optional<float> rotation;
        keys("active", active);
        keys("position", position);
        keys("scale", scale);
        keys("rotation", rotation);
        if (keys.HasErrors()) FailValue(path, {}, keys.Errors().front().field, keys.Errors().front().message);
        for (const auto& key : keys.UnusedKeys()) Fail(path, {}, key, "unknown key");
        Transform& transform = object.GetTransform();
        if (active) object.SetActive(*active);
        if (position) transform.SetLocalPosition(*position);
        if (scale) transform.SetLocalScale(*scale);
        if (rotation) transform.SetLocalRotation(*rotation);
        if (const Json* rect = Member(node, "rect")) ApplyRect(transform, *rect, path);
    }

    // Null when absent or null.
    static const Json* Member(const Json& node, const char* key) {
        // Treating null as absent lets a file null out "rect", "components" or "children" without
        // a type error.
        auto it = node.find(key);
        return it == node.end() || it->is_null() ? nullptr : &*it;
    }

    void ApplyRect(Transform& transform, const Json& rect, const std::string& path) {
        FieldBinder keys(rect);
        std::optional<Vec2> anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        keys("anchorMin", anchorMin);
        keys("anchorMax", anchorMax);
        keys("pivot", pivot);
        keys("anchoredPosition", anchoredPosition);
        keys("sizeDelta", sizeDelta);
        if (keys.HasErrors()) {
            const FieldError& error = keys.Errors().front();
            FailValue(path, {}, error.field.empty() ? "rect" : "rect." + error.field, error.message);
        }
        for (const auto& key : keys.UnusedKeys()) Fail(path, {}, "rect." + key, "unknown key");
        transform.EnableRect();
        if (anchorMin) transform.SetAnchorMin(*anchorMin);
        if (anchorMax) transform.SetAnchorMax(*anchorMax);
        if (pivot) transform.SetPivot(*pivot);
        if (anchoredPosition) transform.SetAnchoredPosition(*anchoredPosition);
        if (sizeDelta) transform.SetSizeDelta(*sizeDelta);
    }

    // Creates the component on the object, lets it read its fields, rejects leftover keys and
    // queues its binder for the second pass.
    void AddComponent(SceneObject& object, const Json& entry, const std::string& path, std::size_t index) {
        std::string where = "components[" + std::to_string(index) + "]";
        if (!entry.is_object()) Fail(path, {}, where, "expected an object, got " + std::string(Describe(entry)));
        auto typeIt = entry.find("type");
        if (typeIt == entry.end() || !typeIt->is_string()) Fail(path, {}, where, "needs a \"type\" string");
        const std::string& type = typeIt->get_ref<const std::string&>();

        Component* component = nullptr;
        // An exception from a maker says nothing about the template, so it is rethrown as a
        // TemplateError carrying the path and type.
        try {
            component = registry.Create(type, &object);
        } catch (const std::exception& e) {
            Fail(path, type, {}, std::string("could not be created: ") + e.what());
        }
        if (!component) Fail(path, type, {}, "unknown component type");

        // The binder points at `entry` inside the asset's JSON, not at a copy, so it can move into
        // the list and still be valid.
        BoundComponent bound{FieldBinder(entry, &assets), path, type};
        bound.binder.MarkUsed("type");
        try {
            component->Fields(bound.binder);
        } catch (const std::exception& e) {
            Fail(path, type, {}, e.what());
        }
        // Bad values are reported ahead of unknown keys. The loop below throws on the first
        // unknown key, so a misspelt field name is an error and is not ignored.
        FailOnErrors(bound);
        for (const auto& key : bound.binder.UnusedKeys()) Fail(path, type, key, "unknown field");
        boundComponents.push_back(std::move(bound));
    }

    const TemplateAsset& asset;
    const ComponentRegistry& registry;
    AssetStore& assets;
    int depth;
    int baseLevel;
    const Json* given;
    Json document; // the filled-in copy, when the template declares parameters
    std::vector<GivenValueSite> sites;
    std::vector<BoundComponent> boundComponents;
};

} // namespace

// The base class is initialised first, so Compose reads the strings before they are moved into the
// members.
TemplateError::TemplateError(std::string templateName_, std::string objectPath_, std::string component_,
                             std::string field_, std::string reason_)
    : std::runtime_error(Compose(templateName_, objectPath_, component_, field_, reason_)),
      templateName(std::move(templateName_)),
      objectPath(std::move(objectPath_)),
      component(std::move(component_)),
      field(std::move(field_)),
      reason(std::move(reason_)) {}

SceneObject* Instantiate(const TemplateAsset& asset, Scene& scene, SceneObject* parent,
                         const ComponentRegistry& registry, AssetStore& assets) {
    // A failure anywhere above frees the detached tree; the scene never saw it.
    std::unique_ptr<SceneObject> root = Builder(asset, registry, assets).Build();
    // The Builder was a temporary and is already gone, so no binder is left pointing into the
    // asset when the scene takes ownership.
    return scene.Adopt(std::move(root), parent);
}

SceneObject* TryInstantiate(const TemplateAsset& asset, Scene& scene, SceneObject* parent,
                            const ComponentRegistry& registry, AssetStore& assets) {
    // Catches any standard exception, not just TemplateError, so one thrown while the scene adopts
    // the tree is logged as well.
    try {
        return Instantiate(asset, scene, parent, registry, assets);
    } catch (const std::exception& e) {
        Log::Error(e.what());
        return nullptr;
    }
}

} // namespace engine
