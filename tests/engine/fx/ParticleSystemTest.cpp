/*
 * Checks the particle emitter through its public state and through what gets drawn: when particles
 * are born and die, how they move, fade and shrink, and where they land in the drawing order. Most
 * tests take a stopped Emitter, set the few values they care about, start it with Play or fire it
 * with Emit, and run frames at 1/60 s. Expected numbers follow from frames / 60 seconds.
 */
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "FxTestSupport.h"
#include "engine/core/Random.h"
#include "engine/ui/Image.h"
#include "engine/ui/UILayer.h"

using namespace fxtest;
using engine::Color;
using engine::ParticleShape;
using engine::ParticleSpace;
using engine::ParticleSystem;
using engine::Vec2;

namespace {

class ParticleSystemTest : public FxWorld {};

TEST_F(ParticleSystemTest, RateEmissionSpreadsOverTheSecond) {
    ParticleSystem* ps = Emitter();
    ps->emissionRate = 10;
    ps->Play();
    // Half a second at 10 per second gives 5, and a full second 10. The first and last are then
    // born about 0.9 s apart, which is why the age gap below must exceed 0.8.
    Frames(30);
    EXPECT_EQ(ps->ParticleCount(), 5u);
    Frames(30);
    EXPECT_EQ(ps->ParticleCount(), 10u);
    // Born one after another, never all in one frame.
    EXPECT_GT(ps->Particles().front().age, ps->Particles().back().age + 0.8f);
}

TEST_F(ParticleSystemTest, BurstsFireAtTheirTimeOncePerCycle) {
    ParticleSystem* ps = Emitter();
    ps->duration = 1;
    ps->looping = false;
    ps->bursts = {{0, 12}, {0.5f, 3}};
    ps->Play();
    Frames(1);
    EXPECT_EQ(ps->ParticleCount(), 12u);
    // 29 frames are 0.483 s, just before the second burst at 0.5 s; two more reach 0.517 s. The
    // next 60 run past the 1 s duration, where a looping system would have fired the first burst
    // again.
    Frames(28);
    EXPECT_EQ(ps->ParticleCount(), 12u);
    Frames(2);
    EXPECT_EQ(ps->ParticleCount(), 15u);
    Frames(60);
    EXPECT_EQ(ps->ParticleCount(), 15u) << "a one-shot system does not fire again";
    EXPECT_FALSE(ps->IsEmitting());

    ParticleSystem* loop = Emitter("loop");
    loop->duration = 1;
    loop->bursts = {{0, 4}};
    loop->Play();
    // 60 frames fill the first cycle and one more enters the second, so the burst of 4 fires
    // twice. Looping is left at its default.
    Frames(61);
    EXPECT_EQ(loop->ParticleCount(), 8u) << "the second cycle bursts again";
}

TEST_F(ParticleSystemTest, PlayWhileEmittingDoesNotRestartTheCycle) {
    // The tree plays its tap burst on every tap.
    ParticleSystem* ps = Emitter();
    ps->duration = 0.5f;
    ps->looping = false;
    ps->bursts = {{0, 5}};
    ps->Play();
    // The cycle lasts 0.5 s, or 30 frames. The second Play comes at frame 10 and must not fire the
    // burst again; by frame 35 the cycle is over and the third Play starts a new one, giving 5 +
    // 5.
    Frames(10);
    ps->Play();
    Frames(10);
    EXPECT_EQ(ps->ParticleCount(), 5u);
    Frames(15);
    ASSERT_FALSE(ps->IsEmitting());
    ps->Play();
    Frames(1);
    EXPECT_EQ(ps->ParticleCount(), 10u) << "after its cycle a new Play bursts again, old particles kept";
}

TEST_F(ParticleSystemTest, ParticlesDieAtTheEndOfTheirLifetime) {
    ParticleSystem* ps = Emitter();
    ps->startLifetime = {0.5f, 0.5f};
    // Emit works without Play. At 29 frames (0.483 s) the 0.5 s particles still live, at 31 (0.517
    // s) they are gone.
    ps->Emit(5);
    Frames(29);
    EXPECT_EQ(ps->ParticleCount(), 5u);
    Frames(2);
    EXPECT_EQ(ps->ParticleCount(), 0u);

    // Drawn lifetimes are each particle's own.
    ps->startLifetime = {0.2f, 1.0f};
    ps->Emit(50);
    std::vector<std::size_t> counts;
    for (int i = 0; i < 62; ++i) {
        Frames(1);
        counts.push_back(ps->ParticleCount());
    }
    // Index i holds the count after i + 1 frames. After 11 frames (0.183 s) even the shortest life
    // of 0.2 s is not over, after 31 (0.517 s) some have died and some not, and after 62 (1.03 s)
    // none can be left.
    EXPECT_EQ(counts[10], 50u);
    EXPECT_GT(counts[30], 0u);
    EXPECT_LT(counts[30], 50u);
    EXPECT_EQ(counts.back(), 0u);
}

TEST_F(ParticleSystemTest, GravityPullsParticlesDown) {
    ParticleSystem* ps = Emitter();
    ps->gravity = 600;
    ps->direction = {1, 0};
    ps->startSpeed = {100, 100};
    ps->Emit(1);
    float lastY = ps->Particles()[0].position.y;
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        float y = ps->Particles()[0].position.y;
        ASSERT_LT(y, lastY) << "frame " << i;
        lastY = y;
    }
    // Half a second: g t^2 / 2 = 75 down, 50 along.
    const engine::Particle& p = ps->Particles()[0];
    // The tolerance of 5 leaves room for stepping frame by frame: adding gravity before the move
    // gives 600 / 3600 * (1 + ... + 30) = 77.5 rather than 75.
    EXPECT_NEAR(p.position.y, -75, 5);
    EXPECT_NEAR(p.position.x, 50, 0.01);
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_NEAR(Centre(Drawn()[0]).y, p.position.y, 1e-3) << "drawn where it is";
}

