#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "CashOutWorld.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/core/Log.h"
#include "engine/ui/UILayer.h"
#include "game/cashout/ConfirmUI.h"
#include "game/cashout/RedeemUI.h"
#include "game/tree/screen/MenuWindow.h"

namespace cashouttest {
namespace {

// Each string serves three lookups: the button's node name, the picture's file name and the
// CardsType enumerator. A new kind therefore needs the same spelling, including case, in all three
// places.
constexpr const char* kinds[] = {"paypal", "visa", "mastercard", "amazon", "gp", "appstore", "ps", "steam", "xbox"};
// These are node names under a button's state node. A fresh player has no exchanges, so the
// opening test expects every one of them hidden.
constexpr const char* badgeNames[] = {"Processing", "Verifying", "InReview", "Failed"};

using CashOutWindowTest = CashOutWorld;

TEST_F(CashOutWindowTest, OpensOnTheCardChoiceAndClosingBringsTheMoneyBarBack) {
    CashOutWindow* window = Open();
    ASSERT_TRUE(window);
    EXPECT_FALSE(Shows("UIRoot/StaticUI/MoneyWindow/moneyPanel")) << "the window shows the cash itself";
    EXPECT_EQ(game.TextOf("CashOutWindow//moneyBar/currMoney"), "$1200");
    EXPECT_TRUE(Shows("CashOutWindow//chooseUI"));
    EXPECT_FALSE(Shows("CashOutWindow//redeemUI"));
    EXPECT_FALSE(Shows("CashOutWindow//confirmUI"));
    ASSERT_EQ(window->listCards.size(), 9u);
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        std::string button = std::string("CashOutWindow//chooseCardsParent/") + kind;
        EXPECT_EQ(PicturePath(button + "/img"), std::string("CashOutCards/") + kind + ".svg");
        for (const char* badge : badgeNames) EXPECT_FALSE(Shows(button + "/state/" + badge)) << badge;
    }

    game.Click("CashOutWindow//btn_menu");
    // The menu is looked up a few frames after the click, and the choice beneath it must still be
    // visible. It is closed again before btn_close is clicked, so that the click meets the
    // cash-out window.
    game.Frames(3);
    EXPECT_TRUE(UIManager::Instance().FindWindow<MenuWindow>());
    EXPECT_TRUE(Shows("CashOutWindow//chooseUI")) << "the menu opens over the window";
    UIManager::Instance().FinishWindow<MenuWindow>();
    game.Frames(2);

    game.Click("CashOutWindow//btn_close");
    game.Frames(2);
    EXPECT_FALSE(Window());
    EXPECT_TRUE(Shows("UIRoot/StaticUI/MoneyWindow/moneyPanel"));
    EXPECT_TRUE(Shows(cashOutButton));
}

TEST_F(CashOutWindowTest, EachKindListsItsOwnCardsAndBackReturnsToTheChoice) {
    ASSERT_TRUE(Open());
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        Choose(kind);
        EXPECT_FALSE(Shows("CashOutWindow//chooseUI"));
        EXPECT_TRUE(Shows("CashOutWindow//redeemUI"));
        // The enumerator is found from the button's own name, which ties the clicked node to the
        // type the window stores. A swapped mapping would fail here even if the list looked right.
        EXPECT_EQ(Window()->cardsType, engine::EnumFromName<CardsType>(kind));
        EXPECT_EQ(PicturePath(Item(0) + "/img_type"), std::string("CashOutCards/") + kind + ".svg");
        EXPECT_EQ(game.TextOf(Item(0) + "/money"), "$1000");
        game.Click("CashOutWindow//redeemUI/btn_back");
        EXPECT_TRUE(Shows("CashOutWindow//chooseUI"));
        EXPECT_FALSE(Shows("CashOutWindow//redeemUI"));
    }
}

TEST_F(CashOutWindowTest, BadgesCountAKindsExchangesPerState) {
    // Three visa records in two states must give two badges, x2 for Verifying and x1 for Failed.
    // The steam record shows that counts are kept apart by kind, and a state with no record hides
    // its badge instead of showing x0.
    Put(Card(CardsType::visa, 1000), CardsExchangeState::Verifying, 1);
    Put(Card(CardsType::visa, 2000), CardsExchangeState::Verifying, 1);
    Put(Card(CardsType::visa, 3000), CardsExchangeState::Failed, 1);
    Put(Card(CardsType::steam, 1500), CardsExchangeState::InReview, 1);
    ASSERT_TRUE(Open());
    const std::string visa = "CashOutWindow//chooseCardsParent/visa/state/";
    EXPECT_TRUE(Shows(visa + "Verifying"));
    EXPECT_EQ(game.TextOf(visa + "Verifying/num"), "x2");
    EXPECT_TRUE(Shows(visa + "Failed"));
    EXPECT_EQ(game.TextOf(visa + "Failed/num"), "x1");
    EXPECT_FALSE(Shows(visa + "Processing"));
    EXPECT_FALSE(Shows(visa + "InReview"));
    EXPECT_TRUE(Shows("CashOutWindow//chooseCardsParent/steam/state/InReview"));
    EXPECT_FALSE(Shows("CashOutWindow//chooseCardsParent/paypal/state/Verifying"));

    // Counted again on the way back from the list, not continuously.
    Put(Card(CardsType::paypal, 1000), CardsExchangeState::Processing, 0);
    // The record changed while the choice was on screen, so the badge is still hidden. Going into
    // the list and back triggers the new count, which then finds one record.
    EXPECT_FALSE(Shows("CashOutWindow//chooseCardsParent/paypal/state/Processing"));
    Choose("paypal");
    game.Click("CashOutWindow//redeemUI/btn_back");
    EXPECT_TRUE(Shows("CashOutWindow//chooseCardsParent/paypal/state/Processing"));
    EXPECT_EQ(game.TextOf("CashOutWindow//chooseCardsParent/paypal/state/Processing/num"), "x1");
}

