#pragma once
#include <string>
#include <typeinfo>

namespace engine {

// Readable name of a C++ type, e.g. "engine::Image".
std::string DemangleTypeName(const char* mangled);
// The class name without namespaces, e.g. "Image".
std::string SimpleTypeName(const std::type_info& type);

} // namespace engine