TEST_F(ParticleSystemTest, ColourAndSizeFollowTheLifeAtHalfLife) {
    ParticleSystem* ps = Emitter();
    ps->startLifetime = {1, 1};
    ps->startSize = {40, 40};
    ps->startColor = {1, 0, 0, 1};
    ps->endColor = {0, 0, 1, 0};
    ps->sizeOverLifetime = {1, 0};
    ps->SetColor({1, 1, 1, 0.5f});
    ps->Emit(1);
    // Half of the 1 s life: red and blue meet at 0.5, the particle's alpha of 0.5 times the
    // graphic's 0.5 makes 0.25, and size is 40 * 0.5 = 20.
    Frames(30);
    ASSERT_EQ(Drawn().size(), 1u);
    const engine::DrawItem& item = Drawn()[0];
    EXPECT_NEAR(item.color.r, 0.5f, 0.01f);
    EXPECT_NEAR(item.color.g, 0.0f, 0.01f);
    EXPECT_NEAR(item.color.b, 0.5f, 0.01f);
    EXPECT_NEAR(item.color.a, 0.25f, 0.01f) << "the graphic's colour multiplies the particle's";
    EXPECT_NEAR(item.rect.size.x, 20, 0.5f);
    EXPECT_NEAR(item.rect.size.y, 20, 0.5f);
    EXPECT_EQ(item.picture, nullptr);

    auto picture = std::make_shared<engine::Picture>();
    ps->SetPicture(picture);
    Frames(1);
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_EQ(Drawn()[0].picture, picture);
}

