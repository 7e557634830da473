/*
 * Simulates and draws 2D particles. Each frame Update calls Simulate, which ages, moves and drops
 * the live particles, then runs Emission over the same interval. Emission works out how many
 * births are due from the rate and the bursts, and EmitOne gives each its random starting values.
 * AddDrawItems only reads the particles and turns them into quads. The place in the current cycle
 * is held by cycleTime, rateEmitted and burstFired, so a new cycle must reset all three.
 */
#include "engine/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UILayer.h"

namespace engine {
namespace {

constexpr float Pi = 3.14159265358979f;
// Frame steps summed in floating point land a hair off whole times.
constexpr double TimeSlack = 1e-6;
// A looping cycle shorter than this would spin the emission loop.
constexpr double ShortestLoop = 1e-3;

// A vector too short to have a usable direction gives the fallback, which also avoids dividing by
// zero.
Vec2 Normalized(Vec2 v, Vec2 fallback) {
    float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 1e-6f ? v * (1.0f / length) : fallback;
}

// Turns counter-clockwise with y up: {0, 1} by 90 degrees gives {-1, 0}.
Vec2 Rotated(Vec2 v, float degrees) {
    float rad = degrees * Pi / 180.0f;
    float cs = std::cos(rad), sn = std::sin(rad);
    return {v.x * cs - v.y * sn, v.x * sn + v.y * cs};
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

Color Lerp(Color a, Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

float Range(Vec2 range) { return Random::Range(range.x, range.y); }

// A lifetime of 0 counts as fully aged rather than dividing by zero.
float LifeFraction(const Particle& p) { return p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f; }

} // namespace

ParticleSystem::ParticleSystem() { raycastTarget = false; }

void ParticleSystem::Play() {
    if (emitting) return;
    emitting = true;
    cycleTime = 0;
    rateEmitted = 0;
    burstFired.assign(bursts.size(), false);
}

void ParticleSystem::Stop(bool clear) {
    emitting = false;
    if (clear) Clear();
}

void ParticleSystem::Clear() { particles.clear(); }

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    Affine2D world = GetTransform().WorldMatrix();
    for (int i = 0; i < count; ++i) EmitOne(world);
}

void ParticleSystem::Update() { Simulate(Time::DeltaTime()); }

void ParticleSystem::Simulate(float seconds) {
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!(seconds > 0)) return;
    for (Particle& p : particles) {
        p.age += seconds;
        // Velocity changes before position, so the path depends slightly on step size: from rest,
        // gravity 100 over 0.1 s gives velocity -10 and a move of -1.
        p.velocity.y -= gravity * seconds;
        p.position = p.position + p.velocity * seconds;
        p.rotation += p.rotationSpeed * seconds;
    }
    // Dead particles go before Emission runs, which frees their places under maxParticles for this
    // interval's births.
    std::erase_if(particles, [](const Particle& p) { return p.age >= p.lifetime; });
    Emission(seconds);
}

void ParticleSystem::Emission(double seconds) {
    if (!emitting) return;
    // A non-looping duration of 0 still makes one pass, firing the bursts at time 0 before
    // emission ends.
    double cycle = looping ? std::max<double>(duration, ShortestLoop) : std::max<double>(duration, 0);
    // Bursts may have been edited since Play.
    burstFired.resize(bursts.size(), false);
    Affine2D world = GetTransform().WorldMatrix();
    double remaining = seconds;
    // Each pass covers the interval up to the end of the cycle at most. With a duration of 1,
    // cycleTime 0.9 and 0.3 s to run, the first pass ends the cycle after 0.1 and the second
    // reaches 0.2 in the next.
    while (emitting) {
        double step = std::min(remaining, cycle - cycleTime);
        double end = cycleTime + step;
        if (emissionRate > 0) {
            // The total due is counted from the cycle's start, so fractions are not lost between
            // frames: at rate 10, time 0.25 gives 2 and time 0.3 gives 3. If the rate is lowered
            // mid-cycle, nothing comes out until the total passes rateEmitted again.
            auto due = static_cast<long long>(std::floor(static_cast<double>(emissionRate) * end + TimeSlack));
            for (; rateEmitted < due; ++rateEmitted) EmitOne(world);
        }
        for (std::size_t i = 0; i < bursts.size(); ++i) {
            // A burst timed past the cycle's length does not fire, because end stops at the cycle.
            if (burstFired[i] || bursts[i].time > end + TimeSlack) continue;
            burstFired[i] = true;
            for (int k = 0; k < bursts[i].count; ++k) EmitOne(world);
        }
        cycleTime = end;
        remaining -= step;
        if (cycleTime < cycle - TimeSlack) break;
        if (!looping) {
            cycleTime = cycle;
            emitting = false;
            break;
        }
        cycleTime = 0;
        rateEmitted = 0;
        burstFired.assign(bursts.size(), false);
        // When the interval ends right on the boundary, bursts at time 0 of the new cycle wait for
        // the next call.
        if (remaining <= 0) break;
    }
}

void ParticleSystem::EmitOne(const Affine2D& world) {
    // Births refused at the cap still count as emitted in Emission, so no backlog bursts out once
    // room appears. A negative cap is raised to 0 before the unsigned cast.
    if (particles.size() >= static_cast<std::size_t>(std::max(maxParticles, 0))) return;
    Particle p;
    // Always the same number of draws per particle, so a seed replays the
    // same particles whatever the values are.
    p.lifetime = Range(startLifetime);
    float speed = Range(startSpeed);
    p.size = Range(startSize);
    p.rotation = Range(startRotation);
    p.rotationSpeed = Range(rotationSpeed);

    Vec2 offset;
    switch (shape) {
    case ParticleShape::Point: break;
    case ParticleShape::Circle: {
        // Uniform over the disc, not bunched at its centre.
        float r = radius * std::sqrt(Random::Value());
        float angle = Random::Range(0.0f, 360.0f);
        offset = Rotated({r, 0}, angle);
        break;
    }
    case ParticleShape::Box:
        offset = {Random::Range(-boxSize.x / 2, boxSize.x / 2), Random::Range(-boxSize.y / 2, boxSize.y / 2)};
        break;
    }

    Vec2 heading;
    if (radial) {
        float angle = Random::Range(0.0f, 360.0f);
        // The random angle matters only when the offset is about zero, as for Point; otherwise the
        // particle heads straight outwards.
        heading = Normalized(offset, Rotated({0, 1}, angle));
    } else {
        heading = Normalized(direction, {0, 1});
    }
    heading = Rotated(heading, Random::Range(-spreadAngle / 2, spreadAngle / 2));

    if (simulationSpace == ParticleSpace::World) {
        p.position = world.Apply(offset);
        // Normalized again so that the node's scale does not change the particle's speed.
        heading = Normalized(world.ApplyVector(heading), heading);
    } else {
        p.position = offset;
    }
    p.velocity = heading * speed;
    particles.push_back(p);
}

Color ParticleSystem::ColorOf(const Particle& p) const {
    return Multiply(Lerp(startColor, endColor, LifeFraction(p)), DrawColor());
}

// With size 20 and a scale range of {1, 0}, a particle halfway through its life is drawn at 10.
float ParticleSystem::SizeOf(const Particle& p) const {
    return p.size * Lerp(sizeOverLifetime.x, sizeOverLifetime.y, LifeFraction(p));
}

void ParticleSystem::AddDrawItems(const Affine2D& world, std::vector<DrawItem>& out) const {
    for (const Particle& p : particles) {
        Color c = ColorOf(p);
        float size = SizeOf(p);
        if (c.a <= 0 || size <= 0) continue;
        DrawItem item;
        Affine2D placement = Affine2D::Compose(p.position, p.rotation, {1, 1});
        // World particles already hold canvas positions, so applying the node's matrix here would
        // move them twice.
        item.transform = simulationSpace == ParticleSpace::World ? placement : world * placement;
        item.rect = {{-size / 2, -size / 2}, {size, size}};
        item.color = c;
        item.picture = picture;
        out.push_back(std::move(item));
    }
}

void ParticleSystem::SetSortingOrder(int order) {
    sortingOrder = order;
    overrideSorting = true;
    ApplySorting();
}

void ParticleSystem::ApplySorting() {
    // Without an object yet the order is only stored; Awake calls this again.
    if (!overrideSorting || !GetGameObject()) return;
    auto* layer = GetGameObject()->GetComponent<UILayer>();
    if (!layer) layer = GetGameObject()->AddComponent<UILayer>();
    layer->overrideSorting = true;
    layer->sortingOrder = sortingOrder;
}

void ParticleSystem::Fields(FieldBinder& b) {
    Graphic::Fields(b);
    b("duration", duration);
    b("looping", looping);
    b("playOnAwake", playOnAwake);
    b("emissionRate", emissionRate);
    b("bursts", bursts);
    b("startLifetime", startLifetime);
    b("startSpeed", startSpeed);
    b("startSize", startSize);
    b("startRotation", startRotation);
    b("rotationSpeed", rotationSpeed);
    b("gravity", gravity);
    b("shape", shape);
    b("radius", radius);
    b("boxSize", boxSize);
    b("direction", direction);
    b("spreadAngle", spreadAngle);
    b("radial", radial);
    b("startColor", startColor);
    b("endColor", endColor);
    b("sizeOverLifetime", sizeOverLifetime);
    b("simulationSpace", simulationSpace);
    b("maxParticles", maxParticles);
    b("picture", picture);
    // An authored order is the system's own, as SetSortingOrder makes it.
    std::optional<int> order;
    b("sortingOrder", order);
    // Presence is tested, not the value, so an authored 0 counts as an own order.
    if (order) {
        sortingOrder = *order;
        overrideSorting = true;
    }
}

void ParticleSystem::Awake() {
    Graphic::Awake();
    ApplySorting();
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    // Shown again later, stale particles would pop up where they froze.
    Stop(true);
}

} // namespace engine
