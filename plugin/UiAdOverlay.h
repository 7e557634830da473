#pragma once
#include <string>
#include <vector>

#include "engine/core/Math.h"

#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "plugin/BannerPlacement.h"
#include "plugin/IAdOverlay.h"

namespace engine {
class Graphic;
class Image;
class Text;
} // namespace engine

namespace zavrel::plugin {

// The advertisements on screen: their own root canvas above everything
// else. A full-screen ad is a dimmed backdrop that catches every pointer
// (so nothing of the game below gets a click), a calm card, a progress bar,
// the countdown and a close button, fading in over a moment rather than
// flashing up; closing a video early asks first in a small panel over it.
// A banner is a strip along the bottom or top edge, kept clear of every
// control of the screens under it as they move and the window changes shape
// (see PlaceBanner): narrower, or beside the middle, where the middle holds
// buttons. Node names start with "Ad" for automation. Escape presses the
// close button, or "continue" while the question is up.
class UiAdOverlay : public IAdOverlay {
public:
    static constexpr int SortingOrder = 32000;
    static constexpr double FadeInSeconds = 0.25;

    void Attach(engine::SceneObject* root, OverlayActions actions) override;
    void ShowFullScreen(AdKind kind, const std::string& gameEntry, double seconds) override;
    void SetRemaining(double seconds, double elapsed) override;
    void HideFullScreen() override;
    void ShowCloseConfirm() override;
    void HideCloseConfirm() override;
    void ShowBanner(BannerPlace place) override;
    void HideBanner() override;

private:
    // The full-screen ad's graphics with their colours when fully shown.
    struct Faded {
        engine::Handle<engine::Graphic> graphic;
        engine::Color color;
    };
    void Fade(float amount);

    engine::Handle<engine::SceneObject> fullScreen;
    engine::Handle<engine::SceneObject> confirm;
    engine::Handle<engine::Image> progress;
    engine::Handle<engine::Text> countdown;
    engine::Handle<engine::Text> headline;
    engine::Handle<engine::SceneObject> banner;
    engine::Handle<BannerKeeper> bannerKeeper;
    std::vector<Faded> faded;
    AdKind kind = AdKind::RewardedVideo;
};

} // namespace zavrel::plugin
