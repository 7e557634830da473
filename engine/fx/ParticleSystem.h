#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/json/EnumNames.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Graphic.h"

namespace engine {

class FieldBinder;
class UILayer;

// Where new particles start, around the system's own origin.
enum class ParticleShape { Point, Circle, Box };

// Local: particles live in the node's space and follow it when it moves.
// World: they live in canvas space and stay where they were born.
enum class ParticleSpace { Local, World };

template <>
struct EnumNames<ParticleShape> {
    static constexpr std::array<std::pair<std::string_view, ParticleShape>, 3> entries{
        {{"Point", ParticleShape::Point}, {"Circle", ParticleShape::Circle}, {"Box", ParticleShape::Box}}};
};

template <>
struct EnumNames<ParticleSpace> {
    static constexpr std::array<std::pair<std::string_view, ParticleSpace>, 2> entries{
        {{"Local", ParticleSpace::Local}, {"World", ParticleSpace::World}}};
};

// `count` particles at `time` seconds into every emission cycle.
struct ParticleBurst {
    float time = 0;
    int count = 1;

    template <class V>
    void Fields(V& v) {
        v("time", time);
        v("count", count);
    }
};

struct Particle {
    Vec2 position;           // in the simulation space
    Vec2 velocity;           // units per second
    float age = 0;           // seconds
    float lifetime = 1;      // seconds
    float size = 1;          // at birth, before the size-over-life scale
    float rotation = 0;      // degrees
    float rotationSpeed = 0; // degrees per second
};

// A UI particle emitter, drawn as one quad (its picture, or a solid colour)
// per particle inside the UI's drawing order.
//
// Emission runs in cycles of `duration` seconds: `emissionRate` particles per
// second spread over the cycle plus the `bursts`; a looping system starts the
// next cycle at once, any other stops emitting at the end of its first.
// Particles live out their lifetime whatever emission does. Random starting
// values come from engine::Random, so a seeded run repeats exactly.
//
// Units are canvas units (y up); ranges are Vec2 {min, max}, drawn uniformly
// for each particle. Gravity accelerates towards -y of the simulation space.
// The graphic's colour multiplies every particle (so a fade of the system
// fades them all).
//
// Sorting: without an own order the particles draw in hierarchy order inside
// their parent's layer. SetSortingOrder (or an authored "sortingOrder") gives
// the object a UILayer with override sorting at that order (one already there
// is reused), so the particles draw as their own group like any other
// renderer with an order.
// That layer carries no hit-tester: graphics below it do not catch the
// pointer.
class ParticleSystem : public Graphic {
public:
    ParticleSystem();

    // ---- Authored
    float duration = 5;
    bool looping = true;
    bool playOnAwake = true;
    float emissionRate = 10;
    std::vector<ParticleBurst> bursts;
    Vec2 startLifetime{1, 1};
    Vec2 startSpeed{100, 100};
    Vec2 startSize{20, 20};
    Vec2 startRotation{0, 0};
    Vec2 rotationSpeed{0, 0};
    float gravity = 0;
    ParticleShape shape = ParticleShape::Point;
    float radius = 0;      // Circle
    Vec2 boxSize{0, 0};    // Box; a height of 0 makes a line
    Vec2 direction{0, 1};  // of travel; a zero vector means up
    float spreadAngle = 0; // full cone angle around the direction, degrees
    bool radial = false;   // travel away from the shape's centre instead
    Color startColor = Color::White();
    Color endColor = Color::White();
    Vec2 sizeOverLifetime{1, 1}; // size scale at birth and at death
    ParticleSpace simulationSpace = ParticleSpace::Local;
    int maxParticles = 1000;

    const std::shared_ptr<const Picture>& GetPicture() const { return picture; }
    void SetPicture(std::shared_ptr<const Picture> value) { picture = std::move(value); }

    // ---- Playback
    // Starts a new emission cycle unless it is emitting already; live
    // particles stay.
    void Play();
    // Ends emission; the live particles finish their lives unless `clear`.
    void Stop(bool clear = false);
    // Removes every live particle; emission goes on.
    void Clear();
    // Emits `count` particles now, playing or not (the cap still holds).
    void Emit(int count);
    // Emitting, or any particle still alive.
    bool IsPlaying() const { return emitting || !particles.empty(); }
    bool IsEmitting() const { return emitting; }
    // Seconds into the current emission cycle.
    double PlaybackTime() const { return cycleTime; }

    // Advances by `seconds` exactly as a frame does: live particles age and
    // move first, then the new ones of the interval are born (at age 0).
    void Simulate(float seconds);

    const std::vector<Particle>& Particles() const { return particles; }
    std::size_t ParticleCount() const { return particles.size(); }
    // As drawn: the colour and size over life, times the graphic's colour.
    Color ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

    // ---- Sorting
    int SortingOrder() const { return sortingOrder; }
    bool HasOwnSortingOrder() const { return overrideSorting; }
    void SetSortingOrder(int order);

    void AddDrawItems(const Affine2D& world, std::vector<DrawItem>& out) const override;
    void Fields(FieldBinder& b) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Emission(double seconds);
    void EmitOne(const Affine2D& world);
    void ApplySorting();

    std::shared_ptr<const Picture> picture;
    int sortingOrder = 0;
    bool overrideSorting = false;

    std::vector<Particle> particles;
    std::vector<bool> burstFired; // in the current cycle
    double cycleTime = 0;
    long long rateEmitted = 0; // in the current cycle
    bool emitting = false;
};

} // namespace engine
