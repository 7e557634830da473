/*
 * Plays one named animation at a time by offsetting the node from a stored rest pose. SetAnimation
 * and AddAnimation make track entries; Begin makes one current, and StartNext takes the next from
 * the queue. Update calls Advance, which moves the entry's time on, poses the node, raises
 * complete and hands over to the queue. Poses are computed from the rest pose, not from the last
 * frame, so offsets do not pile up.
 */
#include "engine/fx/SkeletonAnimation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {

constexpr float Pi = 3.14159265358979f;
// Frame steps summed in floating point land a hair off whole times.
constexpr double TimeSlack = 1e-6;
// Zero-length loops complete once per frame rather than forever.
constexpr int MaxCompletionsPerStep = 1000;

enum class Motion { Idle, Sway, Squash, Shake, Bounce };

// An empty name is idle. An unknown one gives nullopt, so that Begin can warn about it while
// ApplyPose falls back to idle.
std::optional<Motion> ParseMotion(std::string_view name) {
    if (name == "idle" || name.empty()) return Motion::Idle;
    if (name == "sway") return Motion::Sway;
    if (name == "squash") return Motion::Squash;
    if (name == "shake") return Motion::Shake;
    if (name == "bounce") return Motion::Bounce;
    return std::nullopt;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

} // namespace

void SkeletonAnimation::Fields(FieldBinder& b) {
    b("animations", animations);
    b("animationName", animationName);
    b("timeScale", timeScale);
}

void SkeletonAnimation::Start() {
    // An animation set before the first frame wins over the authored name.
    if (!current && !animationName.empty()) SetAnimation(0, animationName);
}

void SkeletonAnimation::Update() { Advance(Time::DeltaTime()); }

const SkeletonAnimationClip* SkeletonAnimation::FindAnimation(const std::string& name) const {
    for (const auto& clip : animations) {
        if (clip.name == name) return &clip;
    }
    return nullptr;
}

std::string SkeletonAnimation::CurrentAnimationName() const {
    return current ? current->animation.name : std::string();
}

std::shared_ptr<SkeletonTrackEntry> SkeletonAnimation::GetCurrent(int track) const {
    return track == 0 ? current : nullptr;
}

bool SkeletonAnimation::CheckTrack(int track, const char* operation) const {
    if (track == 0) return true;
    Log::Warning(std::string("SkeletonAnimation on ") + Quoted(GetGameObject()->Name()) + ": " + operation +
                 " on track " + std::to_string(track) + ", only track 0 exists");
    return false;
}

const SkeletonAnimationClip* SkeletonAnimation::Lookup(const std::string& name, const char* operation) const {
    const SkeletonAnimationClip* clip = FindAnimation(name);
    if (!clip) {
        Log::Warning(std::string("SkeletonAnimation on ") + Quoted(GetGameObject()->Name()) + ": " + operation +
                     " found no animation named " + Quoted(name) + ", keeping " +
                     (current ? Quoted(current->animation.name) : std::string("none")));
    }
    return clip;
}

std::shared_ptr<SkeletonTrackEntry> SkeletonAnimation::SetAnimation(int track, const std::string& name, bool loop) {
    if (!CheckTrack(track, "SetAnimation")) return nullptr;
    const SkeletonAnimationClip* clip = Lookup(name, "SetAnimation");
    if (!clip) return nullptr;
    auto entry = std::make_shared<SkeletonTrackEntry>();
    entry->animation = *clip;
    entry->loop = loop;
    queue.clear();
    Begin(entry);
    return entry;
}

std::shared_ptr<SkeletonTrackEntry> SkeletonAnimation::SetAnimation(int track, const std::string& name) {
    const SkeletonAnimationClip* clip = FindAnimation(name);
    // An unknown name passes false here and is reported once, by the overload called.
    return SetAnimation(track, name, clip && clip->loop);
}

std::shared_ptr<SkeletonTrackEntry> SkeletonAnimation::AddAnimation(int track, const std::string& name, bool loop,
                                                                    float delay) {
    if (!CheckTrack(track, "AddAnimation")) return nullptr;
    const SkeletonAnimationClip* clip = Lookup(name, "AddAnimation");
    if (!clip) return nullptr;
    auto entry = std::make_shared<SkeletonTrackEntry>();
    entry->animation = *clip;
    entry->loop = loop;
    entry->delay = delay;
    if (current) queue.push_back(entry);
    else Begin(entry);
    return entry;
}

void SkeletonAnimation::ClearTrack(int track) {
    if (!CheckTrack(track, "ClearTrack")) return;
    queue.clear();
    if (!current) return;
    // The node must be at rest before the track empties: the next Begin takes the node as it
    // stands, and a half-swayed node would become the new rest pose.
    ApplyRest();
    current.reset();
}

void SkeletonAnimation::CaptureRestPose() {
    Transform& t = GetTransform();
    Vec3 local = t.LocalPosition();
    // SetPose writes back to the same kind of position, anchored or local, so the two must agree
    // on HasRect.
    rest.position = t.HasRect() ? t.AnchoredPosition() : local.xy();
    rest.rotation = t.LocalRotation();
    rest.scale = t.LocalScale();
    hasRest = true;
}

