#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scene;
class SceneObject;

// Paths that scripts and tests use to name objects: names separated by "/"
// (a child of the one before), with "//" between two names for "any depth
// below" ("MainUIWindow//btn_rain"). A leading name is looked up among the
// top-level objects first and, when the whole path matches nothing there,
// anywhere; a leading "//" means anywhere from the start. From an object, a
// leading name is its child first, else anything below it.
//
// Inactive objects are found too. The search is depth-first in sibling
// order and the first complete match wins, so a path always names the same
// object in the same tree. A malformed path (see CheckPath) finds nothing.
SceneObject* FindPath(Scene& scene, std::string_view path);
SceneObject* FindPath(SceneObject& from, std::string_view path);

// Every match, in the order the search meets them, each once.
std::vector<SceneObject*> FindAllPath(Scene& scene, std::string_view path);
std::vector<SceneObject*> FindAllPath(SceneObject& from, std::string_view path);

// Empty when `path` is well-formed, else what is wrong with it.
std::string CheckPath(std::string_view path);

} // namespace engine
