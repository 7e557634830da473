/*
 * Checks a tab controller with titles and pages that record what they are told. When the tab bar
 * joins the scene, the controller collects its titles and selects the one whose page is the
 * default. SelectTitle then hides the old page, shows the new one, restacks the titles and, if
 * asked, sends the title to the handlers on the page. A title's depth is TopDepth less its
 * distance in the list from the selected title. Build must run before the fixture's pointers are
 * used.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/assets/Template.h"
#include "engine/scene/Scene.h"
#include "game/ui/ITabTitle.h"
#include "game/ui/TabPageController.h"
#include "support/TestWorld.h"

using KestinCommon::ITabTitle;
using KestinCommon::TabPageController;

namespace {

// A title that records what the controller tells it.
class RecordingTitle : public engine::Component, public ITabTitle {
public:
    void SetContainer(TabPageController* tabPageController) override { container = tabPageController; }
    engine::SceneObject* TitleObject() const override { return GetGameObject(); }
    // This is null when the title has no page, a case the controller has to accept.
    engine::SceneObject* TitlePage() const override { return page.Get(); }
    void SetDepth(int i) override { depth = i; }
    void OnSelected(bool b) override {
        selected = b;
        ++selectedCalls;
    }
    // Binding the field by name lets a template set the page with a path such as "pages/a".
    void Fields(engine::FieldBinder& b) override { b("page", page); }

    engine::Handle<engine::SceneObject> page;
    TabPageController* container = nullptr;
    // The start value lies far from the depths these tests produce, so finding it later proves
    // that SetDepth was not called.
    int depth = -100;
    bool selected = false;
    // A count reveals a repeated call that passes the same value, which the flag alone would hide.
    int selectedCalls = 0;
};

// A page component that hears which title switched to its page.
class SwitchListener : public engine::Component, public KestinCommon::ISwitchTitleHandler {
public:
    void OnSwitchTitle(ITabTitle* title) override { received.push_back(title); }
    std::vector<ITabTitle*> received;
};

// Four titles under "tabs", each with its own page; the pages whose index is
// in `activePages` start shown. The controller is added last, so it finds
// the titles when it is created.
class TabPageControllerTest : public ::testing::Test {
public:
    // Build appends to the vectors below, so a test that calls it more than once must clear them
    // first or the indexes will point at the older objects.
    void Build(std::vector<int> activePages, int topDepth = 10) {
        auto& scene = world.engine->GetScene();
        // The tab bar is put together outside the scene, so the titles, their pages and TopDepth
        // are in place before it joins.
        auto tabs = std::make_unique<engine::SceneObject>("tabs");
        for (int i = 0; i < 4; ++i) {
            auto* page = scene.CreateObject("page" + std::to_string(i));
            page->SetActive(false);
            listeners.push_back(page->AddComponent<SwitchListener>());
            pages.push_back(page);
            auto* title = tabs->CreateChild("title" + std::to_string(i))->AddComponent<RecordingTitle>();
            title->page = page;
            titles.push_back(title);
        }
        for (int i : activePages) pages[static_cast<std::size_t>(i)]->SetActive(true);
        controller = tabs->AddComponent<TabPageController>();
        controller->TopDepth = topDepth;
        // Only the ownership moves here. The title and controller pointers stay good because the
        // objects themselves keep their addresses.
        scene.CreateObject("ui")->AddChild(std::move(tabs));
    }
    std::vector<int> Depths() const {
        std::vector<int> out;
        for (auto* t : titles) out.push_back(t->depth);
        return out;
    }
    std::vector<bool> Shown() const {
        std::vector<bool> out;
        for (auto* p : pages) out.push_back(p->ActiveSelf());
        return out;
    }

    testsupport::TestWorld world;
    std::vector<engine::SceneObject*> pages;
    std::vector<RecordingTitle*> titles;
    std::vector<SwitchListener*> listeners;
    TabPageController* controller = nullptr;
};

TEST_F(TabPageControllerTest, CollectsTitlesAndShowsTheLastActivePage) {
    Build({1, 2});
    ASSERT_EQ(controller->Titles.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(controller->Titles[i], titles[i]) << "hierarchy order";
        EXPECT_EQ(titles[i]->container, controller);
    }
    // Pages 1 and 2 both start shown, and the later one becomes the default.
    EXPECT_EQ(controller->DefaultPage.Get(), pages[2]);
    EXPECT_EQ(controller->SelectedTitle, titles[2]);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true, true, false})) << "nothing was shown before: none is hidden";
    // With title 2 selected the depths are 10 - 2, 10 - 1, 10 and 10 - 1.
    EXPECT_EQ(Depths(), (std::vector<int>{8, 9, 10, 9}));
    EXPECT_TRUE(listeners[2]->received.empty()) << "the first page is shown without the message";
}

TEST_F(TabPageControllerTest, SelectingRestacksTitlesAroundTheSelectedOne) {
    Build({0});
    struct Case {
        int index;
        std::vector<int> depths;
    };
    // The cases run on one controller, so each starts from the selection before it. For index 3,
    // title 0 is three steps away and gets 10 - 3 = 7.
    for (const Case& c : {Case{1, {9, 10, 9, 8}}, Case{3, {7, 8, 9, 10}}, Case{0, {10, 9, 8, 7}}}) {
        controller->SelectTitle(titles[static_cast<std::size_t>(c.index)], true);
        EXPECT_EQ(Depths(), c.depths) << c.index;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(titles[static_cast<std::size_t>(i)]->selected, i == c.index);
            EXPECT_EQ(pages[static_cast<std::size_t>(i)]->ActiveSelf(), i == c.index) << "only one page shown";
        }
    }
}

TEST_F(TabPageControllerTest, ATitleDestroyedOnItsOwnIsForgotten) {
    Build({0});
    // Title 1 has to be the selected one when it is destroyed, because the next call to
    // SelectTitle starts by leaving the old selection.
    controller->SelectTitle(titles[1], false);
    // The selected title goes; the controller must never reach it again.
    world.engine->GetScene().DestroyImmediate(titles[1]->GetGameObject());
    controller->SelectTitle(titles[3], false);
    ASSERT_EQ(controller->Titles.size(), 3u);
    EXPECT_EQ(controller->SelectedTitle, titles[3]);
    // Titles 0, 2 and 3 remain, so title 0 is now two steps from the selection: 10 - 2 = 8. It
    // would be 7 if the destroyed title still held a place. Depths() is not used here because it
    // would read titles[1], which no longer exists.
    EXPECT_EQ(titles[0]->depth, 8) << "the rest stack around the new selection";
    EXPECT_EQ(titles[3]->depth, 10);
    EXPECT_TRUE(pages[3]->ActiveSelf());
}

TEST_F(TabPageControllerTest, SwitchMessageBringsTheTitleToThePageOnlyWhenAsked) {
    Build({0});
    controller->SelectTitle(titles[1], true);
    EXPECT_EQ(listeners[1]->received, (std::vector<ITabTitle*>{titles[1]}));
    // The flag governs the message alone; the page is shown either way.
    controller->SelectTitle(titles[2], false);
    EXPECT_TRUE(listeners[2]->received.empty());
    EXPECT_TRUE(pages[2]->ActiveSelf());

    // A page nobody listens on is not an error.
    auto* plain = world.engine->GetScene().CreateObject("plain");
    plain->SetActive(false);
    // The page is changed on the title after the controller collected it, so the controller has to
    // ask for the page at the time of selection.
    titles[3]->page = plain;
    controller->SelectTitle(titles[3], true);
    EXPECT_TRUE(plain->ActiveSelf());
    EXPECT_FALSE(pages[2]->ActiveSelf());
}

TEST_F(TabPageControllerTest, ShowDefaultPageSelectsTheFirstTitleOfThatPageQuietly) {
    struct Case {
        const char* name;
        int defaultPage; // -1: no default page, 4: a page no title has
        int sharedWith;  // title that also shows page 3, -1: none
        int selected;    // title selected afterwards
    };
    for (const Case& c : {Case{"another page", 3, -1, 3}, Case{"shared page: the first title", 3, 1, 1},
                          Case{"no title has it", 4, -1, 0}, Case{"no default page", -1, -1, 0}}) {
        SCOPED_TRACE(c.name);
        // The world is kept between cases, and only these lists start afresh, so that index 0
        // means the first title of the newest tab bar.
        pages.clear();
        titles.clear();
        listeners.clear();
        // Page 0 starts shown, so title 0 is selected before the default page is changed. The last
        // two cases expect it to remain selected.
        Build({0});
        // Title 1 now shares page 3 with title 3. It comes first in the list, so it is the one to
        // be selected.
        if (c.sharedWith >= 0) titles[static_cast<std::size_t>(c.sharedWith)]->page = pages[3];
        engine::SceneObject* foreign = world.engine->GetScene().CreateObject("foreign");
        controller->DefaultPage = c.defaultPage < 0 ? nullptr : c.defaultPage == 4 ? foreign : pages[3];
        controller->ShowDefaultPage();
        EXPECT_EQ(controller->SelectedTitle, titles[static_cast<std::size_t>(c.selected)]);
        EXPECT_EQ(pages[0]->ActiveSelf(), c.selected == 0);
        // Showing the default page sends no message, in contrast to SelectTitle with true.
        for (auto* listener : listeners) EXPECT_TRUE(listener->received.empty());
    }
}

// Every component of the page that has the operation hears it; one that
// fails is logged and spoils nothing for the others.
class FailingListener : public engine::Component, public KestinCommon::ISwitchTitleHandler {
public:
    void OnSwitchTitle(ITabTitle*) override { throw std::runtime_error("page refused the switch"); }
};

TEST_F(TabPageControllerTest, EveryHandlerOnThePageHearsTheTitle) {
    Build({0});
    pages[2]->AddComponent<FailingListener>();
    // The failing handler sits between two recording ones. The second hears the title only if the
    // exception is caught around the single handler and not around the whole round.
    auto* second = pages[2]->AddComponent<SwitchListener>();
    controller->SelectTitle(titles[2], true);
    EXPECT_EQ(listeners[2]->received, (std::vector<ITabTitle*>{titles[2]}));
    EXPECT_EQ(second->received, (std::vector<ITabTitle*>{titles[2]}));
    EXPECT_TRUE(world.Logged("page refused the switch", engine::LogKind::Exception));
    // The failure does not undo the switch either.
    EXPECT_EQ(controller->SelectedTitle, titles[2]);
}

TEST_F(TabPageControllerTest, SelectingTheSelectedTitleAgainDoesNothing) {
    Build({0});
    controller->SelectTitle(titles[1], true);
    int calls = titles[1]->selectedCalls;
    // Depth and page are put out of step by hand. If selecting the same title did any work again,
    // it would set them right and the checks below would notice.
    titles[1]->depth = 0;
    pages[1]->SetActive(false);
    controller->SelectTitle(titles[1], true);
    EXPECT_EQ(listeners[1]->received.size(), 1u);
    EXPECT_EQ(titles[1]->selectedCalls, calls);
    EXPECT_EQ(titles[1]->depth, 0);
    EXPECT_FALSE(pages[1]->ActiveSelf());
}

TEST_F(TabPageControllerTest, TitlesSharingAPageKeepItShown) {
    Build({0});
    // The old and the new page are now the same object, so hiding the old one must not leave it
    // hidden after the switch.
    titles[1]->page = pages[0];
    controller->SelectTitle(titles[1], true);
    EXPECT_TRUE(pages[0]->ActiveSelf());
    controller->SelectTitle(titles[0], true);
    EXPECT_TRUE(pages[0]->ActiveSelf());
    // The message still goes out on both switches, since the title changed even though the page
    // did not.
    EXPECT_EQ(listeners[0]->received, (std::vector<ITabTitle*>{titles[1], titles[0]}));
}

TEST_F(TabPageControllerTest, TitleWithoutPageOrNoTitleHidesTheOldPage) {
    Build({2});
    titles[1]->page = nullptr;
    controller->SelectTitle(titles[1], true);
    EXPECT_EQ(controller->SelectedTitle, titles[1]);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false}));
    // A title without a page is stacked like the others: with title 1 selected, title 3 is two
    // steps away and gets 8.
    EXPECT_EQ(Depths(), (std::vector<int>{9, 10, 9, 8}));

    controller->SelectTitle(titles[2], false);
    // With null, the selected index counts as -1, so title 0 gets 10 - 1 = 9 and title 3 gets 10 -
    // 4 = 6.
    controller->SelectTitle(nullptr, true);
    EXPECT_EQ(controller->SelectedTitle, nullptr);
    EXPECT_FALSE(pages[2]->ActiveSelf());
    for (auto* t : titles) EXPECT_FALSE(t->selected);
    EXPECT_EQ(Depths(), (std::vector<int>{9, 8, 7, 6})) << "outside the list: as if one step before the first";
}

TEST_F(TabPageControllerTest, NoActivePageSelectsNothing) {
    Build({});
    EXPECT_EQ(controller->SelectedTitle, nullptr);
    // Without a selection the titles are not stacked, so they keep their start value.
    EXPECT_EQ(Depths(), (std::vector<int>{-100, -100, -100, -100}));
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(TabPageControllerTest, InitRunsOnce) {
    Build({0});
    controller->SelectTitle(titles[3], false);
    // The controller was already set up in Build. A second run would go back to the default page's
    // title and could list the titles twice, giving eight.
    controller->Init();
    EXPECT_EQ(controller->SelectedTitle, titles[3]);
    EXPECT_EQ(controller->Titles.size(), 4u);
}

TEST(TabPageControllerTemplate, AuthoredFieldsAndInactiveTitlesAreUsed) {
    testsupport::TestWorld world;
    engine::ComponentRegistry registry;
    registry.Register<RecordingTitle>("RecordingTitle");
    RegisterCountdownAndTabComponents(registry);
    // Both pages start hidden, so only the DefaultPage written in the template can lead to title
    // b. The titles name their pages from the template's root, as the controller does, although
    // they sit beside "pages" and not above it.
    auto asset = engine::TemplateAsset::FromJson(nlohmann::ordered_json::parse(R"({
      "name": "Tabs",
      "components": [{"type": "TabPageController", "TopDepth": 5, "DefaultPage": "pages/b"}],
      "children": [
        {"name": "a", "components": [{"type": "RecordingTitle", "page": "pages/a"}]},
        {"name": "b", "active": false, "components": [{"type": "RecordingTitle", "page": "pages/b"}]},
        {"name": "pages", "children": [{"name": "a", "active": false}, {"name": "b", "active": false}]}]})"),
                                                 "templates/Tabs.json");
    auto* made = engine::Instantiate(*asset, world.engine->GetScene(), nullptr, registry, world.engine->Assets());
    auto* controller = made->GetComponent<TabPageController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->Titles.size(), 2u) << "an inactive title counts too";
    EXPECT_EQ(controller->SelectedTitle, made->Find("b")->GetComponent<RecordingTitle>());
    EXPECT_TRUE(made->Find("pages/b")->ActiveSelf());
    EXPECT_EQ(made->Find("a")->GetComponent<RecordingTitle>()->depth, 4);
    // TopDepth 5 comes from the template: the selected title b gets 5, and a, one step away, gets
    // 4.
    EXPECT_EQ(made->Find("b")->GetComponent<RecordingTitle>()->depth, 5);
}

} // namespace
