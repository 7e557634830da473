#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"

namespace fuzzsupport {

inline std::string Text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The readers log what they refuse; a fuzzer prints nothing but its findings.
inline void Quiet() {
    static const bool quiet = [] {
        engine::Log::SetEchoToStderr(false);
        return true;
    }();
    (void)quiet;
}

} // namespace fuzzsupport
