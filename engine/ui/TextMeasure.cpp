/*
 * Estimates text size by counting code points instead of reading glyphs, and holds the
 * program-wide slot for a replacement measurer. Measure turns the wrap width into characters per
 * line, splits the text at newlines and lets WrapParagraph add each paragraph's lines and widest
 * line to shared totals.
 */
#include "engine/ui/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "engine/ui/Utf8.h"

namespace engine {
namespace {

std::shared_ptr<ITextMeasurer>& Installed() {
    static std::shared_ptr<ITextMeasurer> measurer;
    return measurer;
}

// Lines a paragraph takes when at most `perLine` characters fit on one, and
// the widest line's character count.
void WrapParagraph(std::string_view paragraph, std::size_t perLine, std::size_t& lines, std::size_t& widest) {
    std::size_t current = 0;
    bool lineStarted = false;
    auto endLine = [&](std::size_t width) {
        widest = std::max(widest, width);
        ++lines;
    };
    std::size_t start = 0;
    while (true) {
        std::size_t space = paragraph.find(' ', start);
        std::size_t end = space == std::string_view::npos ? paragraph.size() : space;
        std::size_t length = utf8::Length(paragraph.substr(start, end - start));
        // The 1 is the joining space. With perLine 10, two five-letter words need 11, so the
        // second starts a new line.
        if (lineStarted && current + 1 + length <= perLine) {
            current += 1 + length;
        } else {
            if (lineStarted) endLine(current);
            // Only a word longer than a whole line is broken mid-word.
            while (length > perLine) {
                // A 25-character word at perLine 10 ends two full lines here and leaves 5
                // characters on the current one.
                endLine(perLine);
                length -= perLine;
            }
            current = length;
            lineStarted = true;
        }
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    // An empty paragraph also gets here, with width 0, so blank lines add height.
    endLine(current);
}

} // namespace

Vec2 EstimateTextMeasurer::Measure(const std::string& text, float fontSize, float wrapWidth) {
    if (text.empty() || fontSize <= 0) return {0, 0};
    float advance = charWidth * fontSize;
    // In effect no limit: without a wrap width only newlines end a line.
    std::size_t perLine = std::numeric_limits<std::size_t>::max() / 2;
    // The small addition keeps a width that fits exactly from being rounded down to one character
    // fewer. The minimum of 1 matters: with 0, the mid-word loop in WrapParagraph would never end.
    if (wrapWidth > 0)
        perLine = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(wrapWidth / advance + 1e-4f)));
    std::size_t lines = 0, widest = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t newline = text.find('\n', start);
        std::string_view paragraph(text.data() + start, (newline == std::string::npos ? text.size() : newline) - start);
        WrapParagraph(paragraph, perLine, lines, widest);
        if (newline == std::string::npos) break;
        start = newline + 1;
    }
    return {static_cast<float>(widest) * advance, static_cast<float>(lines) * lineHeight * fontSize};
}

void SetTextMeasurer(std::shared_ptr<ITextMeasurer> measurer) { Installed() = std::move(measurer); }

// Don't keep the reference across SetTextMeasurer, which drops the slot's hold on the old
// measurer.
ITextMeasurer& GetTextMeasurer() {
    static EstimateTextMeasurer estimate;
    auto& installed = Installed();
    return installed ? *installed : estimate;
}

} // namespace engine
