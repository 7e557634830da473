#pragma once
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace engine {

// Component types by class name, so templates can create them. The created
// component's ClassName() is the registered name, whatever the C++ type is
// called.
class ComponentRegistry {
public:
    // Makes the component; the registry attaches it.
    using Maker = std::function<std::unique_ptr<Component>()>;

    // The process's registry; tests may build their own instead.
    static ComponentRegistry& Global();

    // Registering a name again replaces it. A type registered under several
    // names keeps the first one for NameOf.
    template <class T>
    requires std::derived_from<T, Component> && std::default_initializable<T>
    void Register(std::string className) {
        Register<T>(std::move(className), [] { return std::make_unique<T>(); });
    }
    // For types that need constructor arguments.
    template <class T>
    requires std::derived_from<T, Component>
    void Register(std::string className, std::function<std::unique_ptr<T>()> make) {
        Add(std::move(className), typeid(T), HooksOf<T>(),
            [make = std::move(make)]() -> std::unique_ptr<Component> { return make(); });
    }

    // Attaches a new component of that class to `object`; null for an
    // unknown class or a null object.
    Component* Create(std::string_view className, SceneObject* object) const;
    bool Contains(std::string_view className) const;
    // Empty for a type never registered.
    std::string_view NameOf(std::type_index type) const;
    template <class T>
    std::string_view NameOf() const {
        return NameOf(typeid(T));
    }

private:
    struct Entry {
        const std::type_info* type;
        ComponentHooks hooks;
        Maker make;
    };
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };

    void Add(std::string className, const std::type_info& type, ComponentHooks hooks, Maker make);

    std::unordered_map<std::string, Entry, StringHash, std::equal_to<>> entries;
    std::unordered_map<std::type_index, std::string> names;
};

} // namespace engine
