/*
 * Turns tagged text into coloured runs or plain text, and reads colour values. Both public text
 * functions drive one scanner, which hands over the plain pieces between tags and reports colour
 * tags as they open and close. The run builder keeps a stack of open colours, while the stripper
 * ignores them. Because they share the scanner, both agree on what counts as a tag.
 */
#include "engine/ui/RichText.h"

#include <array>
#include <cctype>
#include <utility>

#include "engine/core/Hex.h"

namespace engine {
namespace {

// Splits a packed 0xRRGGBB value into channels from 0 to 1 with full alpha: 0xFFA500 gives 255,
// 165 and 0, so green is about 0.647.
constexpr Color Rgb(int rgb) {
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1};
}

constexpr std::array<std::pair<std::string_view, Color>, 22> namedColors{{
    {"aqua", Rgb(0x00FFFF)},   {"black", Rgb(0x000000)},     {"blue", Rgb(0x0000FF)},    {"brown", Rgb(0xA52A2A)},
    {"cyan", Rgb(0x00FFFF)},   {"darkblue", Rgb(0x0000A0)},  {"fuchsia", Rgb(0xFF00FF)}, {"green", Rgb(0x008000)},
    {"grey", Rgb(0x808080)},   {"lightblue", Rgb(0xADD8E6)}, {"lime", Rgb(0x00FF00)},    {"magenta", Rgb(0xFF00FF)},
    {"maroon", Rgb(0x800000)}, {"navy", Rgb(0x000080)},      {"olive", Rgb(0x808000)},   {"orange", Rgb(0xFFA500)},
    {"purple", Rgb(0x800080)}, {"red", Rgb(0xFF0000)},       {"silver", Rgb(0xC0C0C0)},  {"teal", Rgb(0x008080)},
    {"white", Rgb(0xFFFFFF)},  {"yellow", Rgb(0xFFFF00)},
}};

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter because std::tolower is undefined for negative values other than EOF,
        // which bytes of non-ASCII text can be where char is signed.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

enum class TagKind { None, OpenColor, CloseColor, Style };

// Recognises a tag at the start of `text`; `length` is its size in bytes.
TagKind ReadTag(std::string_view text, std::size_t& length, Color& color) {
    std::size_t close = text.find('>');
    if (close == std::string_view::npos) return TagKind::None;
    std::string_view tag = text.substr(0, close + 1);
    // Set before the tag is recognised, so it means something only when the result is not None.
    length = tag.size();
    if (EqualsIgnoreCase(tag, "</color>")) return TagKind::CloseColor;
    if (StartsWithIgnoreCase(tag, "<color=")) {
        // Skips the 7 bytes of "<color=" and drops the final '>': "<color=red>" has 11 bytes, so 3
        // are kept from offset 7. The prefix and '>' together make at least 8 bytes, so the
        // subtraction cannot wrap.
        std::string_view value = tag.substr(7, tag.size() - 8);
        // The length check keeps a single quote character from counting as both the opening and
        // the closing one.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (auto parsed = ParseColorValue(value)) {
            color = *parsed;
            return TagKind::OpenColor;
        }
        // A colour that cannot be read makes the whole tag plain text, so it stays visible in the
        // output.
        return TagKind::None;
    }
    for (std::string_view plain : {"<b>", "</b>", "<i>", "</i>", "</size>"}) {
        if (EqualsIgnoreCase(tag, plain)) return TagKind::Style;
    }
    // "<size=>" is exactly 7 bytes, so a longer tag has some value; what it says is not checked.
    if (StartsWithIgnoreCase(tag, "<size=") && tag.size() > 7) return TagKind::Style;
    return TagKind::None;
}

// Calls onText with the piece before each recognised tag and with the rest at the end. Pieces can
// be empty and are views into the caller's text. onColor gets a pointer valid only during the
// call, or null for a closing tag.
template <class OnText, class OnColor>
void Scan(std::string_view text, OnText onText, OnColor onColor) {
    std::size_t plainStart = 0, i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        std::size_t length = 0;
        Color color;
        TagKind kind = ReadTag(text.substr(i), length, color);
        // Steps over just the '<', so a real tag further on is still found: in "a < <b>x" the
        // first '<' stays as text and "<b>" is removed.
        if (kind == TagKind::None) {
            ++i;
            continue;
        }
        onText(text.substr(plainStart, i - plainStart));
        if (kind == TagKind::OpenColor) onColor(&color);
        if (kind == TagKind::CloseColor) onColor(nullptr);
        i += length;
        plainStart = i;
    }
    onText(text.substr(plainStart));
}

} // namespace

std::optional<Color> ParseColorValue(std::string_view value) {
    if (!value.empty() && value.front() == '#') {
        std::string_view hex = value.substr(1);
        int digits[8];
        // Checked before the loop, so at most 8 digits are written to the array.
        if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return std::nullopt;
        for (std::size_t i = 0; i < hex.size(); ++i) {
            digits[i] = HexDigit(hex[i]);
            if (digits[i] < 0) return std::nullopt;
        }
        // Alpha stays 1 when the value gives only three channels.
        float channels[4] = {1, 1, 1, 1};
        bool shortForm = hex.size() <= 4;
        std::size_t count = shortForm ? hex.size() : hex.size() / 2;
        for (std::size_t c = 0; c < count; ++c) {
            // Multiplying by 17 repeats a short digit: F becomes 15 * 17 = 255 and 8 becomes 136,
            // the same as 88. The long form joins two digits, so 80 becomes 8 * 16 + 0 = 128.
            int v = shortForm ? digits[c] * 17 : digits[2 * c] * 16 + digits[2 * c + 1];
            channels[c] = v / 255.0f;
        }
        return Color{channels[0], channels[1], channels[2], channels[3]};
    }
    for (const auto& [name, color] : namedColors) {
        if (EqualsIgnoreCase(name, value)) return color;
    }
    return std::nullopt;
}

std::vector<TextRun> ParseRichText(std::string_view text, Color base) {
    std::vector<TextRun> runs;
    std::vector<Color> stack;
    auto current = [&] {
        if (stack.empty()) return base;
        Color c = stack.back();
        // The stack holds colours as written and only the innermost one counts, so nested alphas
        // do not multiply. A tag alpha of 0.5 over a base alpha of 0.5 gives 0.25.
        c.a *= base.a;
        return c;
    };
    Scan(
        text,
        [&](std::string_view piece) {
            if (piece.empty()) return;
            Color color = current();
            // Joins pieces split by a tag that left the colour unchanged, so "a<b>b</b>" gives one
            // run, "ab".
            if (!runs.empty() && runs.back().color == color) {
                runs.back().text += piece;
            } else {
                runs.push_back({std::string(piece), color});
            }
        },
        [&](const Color* open) {
            if (open) {
                stack.push_back(*open);
            } else if (!stack.empty()) {
                stack.pop_back();
            }
        });
    return runs;
}

std::string StripRichText(std::string_view text) {
    std::string out;
    Scan(
        text, [&](std::string_view piece) { out += piece; }, [](const Color*) {});
    return out;
}

} // namespace engine
