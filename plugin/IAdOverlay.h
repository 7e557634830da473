#pragma once
#include <functional>
#include <string>

namespace engine {
class SceneObject;
}

namespace zavrel::plugin {

enum class AdKind { RewardedVideo, Interstitial };
enum class BannerPlace { BottomCenter = 1, TopCenter = 2 };

// What the player does to an advertisement on screen.
struct OverlayActions {
    std::function<void()> close;   // the close button of a full-screen ad
    std::function<void()> clickAd; // the full-screen ad itself
    std::function<void()> clickBanner;
    // The answers to "no reward if you close now".
    std::function<void()> keepWatching;
    std::function<void()> closeAnyway;
};

// How the plug-in's advertisements look. The plug-in owns the timing and the
// messages; an overlay only shows what it is told, on the main thread.
class IAdOverlay {
public:
    virtual ~IAdOverlay() = default;

    // Once, before anything is shown: `root` is the plug-in's own object.
    virtual void Attach(engine::SceneObject* root, OverlayActions actions) = 0;
    // Covers the whole game until HideFullScreen.
    virtual void ShowFullScreen(AdKind kind, const std::string& gameEntry, double seconds) = 0;
    // Each frame while shown; 0 once the countdown is over.
    virtual void SetRemaining(double seconds, double elapsed) = 0;
    virtual void HideFullScreen() = 0;
    // Over the ad: closing a video before its end gives no reward; continue
    // or close?
    virtual void ShowCloseConfirm() = 0;
    virtual void HideCloseConfirm() = 0;
    virtual void ShowBanner(BannerPlace place) = 0;
    virtual void HideBanner() = 0;
};

// Shows nothing.
class NullAdOverlay : public IAdOverlay {
public:
    void Attach(engine::SceneObject*, OverlayActions) override {}
    void ShowFullScreen(AdKind, const std::string&, double) override {}
    void SetRemaining(double, double) override {}
    void HideFullScreen() override {}
    void ShowCloseConfirm() override {}
    void HideCloseConfirm() override {}
    void ShowBanner(BannerPlace) override {}
    void HideBanner() override {}
};

} // namespace zavrel::plugin
