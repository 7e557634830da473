/*
 * Turns return addresses into function names and source lines by way of elfutils' libdwfl, reading
 * the modules mapped into this very process. Annotate walks a trace line by line, FrameAddress
 * picks out the address and LookupLocked asks libdwfl about it, which calls back into
 * FindDebugFile when it needs separate debugging symbols. The libdwfl session is opened at the
 * first lookup and kept for later ones; a mutex guards it, as lookups share and change it.
 */
#include "plugin/StackSymbols.h"

#include <elfutils/libdwelf.h>
#include <elfutils/libdwfl.h>
#include <fcntl.h>
#include <libelf.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <vector>

#include "engine/core/TypeName.h"

namespace zavrel::plugin {

// libdwfl keeps pointers to `callbacks` and, through it, to `debugPathArgument` and the text of
// `debugPath`, so these must stay in place and unchanged until dwfl_end.
struct StackSymbols::Session {
    std::string debugPath;
    char* debugPathArgument = nullptr;
    Dwfl_Callbacks callbacks{};
    Dwfl* dwfl = nullptr;
};

namespace {

// The session whose lookup runs on this thread, for the debug-link search.
thread_local const std::string* currentDebugPath = nullptr;

// Keeps the absolute folders of a colon-separated search path: ":.debug:/opt/dbg" gives just
// "/opt/dbg". Relative entries are dropped; the caller tries the module's own folder and its
// .debug itself.
std::vector<std::string> DebugRoots(const std::string& path) {
    std::vector<std::string> roots;
    std::stringstream parts(path.empty() ? std::string("/usr/lib/debug") : path);
    for (std::string part; std::getline(parts, part, ':');)
        if (!part.empty() && part.front() == '/') roots.push_back(part);
    return roots;
}

bool SameBuildId(Dwfl_Module* mod, int fd) {
    const unsigned char* want = nullptr;
    GElf_Addr vaddr = 0;
    const int wantSize = dwfl_module_build_id(mod, &want, &vaddr);
    // Without a build id in the module there is nothing to compare, so no candidate is accepted.
    if (wantSize <= 0) return false;
    Elf* elf = elf_begin(fd, ELF_C_READ_MMAP, nullptr);
    if (!elf) return false;
    const void* have = nullptr;
    const ssize_t haveSize = dwelf_elf_gnu_build_id(elf, &have);
    // `have` points into the ELF handle, so the comparison must come before elf_end. The sizes are
    // compared first, which also keeps memcmp off a null `have` when the file has no id.
    const bool same = haveSize == wantSize && std::memcmp(have, want, static_cast<std::size_t>(wantSize)) == 0;
    elf_end(elf);
    return same;
}

// By build id under the debug folders, then by debug link, checked against
// the build id. Never through a debuginfod server, as the standard search
// would when DEBUGINFOD_URLS is set: a report must not go out on the network.
int FindDebugFile(Dwfl_Module* mod, void** userdata, const char* modname, Dwarf_Addr base, const char* fileName,
                  const char* debugLink, GElf_Word crc, char** debugFileName) {
    int fd = dwfl_build_id_find_debuginfo(mod, userdata, modname, base, fileName, debugLink, crc, debugFileName);
    if (fd >= 0 || !fileName || !debugLink || !*debugLink || !currentDebugPath) return fd;
    namespace fs = std::filesystem;
    const fs::path file(fileName);
    const fs::path dir = file.parent_path();
    std::vector<fs::path> candidates{dir / debugLink, dir / ".debug" / debugLink};
    // Joined as strings, because path's "/" would drop the root before an absolute folder:
    // "/usr/lib/debug" and "/usr/bin" give "/usr/lib/debug/usr/bin".
    for (const std::string& root : DebugRoots(*currentDebugPath))
        candidates.push_back(fs::path(root + dir.string()) / debugLink);
    for (const fs::path& candidate : candidates) {
        // The module's own file has the right build id too and would be taken for its debug file.
        if (candidate == file) continue;
        fd = ::open(candidate.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        // On a match the open descriptor and the strdup'd name pass to libdwfl, which releases
        // both.
        if (SameBuildId(mod, fd)) {
            *debugFileName = ::strdup(candidate.c_str());
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

std::string Demangle(const char* name) {
    // Only C++ names: "i" alone would come back as the type "int".
    return std::string_view(name).starts_with("_Z") ? engine::DemangleTypeName(name) : std::string(name);
}

// The return address of "... [0x7f...]" at the end of a frame line.
std::optional<std::uintptr_t> FrameAddress(std::string_view line) {
    if (!line.ends_with(']')) return std::nullopt;
    const auto open = line.rfind("[0x");
    if (open == std::string_view::npos) return std::nullopt;
    // The 4 is "[0x" plus the "]": in "f [0x1a2b]" the bracket is at 2 of 10 characters, so 4
    // digits are taken from position 5.
    const std::string digits(line.substr(open + 3, line.size() - open - 4));
    // The length limit, 16 digits for a 64-bit address, keeps strtoull from overflowing.
    if (digits.empty() || digits.size() > 2 * sizeof(std::uintptr_t) ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    return static_cast<std::uintptr_t>(std::strtoull(digits.c_str(), nullptr, 16));
}

} // namespace

StackSymbols::StackSymbols(std::string debugPath) : session(std::make_unique<Session>()) {
    session->debugPath = std::move(debugPath);
    session->callbacks.find_elf = dwfl_linux_proc_find_elf;
    session->callbacks.find_debuginfo = FindDebugFile;
    if (!session->debugPath.empty()) {
        session->debugPathArgument = session->debugPath.data();
        session->callbacks.debuginfo_path = &session->debugPathArgument;
    }
}

StackSymbols::~StackSymbols() {
    // Ended here, while the callbacks it points to still exist; the session's members go
    // afterwards.
    if (session->dwfl) dwfl_end(session->dwfl);
}

std::optional<StackSymbols::Frame> StackSymbols::Lookup(std::uintptr_t returnAddress) {
    std::lock_guard lock(mutex);
    bool reported = false;
    return LookupLocked(returnAddress, reported);
}

std::string StackSymbols::Annotate(const std::string& trace) {
    std::lock_guard lock(mutex);
    bool reported = false; // the modules are read again at most once a trace
    std::string out;
    out.reserve(trace.size());
    std::size_t start = 0;
    // The text is copied unchanged, with additions just at line ends: "... [0x1a2b]" may become
    // "... [0x1a2b] in Foo() at foo.cpp:12". A final line break is kept, and none is added where
    // there was none.
    while (start < trace.size()) {
        std::size_t end = trace.find('\n', start);
        if (end == std::string::npos) end = trace.size();
        const std::string_view line(trace.data() + start, end - start);
        out += line;
        if (auto address = FrameAddress(line)) {
            if (auto frame = LookupLocked(*address, reported)) {
                if (!frame->function.empty()) out += " in " + frame->function;
                if (!frame->file.empty()) out += " at " + frame->file + ":" + std::to_string(frame->line);
            }
        }
        if (end < trace.size()) out += '\n';
        start = end + 1;
    }
    return out;
}

std::optional<StackSymbols::Frame> StackSymbols::LookupLocked(std::uintptr_t returnAddress, bool& reported) {
    currentDebugPath = &session->debugPath;
    // The modules loaded now; again when an address is in none of them
    // (a library opened since).
    auto report = [&] {
        // Set even if dwfl_begin fails, so one trace does not retry it for each frame; the next
        // trace starts afresh.
        reported = true;
        if (!session->dwfl) session->dwfl = dwfl_begin(&session->callbacks);
        if (!session->dwfl) return;
        // Between begin and end the current mappings are listed anew; modules not listed again,
        // such as unloaded libraries, are dropped.
        dwfl_report_begin(session->dwfl);
        dwfl_linux_proc_report(session->dwfl, ::getpid());
        dwfl_report_end(session->dwfl, nullptr, nullptr);
    };
    if (!session->dwfl && !reported) report();
    // Zero would wrap round to the highest address in the subtraction below.
    if (!session->dwfl || returnAddress == 0) return std::nullopt;
    // The call is the instruction before the one it returns to.
    const Dwarf_Addr address = returnAddress - 1;
    Dwfl_Module* mod = dwfl_addrmodule(session->dwfl, address);
    if (!mod && !reported) {
        report();
        mod = dwfl_addrmodule(session->dwfl, address);
    }
    if (!mod) return std::nullopt;

    Frame frame;
    GElf_Off offset = 0;
    GElf_Sym symbol{};
    // The name comes from the symbol table and the line from the debugging data, so a frame may
    // have one without the other.
    if (const char* name = dwfl_module_addrinfo(mod, address, &offset, &symbol, nullptr, nullptr, nullptr))
        frame.function = Demangle(name);
    if (Dwfl_Line* line = dwfl_module_getsrc(mod, address)) {
        int number = 0;
        if (const char* file = dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr)) {
            // Copied into the frame, as the text belongs to libdwfl and may go with its module at
            // a later report.
            frame.file = file;
            frame.line = number;
        }
    }
    if (frame.function.empty() && frame.file.empty()) return std::nullopt;
    return frame;
}

} // namespace zavrel::plugin
