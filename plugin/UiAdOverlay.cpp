#include "plugin/UiAdOverlay.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/HitTester.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

namespace zavrel::plugin {
namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;

SceneObject* Node(SceneObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position,
                  Vec2 size) {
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

void OnClick(SceneObject* o, const std::function<void()>& action) {
    auto* button = o->AddComponent<engine::Button>();
    button->onClick += [action] {
        if (action) action();
    };
}

// A slow walk round the colour wheel, so the card looks alive.
Color Hue(double t) {
    auto channel = [t](double phase) { return static_cast<float>(0.55 + 0.35 * std::sin(t * 0.9 + phase)); };
    return Color{channel(0), channel(2.1), channel(4.2), 1};
}

} // namespace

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

    SceneObject* screen = Node(canvasObject, "AdFullScreen", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Paint(screen, Color{0.04f, 0.05f, 0.09f, 0.94f}); // catches every pointer
    fullScreen = screen;

    SceneObject* cardObject = Centred(screen, "AdCard", {0, 20}, {560, 760});
    cardImage = Paint(cardObject, Hue(0));
    OnClick(cardObject, actions.clickAd);
    card = cardObject;
    headline = Label(Centred(cardObject, "AdHeadline", {0, 250}, {500, 120}), "AdHeadlineText", "Zavrel Ads", 52, Color::White());
    Label(Centred(cardObject, "AdBody", {0, 40}, {500, 260}), "AdBodyText",
          "Grow a bigger tree.\nTap, collect, repeat.", 30, Color{1, 1, 1, 0.9f});
    SceneObject* track = Centred(cardObject, "AdProgressTrack", {0, -300}, {480, 18});
    Paint(track, Color{0, 0, 0, 0.35f})->SetRaycastTarget(false);
    SceneObject* bar = Node(track, "AdProgress", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    engine::Image* fillImage = Paint(bar, Color::White());
    fillImage->SetType(engine::ImageType::Filled);
    fillImage->SetFillMethod(engine::FillMethod::Horizontal);
    fillImage->SetFillAmount(0);
    fillImage->SetRaycastTarget(false);
    progress = fillImage;

    SceneObject* countdownObject = Node(screen, "AdCountdown", {0, 1}, {0, 1}, {0, 1}, {32, -32}, {420, 80});
    countdown = Label(countdownObject, "AdCountdownText", "", 32, Color::White());
    countdown->SetAlignment(engine::TextAlign::MiddleLeft);

    SceneObject* close = Node(screen, "AdClose", {1, 1}, {1, 1}, {1, 1}, {-24, -24}, {96, 96});
    Paint(close, Color{1, 1, 1, 0.25f});
    Label(close, "AdCloseText", "X", 44, Color::White());
    OnClick(close, actions.close);
    screen->SetActive(false);

    SceneObject* strip = Centred(canvasObject, "AdBanner", {0, 0}, {640, 100});
    Paint(strip, Color{0.98f, 0.78f, 0.18f, 1});
    Label(strip, "AdBannerText", "Zavrel Ads - play more, grow more", 28, Color{0.1f, 0.1f, 0.1f, 1});
    OnClick(strip, actions.clickBanner);
    strip->SetActive(false);
    banner = strip;
}

void UiAdOverlay::ShowFullScreen(AdKind adKind, const std::string& gameEntry, double seconds) {
    (void)gameEntry;
    (void)seconds;
    kind = adKind;
    if (!fullScreen) return;
    if (headline) headline->SetText(kind == AdKind::RewardedVideo ? "Zavrel Ads - video" : "Zavrel Ads");
    fullScreen->SetActive(true);
    // Above the banner, which shares the canvas.
    fullScreen->SetAsLastSibling();
}

void UiAdOverlay::SetRemaining(double seconds, double elapsed) {
    if (!fullScreen) return;
    const double total = seconds + elapsed;
    if (progress) progress->SetFillAmount(total > 0 ? static_cast<float>(elapsed / total) : 1.0f);
    if (cardImage) cardImage->SetColor(Hue(elapsed));
    if (card) {
        const float pulse = 1.0f + 0.03f * static_cast<float>(std::sin(elapsed * 5.0));
        card->GetTransform().SetLocalScale({pulse, pulse, 1});
    }
    if (countdown) {
        const int whole = static_cast<int>(std::ceil(seconds));
        std::string text;
        if (kind == AdKind::RewardedVideo) text = seconds > 0 ? "Reward in " + std::to_string(whole) : "Reward earned";
        else text = seconds > 0 ? "Closes in " + std::to_string(whole) : "You may close it";
        countdown->SetText(text);
    }
}

void UiAdOverlay::HideFullScreen() {
    if (fullScreen) fullScreen->SetActive(false);
}

void UiAdOverlay::ShowBanner(BannerPlace place) {
    if (!banner) return;
    auto& t = banner->GetTransform();
    const bool top = place == BannerPlace::TopCenter;
    t.SetAnchors({0.5f, top ? 1.0f : 0.0f}, {0.5f, top ? 1.0f : 0.0f});
    t.SetPivot({0.5f, top ? 1.0f : 0.0f});
    t.SetAnchoredPosition({0, 0});
    banner->SetActive(true);
}

void UiAdOverlay::HideBanner() {
    if (banner) banner->SetActive(false);
}

} // namespace zavrel::plugin
