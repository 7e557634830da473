/*
 * Checks that raw stack traces get function names and source lines added, from this test's own
 * binary, from a report written by the plug-in, and from a small C library stripped of its
 * symbols. The library cases build the library with the system's C compiler and binutils, capture
 * a trace while its functions are on the stack, and name that trace with a chosen debug folder.
 * The library has to stay loaded from capture to naming, because the trace holds addresses of that
 * one mapping.
 */
#include "plugin/StackSymbols.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "PluginTestSupport.h"
#include "engine/core/StackTrace.h"
#include "support/TestWorld.h"

using zavrel::plugin::DesktopAdPlugin;
using zavrel::plugin::StackSymbols;

namespace {

// A newline at the very end gives no extra empty line: "a\nb\n" and "a\nb" both come back as two
// lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A frame of its own (never inlined, never a tail call) that a trace names.
[[gnu::noinline]] std::string TraceFromAKnownFunction() {
    std::string trace = engine::CaptureStackTrace();
    // Leaves something to do after the capture, so the call cannot become a jump that drops this
    // function's frame from the trace.
    asm volatile("" ::: "memory");
    return trace;
}

// The line of the frame whose function is `function`; empty when none is.
std::string FrameOf(const std::string& trace, const std::string& function) {
    // The first match wins, and the name need only begin the text after " in ", so "probe_inner"
    // matches whatever follows it on the line.
    for (const std::string& line : Lines(trace))
        if (line.find(" in " + function) != std::string::npos) return line;
    return {};
}

TEST(StackSymbols, NamesTheFunctionAndSourceLineOfAFrameInThisBuild) {
    const std::string trace = TraceFromAKnownFunction();
    ASSERT_FALSE(trace.empty());
    StackSymbols symbols;
    const std::string named = symbols.Annotate(trace);

    const std::string frame = FrameOf(named, "(anonymous namespace)::TraceFromAKnownFunction()");
    ASSERT_FALSE(frame.empty()) << named;
    EXPECT_NE(frame.find(" at "), std::string::npos) << frame;
    EXPECT_NE(frame.find("StackSymbolsTest.cpp:"), std::string::npos) << frame;

    // What the trace said is kept, line for line; only names are added.
    const auto before = Lines(trace);
    const auto after = Lines(named);
    ASSERT_EQ(before.size(), after.size());
    // A name may only be put at the end of a line: the old line must still be the beginning of the
    // new one.
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(after[i].starts_with(before[i])) << after[i];
}

TEST(StackSymbols, LeavesLinesThatAreNoFramesAsTheyAre) {
    StackSymbols symbols;
    // Near misses of a frame: an address with no digits, one with digits that are not hexadecimal,
    // and plain words. The text also ends without a newline, and none may be added.
    const std::string text = "ERROR: disk full\nat main\n[0x]\nzavrel(+0x10) [0xzz]\n|->EndReportError";
    EXPECT_EQ(symbols.Annotate(text), text);
    EXPECT_EQ(symbols.Annotate(""), "");
    // Unlike the lines above, this address can be read as a number, so it is the lookup that finds
    // nothing and leaves the line alone.
    EXPECT_EQ(symbols.Annotate("x [0x0]\n"), "x [0x0]\n") << "no module holds address 0";
    EXPECT_FALSE(symbols.Lookup(0).has_value());
}

TEST(StackSymbols, AReportInErrorsJsonlNamesItsFrames) {
    plugintest::PluginWorld ads;
    const std::string trace = TraceFromAKnownFunction();
    // Nothing is put between the trace and the end mark, so the check below for a newline before
    // the mark also holds the trace to ending in one.
    ads.Call("reportError", "ERROR: disk full\n" + trace + "|->EndReportError");
    // The file is read right after this, so the report has to be on disk by then.
    ads.plugin->FlushFiles();

    std::istringstream in(ads.world.data.Read(DesktopAdPlugin::ErrorsFile));
    std::string first;
    ASSERT_TRUE(std::getline(in, first));
    const auto report = nlohmann::json::parse(first);
    EXPECT_TRUE(report["time"].is_number_integer());
    const std::string message = report["message"];
    EXPECT_TRUE(message.starts_with("ERROR: disk full\n")) << message;
    EXPECT_TRUE(message.ends_with("\n|->EndReportError")) << message;
    const std::string frame = FrameOf(message, "(anonymous namespace)::TraceFromAKnownFunction()");
    // With no matching frame FrameOf gives an empty string, in which nothing is found, so this
    // check fails then too.
    EXPECT_NE(frame.find("StackSymbolsTest.cpp:"), std::string::npos) << message;
}

// A small library of C, built here with its symbols, then stripped as the
// Debian package strips the game: its symbols go to a debug file.
class StrippedLibrary {
public:
    static constexpr const char* Source = "typedef void (*callback)(void);\n"
                                          "static __attribute__((noinline)) void probe_inner(callback cb) {\n"
                                          "    cb();\n"
                                          "    __asm__ volatile(\"\" ::: \"memory\");\n"
                                          "}\n"
                                          "void probe_call(callback cb) {\n"
                                          "    probe_inner(cb);\n"
                                          "    __asm__ volatile(\"\" ::: \"memory\");\n"
                                          "}\n";

