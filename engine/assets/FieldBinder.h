#pragma once
#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetStore.h"
#include "engine/core/Math.h"
#include "engine/core/TypeName.h"
#include "engine/json/EnumNames.h"
#include "engine/json/RecordJson.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"

namespace engine {

struct FieldError {
    std::string field;   // "fontSize", "items[2]", "reward.coins"
    std::string message; // "expected a number, got a string"
};

// Reads a component's authored fields from one JSON object. A component
// lists them once:
//
//   void Fields(FieldBinder& b) override { b("speed", speed); b("icon", icon); }
//
// Keys absent from the object (and JSON null) leave a field as it is.
// Values: bool, integers, float, double, std::string, enums (by their
// EnumNames name or by number), Color ("#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)]
// in 0..1), Vec2 [x, y], Vec3 [x, y(, z)] (a missing z is kept), plain records,
// nlohmann::ordered_json as is, std::optional and std::vector of any of these,
// plus references:
//   - Handle<SceneObject> / Handle<C> (C a component): a path from the
//     template's root object ("info/txt"; "" or "." is the root). Filled by
//     ResolveReferences once the whole tree exists, so they may point forward.
//   - std::shared_ptr<A>: a packaged path, loaded at once with Load<A>.
// A bad value is recorded as an error and leaves its field as it was.
class FieldBinder {
public:
    using Json = nlohmann::ordered_json;

    // `object` must outlive the binder; `assets` may be null when no field
    // refers to an asset.
    explicit FieldBinder(const Json& object, AssetStore* assets = nullptr);

    template <class T>
    void operator()(std::string_view name, T& field) {
        const Json* value = Find(name);
        if (!value) return;
        used.emplace_back(name);
        std::string path(name);
        std::size_t referenceMark = references.size();
        try {
            Read(*value, field, path);
        } catch (const JsonError& e) {
            // Drop references into values that were built aside and discarded.
            references.resize(referenceMark);
            errors.push_back({e.Path(), e.Message()});
        }
    }

    // Counts a key as consumed without a field (like a component's "type").
    void MarkUsed(std::string_view key) { used.emplace_back(key); }
    // Keys of the object no field asked for, in file order.
    std::vector<std::string> UnusedKeys() const;

    bool HasErrors() const { return !errors.empty(); }
    const std::vector<FieldError>& Errors() const { return errors; }

    // Second pass: fills the object and component references against `root`;
    // a path that finds nothing is an error. Runs each pending one once.
    void ResolveReferences(SceneObject& root);
    std::size_t PendingReferences() const { return references.size(); }

    // Finds `path` from `root` the way references do; null when nothing is there.
    static SceneObject* FindRelative(SceneObject& root, std::string_view path);

private:
    struct Reference {
        std::string field;
        std::string path;
        // Returns an error message, empty on success.
        std::function<std::string(SceneObject&)> assign;
    };

    template <class T>
    struct HandleTarget {
        using type = void;
    };
    template <class U>
    struct HandleTarget<Handle<U>> {
        using type = U;
    };
    template <class T>
    struct SharedTarget {
        using type = void;
    };
    template <class U>
    struct SharedTarget<std::shared_ptr<U>> {
        using type = U;
    };
    template <class T>
    struct IsVector : std::false_type {};
    template <class U, class A>
    struct IsVector<std::vector<U, A>> : std::true_type {};
    template <class T>
    struct IsOptional : std::false_type {};
    template <class U>
    struct IsOptional<std::optional<U>> : std::true_type {};
    template <class T>
    static constexpr bool dependentFalse = false;

    const Json* Find(std::string_view name) const;

    static Color ReadColor(const Json& json, const std::string& path);
    static Vec2 ReadVec2(const Json& json, const std::string& path);
    static Vec3 ReadVec3(const Json& json, const std::string& path, float keptZ);
    static std::string ReadReferencePath(const Json& json, const std::string& path);

