#pragma once
#include <stdexcept>
#include <utility>

#include "engine/core/LifeToken.h"

namespace engine {

// Base of everything in a scene that others may hold on to weakly.
class Object {
public:
    Object() : token(MakeLifeToken()) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { token->alive = false; }

    const LifeTokenPtr& Token() const { return token; }

private:
    LifeTokenPtr token;
};

// Weak handle: knows whether its target has been freed, so nothing keeps a
// dangling pointer to a destroyed object or component.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) : token(target ? target->Token() : nullptr), ptr(target) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other)
        : token(other.RawToken()),
          ptr(other.RawPointer()) {}

    T* Get() const { return token && token->alive ? ptr : nullptr; }
    T* operator->() const {
        T* p = Get();
        if (!p) throw std::logic_error("The object of this handle has been destroyed or was never set");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }

    // True once the target has been freed (false for a handle never set).
    bool IsDestroyed() const { return token && !token->alive; }
    void Reset() {
        token.reset();
        ptr = nullptr;
    }

    bool operator==(const Handle& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }

    const LifeTokenPtr& RawToken() const { return token; }
    T* RawPointer() const { return ptr; }

private:
    LifeTokenPtr token;
    T* ptr = nullptr;
};

} // namespace engine
