/*
 * Turns pointer, wheel, text, key and paste callbacks into InputEvent values and posts them to the
 * router at once, in the order they arrive. Pointer callbacks also leave their position behind for
 * wheel events, which come without one.
 */
#pragma once
#include <string>
#include <utility>

#include "engine/platform/PointerSink.h"
#include "engine/ui/InputRouter.h"

namespace zavrel {

// The UI's router queues what the player does; it handles it in the frame's
// input step.
class RouterSink : public engine::IPointerSink {
public:
    explicit RouterSink(engine::InputRouter& target) : router(target) {}

    void OnPointerDown(engine::Vec2 p) override { Post(engine::InputEvent::Type::PointerDown, p); }
    void OnPointerUp(engine::Vec2 p) override { Post(engine::InputEvent::Type::PointerUp, p); }
    void OnPointerMove(engine::Vec2 p) override { Post(engine::InputEvent::Type::PointerMove, p); }
    void OnWheel(float amount) override {
        engine::InputEvent e;
        e.type = engine::InputEvent::Type::Wheel;
        // The wheel acts where the pointer was last reported, so a move must arrive before the
        // wheel for it to reach the right place.
        e.position = pointer;
        e.wheel = {0, amount};
        router.Post(std::move(e));
    }
    void OnTextInput(const std::string& text) override {
        engine::InputEvent e;
        e.type = engine::InputEvent::Type::Text;
        e.text = text;
        router.Post(std::move(e));
    }
    void OnKey(engine::Key key, bool repeat) override {
        engine::InputEvent e;
        e.type = engine::InputEvent::Type::Key;
        e.key = key;
        e.repeat = repeat;
        router.Post(std::move(e));
    }
    void OnPaste(const std::string& text) override {
        engine::InputEvent e;
        e.type = engine::InputEvent::Type::Paste;
        e.text = text;
        router.Post(std::move(e));
    }

private:
    void Post(engine::InputEvent::Type type, engine::Vec2 p) {
        pointer = p;
        engine::InputEvent e;
        e.type = type;
        e.position = p;
        router.Post(std::move(e));
    }

    // Not owned: the router must outlive this sink.
    engine::InputRouter& router;
    // Last position seen by a down, up or move; written only in Post.
    engine::Vec2 pointer;
};

} // namespace zavrel
