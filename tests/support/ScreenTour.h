#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UISystem.h"
#include "game/ads/SDKManager.h"
#include "game/core/PlayerMananger.h"
#include "game/rewards/AdNoticeWindow.h"
#include "game/rewards/PrizeWindow.h"
#include "game/tree/TreeMananger.h"
#include "game/tree/screen/MainUIWindow.h"
#include "game/ui/QuitWindow.h"
#include "game/ui/TipWindow.h"
#include "game/ui/UIManager.h"
#include "support/GameWorld.h"

namespace testsupport {

// A window shape the desktop game is played at.
struct Shape {
    const char* name;
    engine::Vec2 size;
};

inline const Shape Portrait450{"450x800", {450, 800}};
inline const Shape Portrait720{"720x1280", {720, 1280}};
inline const Shape Square800{"800x800", {800, 800}};
inline const Shape Landscape1280{"1280x720", {1280, 720}};
inline const Shape Landscape700{"700x420", {700, 420}};
inline const Shape Landscape1920{"1920x1080", {1920, 1080}};

// The game booted in a window of `shape`, as the window runner sizes the UI.
class ShapedGame {
public:
    explicit ShapedGame(engine::Vec2 screen)
        : game([screen](GameWorld& g) { engine::UISystem::Of(*g.world.engine).SetScreenSize(screen); }) {
        // The plug-in reports the player's code as it starts; a fixed one keeps pictures alike.
        game.plugin->Send("onInviteCode", "ZM4EY2QD");
    }

    // The plain main screen of a returning player with some cash.
    bool Main() {
        if (!game.BootToPlainMainScreen()) return false;
        game.Root().AddMoney(16.98 - game.Player().money);
        game.Frames(2);
        return true;
    }
    // The cash-out window, opened from the money bar as a player opens it.
    bool CashOut() {
        game.Click("UIRoot/StaticUI/MoneyWindow/cashOut");
        game.Seconds(1.2);
        return UIManager::Instance().FindWindow("CashOutWindow") != nullptr;
    }
    void Open(const std::string& window, bool hideOld = false) {
        auto open = [](std::string name, bool hide) -> engine::Task<void> {
            co_await UIManager::Instance().OpenWindowReturnWin(std::move(name), false, hide);
        };
        game.world.engine->StartRoutine(open(window, hideOld));
        // Open animations run a third of a second or so.
        game.Seconds(1.2);
    }

