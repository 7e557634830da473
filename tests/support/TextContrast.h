#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/platform/sdl/OffscreenRenderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

namespace testsupport {

// WCAG 2 relative luminance of an sRGB colour.
inline double Luminance(double r, double g, double b) {
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(r / 255) + 0.7152 * linear(g / 255) + 0.0722 * linear(b / 255);
}
inline double ContrastRatio(double la, double lb) { return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05); }

// One label as the player sees it: the contrast of its glyphs against the
// pixels right around them.
struct LabelContrast {
    std::string path;
    std::string text;
    float size = 0;      // canvas units, scale included
    double ratio = 0;    // the contrast that nearly all of the surrounding pixels reach
    double needed = 4.5; // 3 for large text
    int glyphPixels = 0; // 0: nothing of it shows
};

using Pixels = std::vector<engine::OffscreenRenderer::Rgba>;

inline Pixels ReadPixels(const engine::OffscreenRenderer& renderer) {
    const engine::Vec2 size = renderer.OutputSize();
    const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
    Pixels pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y) * w + x] = renderer.PixelAt(x, y);
    return pixels;
}

inline engine::RectArea CanvasBoxOf(const engine::Affine2D& world, engine::RectArea r) {
    engine::Vec2 corners[4] = {r.min, {r.Max().x, r.min.y}, {r.min.x, r.Max().y}, r.Max()};
    engine::Vec2 lo = world.Apply(corners[0]), hi = lo;
    for (engine::Vec2 c : corners) {
        engine::Vec2 p = world.Apply(c);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo, hi - lo};
}

struct TextItemsContrast {
    double ratio = 0;    // what 95 % of the pixels around the glyphs reach
    int glyphPixels = 0; // 0: nothing of it shows
};

// The text items [first, last) of `list`, drawn by `renderer` as `base` (the
// frame's pixels) shows them: rendered again with their glyphs forced white
// and then black, the pixels that differ are the glyphs, and those touching
// them (outside them) are what the words are read against. Outlines,
// shadows and plates are drawn by the items or lie under them, so they count
// as that background. `box` is the words' area in canvas units, `size`
// their size (room is looked at around the box for lines that run over).
inline TextItemsContrast MeasureTextItems(engine::OffscreenRenderer& renderer, const engine::DrawList& list,
                                          std::size_t first, std::size_t last, engine::RectArea box, float size,
                                          const Pixels& base) {
    auto forced = [&](float value) {
        engine::DrawList copy = list;
        for (std::size_t k = first; k < last; ++k) {
            engine::DrawItem& item = copy.items[k];
            if (item.kind != engine::DrawItem::Kind::Text) continue;
            for (engine::TextRun& run : item.runs) run.color = {value, value, value, 1};
        }
        renderer.Render(copy);
        return ReadPixels(renderer);
    };
    TextItemsContrast result;
    const Pixels white = forced(1), black = forced(0);
    const engine::CanvasViewport viewport = renderer.LastViewport();
    const int w = static_cast<int>(renderer.OutputSize().x), h = static_cast<int>(renderer.OutputSize().y);
    const float margin = size * 2;
    const engine::Vec2 a = viewport.CanvasToScreen({box.min.x - margin, box.Max().y + margin});
    const engine::Vec2 b = viewport.CanvasToScreen({box.Max().x + margin, box.min.y - margin});
    const int x0 = std::max(0, static_cast<int>(a.x)), y0 = std::max(0, static_cast<int>(a.y));
    const int x1 = std::min(w, static_cast<int>(b.x) + 1), y1 = std::min(h, static_cast<int>(b.y) + 1);
    if (x1 <= x0 || y1 <= y0) return result;

    const int bw = x1 - x0;
    std::vector<float> cover(static_cast<std::size_t>(bw) * (y1 - y0));
    auto at = [&](int x, int y) { return static_cast<std::size_t>(y) * w + x; };
    auto coverAt = [&](int x, int y) -> float& { return cover[static_cast<std::size_t>(y - y0) * bw + (x - x0)]; };
    float best = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const auto& p = white[at(x, y)];
            const auto& q = black[at(x, y)];
            coverAt(x, y) = ((p.r - q.r) + (p.g - q.g) + (p.b - q.b)) / (3.0f * 255.0f);
            best = std::max(best, coverAt(x, y));
        }
    // Under something drawn over it (a dimming layer) a glyph covers its
    // pixels only partly however solid it is.
    if (best < 0.05f) return result;
    const float solidCover = best * 0.9f, glyphCover = best * 0.5f, clearCover = best * 0.1f;

    // The glyphs' own colour where they cover their pixels (nearly) whole.
    double r = 0, g = 0, bl = 0;
    int solid = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float c = coverAt(x, y);
            if (c >= glyphCover) ++result.glyphPixels;
            if (c >= solidCover) {
                const auto& p = base[at(x, y)];
                r += p.r, g += p.g, bl += p.b;
                ++solid;
            }
        }
    const double textLuminance = Luminance(r / solid, g / solid, bl / solid);
    // Pixels the glyphs leave untouched next to one they cover.
    std::vector<double> around;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (coverAt(x, y) >= clearCover) continue;
            bool touches = false;
            for (int dy = -1; dy <= 1 && !touches; ++dy)
                for (int dx = -1; dx <= 1 && !touches; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    touches = nx >= x0 && nx < x1 && ny >= y0 && ny < y1 && coverAt(nx, ny) >= glyphCover;
                }
            if (!touches) continue;
            const auto& p = base[at(x, y)];
            around.push_back(ContrastRatio(textLuminance, Luminance(p.r, p.g, p.b)));
        }
    if (around.empty()) return result;
    // A stray pixel or two (a sparkle, a neighbour's edge) does not make a
    // label unreadable.
    std::sort(around.begin(), around.end());
    result.ratio = around[around.size() / 20];
    return result;
}