    // `buildId`: 40 hex digits. `debugLink`: a debug link to a copy of
    // the debug file beside the library, in ".debug/".
    StrippedLibrary(const std::string& buildId, bool debugLink) {
        namespace fs = std::filesystem;
        const fs::path root = dir.path;
        fs::create_directories(root / "lib/.debug");
        dir.Write("probe.c", Source);
        const std::string built = dir.File("libprobe-full.so");
        library = dir.File("lib/libprobe.so");
        // The layout debuggers use: the first two digits name the folder and the rest the file, so
        // an id starting "5a7e11" is found under ".build-id/5a/" in a file starting "7e11".
        const fs::path idDir = root / "usr/lib/debug/.build-id" / buildId.substr(0, 2);
        fs::create_directories(idDir);
        debugFile = (idDir / (buildId.substr(2) + ".debug")).string();
        // The id is handed to the linker rather than computed, so the debug file's path is known
        // before the build. The steps stop at the first that fails and leave `ok` false, which a
        // test has to check before using the library.
        ok = Run("cc -g -O1 -fPIC -shared -Wl,--build-id=0x" + buildId + " -o '" + built + "' '" + dir.File("probe.c") +
                 "'") &&
             Run("objcopy --only-keep-debug '" + built + "' '" + debugFile + "'") &&
             Run("strip --strip-all -o '" + library + "' '" + built + "'");
        // The symbols are moved, not just copied, so that the build-id folder cannot answer and
        // only the link leads to them. The copy must exist before objcopy runs, since the link
        // records the file's name and a checksum of its contents.
        if (ok && debugLink) {
            const std::string linked = dir.File("lib/.debug/probe.debug");
            fs::copy_file(debugFile, linked);
            fs::remove(debugFile);
            ok = Run("objcopy --add-gnu-debuglink='" + linked + "' '" + library + "'");
        }
        fs::remove(built); // only the stripped copy and its symbols are left
    }

    // True only when the command ends with status 0; its output is thrown away.
    static bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

    // A trace made inside the library, which is loaded for the call.
    std::string Trace() {
        void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return {};
        using Callback = void (*)();
        auto call = reinterpret_cast<void (*)(Callback)>(::dlsym(handle, "probe_call"));
        // Static because the library takes a plain C function pointer: the lambda passed to it can
        // have no captures and needs a place to leave its result. It is cleared first so that an
        // earlier trace is not returned when the function is not found.
        static std::string trace;
        trace.clear();
        if (call) call([] { trace = engine::CaptureStackTrace(); });
        ::dlclose(handle);
        return trace;
    }

