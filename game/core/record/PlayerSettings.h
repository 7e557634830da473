#pragma once

// The player's own choices, kept in settings.json in the data folder. The
// shipped Settings asset is the studio's and never changes; this holds only
// what the player picked in the settings window or with the keys.
struct PlayerSettings {
    double musicVolume = 1; // 0..1
    double soundVolume = 1; // 0..1
    bool mute = false;
    bool fullScreen = false;

    template <class V>
    void Fields(V& v) {
        v("musicVolume", musicVolume);
        v("soundVolume", soundVolume);
        v("mute", mute);
        v("fullScreen", fullScreen);
    }

    bool operator==(const PlayerSettings&) const = default;
};
