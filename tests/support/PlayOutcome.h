#pragma once
#include <exception>
#include <string>

#include "engine/async/Task.h"
#include "game/common/runtime/AudioChannel.h"

namespace testsupport {

// What an awaited play ended with.
struct PlayOutcome {
    bool done = false;
    KestinCommon::AudioChannel::SourceHandle source;
    std::string error;
};

// Runs a play request as a routine and records how it ended.
inline engine::Task<void> AwaitPlay(engine::Task<KestinCommon::AudioChannel::SourceHandle> play, PlayOutcome* out) {
    try {
        out->source = co_await std::move(play);
    } catch (const std::exception& e) {
        out->error = e.what();
    }
    out->done = true;
}

} // namespace testsupport
