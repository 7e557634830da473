#pragma once
#include <string>

namespace engine {

// The calling thread's stack, a frame a line, callers below, symbols
// demangled where they can be ("module(engine::Log::Error(...)+0x1f) [0x...]").
// `skip` leaves out that many innermost frames besides this function's own.
// Empty where the platform cannot walk the stack.
std::string CaptureStackTrace(int skip = 0);

// One line as backtrace_symbols writes it, with its symbol demangled.
std::string DemangleStackFrame(const std::string& line);

} // namespace engine
