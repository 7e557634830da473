#pragma once
#include "engine/scene/Object.h"
#include "game/ui/WindowBase.h"

namespace engine {
class Image;
class Text;
} // namespace engine

// Fills its bar in 2.5 seconds once begun, then opens the main screen.
class LoadingWindow : public WindowBase {
public:
    engine::Handle<engine::Image> image;
    engine::Handle<engine::Text> text;

    void Fields(engine::FieldBinder& b) override;
    void Update() override;

    void Begin();
    bool IsFilling() const { return begin; }

protected:
    void OnAwake() override;

private:
    bool begin = false;
};
