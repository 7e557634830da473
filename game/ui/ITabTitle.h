#pragma once

namespace engine {
class SceneObject;
}

namespace KestinCommon {

class TabPageController;

// A tab title of a TabPageController; implemented by a component below it.
class ITabTitle {
public:
    virtual ~ITabTitle() = default;
    virtual void SetContainer(TabPageController* tabPageController) = 0;
    // The title's own object.
    virtual engine::SceneObject* TitleObject() const = 0;
    // The page this title shows; may be null.
    virtual engine::SceneObject* TitlePage() const = 0;
    virtual void SetDepth(int i) = 0;
    virtual void OnSelected(bool b) = 0;
};

} // namespace KestinCommon
