/*
 * Builds a scene object from a JSON template and checks that the authored values reach the live
 * skeleton and particle components, then that they play and draw. The fixture registers the effect
 * components, writes a small picture file into a temporary folder and points the asset store at
 * it. Parsing gives a TemplateAsset, Instantiate turns that into objects under the canvas, and one
 * frame afterwards shows the result in the draw list.
 */
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "FxTestSupport.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/fx/FxComponents.h"
#include "engine/ui/UILayer.h"

using namespace fxtest;
using engine::ParticleSystem;
using engine::SkeletonAnimation;

namespace {

class FxTemplateTest : public FxWorld {
protected:
    FxTemplateTest() {
        engine::RegisterFxComponents(registry);
        // Named after the running test, so that tests do not share a folder that the destructor
        // deletes.
        root = std::filesystem::temp_directory_path() /
               ("zavrel-fx-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The stream below creates the file but not its folders.
        std::filesystem::create_directories(root / "pictures");
        std::ofstream(root / "pictures" / "drop.png") << "not decoded here";
        // Any bytes will do: the test only needs the reference to arrive.
        engine.Assets().RegisterLoader<engine::Picture>({".png"}, [](const std::string&, const std::string& path) {
            auto picture = std::make_shared<engine::Picture>();
            picture->width = picture->height = 8;
            picture->path = path;
            return picture;
        });
        engine.Assets().SetRoot(root.string());
    }
    ~FxTemplateTest() override { std::filesystem::remove_all(root); }

    engine::ComponentRegistry registry;
    std::filesystem::path root;
};

TEST_F(FxTemplateTest, LooksWithEffectsAreBuiltFromTemplates) {
    auto asset = engine::TemplateAsset::FromJson(nlohmann::ordered_json::parse(R"({
      "name": "shuzi1",
      "components": [{"type": "SkeletonAnimation", "animationName": "daiji", "timeScale": 2,
                      "animations": [
                        {"name": "daiji", "duration": 1, "loop": true, "motion": "sway", "amplitude": 3, "frequency": 0.5},
                        {"name": "dianji", "duration": 0.3, "motion": "squash", "amplitude": 0.1}]}],
      "children": [{"name": "dianji", "components": [{
          "type": "ParticleSystem", "playOnAwake": false, "looping": false, "duration": 1, "emissionRate": 0,
          "bursts": [{"time": 0, "count": 8}], "startLifetime": [0.5, 0.8], "startSpeed": [40, 90],
          "startSize": [10, 16], "startRotation": [0, 90], "rotationSpeed": [-30, 30], "gravity": 200,
          "shape": "Circle", "radius": 30, "boxSize": [1, 2], "direction": [1, 0], "spreadAngle": 45, "radial": true,
          "simulationSpace": "World", "startColor": "#ffcc00", "endColor": "#ffcc0000",
          "sizeOverLifetime": [1, 0.2], "maxParticles": 50, "picture": "pictures/drop",
          "sortingOrder": 7, "color": "#ffffff80", "raycastTarget": false}]}]
    })"),
                                                 "templates/shuzi1.json");
    engine::SceneObject* look = engine::Instantiate(*asset, scene(), canvas, registry, engine.Assets());

    auto* skeleton = look->GetComponent<SkeletonAnimation>();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->ClassName(), "SkeletonAnimation");
    ASSERT_EQ(skeleton->animations.size(), 2u);
    EXPECT_EQ(skeleton->animations[1].motion, "squash");
    // The second clip gives no loop key, so it falls back to false.
    EXPECT_FALSE(skeleton->animations[1].loop);
    EXPECT_EQ(skeleton->TimeScale(), 2);

    auto* ps = look->Find("dianji")->GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_EQ(ps->shape, engine::ParticleShape::Circle);
    EXPECT_EQ(ps->simulationSpace, engine::ParticleSpace::World);
    ASSERT_EQ(ps->bursts.size(), 1u);
    EXPECT_EQ(ps->bursts[0].count, 8);
    EXPECT_EQ(ps->startLifetime, (engine::Vec2{0.5f, 0.8f}));
    // The last two of eight hex digits are alpha, 00 here; the start colour has only six digits
    // and is opaque.
    EXPECT_EQ(ps->endColor.a, 0);
    EXPECT_EQ(ps->maxParticles, 50);
    ASSERT_NE(ps->GetPicture(), nullptr);
    // The template names the picture without an extension; the loaded path carries the .png.
    EXPECT_EQ(ps->GetPicture()->path, "pictures/drop.png");
    auto* layer = ps->GetGameObject()->GetComponent<engine::UILayer>();
    ASSERT_NE(layer, nullptr) << "an authored order gets its drawing layer";
    EXPECT_TRUE(layer->overrideSorting);
    EXPECT_EQ(layer->sortingOrder, 7);

    // Needed because playOnAwake is false; the skeleton starts by itself on the first frame.
    ps->Play();
    Frames(1);
    EXPECT_EQ(skeleton->CurrentAnimationName(), "daiji");
    // The rate is 0, so only the burst of 8 counts, and the shortest lifetime of 0.5 s keeps them
    // alive past this frame.
    EXPECT_EQ(ps->ParticleCount(), 8u);
    ASSERT_EQ(Drawn().size(), 8u);
    for (const auto& item : Drawn()) {
        EXPECT_EQ(item.picture, ps->GetPicture());
        // Tint alpha 0x80 is 128 / 255, about 0.502, times a particle alpha that starts at 1 and
        // fades to 0. The tolerance only fits particles drawn at birth: a full 1/60 s of a 0.5 s
        // life would already cost about 0.017.
        EXPECT_NEAR(item.color.a, 0.5f, 0.01f);
    }
}

} // namespace
