/*
 * Maps class names to factories, so that components can be created from a name, and maps types
 * back to names. Several names may share a type, but the reverse map holds just one of them, which
 * registration keeps in step when a name is taken over.
 */
#include "engine/assets/ComponentRegistry.h"

namespace engine {

ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::Add(std::string className, const std::type_info& type, ComponentHooks hooks, Maker make) {
    if (auto old = entries.find(className); old != entries.end()) {
        // Copied before the erase, which destroys the entry it is read from.
        std::type_index oldType = *old->second.type;
        entries.erase(old);
        // The replaced type keeps a name only if it has another one.
        if (auto n = names.find(oldType); n != names.end() && n->second == className) {
            names.erase(n);
            for (const auto& [otherName, entry] : entries) {
                if (*entry.type == oldType) {
                    names.emplace(oldType, otherName);
                    break;
                }
            }
        }
    }
    // Does nothing when the type already has a name, so the first one stays. If T is added as "A"
    // and "B", then U as "A", T becomes "B" and U "A".
    names.emplace(std::type_index(type), className);
    entries.emplace(std::move(className), Entry{&type, hooks, std::move(make)});
}

Component* ComponentRegistry::Create(std::string_view className, SceneObject* object) const {
    if (!object) return nullptr;
    auto it = entries.find(className);
    if (it == entries.end()) return nullptr;
    const Entry& entry = it->second;
    std::unique_ptr<Component> component = entry.make();
    if (!component) return nullptr;
    return object->AttachComponent(std::move(component), entry.hooks, *entry.type, it->first);
}

bool ComponentRegistry::Contains(std::string_view className) const { return entries.contains(className); }

std::string_view ComponentRegistry::NameOf(std::type_index type) const {
    auto it = names.find(type);
    return it == names.end() ? std::string_view{} : std::string_view(it->second);
}

} // namespace engine
