#pragma once
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/bridge/Boxed.h"
#include "engine/bridge/BridgeError.h"
#include "engine/bridge/IPlugin.h"

namespace engine {

// A held reference to a plug-in class, released when the handle goes, also
// when a call through it throws. An unknown class is reported by the first
// call, as a ClassNotFound error.
class ClassHandle {
public:
    explicit ClassHandle(std::string className);
    ~ClassHandle();
    ClassHandle(const ClassHandle&) = delete;
    ClassHandle& operator=(const ClassHandle&) = delete;

    const std::string& ClassName() const { return className; }
    bool Found() const { return plugin != nullptr; }

    // The signature is derived from the argument types and R.
    template <class R = void, class... A>
    R CallStatic(const std::string& method, A&&... args) {
        std::vector<Boxed> boxed{Box(std::forward<A>(args))...};
        return Unbox<R>(Invoke(method, ResultKindOf<R>(), boxed));
    }

    template <class R>
    R GetStatic(const std::string& field) {
        return Unbox<R>(ReadField(field, ResultKindOf<R>()));
    }

    BoxedResult Invoke(const std::string& method, ResultKind result, std::span<const Boxed> args);
    BoxedResult ReadField(const std::string& field, ResultKind kind);

    // Handles alive in the process, from any thread.
    static int OpenCount();

private:
    template <class R>
    static R Unbox(BoxedResult value) {
        if constexpr (std::is_void_v<R>) {
            (void)value;
        } else {
            return std::get<R>(std::move(value)); // Invoke checked the type
        }
    }

    std::string className;
    std::shared_ptr<IPlugin> plugin;
};

} // namespace engine
