/*
 * Looks up a plug-in by class name when the handle is built, then forwards static calls and field
 * reads to it. CallStatic and GetStatic pass through Invoke and ReadField, which report a missing
 * class, a missing member or a result of the wrong type as a BridgeError of its own kind. The
 * result's type is checked here, before Unbox takes the value out. An atomic counter tracks the
 * handles alive.
 */
#include "engine/bridge/ClassHandle.h"

#include <atomic>

#include "engine/bridge/Bridge.h"

namespace engine {
namespace {

std::atomic<int> openHandles{0};

} // namespace

// The lookup reads className because name has already been moved from; this relies on className
// being declared before plugin.
ClassHandle::ClassHandle(std::string name) : className(std::move(name)), plugin(Bridge::Find(className)) {
    openHandles.fetch_add(1, std::memory_order_relaxed);
}

ClassHandle::~ClassHandle() { openHandles.fetch_sub(1, std::memory_order_relaxed); }

int ClassHandle::OpenCount() { return openHandles.load(std::memory_order_relaxed); }

BoxedResult ClassHandle::Invoke(const std::string& method, ResultKind result, std::span<const Boxed> args) {
    const std::string signature = SignatureOf(args, result);
    const std::string what = className + "." + method + signature;
    if (!plugin)
        throw BridgeError(BridgeError::Kind::ClassNotFound,
                          "Bridge: no plug-in class " + className + " (calling " + what + ")");
    std::optional<BoxedResult> value;
    try {
        value = plugin->CallStatic(method, signature, args);
    } catch (const BridgeError&) {
        // Keeps the original kind. This handler must come first, since BridgeError is itself a
        // std::exception and would be rewrapped as PluginFailed below.
        throw;
    } catch (const std::exception& e) {
        throw BridgeError(BridgeError::Kind::PluginFailed, "Bridge: " + what + " failed: " + e.what());
    } catch (...) {
        throw BridgeError(BridgeError::Kind::PluginFailed, "Bridge: " + what + " failed");
    }
    if (!value) throw BridgeError(BridgeError::Kind::NoSuchMethod, "Bridge: no static method " + what);
    // Without this check a mismatch would surface in Unbox as std::bad_variant_access, with no
    // hint of which method caused it.
    if (TypeCode(*value) != TypeCode(result))
        throw BridgeError(BridgeError::Kind::WrongResult,
                          "Bridge: " + what + " gave " + TypeCode(*value) + " instead of " + TypeCode(result));
    return std::move(*value);
}

BoxedResult ClassHandle::ReadField(const std::string& field, ResultKind kind) {
    const std::string what = className + "." + field + " (" + TypeCode(kind) + ")";
    if (!plugin)
        throw BridgeError(BridgeError::Kind::ClassNotFound,
                          "Bridge: no plug-in class " + className + " (reading " + what + ")");
    std::optional<BoxedResult> value;
    try {
        value = plugin->GetStatic(field, kind);
    } catch (const BridgeError&) {
        throw;
    } catch (const std::exception& e) {
        throw BridgeError(BridgeError::Kind::PluginFailed, "Bridge: reading " + what + " failed: " + e.what());
    }
    // A PluginClass also answers nullopt when the field exists with another kind, which is why the
    // message carries the kind's code.
    if (!value) throw BridgeError(BridgeError::Kind::NoSuchField, "Bridge: no static field " + what);
    if (TypeCode(*value) != TypeCode(kind))
        throw BridgeError(BridgeError::Kind::WrongResult, "Bridge: " + what + " gave " + TypeCode(*value));
    return std::move(*value);
}

} // namespace engine