TEST_F(CashOutWindowTest, TheCashLabelFollowsTheMoneyAlsoAfterTheWindowWasHidden) {
    CashOutWindow* window = Open();
    ASSERT_TRUE(window);
    // 1200 + 12.5 is shown with two decimals as $1212.50, while whole amounts such as $1210 carry
    // none.
    game.Root().AddMoney(12.5);
    EXPECT_EQ(game.TextOf("CashOutWindow//moneyBar/currMoney"), "$1212.50");

    // Hidden under another window and brought back.
    UIManager::Instance().OpenWindow<MenuWindow>();
    game.Frames(3);
    // Guards the premise: if the menu did not hide the window, the change below would reach a
    // visible label and the catching up would go untested.
    ASSERT_EQ(window->winStatus, WindowStatus::Hide);
    game.Root().AddMoney(-2.5);
    UIManager::Instance().FinishWindow<MenuWindow>();
    game.Frames(2);
    ASSERT_TRUE(window->GetGameObject()->ActiveInHierarchy());
    EXPECT_EQ(game.TextOf("CashOutWindow//moneyBar/currMoney"), "$1210") << "caught up when shown again";
    game.Root().AddMoney(-10);
    // Catching up once is not enough. This second change, 1210 - 10, fails if the label was
    // refreshed on showing but no longer follows later changes.
    EXPECT_EQ(game.TextOf("CashOutWindow//moneyBar/currMoney"), "$1200") << "and follows the money again";
}

TEST_F(CashOutWindowTest, AButtonNamedLikeNoKindIsLoggedAndLeftOut) {
    // The template is copied into a local json before it is changed, so the loaded asset keeps its
    // own names for other users.
    auto shipped = game.world.engine->Assets().Load<engine::TemplateAsset>("templates/CashOutWindow");
    ASSERT_TRUE(shipped);
    nlohmann::ordered_json json = shipped->json;
    // mainRoot/content/chooseUI/chooseCardsParent/visa
    nlohmann::ordered_json* parent = nullptr;
    // Walks the tree depth first and keeps a pointer into the local json. It is a std::function
    // captured by reference because the lambda has to call itself.
    std::function<void(nlohmann::ordered_json&)> find = [&](nlohmann::ordered_json& node) {
        if (node.value("name", "") == "chooseCardsParent") parent = &node;
        if (node.contains("children"))
            for (auto& child : node["children"]) find(child);
    };
    find(json);
    ASSERT_TRUE(parent);
    (*parent)["children"][1]["name"] = "Visa";
    auto asset = engine::TemplateAsset::FromJson(json, "templates/CashOutWindow.json");
    // Instantiated straight under the manager's root, bypassing OpenWindow. That is why the
    // component is fetched from the object and the sorting order has to be set by hand.
    engine::SceneObject* object =
        engine::Instantiate(*asset, game.world.engine->GetScene(), UIManager::Instance().root.Get(),
                            engine::ComponentRegistry::Global(), game.world.engine->Assets());
    auto* window = object->GetComponent<CashOutWindow>();
    ASSERT_TRUE(window);
    // Above the main screen, as the window manager would put it.
    window->drawLayer->overrideSorting = true;
    window->drawLayer->sortingOrder = 90;
    game.Frames(2);
    EXPECT_TRUE(game.world.Logged("\"Visa\" is named like no card kind", engine::LogKind::Error));
    // Nine buttons minus the renamed one. The other eight must stay usable, so one bad name may
    // not stop the setup of the rest.
    EXPECT_EQ(window->listCards.size(), 8u);
    for (const auto& card : window->listCards) EXPECT_NE(card->Name(), "Visa");

    engine::SceneObject* stray = object->Find("mainRoot/content/chooseUI/chooseCardsParent/Visa");
    ASSERT_TRUE(stray);
    // The click has to land on the stray button itself. Otherwise the hidden list below would
    // prove nothing, as something else might have caught the click.
    EXPECT_EQ(engine::UISystem::Of(*game.world.engine).Input().ClickCentre(stray), stray);
    game.Frames(1);
    EXPECT_FALSE(window->redeemUI->GetGameObject()->ActiveSelf()) << "the stray button chooses nothing";
}

} // namespace
} // namespace cashouttest
