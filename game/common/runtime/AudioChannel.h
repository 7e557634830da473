#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/async/Awaiters.h"
#include "engine/async/Task.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "game/common/runtime/IAudioLoader.h"

namespace KestinCommon {

// Sound sources of one kind (music or effects) on one object, with one volume.
class AudioChannel {
public:
    enum class Type : std::int32_t {
        Single = 0,   // one source, reused for every sound
        Multiply = 1, // a free source per sound, new ones added as needed
    };
    using SourceHandle = engine::Handle<engine::AudioSource>;

    AudioChannel(engine::SceneObject* parent, std::shared_ptr<IAudioLoader> loader, Type type);
    ~AudioChannel();
    AudioChannel(const AudioChannel&) = delete;
    AudioChannel& operator=(const AudioChannel&) = delete;

    float Volume() const { return _volume; }
    // Clamped to 0..1 and set on every source at once.
    void SetVolume(float v);
    // The player's own level for this channel (the settings' volume, 0 when
    // muted), over the volume the game sets: sources play at volume x level,
    // so the game turning the music down and up again for a video leaves
    // the player's choice alone. Clamped to 0..1; 1 at construction.
    float Level() const { return _level; }
    void SetLevel(float v);

    // Starts at once, whether or not the task is awaited: loads the clip,
    // then picks and starts a source. The task yields that source, or the
    // loader's exception. A clip that does not load still gets a source,
    // configured with no clip, so nothing is heard.
    engine::Task<SourceHandle> Play(std::string clipName, bool loop = false);

    void Pause();
    // The engine's play: paused sources continue, stopped or finished ones
    // start their assigned clip again.
    void Resume();
    void Stop();
    void Mute() { SetVolume(0); }

    // Every source this channel made, in creation order.
    const std::vector<SourceHandle>& Sources() const { return _sources; }
    Type GetType() const { return _type; }

private:
    static engine::Task<void> PlayRoutine(std::weak_ptr<int> alive, AudioChannel* self,
                                          std::shared_ptr<IAudioLoader> loader, std::string clipName, bool loop,
                                          engine::Completion<SourceHandle> done);
    engine::AudioSource* PickSource();
    // Sources destroyed by someone else are left out from then on.
    void DropDestroyedSources();

    float _volume = 1;
    float _level = 1;
    std::vector<SourceHandle> _sources;
    const engine::Handle<engine::SceneObject> _parent;
    const std::shared_ptr<IAudioLoader> _loader;
    const Type _type;
    // Pending plays check it, as they may resume after this channel is gone.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

} // namespace KestinCommon
