#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zavrel::plugin {

// Names the frames of stack traces made in this process (as
// engine::CaptureStackTrace writes them) from the debugging symbols: those
// in the binaries themselves, or, for stripped ones, a debug file found by
// build id under the debug folder (".build-id/xx/yyyy.debug") or by debug
// link. Looking up is slow, so it belongs where reports are written, never
// where traces are taken. Safe from any thread.
class StackSymbols {
public:
    struct Frame {
        std::string function; // demangled; empty when unknown
        std::string file;     // empty when unknown
        int line = 0;
    };

    // `debugPath`: where debug files are looked for, folders split by ':'
    // as libdwfl's debuginfo_path; empty for the system's (/usr/lib/debug).
    explicit StackSymbols(std::string debugPath = {});
    ~StackSymbols();
    StackSymbols(const StackSymbols&) = delete;
    StackSymbols& operator=(const StackSymbols&) = delete;

    // `trace` with " in <function> at <file>:<line>" after each frame line
    // ("... [0x...]") whose address is known; everything else as it was.
    std::string Annotate(const std::string& trace);

    // The code at a frame's return address; nothing when no module holds it.
    std::optional<Frame> Lookup(std::uintptr_t returnAddress);

private:
    struct Session;

    std::optional<Frame> LookupLocked(std::uintptr_t returnAddress, bool& reported);

    std::mutex mutex;
    const std::unique_ptr<Session> session;
};

} // namespace zavrel::plugin
