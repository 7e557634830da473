/*
 * Builds the advertisement's node tree in Attach; the other methods then switch parts of it on and
 * off and update their text, fill and opacity. Attach keeps handles to the nodes that change, and
 * the methods test those handles first, so a call with no tree shows nothing. An ad is started by
 * ShowFullScreen, which leaves it transparent, and then driven by repeated SetRemaining calls that
 * fade it in and move the bar and countdown. The close question and the banner are switched
 * separately on the same canvas.
 */
#include "plugin/UiAdOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/HitTester.h"
#include "engine/ui/Image.h"
#include "engine/ui/KeyShortcut.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

namespace zavrel::plugin {
namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;

// With equal anchors `size` is the node's own size and `position` its offset from that anchor;
// anchors {0, 0} to {1, 1} with a zero size make it fill the parent.
SceneObject* Node(SceneObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                  Vec2 position, Vec2 size) {
    SceneObject* o = parent->CreateChild(name);
    auto& t = o->GetTransform();
    t.SetAnchors(anchorMin, anchorMax);
    t.SetPivot(pivot);
    t.SetAnchoredPosition(position);
    t.SetSizeDelta(size);
    return o;
}

SceneObject* Centred(SceneObject* parent, const std::string& name, Vec2 position, Vec2 size) {
    return Node(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
}

engine::Image* Paint(SceneObject* o, Color color) {
    auto* image = o->AddComponent<engine::Image>();
    image->SetColor(color);
    return image;
}

// The text fills `parent`, so callers that want a smaller or shifted text box pass a Centred node
// as the parent and get two nodes, box and text.
engine::Text* Label(SceneObject* parent, const std::string& name, const std::string& text, float size, Color color) {
    SceneObject* o = Node(parent, name, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* label = o->AddComponent<engine::Text>();
    label->SetText(text);
    label->SetFontSize(size);
    label->SetAlignment(engine::TextAlign::MiddleCenter);
    label->SetColor(color);
    // Clicks on a label belong to the button under it.
    label->SetRaycastTarget(false);
    return label;
}
// The handler holds its own copy of `action`, so the caller's OverlayActions may go away; an empty
// action makes the click do nothing.
void OnClick(SceneObject* o, const std::function<void()>& action) {
    auto* button = o->AddComponent<engine::Button>();
    // The card's own button: the handler lives as long as the card.
    button->onClick
        .Connect([action] {
            if (action) action();
        })
        .Detach();
}

void EscapePresses(SceneObject* o) { o->AddComponent<engine::KeyShortcut>()->key = engine::Key::Escape; }

// A still card in the colours of a paused video player: nothing blinks or
// cycles while the player waits for the reward.
constexpr Color Backdrop{0.04f, 0.05f, 0.09f, 0.94f};
constexpr Color CardColor{0.15f, 0.27f, 0.40f, 1};
constexpr Color ScreenColor{0.09f, 0.17f, 0.27f, 1};
constexpr Color PanelColor{0.97f, 0.95f, 0.90f, 1};
constexpr Color Ink{0.17f, 0.14f, 0.12f, 1};

} // namespace

// The ad, the question and the banner are all built here and left switched off, so nothing shows
// until the Show methods are called.
void UiAdOverlay::Attach(SceneObject* root, OverlayActions actions) {
    // Canvases join the UI only if it exists when they are enabled.
    if (engine::Engine* engine = engine::Engine::Current()) engine::UISystem::Of(*engine);

    SceneObject* canvasObject = root->CreateChild("AdCanvas");
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = SortingOrder;
    // Sized as the game sizes its own canvas, so both draw at one scale.
    canvasObject->AddComponent<engine::CanvasScaler>()->expand = true;
    canvasObject->AddComponent<engine::HitTester>();

    // Records a graphic with its full colour and hands it back, so it can wrap a creation call.
    // The question's and the banner's graphics don't pass through it and keep their own opacity
    // whatever Fade does.
    auto fades = [this](auto* graphic) {
        faded.push_back({engine::Handle<engine::Graphic>(graphic), graphic->GetColor()});
        return graphic;
    };

    SceneObject* screen = Node(canvasObject, "AdFullScreen", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    fades(Paint(screen, Backdrop)); // catches every pointer
    fullScreen = screen;

    SceneObject* cardObject = Centred(screen, "AdCard", {0, 20}, {560, 760});
    fades(Paint(cardObject, CardColor));
    // The picture, the bar and the labels on the card let pointers through, so a click anywhere on
    // it ends up at this button.
    OnClick(cardObject, actions.clickAd);
    SceneObject* picture = Centred(cardObject, "AdPicture", {0, 60}, {500, 380});
    fades(Paint(picture, ScreenColor))->SetRaycastTarget(false);
    headline = fades(Label(Centred(cardObject, "AdHeadline", {0, 300}, {500, 100}), "AdHeadlineText", "Zavrel Ads", 48,
                           Color::White()));
    fades(Label(Centred(picture, "AdBody", {0, 0}, {460, 300}), "AdBodyText",
                "Grow a bigger tree.\nTap, collect, repeat.", 32, Color{1, 1, 1, 0.9f}));
    SceneObject* track = Centred(cardObject, "AdProgressTrack", {0, -300}, {480, 18});
    fades(Paint(track, Color{0, 0, 0, 0.35f}))->SetRaycastTarget(false);
    SceneObject* bar = Node(track, "AdProgress", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    engine::Image* fillImage = fades(Paint(bar, Color{0.98f, 0.78f, 0.18f, 1}));
    fillImage->SetType(engine::ImageType::Filled);
    fillImage->SetFillMethod(engine::FillMethod::Horizontal);
    fillImage->SetFillAmount(0);
    fillImage->SetRaycastTarget(false);
    progress = fillImage;

    SceneObject* countdownObject = Node(screen, "AdCountdown", {0, 1}, {0, 1}, {0, 1}, {32, -32}, {420, 80});
    countdown = fades(Label(countdownObject, "AdCountdownText", "", 32, Color::White()));
    countdown->SetAlignment(engine::TextAlign::MiddleLeft);

    // A child of the backdrop rather than of the card, so closing doesn't count as a click on the
    // ad.
    SceneObject* close = Node(screen, "AdClose", {1, 1}, {1, 1}, {1, 1}, {-24, -24}, {96, 96});
    fades(Paint(close, Color{1, 1, 1, 0.25f}));
    fades(Label(close, "AdCloseText", "X", 44, Color::White()));
    OnClick(close, actions.close);
    EscapePresses(close);

    // Drawn over the ad, as the last of its children.
    SceneObject* ask = Node(screen, "AdConfirm", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Paint(ask, Color{0, 0, 0, 0.5f}); // the ad below takes no click while it asks
    SceneObject* panel = Centred(ask, "AdConfirmPanel", {0, 0}, {560, 360});
    Paint(panel, PanelColor);
    Label(Centred(panel, "AdConfirmTitle", {0, 110}, {500, 70}), "AdConfirmTitleText", "Close the video?", 40, Ink);
    Label(Centred(panel, "AdConfirmInfo", {0, 30}, {500, 70}), "AdConfirmInfoText", "No reward if you close now.", 30,
          Color{0.35f, 0.30f, 0.26f, 1});
    SceneObject* keep = Centred(panel, "AdContinue", {-128, -100}, {230, 88});
    Paint(keep, Color{0.20f, 0.62f, 0.29f, 1});
    Label(keep, "AdContinueText", "Continue", 32, Color::White());
    OnClick(keep, actions.keepWatching);
    EscapePresses(keep);
    SceneObject* leave = Centred(panel, "AdCloseAnyway", {128, -100}, {230, 88});
    Paint(leave, Color{0.55f, 0.55f, 0.57f, 1});
    Label(leave, "AdCloseAnywayText", "Close", 32, Color::White());
    OnClick(leave, actions.closeAnyway);
    ask->SetActive(false);
    confirm = ask;
    screen->SetActive(false);

    SceneObject* strip = Centred(canvasObject, "AdBanner", {0, 0}, {640, 100});
    Paint(strip, Color{0.98f, 0.78f, 0.18f, 1});
    engine::Text* bannerText =
        Label(strip, "AdBannerText", "Zavrel Ads - play more, grow more", 28, Color{0.1f, 0.1f, 0.1f, 1});
    OnClick(strip, actions.clickBanner);
    auto* keeper = strip->AddComponent<BannerKeeper>();
    keeper->label = bannerText;
    keeper->fontSize = bannerText->FontSize();
    bannerKeeper = keeper;
    strip->SetActive(false);
    banner = strip;
}

// Scales from the stored full colour, not from the current one, so repeated calls don't add up:
// the backdrop's alpha of 0.94 at half fade is 0.47 however often it is set. Graphics that no
// longer exist are skipped.
void UiAdOverlay::Fade(float amount) {
    for (const Faded& f : faded) {
        if (engine::Graphic* g = f.graphic.Get()) g->SetColor({f.color.r, f.color.g, f.color.b, f.color.a * amount});
    }
}

void UiAdOverlay::ShowFullScreen(AdKind adKind, const std::string& gameEntry, double seconds) {
    (void)gameEntry;
    (void)seconds;
    kind = adKind;
    if (!fullScreen) return;
    if (headline) headline->SetText(kind == AdKind::RewardedVideo ? "Zavrel Ads - video" : "Zavrel Ads");
    if (confirm) confirm->SetActive(false);
    // Made transparent before it is switched on, so it can't flash at full strength; it stays
    // invisible until SetRemaining reports some elapsed time.
    Fade(0);
    fullScreen->SetActive(true);
    // Above the banner, which shares the canvas.
    fullScreen->SetAsLastSibling();
}

// Takes the time left and the time already shown, whose sum is the ad's length: 12 left and 3
// elapsed fill the bar to 0.2. A length of 0 counts as finished, which avoids dividing by zero.
void UiAdOverlay::SetRemaining(double seconds, double elapsed) {
    if (!fullScreen) return;
    const double total = seconds + elapsed;
    if (progress) progress->SetFillAmount(total > 0 ? static_cast<float>(elapsed / total) : 1.0f);
    // With a fade of 0.25 s, 0.1 s elapsed gives 0.4, and anything from 0.25 s on gives 1.
    Fade(static_cast<float>(std::clamp(elapsed / FadeInSeconds, 0.0, 1.0)));
    if (countdown) {
        // Rounded up, so 2.1 s reads as 3 and the last fraction of a second as 1; the number 0 is
        // never shown.
        const int whole = static_cast<int>(std::ceil(seconds));
        std::string text;
        if (kind == AdKind::RewardedVideo) text = seconds > 0 ? "Reward in " + std::to_string(whole) : "Reward earned";
        else text = seconds > 0 ? "Closes in " + std::to_string(whole) : "You may close it";
        countdown->SetText(text);
    }
}

void UiAdOverlay::HideFullScreen() {
    if (confirm) confirm->SetActive(false);
    if (fullScreen) fullScreen->SetActive(false);
}

void UiAdOverlay::ShowCloseConfirm() {
    if (!confirm) return;
    // Asked over the whole ad, even in its first moment.
    Fade(1);
    confirm->SetActive(true);
    confirm->SetAsLastSibling();
}

void UiAdOverlay::HideCloseConfirm() {
    if (confirm) confirm->SetActive(false);
}

void UiAdOverlay::ShowBanner(BannerPlace place) {
    if (!banner) return;
    banner->SetActive(true);
    if (BannerKeeper* keeper = bannerKeeper.Get()) {
        // The edge is set before Place, which takes no argument and so has to find it in the
        // keeper.
        keeper->top = place == BannerPlace::TopCenter;
        keeper->Place();
    }
}

void UiAdOverlay::HideBanner() {
    if (banner) banner->SetActive(false);
}

} // namespace zavrel::plugin
