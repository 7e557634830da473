#pragma once
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace engine {

// An argument of a static call into a plug-in class.
using Boxed = std::variant<std::string, int, bool>;
// What a call gives back; monostate for void.
using BoxedResult = std::variant<std::monostate, bool, int, std::string>;

enum class ResultKind { Void, Bool, Int, String };

inline Boxed Box(std::string value) { return Boxed(std::move(value)); }
inline Boxed Box(const char* value) { return Boxed(std::string(value)); }
inline Boxed Box(std::string_view value) { return Boxed(std::string(value)); }
inline Boxed Box(int value) { return Boxed(value); }
inline Boxed Box(bool value) { return Boxed(value); }
// Anything else (long, double, enums) must be converted by the caller, so a
// method's signature never depends on an implicit conversion.
template <class T>
Boxed Box(T) = delete;

// Type codes in the plug-in world's notation: String, int, boolean, void.
template <class T>
std::string TypeCode() {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_void_v<U>) return "V";
    else if constexpr (std::is_same_v<U, bool>) return "Z";
    else if constexpr (std::is_same_v<U, int>) return "I";
    else if constexpr (std::is_same_v<U, std::string>) return "Ljava/lang/String;";
    else static_assert(!sizeof(U*), "plug-in calls take and give only String, int, boolean");
}

template <class R>
constexpr ResultKind ResultKindOf() {
    using U = std::remove_cvref_t<R>;
    if constexpr (std::is_void_v<U>) return ResultKind::Void;
    else if constexpr (std::is_same_v<U, bool>) return ResultKind::Bool;
    else if constexpr (std::is_same_v<U, int>) return ResultKind::Int;
    else if constexpr (std::is_same_v<U, std::string>) return ResultKind::String;
    else static_assert(!sizeof(U*), "plug-in calls give only void, boolean, int or String");
}

std::string TypeCode(const Boxed& value);
std::string TypeCode(ResultKind kind);
std::string TypeCode(const BoxedResult& value);
// "(Ljava/lang/String;I)Z": derived from the arguments and the wanted result.
std::string SignatureOf(std::span<const Boxed> args, ResultKind result);
// For messages: the value as text ("true", "3", the string itself).
std::string ToText(const Boxed& value);

} // namespace engine