void SkeletonAnimation::Begin(std::shared_ptr<SkeletonTrackEntry> entry) {
    // An empty track takes the node as it stands now; otherwise the node
    // goes back to the pose the previous animation started from.
    if (current) ApplyRest();
    else CaptureRestPose();
    if (!ParseMotion(entry->animation.motion)) {
        Log::Warning("SkeletonAnimation on " + Quoted(GetGameObject()->Name()) + ": animation " +
                     Quoted(entry->animation.name) + " has an unknown motion " + Quoted(entry->animation.motion) +
                     ", playing it as idle");
    }
    current = std::move(entry);
}

// The queue must not be empty here; the callers check it first.
void SkeletonAnimation::StartNext() {
    auto next = queue.front();
    queue.pop_front();
    Begin(std::move(next));
}

void SkeletonAnimation::Advance(float seconds) {
    if (!current) return;
    // Own reference: a complete handler may replace or clear current, and the entry is still read
    // afterwards.
    auto entry = current;
    double step = static_cast<double>(seconds) * timeScale * entry->timeScale;
    // Time does not run backwards: a negative scale freezes the animation at its present time.
    if (step > 0) entry->trackTime += step;

    // A positive delay is measured on the current entry's trackTime and can cut it off mid-play,
    // without raising complete. The next entry starts at time 0; time beyond the delay is not
    // carried over.
    if (!queue.empty() && queue.front()->delay > 0 && entry->trackTime + TimeSlack >= queue.front()->delay) {
        StartNext();
        return;
    }
    auto queuedAtEnd = [this] { return !queue.empty() && queue.front()->delay <= 0; };

    double duration = entry->animation.duration;
    if (!entry->loop) {
        // A finished entry stays current at rest, so one queued later without a delay starts on
        // the next step.
        if (entry->completions > 0) {
            if (queuedAtEnd()) StartNext();
            return;
        }
        if (entry->trackTime + TimeSlack < duration) {
            ApplyPose(*entry);
            return;
        }
        entry->completions = 1;
        // Rest comes before the event, so whatever a handler does to the node is not overwritten
        // afterwards.
        ApplyRest();
        complete.Invoke(entry->animation.name);
        // If a handler has changed the track, its choice stands and the queue is left alone.
        if (current == entry && queuedAtEnd()) StartNext();
        return;
    }

    ApplyPose(*entry);
    for (int i = 0; i < MaxCompletionsPerStep && current == entry; ++i) {
        // One long step can end several loops: with duration 0.5, one completion and trackTime
        // 1.6, loops end at 1.0 and 1.5, so complete is raised twice. Ends beyond the per-step cap
        // stay due for later steps, since completions keeps the count.
        bool due = duration > 0 ? (entry->completions + 1) * duration <= entry->trackTime + TimeSlack : i == 0;
        if (!due) break;
        ++entry->completions;
        complete.Invoke(entry->animation.name);
        if (current == entry && queuedAtEnd()) {
            StartNext();
            return;
        }
    }
}

void SkeletonAnimation::ApplyPose(const SkeletonTrackEntry& entry) {
    if (!hasRest) return;
    const SkeletonAnimationClip& clip = entry.animation;
    double duration = clip.duration;
    double t = entry.trackTime;
    // A loop wraps and a single play holds at its end: with duration 1, time 2.3 becomes 0.3 or 1.
    if (duration > 0) t = entry.loop ? std::fmod(t, duration) : std::min(t, duration);
    float time = static_cast<float>(t);
    float a = clip.amplitude;
    float wave = 2 * Pi * clip.frequency * time;
    float pulse = std::fabs(std::sin(Pi * clip.frequency * time));

    Pose pose = rest;
    switch (ParseMotion(clip.motion).value_or(Motion::Idle)) {
    case Motion::Idle: break;
    case Motion::Sway: pose.rotation += a * std::sin(wave); break;
    case Motion::Squash:
        // Multiplying keeps the rest scale's proportions and any mirroring: amplitude 0.1 at full
        // pulse gives 1.1 times the width and 0.9 times the height.
        pose.scale.x *= 1 + a * pulse;
        pose.scale.y *= 1 - a * pulse;
        break;
    case Motion::Shake: {
        // Dies away over a single play so it ends where it started.
        float fade = entry.loop || duration <= 0 ? 1.0f : 1.0f - static_cast<float>(t / duration);
        // Two unrelated rates, so the path does not repeat as a plain line.
        pose.position = pose.position + Vec2{a * fade * std::sin(wave), 0.5f * a * fade * std::sin(1.618f * wave)};
        break;
    }
    case Motion::Bounce: pose.position.y += a * pulse; break;
    }

    SetPose(pose);
}

void SkeletonAnimation::ApplyRest() {
    if (hasRest) SetPose(rest);
}

void SkeletonAnimation::SetPose(const Pose& pose) {
    Transform& tr = GetTransform();
    if (tr.HasRect()) {
        tr.SetAnchoredPosition(pose.position);
    } else {
        // Poses carry only x and y, so the node's own z is passed through unchanged.
        tr.SetLocalPosition({pose.position.x, pose.position.y, tr.LocalPosition().z});
    }
    tr.SetLocalRotation(pose.rotation);
    tr.SetLocalScale(pose.scale);
}

} // namespace engine
