#pragma once
#include <string>

#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "plugin/IAdOverlay.h"

namespace engine {
class Image;
class Text;
} // namespace engine

namespace zavrel::plugin {

// The advertisements on screen: their own root canvas above everything
// else. A full-screen ad is a dimmed backdrop that catches every pointer
// (so nothing of the game below gets a click), a card that pulses, a
// progress bar, the countdown and a close button; a banner is a strip at
// the bottom or top centre. Node names start with "Ad" for automation.
class UiAdOverlay : public IAdOverlay {
public:
    static constexpr int SortingOrder = 32000;

    void Attach(engine::SceneObject* root, OverlayActions actions) override;
    void ShowFullScreen(AdKind kind, const std::string& gameEntry, double seconds) override;
    void SetRemaining(double seconds, double elapsed) override;
    void HideFullScreen() override;
    void ShowBanner(BannerPlace place) override;
    void HideBanner() override;

private:
    engine::Handle<engine::SceneObject> fullScreen;
    engine::Handle<engine::SceneObject> card;
    engine::Handle<engine::Image> cardImage;
    engine::Handle<engine::Image> progress;
    engine::Handle<engine::Text> countdown;
    engine::Handle<engine::Text> headline;
    engine::Handle<engine::SceneObject> banner;
    AdKind kind = AdKind::RewardedVideo;
};

} // namespace zavrel::plugin
