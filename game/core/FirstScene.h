#pragma once

namespace engine {
class Engine;
class SceneObject;
} // namespace engine

// The packaged template every run starts from: the root component with the
// interface root, the tree scene and the in-place panels.
inline constexpr const char* FirstSceneTemplate = "templates/MainScene";

// Builds the first scene at the top of `engine`'s scene; its root component
// starts the game from there. Throws engine::TemplateError (or
// std::runtime_error when the template is missing), leaving the scene empty.
engine::SceneObject* LoadFirstScene(engine::Engine& engine);
