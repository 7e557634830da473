#pragma once
#include <cstdint>
#include <string>

// Values the game leaves to the studio rather than to the designers' tuning:
// the first scene's switches and where the game talks to. Read from the
// packaged asset "Settings"; anything absent keeps the value below.
struct GameSettings {
    bool isOpen = false;
    bool skipADs = false;
    bool isShowLog = true;
    // Scheme and host of the feedback service; the game posts to "/api/feedback" under it.
    std::string feedbackBaseUrl = "http://127.0.0.1:8765";
    // The advertising plug-in's class. How the desktop plug-in behaves is
    // read by the plug-in itself from the same asset.
    std::string pluginClassName = "org.zavrel.quillon.QuillonPlugin";
    // Whether the hidden debug window can be opened at all; off in what is installed.
    bool debugWindow = true;
    // The video link the menu window copies to the clipboard.
    std::string menuVideoLink = "https://zavrel.example.org/video";
    // The mail-service domain of the leaderboard's made-up entries.
    std::string rankMailDomain = "gmail.com";
    // The feedback record's application id and its fixed user id and mobile.
    std::string appId = "org.zavrel.game";
    std::string feedbackUserId = "100001";
    std::string feedbackMobile = "1000000001";
    // Bounds of every web request the game makes.
    double httpConnectTimeoutSeconds = 10;
    double httpTimeoutSeconds = 60;
    std::int64_t httpMaxResponseBytes = 8 * 1024 * 1024;

    template <class V>
    void Fields(V& v) {
        v("isOpen", isOpen);
        v("skipADs", skipADs);
        v("isShowLog", isShowLog);
        v("debugWindow", debugWindow);
        v("feedbackBaseUrl", feedbackBaseUrl);
        v("pluginClassName", pluginClassName);
        v("menuVideoLink", menuVideoLink);
        v("rankMailDomain", rankMailDomain);
        v("appId", appId);
        v("feedbackUserId", feedbackUserId);
        v("feedbackMobile", feedbackMobile);
        v("httpConnectTimeoutSeconds", httpConnectTimeoutSeconds);
        v("httpTimeoutSeconds", httpTimeoutSeconds);
        v("httpMaxResponseBytes", httpMaxResponseBytes);
    }

    // The current engine's settings, read once per asset store; defaults
    // (and an error line) when the asset is missing or broken.
    static const GameSettings& Current();
};
