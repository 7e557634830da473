#pragma once
#include <charconv>
#include <concepts>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/TypeName.h"

namespace KestinCommon {

namespace debugtext {

template <class T>
concept HasToString = requires(const T& t) {
    { t.ToString() } -> std::convertible_to<std::string>;
};
template <class T>
concept HasName = requires(const T& t) {
    { t.Name() } -> std::convertible_to<std::string>;
};
template <class T>
concept Streamable = requires(std::ostream& o, const T& t) {
    o << t;
};
template <class T>
concept Dictionary = std::ranges::input_range<T> && requires {
    typename T::mapped_type;
};
template <class T>
concept Sequence = std::ranges::input_range<T> && !std::is_convertible_v<const T&, std::string_view>;
template <class T>
concept PointerLike = std::is_pointer_v<T> || requires(const T& p) {
    typename T::element_type;
    {p.get()};
};

} // namespace debugtext

// Text forms of values and collections for log lines, timing, and debug
// shapes on the debug overlay.
class DebugUtils {
public:
    // "Managed:{0}, Native:{1}": this thread's number in the order threads
    // first asked (the first one is 1), and its id in the system.
    static std::string ThreadingInfo();

    // Whole milliseconds the callback took, truncated.
    static long long TimeMeasure(const std::function<void()>& doSomething);

    // One log line: the text forms of the objects joined with ", ".
    template <class... Ts>
    static void Log(const Ts&... objects) {
        std::string line;
        bool first = true;
        ((line += (first ? "" : ", ") + ToText(objects), first = false), ...);
        engine::Log::Info(line);
    }

    // "[" + the elements' text forms joined with `separator` + "]"; a map
    // gives its entries as "key:value" joined with ", ".
    template <debugtext::Sequence Range>
    static std::string ToDebuggingStr(const Range& items, std::string_view separator = ", ") {
        std::string out = "[";
        bool first = true;
        for (const auto& item : items) {
            if (!first) out += separator;
            first = false;
            if constexpr (debugtext::Dictionary<Range>) {
                out += ToText(item.first) + ":" + ToText(item.second);
            } else {
                out += ToText(item);
            }
        }
        return out + "]";
    }

    // Shapes in world units (the canvas's), drawn on the debug overlay in
    // its next pass, so for each frame they are asked in; nothing while
    // there is no overlay. Main thread only.
    // Four lines around the upright rectangle with corners pA and pB: top
    // (at pA's y), right, bottom, left.
    static void DrawRect(engine::Vec3 pA, engine::Vec3 pB, engine::Color lineColor);
    // A white shaft from pos along direction and a head in `color` at its
    // tip, its barbs arrowHeadLength long and arrowHeadAngle degrees off it.
    static void DrawArrow(engine::Vec3 pos, engine::Vec3 direction, engine::Color color, float arrowHeadLength = 0.25f,
                          float arrowHeadAngle = 20);

    // The text form of one value: strings as they are, "True"/"False",
    // numbers in their shortest exact form, null as "", a ToString() or a
    // Name() where the type has one, collections as ToDebuggingStr, anything
    // printable as printed, else the type's name.
    template <class T>
    static std::string ToText(const T& value) {
        using V = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<V, std::nullptr_t>) {
            return {};
        } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
            if constexpr (std::is_pointer_v<V>) {
                if (!value) return {};
            }
            return std::string(std::string_view(value));
        } else if constexpr (std::is_same_v<V, bool>) {
            return value ? "True" : "False";
        } else if constexpr (std::is_same_v<V, char>) {
            return std::string(1, value);
        } else if constexpr (std::is_arithmetic_v<V>) {
            char buffer[64];
            auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
            return std::string(buffer, result.ptr);
        } else if constexpr (std::is_enum_v<V>) {
            return ToText(static_cast<std::underlying_type_t<V>>(value));
        } else if constexpr (std::is_same_v<V, engine::Vec2>) {
            return "(" + ToText(value.x) + ", " + ToText(value.y) + ")";
        } else if constexpr (std::is_same_v<V, engine::Vec3>) {
            return "(" + ToText(value.x) + ", " + ToText(value.y) + ", " + ToText(value.z) + ")";
        } else if constexpr (debugtext::PointerLike<V>) {
            if constexpr (std::is_pointer_v<V>) {
                if (!value) return {};
                if constexpr (std::is_void_v<std::remove_cv_t<std::remove_pointer_t<V>>>) return "pointer";
                else return ToText(*value);
            } else {
                if (!value) return {};
                return ToText(*value);
            }
        } else if constexpr (debugtext::HasToString<V>) {
            return std::string(value.ToString());
        } else if constexpr (debugtext::HasName<V>) {
            return std::string(value.Name());
        } else if constexpr (debugtext::Sequence<V>) {
            return ToDebuggingStr(value);
        } else if constexpr (debugtext::Streamable<V>) {
            std::ostringstream out;
            out << value;
            return out.str();
        } else {
            return engine::SimpleTypeName(typeid(V));
        }
    }
};

// `LogSelfExtension::LogSelf(x)` writes x's text form as a log line.
class LogSelfExtension {
public:
    template <class T>
    static void LogSelf(const T& obj) {
        engine::Log::Info(DebugUtils::ToText(obj));
    }
};

} // namespace KestinCommon
