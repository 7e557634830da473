#pragma once

namespace engine {
class ComponentRegistry;
}

namespace KestinCommon {

// Makes the framework's components known to templates by their class names.
void RegisterCommonComponents(engine::ComponentRegistry& registry);

} // namespace KestinCommon
