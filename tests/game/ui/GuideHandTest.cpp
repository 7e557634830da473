/*
 * Plays the tutorial by pressing where the guide hand's fingertip is, at several window shapes,
 * and checks at every step that the lit control can be reached and seen. The table of steps drives
 * one loop: wait for the hand, compare boxes, check the draw order, compare rendered pixels, then
 * press, which brings up the next step. Boxes and fingertip are in canvas units, the rendered
 * pictures in window pixels. Two more tests change the window's shape under a step and measure the
 * tip marker against the decoded picture of the hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/Math.h"
#include "engine/platform/sdl/OffscreenRenderer.h"
#include "engine/platform/sdl/PictureLoader.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/UISystem.h"
#include "game/ui/GuideManager.h"
#include "support/GameWorld.h"
#include "support/TestWorld.h"

namespace {

using engine::SceneObject;
using engine::Vec2;
using Rgba = engine::OffscreenRenderer::Rgba;

struct Shape {
    // Ends up in the test's name and in screenshot file names, so it has to be unique and made of
    // letters, digits or underscores.
    const char* name;
    Vec2 screen;
};

// GoogleTest finds this by its name and argument type; without it a parameter would be printed as
// raw bytes.
void PrintTo(const Shape& s, std::ostream* out) { *out << s.name; }

// One tutorial step as the player meets it: the control the guide lights,
// the art that must show through the dimming with it, and how many presses
// at the fingertip the step asks for.
struct Step {
    GuideState state;
    const char* target;
    const char* art;
    int presses = 1;
};

constexpr const char* tree = "UIRoot/BackgroundUI/ScenceUI/scence/ScenceTree";
// The order is that of the tutorial: the test asserts each state in turn, and a step is reached
// through the presses of those before it. The ten presses on the tree bring the offer whose window
// the getMoney step points into.
const std::vector<Step> steps{
    {GuideState::checkday, "DailyCheckWindow//checkDayBtn", "DailyCheckWindow//checkDayBtn"},
    // The tap area is clear: the tree behind it is what must show.
    {GuideState::clickTree, "MainUIWindow//btn_Click", tree, 10},
    {GuideState::getMoney, "PrizeWindow//collectNoAd", "PrizeWindow//collectNoAd"},
    {GuideState::uplevelTree, "MainUIWindow//btn_UpLevelClick", "MainUIWindow//btn_UpLevelClick"},
    {GuideState::clickCashOut, "UIRoot/StaticUI/MoneyWindow/cashOut", "UIRoot/StaticUI/MoneyWindow/cashOut"},
    {GuideState::clickPCard, "CashOutWindow//chooseCardsParent/paypal", "CashOutWindow//chooseCardsParent/paypal"},
    {GuideState::redeem, "CashOutWindow//redeemUI/list/content/item0/stateNone/RedeemBtn",
     "CashOutWindow//redeemUI/list/content/item0/stateNone/RedeemBtn"},
    {GuideState::end, "MainUIWindow//btn_Click", tree},
};

struct Box {
    Vec2 min, max;
    // A positive inset shrinks the box on every side: 0 to 100 with an inset of 8 takes 8 to 92.
    // With no inset the edges count as inside.
    bool Contains(Vec2 p, float inset = 0) const {
        return p.x >= min.x + inset && p.x <= max.x - inset && p.y >= min.y + inset && p.y <= max.y - inset;
    }
    bool Inside(const Box& outer) const {
        // Half a unit of slack on each side absorbs rounding in the transforms, so a box flush
        // with the screen passes.
        return min.x >= outer.min.x - 0.5f && min.y >= outer.min.y - 0.5f && max.x <= outer.max.x + 0.5f &&
               max.y <= outer.max.y + 0.5f;
    }
    bool Overlaps(const Box& o) const {
        // Strict comparisons: boxes that merely touch, such as 0 to 10 and 10 to 20, do not
        // overlap.
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
};

// The node's rectangle in canvas units.
Box BoxOf(SceneObject* node) {
    const engine::Transform& t = node->GetTransform();
    const engine::RectArea r = t.Rect();
    Box box{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    // All four corners are needed because a rotated node can have its extremes at any of them; the
    // result is then the upright box around it.
    for (Vec2 corner : {r.min, r.Max(), Vec2{r.min.x, r.Max().y}, Vec2{r.Max().x, r.min.y}}) {
        const Vec2 p = t.TransformPoint(corner);
        box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
        box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
    }
    return box;
}

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Str(Vec2 v) { return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")"; }
std::string Str(const Box& b) { return Str(b.min) + "-" + Str(b.max); }

bool Under(SceneObject* node, SceneObject* root) {
    // A node counts as under itself, and a null node is under nothing.
    for (SceneObject* at = node; at; at = at->Parent())
        if (at == root) return true;
    return false;
}

// A new player's whole tutorial, played by pressing where the hand's
// fingertip is, in a window of one shape. Set ZAVREL_GUIDE_SHOTS to a
// folder to keep a picture of every step.
class GuideHandAtShape : public ::testing::TestWithParam<Shape> {
protected:
    engine::UISystem& Ui() { return engine::UISystem::Of(*game.world.engine); }
    GuideManager& Guide() { return GuideManager::Instance(); }
    SceneObject* Overlay() { return game.Root().guideHandRoot.Get(); }

    // Frames until the guide's hand sits on `target`, then until the opening
    // animations are over; false when the step never shows.
    bool WaitForHandOn(const std::string& target) {
        // At most 300 frames, about 5 s. The target is looked up afresh in each, since its window
        // may not be there yet.
        for (int i = 0; i < 300; ++i) {
            SceneObject* node = game.Find(target);
            SceneObject* hand = Guide().Hand();
            // The guide must name this very node as its target, and the hand must be its child and
            // visible; a hand still on the last step's control does not count.
            if (node && GuideManager::guiding && Guide().CurrentTarget() == node && hand && hand->Parent() == node &&
                hand->ActiveInHierarchy()) {
                game.Seconds(1);
                return true;
            }
            game.Frames(1);
        }
        return false;
    }

    // Every graphic of `art` is drawn over the dimming; at least one is drawn.
    void ExpectDrawnOverTheMask(SceneObject* art) {
        SceneObject* mask = Overlay()->Find("bg");
        ASSERT_TRUE(mask);
        const std::vector<engine::DrawEntry> order = Ui().CollectDrawOrder();
        auto maskAt = std::find_if(order.begin(), order.end(),
                                   [&](const engine::DrawEntry& e) { return e.graphic->GetGameObject() == mask; });
        ASSERT_NE(maskAt, order.end()) << "the dimming is not drawn";
        int drawn = 0;
        for (auto e = order.begin(); e != order.end(); ++e) {
            SceneObject* owner = e->graphic->GetGameObject();
            // The hand is a child of the target, so its own graphics would otherwise be taken for
            // part of the art.
            if (!Under(owner, art) || Under(owner, Guide().Hand())) continue;
            ++drawn;
            // The list runs from back to front, so a later place means drawn on top.
            EXPECT_GT(e, maskAt) << owner->Path() << " is dimmed with the rest of the screen";
        }
        EXPECT_GT(drawn, 0) << art->Path() << " draws nothing";
    }

    // Draws the frame as it stands at the window's own size.
    std::vector<Rgba> Draw(engine::OffscreenRenderer& renderer) {
        // The last list may predate a graphic being switched on or off, so it is built anew before
        // each picture.
        Ui().BuildDrawList();
        renderer.Render(Ui().LastDrawList());
        const Vec2 screen = GetParam().screen;
        std::vector<Rgba> pixels;
        pixels.reserve(static_cast<std::size_t>(screen.x * screen.y));
        for (int y = 0; y < static_cast<int>(screen.y); ++y)
            for (int x = 0; x < static_cast<int>(screen.x); ++x) pixels.push_back(renderer.PixelAt(x, y));
        return pixels;
    }
    // Switches the graphics under `node` off or on, but those under `keep`.
    static void Show(SceneObject* node, bool on, SceneObject* keep = nullptr) {
        for (engine::Graphic* g : node->GetComponentsInChildren<engine::Graphic>())
            if (!keep || !Under(g->GetGameObject(), keep)) g->SetEnabled(on);
    }

    // What the player sees of the lit art: its pixels are there, the
    // dimming leaves them as they are, and the step's text hides none.
    void ExpectArtInSight(const Step& step) {
        const Vec2 screen = GetParam().screen;
        engine::OffscreenRenderer renderer(static_cast<int>(screen.x), static_cast<int>(screen.y));
        ASSERT_TRUE(renderer.Ok());
        SceneObject* art = game.Find(step.art);
        SceneObject* info = Guide().Hand()->Find("info");
        auto* mask = Overlay()->Find("bg")->GetComponent<engine::Image>();
        // Four pictures of one moment: everything; without the text; without text and dimming;
        // without text and art but dimmed. No frame runs between them, so pixels differ by what
        // was switched and not by animation.
        const std::vector<Rgba> shown = Draw(renderer);
        SaveScreenshot(renderer, step);
        Show(info, false);
        const std::vector<Rgba> withArt = Draw(renderer);
        mask->SetEnabled(false);
        const std::vector<Rgba> undimmed = Draw(renderer);
        mask->SetEnabled(true);
        // The hand hangs under the control, so it is kept on; switched off too, its pixels would
        // be counted as art.
        Show(art, false, Guide().Hand());
        const std::vector<Rgba> withoutArt = Draw(renderer);
        Show(art, true, Guide().Hand());
        Show(info, true);
        // The last list was built without the art and the text; this brings it back in line with
        // the restored graphics.
        Ui().BuildDrawList();

        auto light = [](Rgba p) { return static_cast<double>(p.r) + p.g + p.b; };
        int artPixels = 0, hidden = 0;
        double lit = 0, bare = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            // A pixel belongs to the art if taking the art away changes it.
            if (withArt[i] == withoutArt[i]) continue;
            ++artPixels;
            // Light is summed over the art's pixels with and without the dimming. For 600 against
            // 640 the ratio is 0.94 and passes; a dimmed 340 against 640 gives 0.53 and fails.
            lit += light(withArt[i]);
            bare += light(undimmed[i]);
            if (shown[i] != withArt[i]) ++hidden;
        }
        EXPECT_GT(artPixels, 0) << "nothing of " << step.art << " shows";
        // Only the soft edges and shadows, where the dimmed screen shows
        // through, lose light (up to a tenth on a small button); a dimmed
        // picture loses nearly half.
        EXPECT_GT(lit, 0.85 * bare) << step.art << " keeps " << lit / bare << " of its light";
        EXPECT_EQ(hidden, 0) << "of " << artPixels << " pixels of " << step.art << " under the text";
    }

    void SaveScreenshot(engine::OffscreenRenderer& renderer, const Step& step) {
        const char* folder = std::getenv("ZAVREL_GUIDE_SHOTS");
        if (!folder || !*folder) return;
        std::filesystem::create_directories(folder);
        // Shape, state number and last part of the target's path. The state is needed because the
        // clickTree and end steps both point at btn_Click.
        const std::string name = std::string(GetParam().name) + "-" + std::to_string(static_cast<int>(step.state)) +
                                 "-" + std::filesystem::path(step.target).filename().string() + ".png";
        EXPECT_TRUE(renderer.SaveScreenshot((std::filesystem::path(folder) / name).string()));
    }

    // The size is set before the boot, so the game lays itself out in this shape from the start.
    testsupport::GameWorld game{
        [](testsupport::GameWorld& g) { engine::UISystem::Of(*g.world.engine).SetScreenSize(GetParam().screen); }};
};

TEST_P(GuideHandAtShape, EveryStepsFingertipIsInsideItsLitTargetAndPressingThereMovesOn) {
    ASSERT_TRUE(game.Boot());
    game.Root().NoticeChangeOpen(true);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.target);
        ASSERT_TRUE(WaitForHandOn(step.target)) << "the step never showed";
        ASSERT_EQ(Guide().state(), step.state);
        SceneObject* target = game.Find(step.target);
        const Box screen = BoxOf(game.Find("UIRoot"));
        const Box lit = BoxOf(target);
        const Vec2 tip = Guide().HandTip();

        // Well inside, not on the edge: a fingertip on the rim reads as beside it.
        const Vec2 scale = target->GetTransform().LossyScale();
        // The margin is 8 units at the target's own scale: drawn at half size, it is 4. The
        // smaller axis is taken, and abs allows for mirrored nodes.
        EXPECT_TRUE(lit.Contains(tip, 8 * std::min(std::abs(scale.x), std::abs(scale.y))))
            << "fingertip " << Str(tip) << ", target " << Str(lit);
        EXPECT_TRUE(lit.Inside(screen)) << "target " << Str(lit) << ", screen " << Str(screen);
        SceneObject* info = Guide().Hand()->Find("info");
        ASSERT_TRUE(info);
        const Box text = BoxOf(info);
        EXPECT_TRUE(text.Inside(screen)) << "text " << Str(text) << ", screen " << Str(screen);
        EXPECT_FALSE(text.Contains(tip)) << "the text hides the fingertip";
        // Where art and target differ, the target is a clear tap area that the text may lie over;
        // ExpectArtInSight then tells whether the art itself stays free.
        if (std::string(step.art) == step.target) {
            EXPECT_FALSE(text.Overlaps(lit)) << "the text covers the target";
        }
        ExpectDrawnOverTheMask(game.Find(step.art));
        ExpectArtInSight(step);

        for (int i = 0; i < step.presses; ++i) {
            SceneObject* hit = Ui().Input().Click(Guide().HandTip());
            ASSERT_TRUE(hit && Under(hit, target))
                << "a press at the fingertip landed on " << (hit ? hit->Path() : std::string("nothing"));
            // Longer than the 0.1 s in which a further tap on the tree is ignored; closer presses
            // would not all count.
            game.Seconds(0.15);
        }
    }
    game.Frames(1);
    EXPECT_FALSE(GuideManager::guiding) << "the last press on the tree ends the tutorial";
    EXPECT_FALSE(game.world.Logged("", engine::LogKind::Error));
}

// A window that changes shape under a step: the text comes along inside
// the new screen, the fingertip stays on the control.
TEST(GuideHand, TheTextFollowsTheWindowToANewShape) {
    const Vec2 wide{1920, 1080}, narrow{450, 800};
    testsupport::GameWorld game{
        [&](testsupport::GameWorld& g) { engine::UISystem::Of(*g.world.engine).SetScreenSize(wide); }};
    ASSERT_TRUE(game.BootToPlainMainScreen());
    GuideManager& guide = GuideManager::Instance();
    guide.Save(GuideState::clickCashOut);
    guide.DoGuide(GuideState::clickCashOut);
    game.Seconds(1);
    SceneObject* target = game.Find("UIRoot/StaticUI/MoneyWindow/cashOut");
    ASSERT_EQ(guide.CurrentTarget(), target);
    // The window starts wide, so this goes to the narrow shape, back, and there again: the text
    // has to be placed anew at each change, not just at the first.
    for (Vec2 shape : {narrow, wide, narrow}) {
        SCOPED_TRACE(Str(shape));
        engine::UISystem::Of(*game.world.engine).SetScreenSize(shape);
        game.Frames(3);
        const Box screen = BoxOf(game.Find("UIRoot"));
        const Box text = BoxOf(guide.Hand()->Find("info"));
        EXPECT_TRUE(text.Inside(screen)) << "text " << Str(text) << ", screen " << Str(screen);
        EXPECT_FALSE(text.Overlaps(BoxOf(target))) << "the text covers the target";
        EXPECT_TRUE(BoxOf(target).Contains(guide.HandTip(), 8));
    }
}

// The fingertip the guide presses with is where the picture's finger ends:
// on the finger, and nothing of the hand reaches further the way it points.
TEST(GuideHand, TheTipMarkerSitsAtTheEndOfThePicturesFinger) {
    testsupport::TestWorld world;
    engine::Scene& scene = world.engine->GetScene();
    SceneObject* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto asset = world.engine->Assets().Load<engine::TemplateAsset>("templates/GuideOverlay");
    SceneObject* overlay =
        engine::Instantiate(*asset, scene, canvas, engine::ComponentRegistry::Global(), world.engine->Assets());
    SceneObject* hand = overlay->Find("handle");
    ASSERT_TRUE(hand && hand->Find("tip"));
    const engine::Transform& t = hand->GetTransform();
    const engine::Transform& tip = hand->Find("tip")->GetTransform();
    // In the picture's pixels from its top left, y down.
    const Vec2 size = t.Size();
    // The pivot's y is a fraction from the bottom, so it is turned over: 0.25 of a picture 100
    // high is 75 down from the top.
    const Vec2 pivot{t.Pivot().x * size.x, (1 - t.Pivot().y) * size.y};
    // Anchor fraction plus offset, again turned to y down: height 100, anchor y 0.75 and offset -5
    // give 25 + 5 = 30 from the top.
    const Vec2 end{tip.AnchorMin().x * size.x + tip.AnchoredPosition().x,
                   (1 - tip.AnchorMin().y) * size.y - tip.AnchoredPosition().y};
    const Vec2 toward = end - pivot;
    const float length = std::sqrt(toward.x * toward.x + toward.y * toward.y);
    // A marker right on the pivot would give no direction and a division by zero below.
    ASSERT_GT(length, 0);
    const Vec2 dir{toward.x / length, toward.y / length};

    constexpr float fine = 4;
    auto* image = hand->GetComponent<engine::Image>();
    ASSERT_TRUE(image && image->GetPicture());
    auto picture = engine::DecodePicture(Read(std::filesystem::path(ZAVREL_ASSETS_DIR) / (image->GetPicture()->path)),
                                         image->GetPicture()->path, fine);
    ASSERT_TRUE(picture);
    // Holds up the arithmetic below: dividing a pixel's place by fine gives units of the node only
    // if the two sizes match.
    ASSERT_NEAR(picture->width, size.x * fine, 1) << "the picture is drawn at its own size";
    ASSERT_NEAR(picture->height, size.y * fine, 1);
    auto alpha = [&](int x, int y) {
        return picture->pixels[(static_cast<std::size_t>(y) * picture->width + x) * 4 + 3];
    };
    EXPECT_GT(alpha(static_cast<int>(end.x * fine), static_cast<int>(end.y * fine)), 200)
        << "the tip is off the finger";
    float reach = -1e9f;
    // For each solid pixel, the distance of its centre from the tip along the pointing direction:
    // 3 ahead gives 3, 3 to the side gives 0. The largest is how far the hand reaches.
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x)
            if (alpha(x, y) > 128)
                reach = std::max(reach, ((x + 0.5f) / fine - end.x) * dir.x + ((y + 0.5f) / fine - end.y) * dir.y);
    // At least one solid pixel lies level with the tip or beyond it; a picture with none would
    // leave the starting -1e9 and fail here.
    EXPECT_GE(reach, 0);
    EXPECT_LE(reach, 8) << "the finger goes on past the tip";
}

INSTANTIATE_TEST_SUITE_P(Shapes, GuideHandAtShape,
                         ::testing::Values(Shape{"Portrait450x800", {450, 800}}, Shape{"Square800", {800, 800}},
                                           Shape{"Landscape1280x720", {1280, 720}},
                                           Shape{"Landscape700x420", {700, 420}},
                                           Shape{"Landscape1920x1080", {1920, 1080}}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

} // namespace
