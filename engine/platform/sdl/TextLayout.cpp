/*
 * Breaks runs of text into positioned pieces on lines, measuring them with SDL_ttf. Build first
 * cuts the runs into words, spaces and newlines, then feeds these tokens to a Builder, which moves
 * a pen along the current line and appends to the result. Spaces are held back until a word
 * follows them, so those that end a line add nothing to its width. Tokens only view the caller's
 * strings, while finished pieces own their text, so the layout may outlive the runs.
 */
#include "engine/platform/sdl/TextLayout.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>

#include "engine/ui/Utf8.h"

namespace engine {
namespace {

// The length in bytes of the character at `i` (1 for a stray byte, so a
// broken string still advances).
std::size_t CharLength(std::string_view s, std::size_t i) {
    std::size_t length = 1;
    utf8::Decode(s, i, length);
    return length;
}

// Ideographs and kana carry no spaces; a line may break after any of them.
bool BreaksAnywhere(std::uint32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

enum class TokenKind { Word, Space, Newline };

struct Token {
    TokenKind kind;
    int run;
    std::string_view text;
    bool breakAfter = false; // a word that may end a line though no space follows
};

// Tokens never cross from one run to the next; Add joins touching words again. "Hi 漢字" gives the
// word "Hi", a space, then 漢 and 字 as two words with `breakAfter` set.
std::vector<Token> Tokenise(const std::vector<std::string_view>& runs) {
    std::vector<Token> tokens;
    for (int r = 0; r < static_cast<int>(runs.size()); ++r) {
        std::string_view s = runs[r];
        std::size_t i = 0;
        while (i < s.size()) {
            std::size_t len = 1;
            std::uint32_t c = utf8::Decode(s, i, len);
            if (c == '\n') {
                tokens.push_back({TokenKind::Newline, r, s.substr(i, 1)});
                ++i;
                continue;
            }
            // Dropped without a token, so "\r\n" counts as one line break.
            if (c == '\r') {
                ++i;
                continue;
            }
            TokenKind kind = (c == ' ' || c == '\t') ? TokenKind::Space : TokenKind::Word;
            if (kind == TokenKind::Word && BreaksAnywhere(c)) {
                tokens.push_back({kind, r, s.substr(i, len), true});
                i += len;
                continue;
            }
            std::size_t start = i;
            i += len;
            while (i < s.size()) {
                std::size_t l = 1;
                std::uint32_t d = utf8::Decode(s, i, l);
                // Leaves the character unread: the outer loop decodes it again and gives it a
                // token of its own kind.
                if (d == '\n' || d == '\r' || BreaksAnywhere(d)) break;
                bool space = d == ' ' || d == '\t';
                if (space != (kind == TokenKind::Space)) break;
                i += l;
            }
            tokens.push_back({kind, r, s.substr(start, i - start)});
        }
    }
    return tokens;
}

// The copy supplies the terminating zero SDL_ttf needs, as a view may end in the middle of a run.
// Text that cannot be measured counts as zero wide.
float Width(TTF_Font* font, std::string_view text) {
    if (text.empty()) return 0;
    std::string copy(text);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, copy.c_str(), &w, &h) != 0) return 0;
    return static_cast<float>(w);
}

class Builder {
public:
    // A `wrapWidth` of 300 gives a limit of 303 and one of 50 gives 51. The limit is read only
    // when wrapping is on.
    Builder(TTF_Font* face, float wrapWidth) : font(face), wrapping(wrapWidth > 0) {
        // Glyph advances do not scale exactly with the size; the slack keeps a
        // line measured at one size from wrapping when drawn at another.
        limit = wrapWidth + std::max(1.0f, wrapWidth * 0.01f);
    }

    void Add(const std::vector<Token>& tokens) {
        std::size_t i = 0;
        while (i < tokens.size()) {
            const Token& t = tokens[i];
            if (t.kind == TokenKind::Newline) {
                // Not a wrap, so spaces that open the next line are kept as indentation.
                NewLine(false);
                ++i;
            } else if (t.kind == TokenKind::Space) {
                // Fonts draw a tab as a missing glyph.
                std::string spaces;
                for (char c : t.text) spaces += c == '\t' ? "    " : " ";
                // Measured now but not placed: PlaceWord decides whether they are drawn, and a
                // line break discards them.
                pendingSpaces.push_back({t.run, spaces, Width(font, spaces)});
                ++i;
            } else {
                // A word may span runs ("He<color>llo</color>"): keep it whole.
                std::size_t end = i;
                std::vector<Part> word;
                float wordWidth = 0;
                while (end < tokens.size() && tokens[end].kind == TokenKind::Word) {
                    float w = Width(font, tokens[end].text);
                    word.push_back({tokens[end].run, std::string(tokens[end].text), w});
                    wordWidth += w;
                    bool stop = tokens[end].breakAfter;
                    ++end;
                    // A word ends after a character that allows a break and also before one, so
                    // "ab漢字cd" is placed as four words.
                    if (stop || (end < tokens.size() && tokens[end].breakAfter)) break;
                }
                PlaceWord(word, wordWidth);
                i = end;
            }
        }
        FlushSpacesAtEnd();
        Finish();
    }