TEST_F(ParticleSystemTest, StopLetsLiveParticlesFinish) {
    ParticleSystem* ps = Emitter();
    ps->emissionRate = 20;
    ps->startLifetime = {0.5f, 0.5f};
    ps->Play();
    Frames(30);
    // Ends emission only: IsEmitting turns false at once, while IsPlaying holds until the last
    // particle dies. At 20 per second one is born every third frame, so the youngest is about new
    // here and lives some 30 frames, hence the bounds 29 and 31.
    ps->Stop();
    std::size_t atStop = ps->ParticleCount();
    ASSERT_GT(atStop, 0u);
    EXPECT_FALSE(ps->IsEmitting());
    EXPECT_TRUE(ps->IsPlaying());
    int framesToEmpty = 0;
    // The limit of 120 frames keeps a system that never empties from hanging the test.
    while (ps->IsPlaying() && framesToEmpty < 120) {
        Frames(1);
        ++framesToEmpty;
        ASSERT_LE(ps->ParticleCount(), atStop) << "nothing new after Stop";
    }
    EXPECT_EQ(ps->ParticleCount(), 0u);
    EXPECT_LE(framesToEmpty, 31);
    EXPECT_GE(framesToEmpty, 29);

    ps->Play();
    Frames(10);
    ASSERT_GT(ps->ParticleCount(), 0u);
    ps->Stop(true);
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_EQ(ps->ParticleCount(), 0u);
}

TEST_F(ParticleSystemTest, ClearRemovesParticlesButEmissionGoesOn) {
    ParticleSystem* ps = Emitter();
    // One particle per frame, so after Clear the counts 1 and then 1 + 10 show that emission kept
    // its pace.
    ps->emissionRate = 60;
    ps->Play();
    Frames(30);
    ps->Clear();
    EXPECT_EQ(ps->ParticleCount(), 0u);
    EXPECT_TRUE(ps->IsEmitting());
    Frames(1);
    EXPECT_EQ(Drawn().size(), 1u);
    Frames(10);
    EXPECT_EQ(ps->ParticleCount(), 11u);
}

TEST_F(ParticleSystemTest, MaxParticlesCapsRateBurstAndEmit) {
    ParticleSystem* ps = Emitter();
    ps->maxParticles = 25;
    ps->emissionRate = 1000;
    ps->bursts = {{0, 100}};
    ps->Play();
    Frames(60);
    // The burst of 100 and the rate of 1000 would each pass the cap alone.
    EXPECT_EQ(ps->ParticleCount(), 25u);
    ps->Emit(10);
    EXPECT_EQ(ps->ParticleCount(), 25u);
    Frames(1);
    EXPECT_EQ(Drawn().size(), 25u);
}

TEST_F(ParticleSystemTest, SameSeedSameParticles) {
    auto run = [](std::uint32_t seed) {
        // A fresh engine for each run, so that no particles carry over. The fixture's own engine
        // is not stepped meanwhile.
        engine::Engine e;
        engine::SceneObject* c = e.GetScene().CreateObject("Canvas");
        c->AddComponent<engine::Canvas>();
        auto* ps = e.GetScene().CreateObject("fx", c)->AddComponent<ParticleSystem>();
        ps->Stop(true);
        ps->shape = ParticleShape::Circle;
        ps->radius = 40;
        ps->startSpeed = {50, 300};
        ps->startLifetime = {0.5f, 2};
        ps->startSize = {5, 30};
        ps->spreadAngle = 90;
        ps->emissionRate = 30;
        // Seeded after setup and just before Play, since the generator is shared and an earlier
        // draw would shift the sequence.
        engine::Random::InitState(seed);
        ps->Play();
        for (int i = 0; i < 60; ++i) e.Step(frame);
        std::vector<float> out;
        for (const auto& p : ps->Particles()) out.insert(out.end(), {p.position.x, p.position.y, p.size, p.lifetime});
        return out;
    };
    auto first = run(42);
    // Two empty lists would also compare equal.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(run(42), first);
    EXPECT_NE(run(43), first);
}

