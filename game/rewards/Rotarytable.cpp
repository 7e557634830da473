#include "game/rewards/Rotarytable.h"

#include <cmath>
#include <utility>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"

namespace {

// In [0, 360) whatever the sign.
double Normalised(double degrees) {
    double z = std::fmod(degrees, 360.0);
    if (z < 0) z += 360.0;
    return z >= 360.0 ? 0.0 : z;
}

} // namespace

void Rotarytable::Fields(engine::FieldBinder& b) {
    b("table", table);
    b("offset", offset);
    b("animationCurve", animationCurve);
    b("animTime", animTime);
}

void Rotarytable::Init(int sectors, std::vector<int> sectorAwards) {
    count = sectors > 0 ? sectors : 1;
    awards = std::move(sectorAwards);
    isPlaying = false;
    angle = 360.0f / static_cast<float>(count);
}

float Rotarytable::Rotation() const {
    const engine::SceneObject* wheel = table.Get();
    return wheel ? wheel->GetTransform().LocalRotation() : 0.0f;
}

void Rotarytable::SetRotation(double degrees) {
    if (engine::SceneObject* wheel = table.Get()) wheel->GetTransform().SetLocalRotation(static_cast<float>(degrees));
}

bool Rotarytable::Begin(std::function<void(int)> callback) {
    if (isPlaying) return false;
    time = 0;
    randomVal = static_cast<float>(engine::Random::Range(minSpeed, minSpeed + speedCount));
    action = std::move(callback);
    startRotation = Rotation();
    turned = 0;
    isPlaying = true;
    return true;
}

void Rotarytable::Update() {
    if (!isPlaying) return;
    const float before = time;
    time += engine::Time::DeltaTime();
    // The curve's exact area over the frame: the same stop at any frame rate.
    turned += randomVal * animationCurve.Integrate(before, time);
    SetRotation(startRotation - turned);
    if (time < animTime) return;
    isPlaying = false;
    const double z = Normalised(startRotation - turned);
    // Kept in one turn, so the angle never grows without bound.
    SetRotation(z);
    const int sector = StopSector(z, offset, angle, count);
    if (sector < 0 || static_cast<std::size_t>(sector) >= awards.size()) {
        engine::Log::Error("Rotarytable: sector " + std::to_string(sector) + " has no award");
        return;
    }
    if (auto stop = std::exchange(action, nullptr)) stop(awards[static_cast<std::size_t>(sector)]);
}

int Rotarytable::StopSector(double z, double offset, double angle, int count) {
    if (count <= 0 || !(angle > 0)) return 0;
    const long long raw = static_cast<long long>(std::ceil((offset + 360.0 - z) / angle));
    // A positive remainder: a negative offset must not give a negative index.
    const long long r = raw % count;
    return static_cast<int>(r < 0 ? r + count : r);
}

double Rotarytable::TurnFor(int speed) const {
    // A spin runs until the first frame at or past animTime; the shipped
    // curve is at rest by then, so the turn is the area up to animTime.
    return speed * animationCurve.Integrate(0, animTime);
}

std::vector<double> Rotarytable::SectorShares() const {
    std::vector<double> shares(static_cast<std::size_t>(count > 0 ? count : 1), 0.0);
    const double from = Rotation();
    for (int speed = minSpeed; speed < minSpeed + speedCount; ++speed) {
        const int sector = StopSector(Normalised(from - TurnFor(speed)), offset, angle, count);
        shares[static_cast<std::size_t>(sector)] += 1.0 / speedCount;
    }
    return shares;
}
