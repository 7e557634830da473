/*
 * Answers calls and field reads from the tables that Define and DefineField filled, with nullopt
 * for whatever is not there.
 */
#include "engine/bridge/PluginClass.h"

namespace engine {

std::optional<BoxedResult> PluginClass::CallStatic(const std::string& method, const std::string& signature,
                                                   std::span<const Boxed> args) {
    // Same key as Define builds, so overloads of one name are separate entries.
    auto it = methods.find(method + signature);
    if (it == methods.end()) return std::nullopt;
    return it->second(args);
}

std::optional<BoxedResult> PluginClass::GetStatic(const std::string& field, ResultKind kind) {
    auto it = fields.find(field);
    if (it == fields.end() || it->second.kind != kind) return std::nullopt;
    return it->second.get();
}

bool PluginClass::HasMethod(const std::string& method, const std::string& signature) const {
    return methods.contains(method + signature);
}

} // namespace engine
