// A page has no debugging symbols to read (no libdw, no files of the
// binary): error reports keep their frames as the trace gave them.
#ifdef __EMSCRIPTEN__
#include "plugin/StackSymbols.h"

namespace zavrel::plugin {

struct StackSymbols::Session {};

StackSymbols::StackSymbols(std::string) : session(std::make_unique<Session>()) {}

StackSymbols::~StackSymbols() = default;

std::string StackSymbols::Annotate(const std::string& trace) { return trace; }

std::optional<StackSymbols::Frame> StackSymbols::Lookup(std::uintptr_t) { return std::nullopt; }

std::optional<StackSymbols::Frame> StackSymbols::LookupLocked(std::uintptr_t, bool&) { return std::nullopt; }

} // namespace zavrel::plugin
#endif
