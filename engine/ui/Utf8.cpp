/*
 * Converts between UTF-8 bytes and code points. Starts and Length both step through the text with
 * Decode, so they agree on the count even for malformed input, and their loops end because Decode
 * reports a length of at least 1.
 */
#include "engine/ui/Utf8.h"

namespace engine::utf8 {

char32_t Decode(std::string_view text, std::size_t offset, std::size_t& length) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(offset);
    // Number of continuation bytes the lead byte announces; 99 marks a byte that can't start a
    // sequence.
    std::size_t need = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 99;
    length = 1;
    if (need == 0 || need == 99) return lead;
    // Keeps the lead byte's payload bits. For E2 82 AC, need is 2 and the mask 0x0F, leaving 2,
    // and the loop builds 0x20AC.
    char32_t cp = lead & (0x3F >> need);
    for (std::size_t i = 1; i <= need; ++i) {
        // length is still 1 here, so after a cut-off sequence the caller moves on by a single
        // byte.
        if (offset + i >= text.size() || (byte(offset + i) & 0xC0) != 0x80) return lead;
        cp = (cp << 6) | (byte(offset + i) & 0x3F);
    }
    length = need + 1;
    return cp;
}

std::vector<std::size_t> Starts(std::string_view text) {
    std::vector<std::size_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        out.push_back(i);
        std::size_t length = 1;
        Decode(text, i, length);
        i += length;
    }
    return out;
}

std::size_t Length(std::string_view text) {
    std::size_t n = 0, i = 0;
    while (i < text.size()) {
        std::size_t length = 1;
        Decode(text, i, length);
        i += length;
        ++n;
    }
    return n;
}

void Append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace engine::utf8
