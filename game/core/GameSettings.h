#pragma once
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
    // The advertising plug-in's class, and how the desktop one behaves: the
    // open switch it reports at start ("true"/"false"), the length of its
    // videos, the share of requests it has a video for (0..1), and the
    // seconds after a video before it has the next.
    std::string pluginClassName = "org.zavrel.quillon.QuillonPlugin";
    std::string pluginStartOpen = "true";
    double pluginVideoSeconds = 5;
    double pluginFillRate = 1;
    double pluginCoolDownSeconds = 0;

    template <class V>
    void Fields(V& v) {
        v("isOpen", isOpen);
        v("skipADs", skipADs);
        v("isShowLog", isShowLog);
        v("feedbackBaseUrl", feedbackBaseUrl);
        v("pluginClassName", pluginClassName);
        v("pluginStartOpen", pluginStartOpen);
        v("pluginVideoSeconds", pluginVideoSeconds);
        v("pluginFillRate", pluginFillRate);
        v("pluginCoolDownSeconds", pluginCoolDownSeconds);
    }

    // The current engine's settings, read once per asset store; defaults
    // (and an error line) when the asset is missing or broken.
    static const GameSettings& Current();
};
