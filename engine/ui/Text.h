#pragma once
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/json/EnumNames.h"
#include "engine/ui/Graphic.h"

namespace engine {

// A label. With rich text on (the default) <color=...> tags colour parts of
// it; sizes for layout come from the installed text measurer.
class Text : public Graphic {
public:
    const std::string& GetText() const { return text; }
    void SetText(std::string value);
    float FontSize() const { return fontSize; }
    void SetFontSize(float value) { fontSize = value; }
    TextAlign Alignment() const { return alignment; }
    void SetAlignment(TextAlign value) { alignment = value; }
    // Off: lines run past the rectangle instead of wrapping.
    bool Wrap() const { return wrap; }
    void SetWrap(bool value) { wrap = value; }
    bool RichText() const { return richText; }
    void SetRichText(bool value) { richText = value; }

    // The text as shown, tags removed.
    std::string ShownText() const;
    // Runs as drawn (colour already times tint).
    std::vector<TextRun> Runs() const;

    // Width of the text on one line; height when wrapped at the current width.
    float PreferredWidth() const;
    float PreferredHeight() const;

    // A ring of `width` units around the glyphs, so a label reads on any
    // background; none while the colour is clear or the width 0.
    Color OutlineColor() const { return outlineColor; }
    float OutlineWidth() const { return outlineWidth; }
    void SetOutline(Color value, float width) {
        outlineColor = value;
        outlineWidth = width;
    }
    // The glyphs (and their ring) again under them, moved by `offset` units.
    Color ShadowColor() const { return shadowColor; }
    Vec2 ShadowOffset() const { return shadowOffset; }
    void SetShadow(Color value, Vec2 offset) {
        shadowColor = value;
        shadowOffset = offset;
    }

    // An input field's caret after `index` code points of the shown text;
    // negative hides it.
    void SetCaret(int index) { caret = index; }
    int Caret() const { return caret; }

    void AddDrawItems(const Affine2D& world, std::vector<DrawItem>& out) const override;
    void Fields(FieldBinder& b) override;

private:
    std::string text;
    float fontSize = 24;
    TextAlign alignment = TextAlign::UpperLeft;
    bool wrap = true;
    bool richText = true;
    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 0;
    Color shadowColor{0, 0, 0, 0};
    Vec2 shadowOffset{0, 0};
    int caret = -1;
};

template <>
struct EnumNames<TextAlign> {
    static constexpr std::array<std::pair<std::string_view, TextAlign>, 9> entries{{
        {"UpperLeft", TextAlign::UpperLeft},
        {"UpperCenter", TextAlign::UpperCenter},
        {"UpperRight", TextAlign::UpperRight},
        {"MiddleLeft", TextAlign::MiddleLeft},
        {"MiddleCenter", TextAlign::MiddleCenter},
        {"MiddleRight", TextAlign::MiddleRight},
        {"LowerLeft", TextAlign::LowerLeft},
        {"LowerCenter", TextAlign::LowerCenter},
        {"LowerRight", TextAlign::LowerRight},
    }};
};

} // namespace engine
