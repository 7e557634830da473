#pragma once
#include <memory>

namespace engine {

// Shared by an object and every weak handle to it. `destroying` is set when
// the object is marked for destruction, `alive` cleared when it is freed, so
// handles never dereference freed memory.
struct LifeToken {
    bool alive = true;
    bool destroying = false;
};

using LifeTokenPtr = std::shared_ptr<LifeToken>;

inline LifeTokenPtr MakeLifeToken() { return std::make_shared<LifeToken>(); }

} // namespace engine