TEST_F(ParticleSystemTest, ShapesPlaceAndAimNewParticles) {
    // The rain: a line across the top, falling.
    ParticleSystem* rain = Emitter("rain");
    rain->shape = ParticleShape::Box;
    rain->boxSize = {720, 0};
    rain->direction = {0, -1};
    rain->startSpeed = {800, 800};
    rain->Emit(200);
    float lo = 1e9f, hi = -1e9f;
    for (const auto& p : rain->Particles()) {
        ASSERT_EQ(p.position.y, 0);
        // A box 720 wide is centred on the node, so x lies within 360 either way and zero height
        // pins y to 0. With 200 particles the spread must also reach past 300 on both sides, which
        // catches clustering in the middle.
        ASSERT_LE(std::fabs(p.position.x), 360.0f);
        EXPECT_NEAR(p.velocity.x, 0, 1e-3);
        EXPECT_NEAR(p.velocity.y, -800, 1e-3);
        lo = std::min(lo, p.position.x);
        hi = std::max(hi, p.position.x);
    }
    EXPECT_LT(lo, -300);
    EXPECT_GT(hi, 300);

    // A tap burst: out of a ring in every direction.
    ParticleSystem* burst = Emitter("burst");
    burst->shape = ParticleShape::Circle;
    burst->radius = 50;
    burst->radial = true;
    burst->startSpeed = {100, 100};
    burst->Emit(200);
    bool left = false, right = false, up = false, down = false;
    for (const auto& p : burst->Particles()) {
        float r = std::hypot(p.position.x, p.position.y);
        ASSERT_LE(r, 50.001f);
        // Next to the centre the outward direction is poorly defined, so those particles are
        // skipped.
        if (r > 1) {
            // Heading away from the centre.
            float cross = p.position.x * p.velocity.y - p.position.y * p.velocity.x;
            // Zero when velocity is parallel to the offset from the centre. That alone would also
            // accept inward motion, which the positive dot product below rules out.
            EXPECT_NEAR(cross / r, 0, 0.01f);
            EXPECT_GT(p.position.x * p.velocity.x + p.position.y * p.velocity.y, 0);
        }
        // At speed 100 a component beyond 70 means heading within about 45 degrees of that axis,
        // so the four flags together cover the directions around the circle.
        left |= p.velocity.x < -70;
        right |= p.velocity.x > 70;
        up |= p.velocity.y > 70;
        down |= p.velocity.y < -70;
    }
    EXPECT_TRUE(left && right && up && down);

    // A cone around the direction.
    ParticleSystem* cone = Emitter("cone");
    cone->direction = {1, 0};
    cone->spreadAngle = 60;
    cone->startSpeed = {10, 10};
    cone->Emit(200);
    for (const auto& p : cone->Particles()) {
        float angle = std::atan2(p.velocity.y, p.velocity.x) * 180 / 3.14159265f;
        // spreadAngle is the full width of the cone: 60 gives 30 degrees to either side of the
        // direction.
        ASSERT_LE(std::fabs(angle), 30.01f);
    }
}

TEST_F(ParticleSystemTest, LocalParticlesFollowTheNodeWorldOnesStay) {
    engine::SceneObject* holder = scene().CreateObject("holder", canvas);
    ParticleSystem* local = Emitter("local", holder);
    ParticleSystem* world = Emitter("world", holder);
    world->simulationSpace = ParticleSpace::World;
    holder->GetTransform().SetLocalPosition({100, 200, 0});
    holder->GetTransform().SetLocalRotation(90);
    world->direction = {1, 0};
    world->startSpeed = {60, 60};
    // Emitted after the holder is placed and turned. The 90 degree turn points the world
    // particle's x axis up, and 60 units per second move it by 1 each frame: y is 201, then 202.
    local->Emit(1);
    world->Emit(1);
    Frames(1);
    ASSERT_EQ(Drawn().size(), 2u);
    EXPECT_NEAR(Centre(Drawn()[0]).x, 100, 1e-3);
    EXPECT_NEAR(Centre(Drawn()[0]).y, 200, 1e-3);
    // Born at the node, heading along its rotated x axis (canvas up).
    EXPECT_NEAR(Centre(Drawn()[1]).x, 100, 1e-3);
    EXPECT_NEAR(Centre(Drawn()[1]).y, 201, 1e-3);

    holder->GetTransform().SetLocalPosition({-100, 0, 0});
    Frames(1);
    ASSERT_EQ(Drawn().size(), 2u);
    EXPECT_NEAR(Centre(Drawn()[0]).x, -100, 1e-3);
    EXPECT_NEAR(Centre(Drawn()[0]).y, 0, 1e-3);
    EXPECT_NEAR(Centre(Drawn()[1]).x, 100, 1e-3);
    EXPECT_NEAR(Centre(Drawn()[1]).y, 202, 1e-3);
}

