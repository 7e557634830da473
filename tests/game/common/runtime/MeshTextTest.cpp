/*
 * Places a MeshText label in a test world, runs a frame and looks for its text among the items the
 * UI system drew. One test follows the anchor point through the item's rectangle and transform
 * back to the object's position; the other covers labels that must leave no item. Texts are set
 * before the frame is run, because the draw list is what that frame produced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UISystem.h"
#include "game/common/runtime/MeshText.h"
#include "support/TestWorld.h"

using KestinCommon::MeshText;

namespace {

class MeshTextTest : public ::testing::Test {
protected:
    MeshText* Place(engine::Vec3 position, float rotation) {
        engine::SceneObject* root = world.engine->GetScene().CreateObject("Scene");
        root->AddComponent<engine::Canvas>();
        engine::SceneObject* node = root->CreateChild("label");
        node->GetTransform().SetLocalPosition(position);
        node->GetTransform().SetLocalRotation(rotation);
        return node->AddComponent<MeshText>();
    }
    // Runs one frame, then returns the first text item whose first run equals the text, or null.
    // The pointer leads into the draw list, so the callers read it before they run another frame.
    const engine::DrawItem* Drawn(const std::string& text) {
        world.Frames(1);
        for (const engine::DrawItem& item : engine::UISystem::Current()->LastDrawList().items)
            if (item.kind == engine::DrawItem::Kind::Text && !item.runs.empty() && item.runs[0].text == text)
                return &item;
        return nullptr;
    }
    // Compares with a tolerance, since a quarter turn computed in floats need not give exact zeros
    // and ones.
    static void ExpectNear(engine::Vec2 got, engine::Vec2 want) {
        EXPECT_NEAR(got.x, want.x, 1e-3f);
        EXPECT_NEAR(got.y, want.y, 1e-3f);
    }

    testsupport::TestWorld world;
};

// The anchor's point of the text sits on the object's world position, and
// the text turns with the object.
TEST_F(MeshTextTest, DrawsItsTextAtItsWorldPositionByItsAnchor) {
    struct Case {
        engine::TextAlign anchor;
        float u, v; // the anchor's point within the text's box, 0..1 from the lower left
    };
    for (const Case& c : {Case{engine::TextAlign::MiddleCenter, 0.5f, 0.5f}, Case{engine::TextAlign::LowerLeft, 0, 0},
                          Case{engine::TextAlign::UpperRight, 1, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        MeshText* label = Place({120, -40, 0}, 90);
        label->SetText("+25");
        label->SetFontSize(30);
        label->SetAnchor(c.anchor);
        label->SetColor({1, 0.5f, 0, 1});
        const engine::DrawItem* item = Drawn("+25");
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->fontSize, 30);
        EXPECT_EQ(item->align, c.anchor);
        EXPECT_FALSE(item->wrap);
        EXPECT_EQ(item->runs[0].color, (engine::Color{1, 0.5f, 0, 1}));
        const engine::RectArea& r = item->rect;
        // With no width, the left, middle and right anchor points would share one x and the next
        // check could not tell them apart.
        EXPECT_GT(r.size.x, 0);
        // For MiddleCenter this is the middle of the box, for LowerLeft its min corner, for
        // UpperRight min plus size. Whichever it is, the transform must carry it to (120, -40).
        ExpectNear(item->transform.Apply({r.min.x + r.size.x * c.u, r.min.y + r.size.y * c.v}), {120, -40});
        // Turned a quarter: the text's reading direction runs up the screen.
        engine::Vec2 along = item->transform.ApplyVector({1, 0});
        ExpectNear(along, {0, 1});
        // Every case draws the same text and Drawn takes the first match, so this case's root is
        // switched off before the next label is placed.
        label->GetGameObject()->Parent()->SetActive(false);
    }
}

TEST_F(MeshTextTest, NothingToShowDrawsNothingAndItCatchesNoPointer) {
    MeshText* label = Place({0, 0, 0}, 0);
    EXPECT_EQ(Drawn(""), nullptr);
    label->SetText("hidden");
    // The text is set but its alpha is 0, which must leave no draw item at all rather than a
    // transparent one.
    label->SetColor({1, 1, 1, 0});
    EXPECT_EQ(Drawn("hidden"), nullptr);
    EXPECT_FALSE(label->RaycastTarget());
    EXPECT_FALSE(label->GetTransform().HasRect()) << "a scene text keeps its plain position";
}

} // namespace