// Every label of a frame of the UI, measured as MeasureTextItems does.
class ContrastMeter {
public:
    // Large text: 24 units and more (18 pt) needs 3:1, the rest 4.5:1.
    static constexpr float LargeText = 24;

    ContrastMeter(engine::UISystem& system, engine::Vec2 screen)
        : ui(system),
          renderer(static_cast<int>(screen.x), static_cast<int>(screen.y)) {}

    // Every shown text under `roots`, with the copies drawn under another
    // text of the same words (hand-made shadows) left out.
    std::vector<LabelContrast> Measure(const std::vector<engine::SceneObject*>& roots) {
        Snapshot();
        renderer.Render(list);
        const Pixels base = ReadPixels(renderer);
        std::vector<LabelContrast> out;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const Label& label = labels[i];
            if (!Under(label.text->GetGameObject(), roots) || ShadowCopy(i)) continue;
            LabelContrast result;
            result.path = label.text->GetGameObject()->Path();
            result.text = Trimmed(label.text->ShownText());
            result.size = label.size;
            result.needed = label.size >= LargeText - 0.01f ? 3.0 : 4.5;
            const TextItemsContrast measured =
                MeasureTextItems(renderer, list, label.first, label.last, label.box, label.size, base);
            result.ratio = measured.ratio;
            result.glyphPixels = measured.glyphPixels;
            out.push_back(result);
        }
        return out;
    }

    // Draws the frame measured again (measuring leaves a label's test colours
    // in the renderer), for a screenshot.
    engine::OffscreenRenderer& Frame() {
        renderer.Render(list);
        return renderer;
    }

private:
    struct Label {
        const engine::Text* text;
        std::size_t first, last; // its items in the list
        engine::RectArea box;    // canvas units
        float size;
    };

    static bool Overlap(engine::RectArea a, engine::RectArea b) {
        return a.min.x < b.Max().x && b.min.x < a.Max().x && a.min.y < b.Max().y && b.min.y < a.Max().y;
    }
    static bool Under(const engine::SceneObject* o, const std::vector<engine::SceneObject*>& roots) {
        for (; o; o = o->Parent())
            if (std::find(roots.begin(), roots.end(), o) != roots.end()) return true;
        return false;
    }
    static std::string Trimmed(std::string s) {
        s.erase(0, s.find_first_not_of(" \t\n"));
        s.erase(s.find_last_not_of(" \t\n") + 1);
        return s;
    }

    // The frame's list as the UI builds it, knowing which items are whose.
    void Snapshot() {
        list = engine::DrawList{};
        list.canvasSize = ui.CanvasSize();
        list.clearColor = ui.clearColor;
        labels.clear();
        for (const engine::DrawEntry& entry : ui.CollectDrawOrder()) {
            std::size_t first = list.items.size();
            entry.graphic->AddDrawItems(entry.world, list.items);
            if (entry.clipped) {
                auto begin = list.items.begin() + static_cast<std::ptrdiff_t>(first);
                list.items.erase(std::remove_if(begin, list.items.end(),
                                                [&](const engine::DrawItem& item) {
                                                    return !Overlap(CanvasBoxOf(item.transform, item.rect), entry.clip);
                                                }),
                                 list.items.end());
                for (std::size_t k = first; k < list.items.size(); ++k) {
                    list.items[k].clipped = true;
                    list.items[k].clip = entry.clip;
                }
            }
            auto* text = dynamic_cast<const engine::Text*>(entry.graphic);
            if (!text || list.items.size() == first || Trimmed(text->ShownText()).empty()) continue;
            const engine::DrawItem& item = list.items[first];
            if (item.kind != engine::DrawItem::Kind::Text) continue;
            const engine::Affine2D& t = item.transform;
            const float scale = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
            labels.push_back({text, first, list.items.size(), CanvasBoxOf(t, item.rect), item.fontSize * scale});
        }
    }

    bool ShadowCopy(std::size_t i) const {
        const std::string shown = Trimmed(labels[i].text->ShownText());
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            if (Trimmed(labels[j].text->ShownText()) == shown && Overlap(labels[i].box, labels[j].box)) return true;
        return false;
    }

    engine::UISystem& ui;
    engine::OffscreenRenderer renderer;
    engine::DrawList list;
    std::vector<Label> labels;
};

} // namespace testsupport
