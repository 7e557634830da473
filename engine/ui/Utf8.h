#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine::utf8 {

// Byte offset where each code point starts. A stray byte counts as one code
// point, so broken input never loops or loses bytes.
std::vector<std::size_t> Starts(std::string_view text);
std::size_t Length(std::string_view text);
// The code point at `offset` and its length in bytes (1 for a stray byte).
char32_t Decode(std::string_view text, std::size_t offset, std::size_t& length);
void Append(std::string& out, char32_t codePoint);

} // namespace engine::utf8
