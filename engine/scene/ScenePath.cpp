/*
 * Turns a path into steps and walks the tree by backtracking, passing each complete match to a
 * callback that decides whether the walk stops. MatchAmong picks a candidate for the current step
 * and MatchRest carries on with the next step below it, the two recursing until the steps run out.
 * First and All share that walk through Search and differ only in their callback.
 */
#include "engine/scene/ScenePath.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

// `name` is a view into the caller's path text, so a Step must not outlive that text.
struct Step {
    std::string_view name;
    bool anyDepth = false; // "//" before it: anywhere below, not only a child
};

// The steps of a well-formed path; `error` says what is wrong otherwise.
std::optional<std::vector<Step>> Parse(std::string_view path, std::string* error) {
    auto fail = [&](std::string message) -> std::optional<std::vector<Step>> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    if (path.empty()) return fail("empty path");
    std::vector<Step> steps;
    std::size_t pos = 0;
    bool anyDepth = false;
    if (path.substr(0, 2) == "//") {
        anyDepth = true;
        pos = 2;
    } else if (path[0] == '/') {
        return fail("path '" + std::string(path) + "' starts with a single '/' (use a name or '//')");
    }
    while (true) {
        // No further slash gives npos, which min turns into the path's length, so the last name
        // ends there.
        std::size_t end = std::min(path.find('/', pos), path.size());
        std::string_view name = path.substr(pos, end - pos);
        if (name.empty()) {
            // "a/" leaves pos at the end of the path, while "a///b" leaves it on the third slash.
            if (pos >= path.size()) return fail("path '" + std::string(path) + "' ends with '/'");
            return fail("path '" + std::string(path) + "' has an empty name (three slashes in a row)");
        }
        steps.push_back({name, anyDepth});
        if (end == path.size()) break;
        pos = end + 1;
        // In "a//b" pos is 2 after the first slash and finds another one, so b is marked anyDepth
        // and its name starts at 3.
        anyDepth = pos < path.size() && path[pos] == '/';
        if (anyDepth) ++pos;
    }
    return steps;
}

// Called with each complete match; returns true to stop the search.
using Found = std::function<bool(SceneObject*)>;

// These overloads let the same templates walk ranges of raw pointers and of unique_ptr.
SceneObject* Ptr(SceneObject* o) { return o; }
SceneObject* Ptr(const std::unique_ptr<SceneObject>& o) { return o.get(); }

// Declared ahead because MatchRest and MatchAmong call each other.
template <class Range>
bool MatchAmong(const Range& candidates, const std::vector<Step>& steps, std::size_t i, const Found& found);

// `node` matched steps[i - 1]; tries the rest below it.
bool MatchRest(SceneObject* node, const std::vector<Step>& steps, std::size_t i, const Found& found) {
    if (i == steps.size()) return found(node);
    return MatchAmong(node->Children(), steps, i, found);
}

// Pre-order: each candidate itself, then (for "//") everything below it,
// before its next sibling.
template <class Range>
bool MatchAmong(const Range& candidates, const std::vector<Step>& steps, std::size_t i, const Found& found) {
    for (const auto& candidate : candidates) {
        SceneObject* node = Ptr(candidate);
        if (node->Name() == steps[i].name && MatchRest(node, steps, i + 1, found)) return true;
        // Reached also when the name matched but the rest did not, so "//a/b" still finds b in
        // a/a/b: the outer a has no child b, the inner one does.
        if (steps[i].anyDepth && MatchAmong(node->Children(), steps, i, found)) return true;
    }
    return false;
}

// A leading name is tried as a direct one among `top` first, then anywhere.
template <class Range>
void Search(const Range& top, std::string_view path, const Found& found) {
    auto steps = Parse(path, nullptr);
    if (!steps) return;
    bool any = false;
    Found note = [&](SceneObject* o) {
        // Records that a match was seen apart from what `found` returns, since All returns false
        // even for a match and must not set off the second pass.
        any = true;
        return found(o);
    };
    MatchAmong(top, *steps, 0, note);
    if (any || (*steps)[0].anyDepth) return;
    (*steps)[0].anyDepth = true;
    // For "b/c" with b under a top-level a, the first pass finds nothing and this one reaches
    // a/b/c.
    MatchAmong(top, *steps, 0, note);
}

template <class Range>
SceneObject* First(const Range& top, std::string_view path) {
    SceneObject* result = nullptr;
    Search(top, path, [&](SceneObject* o) {
        result = o;
        return true;
    });
    return result;
}

template <class Range>
std::vector<SceneObject*> All(const Range& top, std::string_view path) {
    std::vector<SceneObject*> result;
    // Two "//" can reach one object by two routes.
    Search(top, path, [&](SceneObject* o) {
        // With "//a//b" on a/a/b, b is reached through the outer a and again through the inner
        // one.
        if (std::find(result.begin(), result.end(), o) == result.end()) result.push_back(o);
        return false;
    });
    return result;
}

} // namespace

SceneObject* FindPath(Scene& scene, std::string_view path) { return First(scene.RootObjects(), path); }

SceneObject* FindPath(SceneObject& from, std::string_view path) { return First(from.Children(), path); }

std::vector<SceneObject*> FindAllPath(Scene& scene, std::string_view path) { return All(scene.RootObjects(), path); }

std::vector<SceneObject*> FindAllPath(SceneObject& from, std::string_view path) { return All(from.Children(), path); }

std::string CheckPath(std::string_view path) {
    std::string error;
    Parse(path, &error);
    return error;
}

} // namespace engine
