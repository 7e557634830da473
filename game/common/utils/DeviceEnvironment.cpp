/*
 * Reads facts about the machine from system files, system calls and the engine's renderer, and
 * turns two of them, processors and memory, into a coarse rating. CheckPerformance passes both
 * figures through ScoreOf, and SetPerformanceScore stores the score with the rating RatingOf
 * derives from it. Both values sit in the current run's context, so they must be computed again in
 * each run before the getters tell anything about the machine. The hardware queries keep nothing
 * and ask the system again on every call.
 */
#include "game/common/utils/DeviceEnvironment.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <fstream>

#include "engine/net/NetworkReachability.h"
#include "engine/platform/RendererInfo.h"
#include "engine/runtime/RunContext.h"
#include "game/common/utils/PropertyStr.h"
#include "game/common/utils/StringUtils.h"

namespace KestinCommon {
namespace {

// The first line of a small system file, without surrounding white space;
// empty when it is missing.
std::string FirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    // Device-tree texts end with a NUL.
    while (!line.empty() && (line.back() == '\0' || std::isspace(static_cast<unsigned char>(line.back()))))
        line.pop_back();
    // A line of nothing but white space is already empty here, so start stays 0 and the result is
    // empty, which callers treat like a missing file.
    std::size_t start = 0;
    while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) ++start;
    return line.substr(start);
}

std::string Machine() {
    utsname names{};
    if (::uname(&names) != 0) return "n/a";
    return names.machine;
}

std::string OrNone(const std::string& text) { return text.empty() ? "none" : text; }

// The rating belongs to the run: the next one rates the machine afresh.
struct Rated {
    // The starting pair does not follow RatingOf, which gives Low for 0: until a check runs, the
    // machine counts as High.
    std::atomic<int> score{0};
    std::atomic<KestinCommon::PerformanceRating> rating{KestinCommon::PerformanceRating::High};
};

Rated& RunRating() { return engine::RunContext::Current().Get<Rated>(); }

} // namespace

int DeviceEnvironment::PerformanceScore() { return RunRating().score.load(); }

KestinCommon::PerformanceRating DeviceEnvironment::PerformanceRating() { return RunRating().rating.load(); }

void DeviceEnvironment::SetPerformanceScore(int score) {
    Rated& rated = RunRating();
    rated.score.store(score);
    rated.rating.store(RatingOf(score));
}

int DeviceEnvironment::ScoreOf(int processorCount, int systemMemorySize) {
    // The low test comes first: many cores do not make up for little memory.
    if (processorCount < 4 || systemMemorySize < 1500) return 4;
    // One strong figure is enough once both minimums are met: 8 processors with 2000 MB give 9,
    // while 4 processors with 4999 MB give 6.
    if (processorCount > 7 || systemMemorySize >= 5000) return 9;
    return 6;
}

KestinCommon::PerformanceRating DeviceEnvironment::RatingOf(int score) {
    // ScoreOf's three results fall one in each band: 4 is Low, 6 is Middle, 9 is High.
    if (score <= 5) return KestinCommon::PerformanceRating::Low;
    if (score <= 8) return KestinCommon::PerformanceRating::Middle;
    return KestinCommon::PerformanceRating::High;
}

void DeviceEnvironment::CheckPerformance() { SetPerformanceScore(ScoreOf(ProcessorCount(), SystemMemorySize())); }

float DeviceEnvironment::GetOpenGLVersion() {
    const std::string version = engine::CurrentRendererInfo().version;
    // Desktop OpenGL and an empty version text both end here with 0.
    if (version.find("OpenGL ES") == std::string::npos) return 0.0f;
    return StringUtils::FindFloat(version);
}

std::string DeviceEnvironment::DeviceModel() {
    std::string product = FirstLine("/sys/class/dmi/id/product_name");
    if (!product.empty()) {
        std::string maker = FirstLine("/sys/class/dmi/id/sys_vendor");
        return maker.empty() ? product : product + " (" + maker + ")";
    }
    // Boards without firmware tables (most ARM machines) name themselves here.
    std::string board = FirstLine("/proc/device-tree/model");
    return board.empty() ? "n/a" : board;
}

std::string DeviceEnvironment::DeviceName() {
    char name[HOST_NAME_MAX + 1] = {};
    // The last byte is held back and stays zero, so the name is terminated even if the system cuts
    // it short.
    if (::gethostname(name, sizeof name - 1) != 0) return "n/a";
    return name;
}

std::string DeviceEnvironment::ProcessorType() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // "model name : AMD EPYC 7B13" on x86; ARM kernels give no model name.
        if (line.rfind("model name", 0) != 0) continue;
        std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.erase(value.begin());
        // The first entry with a value wins; an empty one lets the search go on to the next
        // processor's.
        if (!value.empty()) return value;
    }
    return Machine();
}

int DeviceEnvironment::ProcessorCount() {
    long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure; the fallback of 1 makes ScoreOf return 4.
    return count > 0 ? static_cast<int>(count) : 1;
}

int DeviceEnvironment::SystemMemorySize() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // An unknown size reads as 0, which ScoreOf also rates 4.
    if (pages <= 0 || pageSize <= 0) return 0;
    // Widened before multiplying so the byte count fits where long has 32 bits. 4194304 pages of
    // 4096 bytes give 16384.
    const long long megabytes = static_cast<long long>(pages) * pageSize / (1024 * 1024);
    return megabytes > INT_MAX ? INT_MAX : static_cast<int>(megabytes);
}

std::string DeviceEnvironment::GetSummary() {
    // Taken once, so all graphics lines describe the same renderer state. The score and rating are
    // reported as stored; no check is started here.
    const engine::RendererInfo renderer = engine::CurrentRendererInfo();
    return PropertyStr("deviceModel", DeviceModel())
        .And("deviceName", DeviceName())
        .And("processorType", ProcessorType())
        .And("processorCount", ProcessorCount())
        .And("systemMemorySize", SystemMemorySize())
        .And("graphicsDeviceVendor", OrNone(renderer.vendor))
        .And("graphicsDeviceName", OrNone(renderer.name))
        .And("graphicsDeviceVersion", OrNone(renderer.version))
        .And("graphicsMemorySize", renderer.memoryMegabytes)
        .And("graphicsShaderLevel", renderer.shaderLevel)
        .And("maxTextureSize", renderer.maxTextureSize)
        .And("PerformanceScore", PerformanceScore())
        .And("PerformanceRating", PerformanceRating())
        .And("supportsImageEffects", renderer.supportsRenderTargets)
        .And("NetworkReachability", engine::CurrentNetworkReachability())
        .ToString();
}

} // namespace KestinCommon
