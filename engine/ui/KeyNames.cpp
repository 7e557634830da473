/*
 * Looks a key up by name, trying two aliases before the shared name table; an unknown name gives
 * nullopt.
 */
#include "engine/ui/KeyNames.h"

namespace engine {
namespace {

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, so the result doesn't depend on the locale.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

} // namespace

std::optional<Key> KeyFromName(std::string_view name) {
    if (SameLetters(name, "Esc")) return Key::Escape;
    if (SameLetters(name, "Return")) return Key::Enter;
    for (const auto& [entryName, value] : EnumNames<Key>::entries) {
        if (SameLetters(entryName, name)) return value;
    }
    return std::nullopt;
}

} // namespace engine
