/*
 * Derives type codes and call signatures from boxed values, and turns such values into text for
 * messages. The variant overloads visit the held value and defer to the TypeCode template in the
 * header.
 */
#include "engine/bridge/Boxed.h"

namespace engine {

std::string TypeCode(const Boxed& value) {
    return std::visit([](const auto& v) { return TypeCode<decltype(v)>(); }, value);
}

std::string TypeCode(ResultKind kind) {
    switch (kind) {
    case ResultKind::Void: return "V";
    case ResultKind::Bool: return "Z";
    case ResultKind::Int: return "I";
    case ResultKind::String: return "Ljava/lang/String;";
    }
    return "V";
}

std::string TypeCode(const BoxedResult& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            // The template rejects monostate at compile time, so void is answered before reaching
            // it.
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(v)>, std::monostate>) return "V";
            else return TypeCode<decltype(v)>();
        },
        value);
}

// The arguments "a" and 3 with a Bool result give "(Ljava/lang/String;I)Z"; no arguments and Void
// give "()V".
std::string SignatureOf(std::span<const Boxed> args, ResultKind result) {
    std::string signature = "(";
    for (const Boxed& arg : args) signature += TypeCode(arg);
    signature += ")";
    signature += TypeCode(result);
    return signature;
}

std::string ToText(const Boxed& value) {
    if (auto* s = std::get_if<std::string>(&value)) return *s;
    if (auto* i = std::get_if<int>(&value)) return std::to_string(*i);
    return std::get<bool>(value) ? "true" : "false";
}

} // namespace engine
