#pragma once
#include <string>

namespace engine {
class AssetStore;
}

namespace zavrel::plugin {

// How the desktop plug-in behaves, read from the packaged "Settings" asset
// (the same keys the game reads; anything absent keeps the value below).
struct DesktopPluginSettings {
    std::string pluginClassName = "org.zavrel.quillon.QuillonPlugin";
    // What it reports as the open switch after "init".
    std::string pluginStartOpen = "true";
    double pluginVideoSeconds = 5;
    // Share of requests it has a video (or interstitial) for, 0..1.
    double pluginFillRate = 1;
    // Seconds of game time after a video closed before it has the next.
    double pluginCoolDownSeconds = 0;
    // Past this, an event file is kept as <name>.1 and started anew.
    double pluginEventFileMaxBytes = 4 * 1024 * 1024;

    template <class V>
    void Fields(V& v) {
        v("pluginClassName", pluginClassName);
        v("pluginStartOpen", pluginStartOpen);
        v("pluginVideoSeconds", pluginVideoSeconds);
        v("pluginFillRate", pluginFillRate);
        v("pluginCoolDownSeconds", pluginCoolDownSeconds);
        v("pluginEventFileMaxBytes", pluginEventFileMaxBytes);
    }

    // Defaults, with a warning, when the asset is missing or broken.
    static DesktopPluginSettings FromAssets(engine::AssetStore& assets);
};

} // namespace zavrel::plugin