    // Scalars, plain enums and records read as stored records do (see
    // RecordJson.h); only what templates add is read here.
    template <class T>
    void Read(const Json& json, T& out, std::string& path) {
        using HandleOf = typename HandleTarget<T>::type;
        using SharedOf = typename SharedTarget<T>::type;

        if constexpr (std::same_as<T, Json>) {
            out = json;
        } else if constexpr (!std::is_void_v<HandleOf>) {
            static_assert(std::same_as<HandleOf, SceneObject> || std::derived_from<HandleOf, Component>,
                          "a Handle field refers to a SceneObject or a component");
            if (json.is_null()) {
                out.Reset();
                return;
            }
            std::string target = ReadReferencePath(json, path);
            auto assign = [&out](SceneObject& referenced) -> std::string {
                if constexpr (std::same_as<HandleOf, SceneObject>) {
                    out = Handle<SceneObject>(&referenced);
                } else {
                    HandleOf* component = referenced.GetComponent<HandleOf>();
                    if (!component) return "has no " + SimpleTypeName(typeid(HandleOf)) + " component";
                    out = Handle<HandleOf>(component);
                }
                return {};
            };
            references.push_back({path, std::move(target), std::move(assign)});
        } else if constexpr (!std::is_void_v<SharedOf>) {
            if (json.is_null()) {
                out.reset();
                return;
            }
            if (!json.is_string()) json_detail::ThrowWrongType(path, "an asset path", json);
            const auto& assetPath = json.get_ref<const std::string&>();
            if (!assets) throw JsonError(path, "no asset store to load \"" + assetPath + "\" from");
            auto asset = assets->Load<std::remove_const_t<SharedOf>>(assetPath);
            if (!asset) throw JsonError(path, "missing asset \"" + assetPath + "\"");
            out = std::move(asset);
        } else if constexpr (IsOptional<T>::value) {
            static_assert(std::is_void_v<typename HandleTarget<typename T::value_type>::type>,
                          "a Handle is optional already");
            if (json.is_null()) {
                out.reset();
                return;
            }
            typename T::value_type value = out ? *out : typename T::value_type{};
            Read(json, value, path);
            out = std::move(value);
        } else if (json.is_null()) {
            // Hand-edited files null out what they mean to leave alone.
            return;
        } else if constexpr (NamedEnum<T>) {
            if (json.is_string()) {
                const auto& name = json.get_ref<const std::string&>();
                auto value = EnumFromName<T>(name);
                if (!value) {
                    std::string known;
                    for (const auto& entry : EnumNames<T>::entries) {
                        if (!known.empty()) known += ", ";
                        known += entry.first;
                    }
                    throw JsonError(path, "unknown value \"" + name + "\" (one of: " + known + ")");
                }
                out = *value;
            } else if (json.is_number()) {
                json_detail::ReadValue(json, out, path);
            } else {
                json_detail::ThrowWrongType(path, "a name or a number", json);
            }
        } else if constexpr (std::same_as<T, bool> || std::is_arithmetic_v<T> || std::is_enum_v<T> ||
                             std::same_as<T, std::string>) {
            json_detail::ReadValue(json, out, path);
        } else if constexpr (std::same_as<T, Color>) {
            out = ReadColor(json, path);
        } else if constexpr (std::same_as<T, Vec2>) {
            out = ReadVec2(json, path);
        } else if constexpr (std::same_as<T, Vec3>) {
            out = ReadVec3(json, path, out.z);
        } else if constexpr (IsVector<T>::value) {
            if (!json.is_array()) json_detail::ThrowWrongType(path, "an array", json);
            // Built aside so a bad element leaves the field alone; moving the
            // vector keeps its elements where pending references point.
            T result(json.size());
            std::size_t mark = path.size();
            for (std::size_t i = 0; i < json.size(); ++i) {
                path += '[' + std::to_string(i) + ']';
                if constexpr (std::same_as<typename T::value_type, bool>) {
                    bool element = false;
                    Read(json[i], element, path);
                    result[i] = element;
                } else {
                    Read(json[i], result[i], path);
                }
                path.resize(mark);
            }
            out = std::move(result);
        } else if constexpr (JsonRecord<T>) {
            try {
                if constexpr (std::is_copy_constructible_v<T>) {
                    T copy = out;
                    FromJsonValue(json, copy);
                    out = std::move(copy);
                } else {
                    FromJsonValue(json, out);
                }
            } catch (const JsonError& e) {
                throw JsonError(e.Path().empty() ? path : path + "." + e.Path(), e.Message());
            }
        } else {
            static_assert(dependentFalse<T>, "unsupported field type");
        }
    }

    const Json* object;
    AssetStore* assets;
    std::vector<std::string> used;
    std::vector<FieldError> errors;
    std::vector<Reference> references;
};

} // namespace engine
