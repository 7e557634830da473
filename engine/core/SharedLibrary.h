#pragma once

#include <stdexcept>
#include <string>

namespace engine {

struct SharedLibraryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A library opened while the program runs. A library the program links is
// loaded, with every library it links in turn, by every run before main;
// one that only some runs use is cheaper opened by those runs.
class SharedLibrary {
public:
    // Throws SharedLibraryError naming the library and the loader's reason.
    explicit SharedLibrary(std::string name);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Points `to` at the entry point `symbol`; throws SharedLibraryError when
    // the library has none by that name. The pointer's type is the caller's
    // word: take it from the library's own header (decltype of the function).
    template <typename Function>
    void Bind(Function*& to, const char* symbol) const {
        to = reinterpret_cast<Function*>(Address(symbol));
    }

    const std::string& Name() const { return name; }

private:
    void* Address(const char* symbol) const;

    std::string name;
    void* handle = nullptr;
};

} // namespace engine
