/*
 * Turns a label's string and style into draw items and into the sizes that layout asks for. Sizes
 * are measured on the string without its tags, while drawing splits the same string into coloured
 * runs, so the two agree on what is visible. Nothing is cached here: each call parses and measures
 * again, and a changed text or font size needs no invalidation.
 */
#include "engine/ui/Text.h"

#include <algorithm>

#include "engine/assets/FieldBinder.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextMeasure.h"
#include "engine/ui/Utf8.h"

namespace engine {

void Text::SetText(std::string value) { text = std::move(value); }

// With rich text off the string is returned as it stands, so tags are measured as ordinary
// characters.
std::string Text::ShownText() const { return richText ? StripRichText(text) : text; }

std::vector<TextRun> Text::Runs() const {
    Color base = DrawColor();
    if (richText) return ParseRichText(text, base);
    if (text.empty()) return {};
    return {TextRun{text, base}};
}

float Text::PreferredWidth() const { return GetTextMeasurer().Measure(ShownText(), fontSize, 0).x; }

// Reads the transform's current width, so the x axis has to be laid out before this is asked for.
float Text::PreferredHeight() const {
    float width = wrap ? GetTransform().Size().x : 0;
    // A zero-width wrapping text would stack one character per line; measure
    // it unwrapped instead.
    return GetTextMeasurer().Measure(ShownText(), fontSize, width > 0 ? width : 0).y;
}

void Text::AddDrawItems(const Affine2D& world, std::vector<DrawItem>& out) const {
    DrawItem item = BaseItem(world);
    // A fully clear label loses its caret too, since this returns before the bar is built.
    if (item.color.a <= 0) return;
    RectArea rect = item.rect;
    if (!text.empty()) {
        item.kind = DrawItem::Kind::Text;
        item.runs = Runs();
        item.fontSize = fontSize;
        item.align = alignment;
        item.wrap = wrap;
        // Fading the text fades what sets it off too.
        const float alpha = item.color.a;
        if (outlineColor.a > 0 && outlineWidth > 0) {
            // An outline alpha of 0.5 on a text faded to 0.5 gives 0.25.
            item.outlineColor = {outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a * alpha};
            item.outlineWidth = outlineWidth;
        }
        if (shadowColor.a > 0 && (shadowOffset.x != 0 || shadowOffset.y != 0)) {
            item.shadowColor = {shadowColor.r, shadowColor.g, shadowColor.b, shadowColor.a * alpha};
            item.shadowOffset = shadowOffset;
        }
        out.push_back(item);
    }
    if (caret < 0) return;
    // One line is enough for the fields the game has.
    std::string shown = ShownText();
    auto starts = utf8::Starts(shown);
    // The caret counts code points while substr counts bytes, hence the table of start offsets.
    // With "aéb" the offsets are 0, 1 and 3, so caret 2 keeps the first three bytes. A caret past
    // the end is held at the end.
    std::size_t index = std::min<std::size_t>(static_cast<std::size_t>(caret), starts.size());
    std::string before = shown.substr(0, index < starts.size() ? starts[index] : shown.size());
    ITextMeasurer& measurer = GetTextMeasurer();
    float lineWidth = measurer.Measure(shown, fontSize, 0).x;
    float prefixWidth = measurer.Measure(before, fontSize, 0).x;
    float lineHeight = measurer.Measure("|", fontSize, 0).y;
    // The alignment's number encodes a 3 by 3 grid, row by row from the top: 7 gives column 1 and
    // row 2, centred at the bottom. Reordering the enumerators would break this.
    int column = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    float lineStart = column == 0   ? rect.min.x
                      : column == 1 ? rect.Center().x - lineWidth * 0.5f
                                    : rect.Max().x - lineWidth;
    float bottom = row == 0 ? rect.Max().y - lineHeight : row == 1 ? rect.Center().y - lineHeight * 0.5f : rect.min.y;
    DrawItem bar;
    bar.transform = world;
    bar.rect = {{lineStart + prefixWidth, bottom}, {2, lineHeight}};
    bar.color = item.color;
    out.push_back(std::move(bar));
}

// The caret is not bound, so it stays hidden until SetCaret is called.
void Text::Fields(FieldBinder& b) {
    Graphic::Fields(b);
    b("text", text);
    b("fontSize", fontSize);
    b("alignment", alignment);
    b("wrap", wrap);
    b("richText", richText);
    b("outlineColor", outlineColor);
    b("outlineWidth", outlineWidth);
    b("shadowColor", shadowColor);
    b("shadowOffset", shadowOffset);
}

} // namespace engine
