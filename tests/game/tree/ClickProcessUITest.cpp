/*
 * Checks a bar that counts taps towards a total and calls back with the stage number whenever a
 * stage is reached. It is built from a JSON template in a bare engine world, without booting the
 * game. Init gives it the stored count, total, number of stages, callback and whether a full bar
 * starts over, and it has to come before Add, which counts one tap and returns the count to store.
 * With the last argument true, as for the tree, a full bar goes back to 0; with false, as for the
 * wheel, it stays full until ClearProcess.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "game/GameRoot.h"
#include "game/tree/ClickProcessUI.h"
#include "support/TestWorld.h"

namespace {

// A bar with four stage markers of each kind, as the tree's and the wheel's are laid out.
class ClickProcessUITest : public ::testing::Test {
public:
    ClickProcessUITest() {
        // Has to come before Instantiate, because the template names its component by the text
        // "ClickProcessUI" and the registry turns that into a type.
        RegisterGameComponents(engine::ComponentRegistry::Global());
        auto markers = nlohmann::ordered_json::array();
        for (int i = 0; i < 4; ++i) markers.push_back({{"name", "m" + std::to_string(i)}});
        nlohmann::ordered_json json = {
            {"name", "bar"},
            {"components",
             {{{"type", "ClickProcessUI"},
               {"img_process", "img_process"},
               {"adpointListGo", "ad"},
               {"compeletpointListGo", "done"}}}},
            {"children",
             {{{"name", "img_process"},
               {"components", {{{"type", "Image"}, {"imageType", "Filled"}, {"fillAmount", 0.5}}}}},
              {{"name", "ad"}, {"children", markers}},
              {{"name", "done"}, {"children", markers}}}}};
        auto asset = engine::TemplateAsset::FromJson(json, "bar");
        // The component's three references are given as child names in the JSON, so those names
        // and the children's own names must stay the same.
        root = engine::Instantiate(*asset, world.engine->GetScene(), nullptr, engine::ComponentRegistry::Global(),
                                   world.engine->Assets());
        bar = root->GetComponent<ClickProcessUI>();
    }

    float Fill() const { return bar->img_process->FillAmount(); }
    // Which markers show, ad markers then passed ones.
    std::vector<bool> Markers() const {
        // Gives eight flags: the first four are the markers still ahead, the last four the passed
        // ones.
        std::vector<bool> out;
        for (const char* list : {"ad", "done"})
            for (const auto& m : root->Find(list)->Children()) out.push_back(m->ActiveSelf());
        return out;
    }

    testsupport::TestWorld world;
    engine::SceneObject* root = nullptr;
    ClickProcessUI* bar = nullptr;
    std::vector<int> calls;
    std::function<void(int)> record = [this](int n) { calls.push_back(n); };
};

// The template sets the fill to 0.5, so a reading of 0 shows that the component itself empties the
// bar.
TEST_F(ClickProcessUITest, StartsEmptyBeforeInit) { EXPECT_FLOAT_EQ(Fill(), 0.0f); }

TEST_F(ClickProcessUITest, TreeCycleCallsBackEveryTenthTapAndStartsOver) {
    // 40 taps in 4 stages make 10 taps a stage, so taps 10, 20, 30 and 40 call back with 1, 2, 3
    // and 4. Stored values are indexed from 0, which puts the tenth tap's count at index 9.
    bar->Init(0, 40, 4, record, true);
    std::vector<int> stored;
    for (int i = 0; i < 40; ++i) stored.push_back(bar->Add());
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(stored[9], 10);
    EXPECT_EQ(stored[38], 39);
    EXPECT_EQ(stored[39], 0) << "a full bar starts over";
    EXPECT_FLOAT_EQ(Fill(), 1.0f) << "drawn full on the last stage, before the reset";

    // The count is already 0 here while the bar is still drawn full. Only this next tap redraws
    // it, at 1/40, and turns the markers back.
    bar->Add();
    EXPECT_FLOAT_EQ(Fill(), 1.0f / 40);
    EXPECT_EQ(bar->PassedStage(), 0);
    EXPECT_EQ(Markers(), (std::vector<bool>{true, true, true, true, false, false, false, false}));
}

TEST_F(ClickProcessUITest, TreeResumesFromTheStoredCount) {
    // One stored count and what must follow: the value returned by one tap, the callbacks it makes
    // and the stages passed before it. A stored 45 wraps to 5, so no stage is passed and the tap
    // returns 6. A stored 39 has passed 3 stages, and its tap reaches 40, calls back with 4 and
    // returns 0.
    struct Case {
        int stored;
        int afterTap;
        std::vector<int> calls;
        int passedBefore;
    };
    for (const Case& c : {Case{39, 0, {4}, 3}, Case{45, 6, {}, 0}, Case{19, 20, {2}, 1}, Case{80, 1, {}, 0}}) {
        SCOPED_TRACE(c.stored);
        calls.clear();
        bar->Init(c.stored, 40, 4, record, true);
        EXPECT_EQ(bar->PassedStage(), c.passedBefore);
        EXPECT_EQ(bar->currCount, c.stored % 40);
        EXPECT_EQ(bar->Add(), c.afterTap);
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(ClickProcessUITest, MarkersFollowThePassedStages) {
    bar->Init(25, 40, 4, record, true);
    // 25 taps at 10 a stage pass two stages, so the first two markers are hidden in the first list
    // and shown in the second.
    EXPECT_EQ(Markers(), (std::vector<bool>{false, false, true, true, true, true, false, false}));
    EXPECT_FLOAT_EQ(Fill(), 25.0f / 40);
}

TEST_F(ClickProcessUITest, WheelStopsFullUntilCleared) {
    // A total of 20 in 4 stages makes 5 taps a stage. Starting at 18, the second tap reaches 20
    // and calls back with 4.
    bar->Init(18, 20, 4, record, false);
    EXPECT_EQ(bar->Add(), 19);
    EXPECT_EQ(bar->Add(), 20);
    EXPECT_EQ(calls, std::vector<int>{4});
    for (int i = 0; i < 6; ++i) EXPECT_EQ(bar->Add(), 20);
    EXPECT_EQ(calls, std::vector<int>{4}) << "no second callback at a full wheel bar";
    EXPECT_FLOAT_EQ(Fill(), 1.0f);

    // Clears the count and the drawn fill but leaves the passed stage alone; the next Add works
    // that out again.
    bar->ClearProcess();
    EXPECT_EQ(bar->currCount, 0);
    EXPECT_FLOAT_EQ(Fill(), 0.0f);
    EXPECT_EQ(bar->PassedStage(), 4) << "kept until the next count";
    EXPECT_EQ(bar->Add(), 1);
    EXPECT_EQ(bar->PassedStage(), 0);
}

TEST_F(ClickProcessUITest, WheelKeepsAStoredCountAboveTheTotal) {
    // Unlike the tree's bar, this one does not wrap a stored count. 23 at 5 taps a stage gives
    // stage 4, and the tap is counted to 24, which is no multiple of 5, while the returned value
    // is held at 20.
    bar->Init(23, 20, 4, record, false);
    EXPECT_EQ(bar->PassedStage(), 4);
    EXPECT_EQ(bar->Add(), 20);
    EXPECT_TRUE(calls.empty()) << "24 is not a stage of the wheel's bar";
}

TEST_F(ClickProcessUITest, SetActionReplacesTheCallback) {
    // One tap short of the first stage, so a single Add is enough to show which callback runs.
    bar->Init(9, 40, 4, record, true);
    std::vector<int> other;
    bar->SetAction([&](int n) { other.push_back(n); });
    bar->Add();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(other, std::vector<int>{1});
}

TEST_F(ClickProcessUITest, MisuseIsReportedNotDividedByZero) {
    // Must run before any successful Init, since it checks a bar that has no total yet.
    EXPECT_THROW(bar->Add(), std::logic_error);
    EXPECT_THROW(bar->Init(0, 0, 4, record, true), std::invalid_argument);
    // 3 taps over 4 stages is 0 taps a stage in whole numbers, which would later be a divisor, so
    // Init has to refuse it as it refuses a total of 0.
    EXPECT_THROW(bar->Init(0, 3, 4, record, true), std::invalid_argument);
}

} // namespace
