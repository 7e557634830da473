#pragma once
// What a frame of the game draws, written down for the bare SDL program
// (bench/floor/BareSdl.cpp, --list), which has nothing of the game in it:
// the picture files with the size each is decoded at and the rectangle it
// is drawn over, the fills, the texts with their pixel size, and the font.
// One line a thing, bottom to top, names last (they may hold spaces):
//
//   font FILE
//   clear R G B A
//   picture DW DH X Y W H R G B A FILE   decoded at DW x DH, drawn over X Y W H
//   hold DW DH FILE                      decoded and kept, not drawn
//   fill X Y W H R G B A
//   text PX X Y R G B A TEXT              PX pixels high, centred on X Y
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/sdl/FontCache.h"
#include "engine/platform/sdl/TtfTextMeasurer.h"
#include "engine/ui/CanvasViewport.h"
#include "engine/ui/DrawList.h"

namespace benchgame {

class FloorList {
public:
    // How big each picture is decoded: as the game decodes it (its own size
    // times the canvas's scale, stretched when drawn otherwise), or at the
    // size it is drawn at.
    enum class Decode { AsTheGame, AtDrawnSize };

    FloorList(std::string assetsDir, Decode sizes, int targetWidth = 720, int targetHeight = 1280)
        : assets(std::move(assetsDir)),
          decode(sizes),
          width(targetWidth),
          height(targetHeight) {}

    // The frame the floor draws: the list's own lines.
    void SetFrame(const engine::DrawList& list) {
        frame.clear();
        const engine::CanvasViewport viewport{{static_cast<float>(width), static_cast<float>(height)}, list.canvasSize};
        clear = Rgba(list.clearColor);
        for (const engine::DrawItem& item : list.items) Add(item, viewport, &frame);
    }

    // Pictures another frame drew: kept by the floor too, at the largest
    // size any frame decoded them at.
    void Hold(const engine::DrawList& list) {
        const engine::CanvasViewport viewport{{static_cast<float>(width), static_cast<float>(height)}, list.canvasSize};
        for (const engine::DrawItem& item : list.items) {
            if (item.kind == engine::DrawItem::Kind::Quad && item.picture) Add(item, viewport, nullptr);
        }
    }

    bool Write(const std::string& path) const {
        std::ofstream out(path);
        out << "font " << engine::DefaultFontPath() << "\n";
        out << "clear " << clear << "\n";
        for (const std::string& line : frame) out << line << "\n";
        for (const auto& [file, size] : held) {
            if (drawn.count(file) == 0) out << "hold " << size.first << " " << size.second << " " << file << "\n";
        }
        return static_cast<bool>(out.flush());
    }

private:
    static std::string Channel(float v) {
        return std::to_string(static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)));
    }
    static std::string Rgba(const engine::Color& c) {
        return Channel(c.r) + " " + Channel(c.g) + " " + Channel(c.b) + " " + Channel(c.a);
    }

    void Add(const engine::DrawItem& item, const engine::CanvasViewport& viewport, std::vector<std::string>* lines) {
        const engine::Affine2D& t = item.transform;
        const float sx = std::sqrt(t.a * t.a + t.b * t.b) * viewport.Scale();
        const float sy = std::sqrt(t.c * t.c + t.d * t.d) * viewport.Scale();
        const engine::Vec2 centre = viewport.CanvasToScreen(t.Apply(item.rect.Center()));
        const int w = static_cast<int>(std::lround(item.rect.size.x * sx));
        const int h = static_cast<int>(std::lround(item.rect.size.y * sy));
        const int x = static_cast<int>(std::lround(centre.x - w * 0.5f));
        const int y = static_cast<int>(std::lround(centre.y - h * 0.5f));
        if (w <= 0 || h <= 0 || !(item.color.a > 0)) return;
        const std::string at =
            std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h) + " ";
        if (item.kind == engine::DrawItem::Kind::Text) {
            std::string text;
            for (const engine::TextRun& run : item.runs) text += run.text;
            std::replace(text.begin(), text.end(), '\n', ' ');
            const int pixels = engine::FontPixelSize(item.fontSize, sy);
            if (text.find_first_not_of(' ') == std::string::npos || pixels <= 0 || !lines) return;
            lines->push_back("text " + std::to_string(pixels) + " " + std::to_string(std::lround(centre.x)) + " " +
                             std::to_string(std::lround(centre.y)) + " " + Rgba(item.runs.front().color) + " " + text);
            return;
        }
        if (!item.picture) {
            if (lines) lines->push_back("fill " + at + Rgba(item.color));
            return;
        }
        const engine::Picture& picture = *item.picture;
        if (picture.path.empty() || picture.width <= 0 || picture.height <= 0) return;
        std::pair<int, int> size{w, h};
        if (decode == Decode::AsTheGame) {
            // Pictures from a file are decoded at their own size on the
            // canvas's scale; PNGs (no source) at their own size.
            const float scale = picture.source ? viewport.Scale() : 1.0f;
            size = {std::max(1, static_cast<int>(std::lround(picture.width * scale))),
                    std::max(1, static_cast<int>(std::lround(picture.height * scale)))};
        }
        const std::string file = (std::filesystem::path(assets) / picture.path).string();
        auto [it, fresh] = held.emplace(file, size);
        if (!fresh && size.first * size.second > it->second.first * it->second.second) it->second = size;
        if (!lines) return;
        drawn[file] = true;
        lines->push_back("picture " + std::to_string(size.first) + " " + std::to_string(size.second) + " " + at +
                         Rgba(item.color) + " " + file);
    }

    std::string assets;
    Decode decode;
    int width, height;
    std::string clear = "0 0 0 255";
    std::vector<std::string> frame;
    std::map<std::string, std::pair<int, int>> held;
    std::map<std::string, bool> drawn;
};

} // namespace benchgame