    testsupport::TempDir dir;
    std::string library;
    std::string debugFile;
    bool ok = false;
};

// The library stays loaded between making the trace and naming it, as the
// game's binary does.
std::string TraceAndName(StrippedLibrary& probe, const std::string& debugPath) {
    // The loader counts handles, so this one keeps the library mapped after Trace closes its own,
    // and the addresses in the trace still belong to it when they are looked up.
    void* handle = ::dlopen(probe.library.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << ::dlerror();
    if (!handle) return {};
    const std::string trace = probe.Trace();
    // New for each call, so a trace named with one debug folder owes nothing to an earlier call
    // with another.
    StackSymbols symbols(debugPath);
    std::string named = symbols.Annotate(trace);
    ::dlclose(handle);
    // Looks at the trace before naming: the library must be in it, or a test that expects no names
    // would pass without having tried the library.
    EXPECT_NE(trace.find("libprobe.so"), std::string::npos) << trace;
    return named;
}

TEST(StackSymbols, AStrippedLibraryIsNamedFromItsDebugFileUnderTheBuildIdFolder) {
    StrippedLibrary probe("5a7e11a0c0ffee00d15ea5edbadc0ffee0ddba11", false);
    ASSERT_TRUE(probe.ok) << "cannot build and strip the probe library";

    // Its symbols are not where the system keeps them: addresses only.
    const std::string bare = TraceAndName(probe, "");
    EXPECT_EQ(bare.find("probe_inner"), std::string::npos) << bare;
    EXPECT_EQ(bare.find("probe.c:"), std::string::npos) << bare;

    const std::string named = TraceAndName(probe, (probe.dir.path / "usr/lib/debug").string());
    const std::string frame = FrameOf(named, "probe_inner");
    ASSERT_FALSE(frame.empty()) << named;
    EXPECT_NE(frame.find("libprobe.so"), std::string::npos) << frame;
    // A return address lies just past its call, yet the line wanted is that of the call itself: 3
    // in probe_inner and 7 in probe_call.
    EXPECT_NE(frame.find("probe.c:3"), std::string::npos) << frame;
    EXPECT_NE(FrameOf(named, "probe_call").find("probe.c:7"), std::string::npos) << named;
}

TEST(StackSymbols, AStrippedLibraryIsNamedFromTheDebugFileItsDebugLinkNames) {
    StrippedLibrary probe("0b5e55ed0ddba1100c0ffee5a7e11a0d15ea5ed0", true);
    ASSERT_TRUE(probe.ok) << "cannot build and strip the probe library";
    // The same debug folder as in the build-id test, but its file has been moved away, so the
    // names can only come by way of the link.
    const std::string named = TraceAndName(probe, (probe.dir.path / "usr/lib/debug").string());
    EXPECT_NE(FrameOf(named, "probe_inner").find("probe.c:3"), std::string::npos) << named;
}

TEST(StackSymbols, ADebugLinkToAnotherBuildsSymbolsIsNotTaken) {
    // The two ids differ only in their last digit and both libraries come from the same source.
    // Symbols wrongly taken from the other build would therefore look right, and any "probe.c:" in
    // the result gives them away.
    StrippedLibrary probe("0b5e55ed0ddba1100c0ffee5a7e11a0d15ea5ed1", true);
    ASSERT_TRUE(probe.ok) << "cannot build and strip the probe library";
    StrippedLibrary other("0b5e55ed0ddba1100c0ffee5a7e11a0d15ea5ed2", true);
    ASSERT_TRUE(other.ok);
    std::filesystem::copy_file(other.dir.path / "lib/.debug/probe.debug", probe.dir.path / "lib/.debug/probe.debug",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string named = TraceAndName(probe, (probe.dir.path / "usr/lib/debug").string());
    EXPECT_EQ(named.find("probe.c:"), std::string::npos) << named;
}

} // namespace
