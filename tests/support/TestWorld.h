#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/runtime/Engine.h"
#include "support/ClockGuard.h"
#include "support/LogCapture.h"

namespace testsupport {

// A temporary folder removed with the object.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        path = std::filesystem::temp_directory_path() /
               ("zavrel-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string File(const std::string& name) const { return (path / name).string(); }
    std::string Read(const std::string& name) const {
        std::ifstream in(path / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name, std::ios::binary) << text;
    }
    std::filesystem::path path;
};

// The headless world game tests run in: the shipped assets, a temporary data
// folder, a pinned clock (UTC), a seeded random, quiet stderr, and a record
// of every log line.
class TestWorld {
public:
    // 2026-03-02 09:00:00 UTC.
    static constexpr std::int64_t startUtc =
        engine::Clock::UnixEpochTicks + 1'772'442'000LL * engine::Clock::TicksPerSecond;

    // `dataDir` empty: the world's own temporary folder. A test that plays
    // a restart passes the folder of the run before.
    explicit TestWorld(std::string assetsDir = ZAVREL_ASSETS_DIR, std::string dataDir = {}) {
        engine::Random::InitState(20261223);
        if (dataDir.empty()) dataDir = data.path.string();
        engine = std::make_unique<engine::Engine>(engine::EngineOptions{std::move(assetsDir), std::move(dataDir)});
    }
    ~TestWorld() { engine.reset(); }

    void Frames(int count, double dt = 1.0 / 60) {
        for (int i = 0; i < count; ++i) engine->Step(dt);
    }
    void Seconds(double seconds, double dt = 1.0 / 60) { Frames(static_cast<int>(seconds / dt + 0.5), dt); }

    bool Logged(const std::string& needle, engine::LogKind kind) const { return log.Logged(needle, kind); }
    bool LoggedAny(const std::string& needle) const {
        for (auto& m : logged)
            if (m.text.find(needle) != std::string::npos) return true;
        return false;
    }

    ClockGuard clock{"UTC", startUtc};
    TempDir data;
    LogCapture log;
    std::vector<engine::LogMessage>& logged = log.messages;
    std::unique_ptr<engine::Engine> engine;
};

} // namespace testsupport
