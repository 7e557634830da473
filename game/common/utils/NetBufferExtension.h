#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace KestinCommon {

// Big-endian (network order) integers and raw bytes in a byte buffer.
//
// The variants taking `int& offset` read or write there and move the offset
// past what they used; ReadInt16 and ReadInt32 also come in a variant taking
// the offset as a value (a literal, a constant, `+offset`), which only reads.
//
// Every call checks its range first: a negative offset or length, or one
// that runs past the buffer (or past `data` for WriteBytes), throws
// std::out_of_range and leaves the buffer and the offset as they were.
class NetBufferExtension {
public:
    static void WriteInt16(std::span<std::uint8_t> buffer, int& offset, std::int16_t value);
    static void WriteInt32(std::span<std::uint8_t> buffer, int& offset, std::int32_t value);
    static void WriteByte(std::span<std::uint8_t> buffer, int& offset, std::uint8_t value);
    // The first `length` bytes of `data`.
    static void WriteBytes(std::span<std::uint8_t> buffer, int& offset, std::span<const std::uint8_t> data, int length);

    static std::uint8_t ReadByte(std::span<const std::uint8_t> buffer, int& offset);
    static std::vector<std::uint8_t> ReadBytes(std::span<const std::uint8_t> buffer, int& offset, int length);
    static std::int16_t ReadInt16(std::span<const std::uint8_t> buffer, int& offset);
    static std::int32_t ReadInt32(std::span<const std::uint8_t> buffer, int& offset);
    static std::int16_t ReadInt16(std::span<const std::uint8_t> buffer, const int& offset = 0);
    static std::int32_t ReadInt32(std::span<const std::uint8_t> buffer, const int& offset = 0);
    // The bytes as upper-case hex pairs joined by '-' ("01-A2-FF"); empty
    // for a length of 0.
    static std::string ReadString(std::span<const std::uint8_t> buffer, int& offset, int length);

private:
    // Where `length` bytes at `offset` start, after checking they fit.
    static std::size_t Checked(std::size_t size, int offset, int length);
};

} // namespace KestinCommon
