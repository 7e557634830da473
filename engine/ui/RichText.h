#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/DrawList.h"

namespace engine {

// "#RRGGBB", "#RRGGBBAA", "#RGB", "#RGBA" or a colour name ("red", "white",
// "orange", ...); nothing for anything else.
std::optional<Color> ParseColorValue(std::string_view value);

// Splits text with <color=...>...</color> tags into runs of one colour each.
// Tags nest; an unclosed tag lasts to the end and a stray closing tag is
// dropped. <b>, <i> and <size=...> (and their closings) are dropped too,
// since runs carry no style; any other '<' is plain text. A tagged run keeps
// its tag's colour with its alpha scaled by the base alpha, so fading a text
// fades its coloured words as well. Empty runs are left out.
std::vector<TextRun> ParseRichText(std::string_view text, Color base);

// The text as it is shown: the same parse without the tags.
std::string StripRichText(std::string_view text);

} // namespace engine
