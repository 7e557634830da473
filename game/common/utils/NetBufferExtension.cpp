/*
 * Reads and writes integers and raw bytes at an offset in a buffer the caller owns. Each call
 * first passes its range through Checked, then touches the bytes, and moves the offset last, so a
 * call that throws has changed nothing. Calls made one after another with the same offset variable
 * therefore walk through a message field by field, and the reader must follow the writer's order
 * and sizes because no type or length marks are stored.
 */
#include "game/common/utils/NetBufferExtension.h"

#include <climits>
#include <cstring>
#include <stdexcept>

namespace KestinCommon {

// The order of the tests matters: the subtraction can't wrap below zero because the offset is
// already known to be within the size. With size 10, offset 8 and length 3, 10 - 8 leaves 2, which
// is less than 3, so it throws.
std::size_t NetBufferExtension::Checked(std::size_t size, int offset, int length) {
    // The last test keeps the advanced offset an int.
    if (offset < 0 || length < 0 || static_cast<std::size_t>(offset) > size ||
        size - static_cast<std::size_t>(offset) < static_cast<std::size_t>(length) ||
        static_cast<long long>(offset) + length > INT_MAX)
        throw std::out_of_range(std::to_string(length) + " bytes at offset " + std::to_string(offset) +
                                " do not fit a buffer of " + std::to_string(size));
    return static_cast<std::size_t>(offset);
}

void NetBufferExtension::WriteInt16(std::span<std::uint8_t> buffer, int& offset, std::int16_t value) {
    std::size_t at = Checked(buffer.size(), offset, 2);
    // Shifting the unsigned form gives the two's complement bytes: -2 becomes 0xFFFE and is stored
    // as FF, FE.
    const auto bits = static_cast<std::uint16_t>(value);
    buffer[at] = static_cast<std::uint8_t>(bits >> 8);
    buffer[at + 1] = static_cast<std::uint8_t>(bits);
    offset += 2;
}

void NetBufferExtension::WriteInt32(std::span<std::uint8_t> buffer, int& offset, std::int32_t value) {
    std::size_t at = Checked(buffer.size(), offset, 4);
    const auto bits = static_cast<std::uint32_t>(value);
    // The shifts run 24, 16, 8, 0, so the highest byte goes first whatever the machine's own byte
    // order.
    for (int i = 0; i < 4; ++i)
        buffer[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (24 - 8 * i));
    offset += 4;
}

void NetBufferExtension::WriteByte(std::span<std::uint8_t> buffer, int& offset, std::uint8_t value) {
    std::size_t at = Checked(buffer.size(), offset, 1);
    buffer[at] = value;
    offset += 1;
}

void NetBufferExtension::WriteBytes(std::span<std::uint8_t> buffer, int& offset, std::span<const std::uint8_t> data,
                                    int length) {
    std::size_t at = Checked(buffer.size(), offset, length);
    // The source is checked before the copy as well, so a `data` that is too short leaves the
    // buffer untouched.
    Checked(data.size(), 0, length);
    // `data` may be a part of `buffer`.
    if (length > 0) std::memmove(buffer.data() + at, data.data(), static_cast<std::size_t>(length));
    offset += length;
}

std::uint8_t NetBufferExtension::ReadByte(std::span<const std::uint8_t> buffer, int& offset) {
    std::size_t at = Checked(buffer.size(), offset, 1);
    offset += 1;
    return buffer[at];
}

std::vector<std::uint8_t> NetBufferExtension::ReadBytes(std::span<const std::uint8_t> buffer, int& offset, int length) {
    std::size_t at = Checked(buffer.size(), offset, length);
    std::vector<std::uint8_t> bytes(buffer.begin() + static_cast<std::ptrdiff_t>(at),
                                    buffer.begin() + static_cast<std::ptrdiff_t>(at) + length);
    offset += length;
    return bytes;
}

std::int16_t NetBufferExtension::ReadInt16(std::span<const std::uint8_t> buffer, int& offset) {
    // The cast picks the overload that only reads. Without it the call would choose this same
    // method again and never end.
    std::int16_t value = ReadInt16(buffer, static_cast<const int&>(offset));
    offset += 2;
    return value;
}

std::int32_t NetBufferExtension::ReadInt32(std::span<const std::uint8_t> buffer, int& offset) {
    std::int32_t value = ReadInt32(buffer, static_cast<const int&>(offset));
    offset += 4;
    return value;
}

std::int16_t NetBufferExtension::ReadInt16(std::span<const std::uint8_t> buffer, const int& offset) {
    std::size_t at = Checked(buffer.size(), offset, 2);
    // Going through uint16_t keeps the 16-bit pattern, so FF, FE comes back as -2.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(buffer[at] << 8 | buffer[at + 1]));
}

std::int32_t NetBufferExtension::ReadInt32(std::span<const std::uint8_t> buffer, const int& offset) {
    std::size_t at = Checked(buffer.size(), offset, 4);
    std::uint32_t bits = 0;
    // Each step moves the earlier bytes up by 8 bits, so 00, 00, 01, 02 becomes 0x0102, which is
    // 258.
    for (std::size_t i = 0; i < 4; ++i) bits = bits << 8 | buffer[at + i];
    return static_cast<std::int32_t>(bits);
}

std::string NetBufferExtension::ReadString(std::span<const std::uint8_t> buffer, int& offset, int length) {
    std::size_t at = Checked(buffer.size(), offset, length);
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    // Two digits and a dash for each byte; the first byte has no dash, so one character is left
    // over.
    text.reserve(static_cast<std::size_t>(length) * 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(length); ++i) {
        if (i > 0) text += '-';
        // The high half comes first: 0xA2 gives digits[10] and digits[2], "A2".
        text += digits[buffer[at + i] >> 4];
        text += digits[buffer[at + i] & 15];
    }
    offset += length;
    return text;
}

} // namespace KestinCommon
