#pragma once
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Object.h"

namespace engine {
class Component;
class Image;
class SceneObject;
struct Picture;
struct TemplateAsset;
} // namespace engine

namespace KestinCommon {

// Anything with an integer culling mask. The engine has no cameras (the
// canvas is drawn whole), so nothing of it carries one; the mask operations
// work on whatever renderer adds them.
template <class T>
concept HasCullingMask = requires(T& camera) {
    { camera.cullingMask } -> std::convertible_to<int>;
};

// Operations on scene objects and their tree.
class SceneUtils {
public:
    // "[TempNode]", at world (-1000, 0, 0) and kept across scene loads:
    // where objects wait in transit. Made in the running scene when first
    // asked for (again after its scene is gone). Throws std::logic_error
    // without a running engine.
    static engine::SceneObject* TempNode();

    // One frame at the target frame rate, in seconds.
    static float FrameDeltaTime();

    // Activates list[index] and deactivates every other non-null object;
    // returns list[index]. A bad index throws std::out_of_range and changes
    // nothing.
    static engine::SceneObject* ShowIndex(const std::vector<engine::SceneObject*>& list, int index);

    // True when the component (or its object) is freed or marked for
    // destruction, and for a handle never set.
    template <class T>
    static bool IsDestroyed(const engine::Handle<T>& component) {
        T* c = component.Get();
        return !c || IsGone(c);
    }

    // Leaves its parent at once (under TempNode, keeping its world placement)
    // and is freed at the end of the frame.
    static void DetachAndDestroy(engine::SceneObject* obj);

    // An instance of the template, built under TempNode: an inactive one is
    // switched on for `callback` and off again, so the callback always sees
    // its components awake. Then it moves under `parent` (local placement);
    // without a parent it is built at the top of the scene. Null (and an
    // error log line) when the template does not build or no engine runs.
    static engine::SceneObject* CreateEnsureWoken(const engine::TemplateAsset& tpl, engine::SceneObject* parent,
                                                  const std::function<void(engine::SceneObject*)>& callback = nullptr);

    // Bit (layer modulo 32, never negative) of the camera's culling mask.
    template <HasCullingMask Camera>
    static void EnableCameraCullMask(Camera& camera, int layer) {
        camera.cullingMask = static_cast<int>(static_cast<std::uint32_t>(camera.cullingMask) | LayerBit(layer));
    }
    template <HasCullingMask Camera>
    static void DisableCameraCullMask(Camera& camera, int layer) {
        camera.cullingMask = static_cast<int>(static_cast<std::uint32_t>(camera.cullingMask) & ~LayerBit(layer));
    }
    static std::uint32_t LayerBit(int layer);

    // White with a picture, black without one.
    static void SetPictureAndColor(engine::Image* image, std::shared_ptr<const engine::Picture> picture);
    static void SetShownEx(engine::SceneObject* obj, bool value);
    static void DestroyAll(engine::SceneObject* node, bool immediate = false);
    // Scene objects have no layer here (drawing layers are components):
    // both do nothing.
    static void SetLayerRecursively(engine::SceneObject* node, int layer);
    static void SetLayerRecursively(engine::SceneObject* node, const std::string& layer);
    // Local position 0, no rotation, scale (scale, scale, scale).
    static void Reset(engine::SceneObject* node, float scale = 1);
    // (x / screen width, y / screen height, 0), in the screen's pixels.
    static engine::Vec3 ToScreenRatio(engine::Vec3 v);
    // There are no shaders to look up: does nothing.
    static void ResetShader(engine::SceneObject* obj);

private:
    static bool IsGone(const engine::Component* component);
};

} // namespace KestinCommon