    GameWorld game;
};

// One moment of play a player looks at: how to get there from a booted
// shape, and the objects whose texts belong to it (the rest is dimmed or
// hidden below it).
struct TourStop {
    std::string name;
    std::function<bool(ShapedGame&)> reach;
    std::vector<std::string> roots;
};

// Every screen and window of the game, with the moments that show texts of
// their own (a tap's "+2", a running feed, a refusal in a tip).
inline std::vector<TourStop> ScreenTour() {
    auto main = [](ShapedGame& s) { return s.Main(); };
    auto window = [](std::string name, bool hide = false) {
        return [name, hide](ShapedGame& s) {
            if (!s.Main()) return false;
            s.Open(name, hide);
            return UIManager::Instance().FindWindow(name) != nullptr;
        };
    };
    return {
        {"Loading",
         [](ShapedGame& s) {
             s.game.Seconds(1.0);
             return s.game.Active("UIRoot/StaticUI/LoadingWindow");
         },
         {"UIRoot/StaticUI/LoadingWindow"}},
        {"FirstCheckIn",
         [](ShapedGame& s) {
             if (!s.game.Boot()) return false;
             // The plug-in turns the cash features on: a new player's day one is free.
             s.game.Root().NoticeChangeOpen(true);
             s.game.Seconds(1.5);
             return UIManager::Instance().FindWindow("DailyCheckWindow") != nullptr;
         },
         // The tutorial dims all but its step: the button it lights and its own words.
         {"DailyCheckWindow//checkDayBtn", "UIRoot/StaticUI/GuideOverlay"}},
        {"MainScreen", main, {"MainUIWindow", "UIRoot/StaticUI/MoneyWindow"}},
        {"TreeTapped",
         [](ShapedGame& s) {
             if (!s.Main()) return false;
             s.game.Click("MainUIWindow//btn_Click");
             s.game.Seconds(0.15);
             return s.game.Active("MainUIWindow//Zavrel/GetMoneyEffect");
         },
         {"MainUIWindow//Zavrel/GetMoneyEffect"}},
        {"Feeding",
         [](ShapedGame& s) {
             if (!s.Main()) return false;
             auto* screen = dynamic_cast<MainUIWindow*>(UIManager::Instance().FindWindow("MainUIWindow"));
             if (!screen) return false;
             screen->Feed();
             s.game.Reward();
             s.game.Seconds(1.0);
             return TreeMananger::Instance().feeding;
         },
         {"MainUIWindow//feedTimerUI"}},
        {"Raining",
         [](ShapedGame& s) {
             if (!s.Main()) return false;
             auto* screen = dynamic_cast<MainUIWindow*>(UIManager::Instance().FindWindow("MainUIWindow"));
             if (!screen) return false;
             screen->Rain();
             s.game.Reward();
             s.game.Seconds(1.0);
             return s.game.Active("MainUIWindow//go_Rain");
         },
         {"MainUIWindow", "UIRoot/StaticUI/MoneyWindow"}},
        {"RainOffer",
         [](ShapedGame& s) {
             if (!s.Main()) return false;
             s.game.Click("MainUIWindow//btn_rain");
             s.game.Seconds(0.8);
             return s.game.Active("MainUIWindow//rainPanel");
         },
         {"MainUIWindow//rainPanel"}},
        {"FeedOffer",
         [](ShapedGame& s) {
             if (!s.Main()) return false;
             s.game.Click("MainUIWindow//btn_feed");
             s.game.Seconds(0.8);
             return s.game.Active("MainUIWindow//feedPanel");
         },
         {"MainUIWindow//feedPanel"}},
        {"CheckIn",
         [](ShapedGame& s) {
             if (!s.Main()) return false;
             // Checked in yesterday: today's needs a video.
             PlayerMananger::Instance().playerData().dailyCheck_LastTimeTick -= engine::Clock::TicksPerDay;
             s.Open("DailyCheckWindow");
             return UIManager::Instance().FindWindow("DailyCheckWindow") != nullptr;
         },
         {"DailyCheckWindow"}},
        {"Tasks", window("TaskWindow"), {"TaskWindow"}},
        {"Rank", window("RankWindow"), {"RankWindow"}},
        {"Prize",
         [](ShapedGame& s) {
             if (!s.Main()) return false;
             PrizeWindow::ins->ShowMoney(14.98, {}, true);
             s.game.Seconds(2.5);
             return PrizeWindow::ins->IsShowing();
         },
         {"UIRoot/StaticUI/PrizeWindow"}},
        {"Offer",
         [](ShapedGame& s) {
             if (!s.Main()) return false;
             AdNoticeWindow::ins->ShowMoney(2.5, {}, true);
             s.game.Seconds(2.5);
             return s.game.Active("UIRoot/StaticUI/AdNoticeWindow");
         },
         {"UIRoot/StaticUI/AdNoticeWindow"}},
        {"Bonus", window("ProcessAdNoticeWindow"), {"ProcessAdNoticeWindow"}},
        {"LuckyDraw", window("LuckDarwWindow", true), {"LuckDarwWindow"}},
        {"LuckyWheel", window("LuckyRotaryTableWindow", true), {"LuckyRotaryTableWindow"}},
        {"CashOutCards", [](ShapedGame& s) { return s.Main() && s.CashOut(); }, {"CashOutWindow"}},
        {"CashOutRedeem",
         [](ShapedGame& s) {
             if (!s.Main() || !s.CashOut()) return false;
             s.game.Click("CashOutWindow//chooseCardsParent/paypal");
             s.game.Seconds(1.2);
             return s.game.Active("CashOutWindow//redeemUI");
         },
         {"CashOutWindow"}},
        {"CashOutConfirm",
         [](ShapedGame& s) {
             if (!s.Main()) return false;
             s.game.Player().money = 1200;
             if (!s.CashOut()) return false;
             s.game.Click("CashOutWindow//chooseCardsParent/paypal");
             s.game.Seconds(1.2);
             s.game.Click("CashOutWindow//redeemUI/list/content/item0/stateNone/RedeemBtn");
             s.game.Seconds(1.2);
             return s.game.Active("CashOutWindow//confirmUI");
         },
         {"CashOutWindow"}},
        {"Menu", window("MenuWindow"), {"MenuWindow"}},
        {"Settings", window("SettingsWindow"), {"SettingsWindow"}},
        {"Debug", window("GMWindow"), {"GMWindow"}},
        {"Quit",
         [](ShapedGame& s) {
             if (!s.Main()) return false;
             QuitWindow::Instance->Show();
             s.game.Seconds(1.0);
             return QuitWindow::Instance->IsShown();
         },
         {"UIRoot/StaticUI/QuitWindow"}},
        {"Tip",
         [](ShapedGame& s) {
             if (!s.Main()) return false;
             TipWindow::Instance->Show("No video is ready yet. Please try again in a moment.", 0);
             s.game.Seconds(0.8);
             return s.game.Active("UIRoot/StaticUI/TipWindow");
         },
         {"UIRoot/StaticUI/TipWindow"}},
    };
}

} // namespace testsupport
