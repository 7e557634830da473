#pragma once
#include "engine/scene/Component.h"

namespace engine {

// Where the scene is heard from. Its volume is global: it scales every
// source, whichever listener is set.
class AudioListener : public Component {
public:
    static float Volume();
    // Clamped to 0..1.
    static void SetVolume(float volume);
};

} // namespace engine
