/*
 * Turns named messages into calls on the game's shared state, for debugging. The constructor ties
 * message names to methods; the switches flip a value in GameManager or DebugStatsOverlay, and the
 * adders parse their text argument before passing it on. The window keeps no copy of the switches,
 * so a handler that flips one ends in UpdateUI, which reads the values back and sets the marks.
 * Without a GameManager the calls that need one do nothing.
 */
#include "game/tree/GMWindow.h"

#include <charconv>
#include <string>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "game/ads/SDKManager.h"
#include "game/core/GameManager.h"
#include "game/tree/DebugStatsOverlay.h"

namespace {

// The adders' amounts come from the template; a bad one is a broken template.
bool ParseAmount(const std::string& method, const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // The whole text must be one number: "12x" parses as 12 but stops before the end and is
    // refused, as are an empty text and a value too large for int. A leading minus passes, so "-5"
    // reaches the adder as -5.
    if (ec != std::errc() || ptr != end || text.empty()) {
        engine::Log::Error("GMWindow." + method + ": \"" + text + "\" is not a whole number");
        return false;
    }
    return true;
}

} // namespace

GMWindow::GMWindow() {
    RegisterMessage("IsOpenClick", [this](const std::string&) { IsOpenClick(); });
    RegisterMessage("SkipADClick", [this](const std::string&) { SkipADClick(); });
    RegisterMessage("OverlayClick", [this](const std::string&) { OverlayClick(); });
    RegisterMessage("AddDay", [this](const std::string& a) {
        int n = 0;
        if (ParseAmount("AddDay", a, n)) AddDay(n);
    });
    RegisterMessage("AddMoney", [this](const std::string& a) {
        int n = 0;
        if (ParseAmount("AddMoney", a, n)) AddMoney(n);
    });
    RegisterMessage("AddAdNum", [this](const std::string& a) {
        int n = 0;
        if (ParseAmount("AddAdNum", a, n)) AddAdNum(n);
    });
    RegisterMessage("Close", [this](const std::string&) { FinishWindow(); });
}

void GMWindow::Fields(engine::FieldBinder& b) {
    WindowBase::Fields(b);
    b("code", code);
    b("isOpenGou", isOpenGou);
    b("isSkipADGou", isSkipADGou);
    b("isOverlayGou", isOverlayGou);
}

void GMWindow::OnStart() {
    WindowBase::OnStart();
    UpdateUI();
}

void GMWindow::UpdateUI() {
    if (code) code->SetText(SDKManager::InviteCode);
    GameManager* gm = GameManager::Instance;
    // With no GameManager both of its marks are hidden, the same as for a switch that is off.
    if (engine::SceneObject* o = isOpenGou.Get()) o->SetActive(gm && gm->isOpen);
    if (engine::SceneObject* o = isSkipADGou.Get()) o->SetActive(gm && gm->skipADs);
    if (engine::SceneObject* o = isOverlayGou.Get()) o->SetActive(DebugStatsOverlay::IsShown());
}

void GMWindow::IsOpenClick() {
    if (GameManager* gm = GameManager::Instance) gm->NoticeChangeOpen(!gm->isOpen);
    UpdateUI();
}

void GMWindow::SkipADClick() {
    if (GameManager* gm = GameManager::Instance) gm->skipADs = !gm->skipADs;
    UpdateUI();
}

void GMWindow::OverlayClick() {
    DebugStatsOverlay::Toggle();
    UpdateUI();
}

void GMWindow::AddDay(int day) {
    // No UpdateUI follows the adders, since the window shows none of their amounts.
    if (GameManager* gm = GameManager::Instance) gm->AddDay(day);
}

void GMWindow::AddMoney(int money) {
    if (GameManager* gm = GameManager::Instance) gm->AddMoney(money);
}

void GMWindow::AddAdNum(int num) {
    if (GameManager* gm = GameManager::Instance) gm->AddAdCount(num);
}
