#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class FieldBinder;

// One named animation. Its motion moves the node around its rest pose:
//   "idle"   no motion;
//   "sway"   rotation, amplitude in degrees, sin(2π·frequency·t);
//   "squash" scale pulse, wider and flatter by up to amplitude (0.1 = 10 %),
//            |sin(π·frequency·t)|, so it is back at rest every 1/frequency s;
//   "shake"  position jitter of up to amplitude units, easing out over a
//            non-looping animation's duration;
//   "bounce" hops of amplitude units upwards, |sin(π·frequency·t)|.
// An unknown motion plays as "idle" with a warning.
struct SkeletonAnimationClip {
    std::string name;
    float duration = 1; // seconds of one play (one loop)
    bool loop = false;  // used where no loop flag is given
    std::string motion = "idle";
    float amplitude = 0;
    float frequency = 1; // per second

    template <class V>
    void Fields(V& v) {
        v("name", name);
        v("duration", duration);
        v("loop", loop);
        v("motion", motion);
        v("amplitude", amplitude);
        v("frequency", frequency);
    }
};

// What one play of an animation is doing; live while it is on the track.
struct SkeletonTrackEntry {
    SkeletonAnimationClip animation; // as it was when the entry was made
    bool loop = false;
    double trackTime = 0; // seconds since it started, scaled
    float timeScale = 1;  // on top of the component's
    float delay = 0;      // queued entries: start at this track time of the one before
    int completions = 0;
};

// A stand-in for a skeletal-animation player: named animations from data,
// played on track 0, moving this component's own node procedurally.
//
// `complete` is raised with the animation's name when a non-looping one
// reaches its duration (once) and at the end of every loop of a looping one,
// as skeletal runtimes do. Handlers may set another animation.
//
// The rest pose (position, rotation, scale of the node) is taken when an
// animation starts on an empty track; switching animations goes back to it
// before the next one moves the node, and a finished non-looping animation
// leaves the node at rest. Rectangle nodes move by their anchored position,
// so layout changes of the parent still apply.
class SkeletonAnimation : public Component {
public:
    // ---- Authored
    std::vector<SkeletonAnimationClip> animations;
    // Started on the first frame (with the clip's own loop flag) unless
    // something was set before.
    std::string animationName;
    float timeScale = 1;

    // Raised from Update; see above.
    Event<std::string> complete;

    // Replaces whatever plays on the track. Only track 0 exists; another
    // track or an unknown name warns, keeps the current animation and
    // returns null. The same name again restarts it.
    std::shared_ptr<SkeletonTrackEntry> SetAnimation(int track, const std::string& name, bool loop);
    // With the clip's loop flag.
    std::shared_ptr<SkeletonTrackEntry> SetAnimation(int track, const std::string& name);
    // Queues an animation after the current one: with `delay` <= 0 it starts
    // when the current one completes (a looping one at the end of a loop),
    // otherwise when the current one has played `delay` seconds. On an empty
    // track it starts at once.
    std::shared_ptr<SkeletonTrackEntry> AddAnimation(int track, const std::string& name, bool loop, float delay = 0);
    // Empties the track and its queue; the node goes back to rest.
    void ClearTrack(int track);
    void ClearTracks() { ClearTrack(0); }
    // Null when nothing plays.
    std::shared_ptr<SkeletonTrackEntry> GetCurrent(int track) const;
    // Empty when nothing plays. A non-looping animation stays current after
    // it completes, holding its end (rest) pose.
    std::string CurrentAnimationName() const;

    float TimeScale() const { return timeScale; }
    void SetTimeScale(float value) { timeScale = value; }

    const SkeletonAnimationClip* FindAnimation(const std::string& name) const;

    // Steps the track as a frame does.
    void Advance(float seconds);

    struct Pose {
        Vec2 position; // anchored position for rectangles, else local x, y
        float rotation = 0;
        Vec3 scale{1, 1, 1};
    };
    // The pose the motions move around; valid once an animation has started.
    const Pose& RestPose() const { return rest; }
    // Takes the node's current placement as the rest pose.
    void CaptureRestPose();

    void Fields(FieldBinder& b) override;
    void Start() override;
    void Update() override;

private:
    bool CheckTrack(int track, const char* operation) const;
    const SkeletonAnimationClip* Lookup(const std::string& name, const char* operation) const;
    void Begin(std::shared_ptr<SkeletonTrackEntry> entry);
    void StartNext();
    void ApplyPose(const SkeletonTrackEntry& entry);
    void ApplyRest();
    void SetPose(const Pose& pose);

    std::shared_ptr<SkeletonTrackEntry> current;
    std::deque<std::shared_ptr<SkeletonTrackEntry>> queue;
    Pose rest;
    bool hasRest = false;
};

} // namespace engine
