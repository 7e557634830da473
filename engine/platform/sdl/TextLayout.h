#pragma once
#include <string>
#include <string_view>
#include <vector>

typedef struct _TTF_Font TTF_Font; // NOLINT(bugprone-reserved-identifier): the library's own name

namespace engine {

// Runs of text broken into lines for one font size, in pixels of that size.
// Lines break at '\n' and, when wrapping, between words (or inside a word
// that is wider than the line on its own).
struct TextLayout {
    struct Piece {
        int run = 0; // index into the runs laid out
        int line = 0;
        std::string text;
        float x = 0; // from the line's left edge
        float width = 0;
    };

    std::vector<Piece> pieces;
    std::vector<float> lineWidths; // without trailing spaces
    float lineSkip = 0;            // distance between baselines
    float fontHeight = 0;          // height of one rendered line
    float width = 0;               // widest line
    float height = 0;              // lines * lineSkip

    // `wrapWidth` <= 0: no wrapping.
    static TextLayout Build(TTF_Font* font, const std::vector<std::string_view>& runs, float wrapWidth);
};

} // namespace engine