    TextLayout result;

private:
    struct Part {
        int run;
        std::string text;
        float width;
    };

    // With a limit of 101, the pen at 60 and spaces of 5, a word of 36 ends exactly at 101 and
    // stays, while one of 40 would reach 105 and moves to a new line without the spaces.
    void PlaceWord(const std::vector<Part>& word, float wordWidth) {
        float spaces = 0;
        for (const Part& p : pendingSpaces) spaces += p.width;
        // Without the `lineHasWord` test, a first word that is too wide would leave an empty line
        // above itself.
        if (wrapping && lineHasWord && x + spaces + wordWidth > limit) {
            NewLine(true);
            spaces = 0;
        }
        if (!(afterWrap && !lineHasWord)) {
            for (const Part& p : pendingSpaces) Append(p);
        }
        pendingSpaces.clear();
        // True only for the first word of a line, since any other has just been moved to a new
        // line if it did not fit.
        if (wrapping && x + wordWidth > limit) {
            // Too wide for a line of its own: break between characters.
            for (const Part& p : word) SplitAcross(p);
        } else {
            for (const Part& p : word) Append(p);
        }
        lineHasWord = true;
        // Taken only after a word, so a line holding nothing but spaces has width 0.
        lineWidth = x;
    }

    // With a limit of 31 and characters 10 wide, "abcdefgh" becomes "abc", "def" and "gh" on three
    // lines. The pen stays after "gh", so the next part or word can go on from there.
    void SplitAcross(const Part& part) {
        std::string_view s = part.text;
        std::size_t start = 0;
        while (start < s.size()) {
            // Longest prefix that fits what is left of the line; at least one
            // character on an empty line.
            std::size_t end = start, best = start;
            while (end < s.size()) {
                end += CharLength(s, end);
                if (x + Width(font, s.substr(start, end - start)) > limit) break;
                best = end;
            }
            // Not even one character fits. A line already in use is closed and the same text tried
            // again from x = 0; on an empty line the character is taken regardless, otherwise the
            // loop would never end.
            if (best == start) {
                if (x > 0) {
                    NewLine(true);
                    continue;
                }
                best = start + CharLength(s, start);
            }
            std::string_view piece = s.substr(start, best - start);
            Append({part.run, std::string(piece), Width(font, piece)});
            lineHasWord = true;
            lineWidth = x;
            start = best;
            if (start < s.size()) NewLine(true);
        }
    }

    // Spaces pass through here too, so "a b" from one run is a single piece. A joined piece keeps
    // its first `x`, and its width is the sum of the parts as measured separately, which keeps it
    // in step with the pen.
    void Append(const Part& p) {
        if (p.text.empty()) return;
        // Neighbours of one run on one line become one piece (one texture).
        if (!result.pieces.empty() && result.pieces.back().line == line && result.pieces.back().run == p.run) {
            result.pieces.back().text += p.text;
            result.pieces.back().width += p.width;
        } else {
            result.pieces.push_back({p.run, line, p.text, x, p.width});
        }
        x += p.width;
    }

    void FlushSpacesAtEnd() { pendingSpaces.clear(); }

    // Closes the current line by recording its width, then resets the state that belongs to one
    // line. `wrapped` tells a break made for lack of room from one written in the text.
    void NewLine(bool wrapped) {
        pendingSpaces.clear();
        result.lineWidths.push_back(lineWidth);
        ++line;
        x = 0;
        lineWidth = 0;
        lineHasWord = false;
        afterWrap = wrapped;
    }

    void Finish() {
        // The last line has no NewLine to record it. Empty text therefore still has one line, and
        // "a\n" has two, the second of width 0.
        result.lineWidths.push_back(lineWidth);
        result.lineSkip = static_cast<float>(TTF_FontLineSkip(font));
        result.fontHeight = static_cast<float>(TTF_FontHeight(font));
        result.width =
            result.lineWidths.empty() ? 0 : *std::max_element(result.lineWidths.begin(), result.lineWidths.end());
        result.height = static_cast<float>(result.lineWidths.size()) * result.lineSkip;
    }

    TTF_Font* font;
    bool wrapping;
    float limit = 0;
    std::vector<Part> pendingSpaces;
    int line = 0;
    float x = 0;
    float lineWidth = 0;
    bool lineHasWord = false;
    bool afterWrap = false;
};

} // namespace

TextLayout TextLayout::Build(TTF_Font* font, const std::vector<std::string_view>& runs, float wrapWidth) {
    // Without a font the layout has no lines and no height, unlike empty text, which is one line
    // high.
    if (!font) return {};
    Builder builder(font, wrapWidth);
    builder.Add(Tokenise(runs));
    // A member is not moved out on return by itself; without the move all pieces would be copied.
    return std::move(builder.result);
}

} // namespace engine
