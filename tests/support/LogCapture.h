#pragma once
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace testsupport {

// While it lives, the log stays off the test's output and every message is
// kept here. Declared before the engine it watches, it also sees what the
// engine logs while it shuts down.
class LogCapture {
public:
    LogCapture() {
        engine::Log::SetEchoToStderr(false);
        listener = engine::Log::AddListener([this](const engine::LogMessage& m) { messages.push_back(m); });
    }
    ~LogCapture() {
        engine::Log::RemoveListener(listener);
        engine::Log::SetEchoToStderr(true);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Whether a message of `kind` contains `needle`.
    bool Logged(const std::string& needle, engine::LogKind kind) const {
        for (const auto& m : messages)
            if (m.kind == kind && m.text.find(needle) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& m : messages) texts.push_back(m.text);
        return texts;
    }

    std::vector<engine::LogMessage> messages;

private:
    engine::Log::ListenerId listener = 0;
};

} // namespace testsupport
