/*
 * Finds a node below a given one and reads or changes its active state, text or image fill. The
 * path helpers all resolve through At, and a null result passes along until the final call is
 * skipped, so callers need no checks of their own for the setters. TextAt and ImageAt can return
 * null, which their callers must test.
 */
#include "game/ui/UINodes.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ui/TipWindow.h"

namespace UINodes {

namespace {

engine::SceneObject* At(engine::SceneObject* node, std::string_view path) {
    if (!node) return nullptr;
    // An empty path means the node itself.
    return path.empty() ? node : node->Find(path);
}

} // namespace

void SetActive(const engine::Handle<engine::SceneObject>& node, bool active) {
    if (engine::SceneObject* go = node.Get()) go->SetActive(active);
}

void SetActiveAt(engine::SceneObject* node, std::string_view path, bool active) {
    if (engine::SceneObject* go = At(node, path)) go->SetActive(active);
}

engine::Text* TextAt(engine::SceneObject* node, std::string_view path) {
    engine::SceneObject* go = At(node, path);
    return go ? go->GetComponent<engine::Text>() : nullptr;
}

void SetTextAt(engine::SceneObject* node, std::string_view path, const std::string& text) {
    if (engine::Text* label = TextAt(node, path)) label->SetText(text);
}

engine::Image* ImageAt(engine::SceneObject* node, std::string_view path) {
    engine::SceneObject* go = At(node, path);
    return go ? go->GetComponent<engine::Image>() : nullptr;
}

void SetFillAt(engine::SceneObject* node, std::string_view path, float fill) {
    if (engine::Image* image = ImageAt(node, path)) image->SetFillAmount(fill);
}

std::optional<int> IndexArgument(const std::string& argument, const std::string& handler, const std::string& what) {
    try {
        std::size_t used = 0;
        int index = std::stoi(argument, &used);
        // stoi stops at the first character it cannot use: "2x" gives 2 with one of two characters
        // read, so it is refused. Text without a number, or one too large for int, throws and ends
        // in the same error.
        if (used == argument.size()) return index;
    } catch (const std::exception&) {}
    engine::Log::Error(handler + ": \"" + argument + "\" is not " + what);
    return std::nullopt;
}

void ShowTip(const std::string& msg, float time) {
    if (TipWindow::Instance) {
        TipWindow::Instance->Show(msg, time, {});
    } else {
        engine::Log::Warning("No tip window for \"" + msg + "\"");
    }
}

} // namespace UINodes
