#pragma once
#include <stdexcept>
#include <string>

#include "engine/assets/AssetStore.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

// A template describes one object tree:
//
//   {"name": "TipWindow", "active": true, "position": [x, y, z], "scale": [x, y, z],
//    "rotation": degrees,
//    "rect": {"anchorMin": [x, y], "anchorMax": [x, y], "pivot": [x, y],
//             "anchoredPosition": [x, y], "sizeDelta": [x, y]},
//    "components": [{"type": "Image", "color": "#ff0000"}, ...],
//    "children": [ objects of the same shape ]}
//
// A child may instead include another template:
//
//   {"name": "PrizeWindow", "template": "templates/PrizeWindow", "active": false, "rect": {...}}
//
// builds that template's tree there, renamed; its references resolve inside
// it. Beside "template" the node may give placement keys (active, position,
// scale, rotation, rect), which override the included root's; "components",
// added after the included root's own, whose references resolve outside;
// and "with", values for the included template's parameters. Outer
// references may point into it.
//
// A template declares its parameters with defaults on its root and uses
// them wherever a value goes (not names, types or template paths):
//
//   {"name": "RoundButton", "params": {"caption": ""},
//    "children": [{"name": "text", "components": [{"type": "Text", "text": {"$param": "caption"}}]}]}
//
//   {"name": "btn_daily", "template": "templates/RoundButton", "with": {"caption": "Daily"}}
//
// A bad given value (an undeclared name, a value its field refuses) is the
// including file's error, named there as key "with.caption".
//
// Only "name" is required. A component's other keys are its fields (see
// FieldBinder). "position" comes before "rect", so on a UI rectangle the
// rect's anchored position wins and "position" keeps its z.

namespace engine {

// What is wrong with a template, and where: `Template "TipWindow": object
// "TipWindow/bg/txt" component "Text" field "fontSize": expected a number, got a string`.
class TemplateError : public std::runtime_error {
public:
    TemplateError(std::string templateName, std::string objectPath, std::string component, std::string field,
                  std::string reason);

    const std::string& TemplateName() const noexcept { return templateName; }
    // Names from the template's root, "TipWindow/bg/txt"; empty for the file as a whole.
    const std::string& ObjectPath() const noexcept { return objectPath; }
    // The component's type; empty for the object's own keys.
    const std::string& ComponentType() const noexcept { return component; }
    // The component's field, or the object's key when ComponentType is empty.
    const std::string& Field() const noexcept { return field; }
    const std::string& Reason() const noexcept { return reason; }

private:
    std::string templateName;
    std::string objectPath;
    std::string component;
    std::string field;
    std::string reason;
};

// Builds the whole tree detached (objects, components, fields, then the
// references, which may point forward), and only then adopts it under
// `parent` (null: the top of the scene). So every Awake sees its fields set,
// and a template that fails leaves nothing in the scene. Throws TemplateError.
SceneObject* Instantiate(const TemplateAsset& asset, Scene& scene, SceneObject* parent,
                         const ComponentRegistry& registry, AssetStore& assets);

// The same, but logs the error and returns null.
SceneObject* TryInstantiate(const TemplateAsset& asset, Scene& scene, SceneObject* parent,
                            const ComponentRegistry& registry, AssetStore& assets);

} // namespace engine
