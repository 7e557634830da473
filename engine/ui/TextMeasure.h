#pragma once
#include <memory>
#include <string>

#include "engine/ui/DrawList.h"

namespace engine {

// Stands in for real font metrics until the renderer installs its own: every
// character is `charWidth` × the font size wide, lines `lineHeight` × it
// tall, lines wrap at spaces (a word wider than the line breaks anywhere).
class EstimateTextMeasurer : public ITextMeasurer {
public:
    static constexpr float charWidth = 0.55f;
    static constexpr float lineHeight = 1.2f;
    Vec2 Measure(const std::string& text, float fontSize, float wrapWidth) override;
};

// The measurer layout asks for text sizes. Null puts the estimate back.
void SetTextMeasurer(std::shared_ptr<ITextMeasurer> measurer);
ITextMeasurer& GetTextMeasurer();

} // namespace engine
