#pragma once
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "engine/bridge/IPlugin.h"

namespace engine {

// A plug-in class with a table of typed static methods and fields:
//
//   Define<bool(std::string)>("hasRewardedVideoAd", [this](const std::string& entry) { ... });
//
// The signature comes from the declared type, so a call whose arguments do
// not match finds no method, as a call with the wrong types would. Define
// only in the constructor: the table is read without a lock afterwards.
class PluginClass : public IPlugin {
public:
    std::optional<BoxedResult> CallStatic(const std::string& method, const std::string& signature,
                                          std::span<const Boxed> args) override;
    std::optional<BoxedResult> GetStatic(const std::string& field, ResultKind kind) override;

    bool HasMethod(const std::string& method, const std::string& signature) const;

protected:
    template <class Sig, class F>
    void Define(const std::string& name, F fn);

    template <class R, class F>
    void DefineField(const std::string& name, F getter) {
        fields[name] = Field{ResultKindOf<R>(),
                             [getter = std::move(getter)]() -> BoxedResult { return BoxedResult(R(getter())); }};
    }

private:
    using Invoker = std::function<BoxedResult(std::span<const Boxed>)>;
    struct Field {
        ResultKind kind;
        std::function<BoxedResult()> get;
    };

    template <class Sig>
    struct Traits;

    std::unordered_map<std::string, Invoker> methods; // name + signature
    std::unordered_map<std::string, Field> fields;
};

template <class R, class... A>
struct PluginClass::Traits<R(A...)> {
    static constexpr std::size_t arity = sizeof...(A);

    static std::string Signature() { return "(" + (std::string() + ... + TypeCode<A>()) + ")" + TypeCode<R>(); }

    template <class F, std::size_t... I>
    static BoxedResult Invoke(F& fn, std::span<const Boxed> args, std::index_sequence<I...>) {
        // The signature matched, so every argument holds its declared type.
        if constexpr (std::is_void_v<R>) {
            fn(std::get<std::remove_cvref_t<A>>(args[I])...);
            return std::monostate{};
        } else {
            return BoxedResult(R(fn(std::get<std::remove_cvref_t<A>>(args[I])...)));
        }
    }
};

template <class Sig, class F>
void PluginClass::Define(const std::string& name, F fn) {
    methods[name + Traits<Sig>::Signature()] = [fn = std::move(fn)](std::span<const Boxed> args) mutable {
        return Traits<Sig>::Invoke(fn, args, std::make_index_sequence<Traits<Sig>::arity>{});
    };
}

} // namespace engine
