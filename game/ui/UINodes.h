#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"

namespace engine {
class Image;
class Text;
} // namespace engine

// Small reads and writes on a window's layout nodes, found by path below a
// node. A missing node or component is skipped: a layout that lacks a part
// shows less, it does not stop the window.
namespace UINodes {

void SetActive(const engine::Handle<engine::SceneObject>& node, bool active);
void SetActiveAt(engine::SceneObject* node, std::string_view path, bool active);
engine::Text* TextAt(engine::SceneObject* node, std::string_view path);
void SetTextAt(engine::SceneObject* node, std::string_view path, const std::string& text);
engine::Image* ImageAt(engine::SceneObject* node, std::string_view path);
void SetFillAt(engine::SceneObject* node, std::string_view path, float fill);

// A handler's argument from a template ("2") as an index; nothing, with an
// error line naming `handler` and `what`, when it is not a whole number.
std::optional<int> IndexArgument(const std::string& argument, const std::string& handler, const std::string& what);

// The text in the tip window; a warning line when there is none.
void ShowTip(const std::string& msg, float time = 0);

} // namespace UINodes
