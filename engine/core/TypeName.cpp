/*
 * Turns mangled C++ names into readable ones through the ABI's demangler, and cuts a type's name
 * down to its last part.
 */
#include "engine/core/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>

namespace engine {

std::string DemangleTypeName(const char* mangled) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    if (status != 0 || !demangled) return mangled;
    std::string out = demangled;
    std::free(demangled);
    return out;
}

std::string SimpleTypeName(const std::type_info& type) {
    std::string full = DemangleTypeName(type.name());
    // Drop template arguments' namespaces only from the outer name.
    auto angle = full.find('<');
    // Searching back from the '<' keeps argument namespaces whole: "a::Box<b::C>" gives
    // "Box<b::C>".
    auto colon = full.rfind("::", angle == std::string::npos ? std::string::npos : angle);
    return colon == std::string::npos ? full : full.substr(colon + 2);
}

} // namespace engine