TEST_F(ParticleSystemTest, SortingOrderLiftsParticlesOutOfTheHierarchyOrder) {
    auto image = [&](const char* name) {
        engine::SceneObject* o = scene().CreateObject(name, canvas);
        auto* img = o->AddComponent<engine::Image>();
        img->SetColor({0, 1, 0, 1});
        return o;
    };
    image("below");
    ParticleSystem* ps = Emitter();
    // The same colour at both ends stays pure red for life, so isParticle can compare exactly and
    // tell the particles from the green images.
    ps->startColor = ps->endColor = {1, 0, 0, 1};
    engine::SceneObject* above = image("above");
    auto* layer = above->AddComponent<engine::UILayer>();
    layer->overrideSorting = true;
    // Orders 5 and 2, set on the particles below, fall on either side of this 3.
    layer->sortingOrder = 3;
    ps->Emit(2);
    Frames(1);
    auto isParticle = [](const engine::DrawItem& item) { return item.color == Color{1, 0, 0, 1}; };
    auto order = [&] {
        std::vector<bool> out;
        for (const auto& item : Drawn()) out.push_back(isParticle(item));
        return out;
    };
    EXPECT_EQ(order(), (std::vector<bool>{false, true, true, false})) << "in hierarchy order by default";
    EXPECT_FALSE(ps->HasOwnSortingOrder());

    ps->SetSortingOrder(ps->SortingOrder() + 5);
    Frames(1);
    EXPECT_EQ(order(), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(ps->SortingOrder(), 5);
    auto* own = ps->GetGameObject()->GetComponent<engine::UILayer>();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->overrideSorting);
    EXPECT_EQ(own->sortingOrder, 5);

    ps->SetSortingOrder(2);
    Frames(1);
    EXPECT_EQ(order(), (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(ps->GetGameObject()->GetComponents<engine::UILayer>().size(), 1u) << "its layer is reused";
}

TEST_F(ParticleSystemTest, PlayOnAwakeStartsWhenShownAndHidingClears) {
    engine::SceneObject* o = scene().CreateObject("fx", canvas);
    // Added directly, since Emitter would stop it. 30 frames giving 5 particles reflects the
    // default rate.
    auto* ps = o->AddComponent<ParticleSystem>();
    EXPECT_TRUE(ps->IsEmitting());
    EXPECT_FALSE(ps->RaycastTarget());
    Frames(30);
    EXPECT_EQ(ps->ParticleCount(), 5u);
    o->SetActive(false);
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_EQ(ps->ParticleCount(), 0u);
    o->SetActive(true);
    EXPECT_TRUE(ps->IsEmitting());
    EXPECT_EQ(ps->PlaybackTime(), 0);

    engine::SceneObject* quiet = scene().CreateObject("quiet", canvas);
    // Hidden first, so that playOnAwake can be cleared before the system gets its chance to start.
    quiet->SetActive(false);
    auto* idle = quiet->AddComponent<ParticleSystem>();
    idle->playOnAwake = false;
    quiet->SetActive(true);
    Frames(30);
    EXPECT_FALSE(idle->IsPlaying());
}

TEST_F(ParticleSystemTest, ZeroLengthCyclesNeitherHangNorRepeatEndlessly) {
    ParticleSystem* once = Emitter("once");
    once->duration = 0;
    once->looping = false;
    once->emissionRate = 100;
    once->bursts = {{0, 3}};
    once->Play();
    Frames(5);
    // A cycle of no length gives the rate no time to emit, so 100 per second adds nothing to the
    // burst of 3.
    EXPECT_EQ(once->ParticleCount(), 3u);
    EXPECT_FALSE(once->IsEmitting());

    ParticleSystem* loop = Emitter("loop");
    loop->duration = 0;
    loop->bursts = {{0, 1}};
    // Raised far above the bound checked below, so that the cap cannot hide a runaway loop.
    loop->maxParticles = 100000;
    loop->Play();
    Frames(2);
    EXPECT_TRUE(loop->IsEmitting());
    EXPECT_LT(loop->ParticleCount(), 100u);
}

} // namespace
