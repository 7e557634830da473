#pragma once
#include "engine/scene/Component.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

// Lets a key press the control on its object, as a click at the control's
// centre through hit-testing: of all live shortcuts for a key, the one whose
// graphic is drawn topmost is pressed, so Escape on a close button closes
// whatever window is on top. When something else lies over that control (a
// tutorial mask, another panel) the key does nothing: it refuses as the
// pointer would. The control needs a graphic on the same object.
class KeyShortcut : public Component {
public:
    Key key = Key::Escape;

    void Fields(FieldBinder& b) override;
};

} // namespace engine
