#include "engine/core/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace engine {
namespace {

std::string LoaderError() {
    const char* why = dlerror();
    return why ? why : "unknown reason";
}

} // namespace

SharedLibrary::SharedLibrary(std::string libraryName) : name(std::move(libraryName)) {
    // Every entry point resolved now: a library too old for us fails here,
    // not at some later call.
    handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw SharedLibraryError("cannot load " + name + ": " + LoaderError());
}

SharedLibrary::~SharedLibrary() {
    if (handle) dlclose(handle);
}

void* SharedLibrary::Address(const char* symbol) const {
    dlerror();
    void* address = dlsym(handle, symbol);
    if (!address) throw SharedLibraryError(name + " has no " + symbol + " (" + LoaderError() + ")");
    return address;
}

} // namespace engine
