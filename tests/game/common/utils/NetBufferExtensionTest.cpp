/*
 * Checks reading and writing integers, bytes and hex text at an offset in a byte buffer. Calls
 * given an int variable move it past what they handled, so a series of writes can be read back by
 * the same series of reads from 0. Calls given a constant or a computed offset read in place. A
 * range that does not fit must throw std::out_of_range and leave both buffer and offset as they
 * were.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/common/utils/NetBufferExtension.h"

using Net = KestinCommon::NetBufferExtension;
using Bytes = std::vector<std::uint8_t>;

namespace {

TEST(NetBufferExtension, WritesAndReadsIntegersMostSignificantByteFirst) {
    // The filler 0xEE makes a stray write visible. The five writes take 4 + 2 + 1 + 4 + 2 = 13
    // bytes, so index 13 must still hold it.
    Bytes buffer(16, 0xEE);
    int offset = 0;
    Net::WriteInt32(buffer, offset, 1);
    EXPECT_EQ(offset, 4);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), (Bytes{0x00, 0x00, 0x00, 0x01}));
    // Negative values are stored in two's complement: -2 is 0xFFFE, which gives the bytes FF FE.
    Net::WriteInt16(buffer, offset, -2);
    Net::WriteByte(buffer, offset, 0xAB);
    Net::WriteInt32(buffer, offset, INT32_MIN);
    Net::WriteInt16(buffer, offset, 0x1234);
    EXPECT_EQ(offset, 13);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 14),
              (Bytes{0, 0, 0, 1, 0xFF, 0xFE, 0xAB, 0x80, 0, 0, 0, 0x12, 0x34, 0xEE}))
        << "nothing past what was written";

    int at = 0;
    EXPECT_EQ(Net::ReadInt32(buffer, at), 1);
    EXPECT_EQ(Net::ReadInt16(buffer, at), -2);
    EXPECT_EQ(Net::ReadByte(buffer, at), 0xAB);
    EXPECT_EQ(Net::ReadInt32(buffer, at), INT32_MIN);
    EXPECT_EQ(Net::ReadInt16(buffer, at), 0x1234);
    EXPECT_EQ(at, 13);

    // By value: read where asked, nothing moves.
    const int fixed = 4;
    // A const int cannot bind to the int& overload, so this picks the one that takes the offset by
    // value. The unary plus below does the same for a variable, by making it a temporary.
    EXPECT_EQ(Net::ReadInt16(buffer, fixed), -2);
    EXPECT_EQ(Net::ReadInt32(buffer), 1);
    // Bytes 9 to 12 are 00 00 12 34: the end of the INT32_MIN written at 7 and the Int16 at 11,
    // read together as 0x1234.
    EXPECT_EQ(Net::ReadInt32(buffer, 9), 0x1234);
    EXPECT_EQ(Net::ReadInt16(buffer, +at - 2), 0x1234);
    EXPECT_EQ(at, 13);
}

TEST(NetBufferExtension, CopiesBytesAndShowsThemAsHexPairs) {
    Bytes buffer(8, 0);
    int offset = 1;
    const Bytes data{1, 162, 255, 9};
    Net::WriteBytes(buffer, offset, data, 3);
    EXPECT_EQ(offset, 4);
    EXPECT_EQ(buffer, (Bytes{0, 1, 162, 255, 0, 0, 0, 0})) << "only the first three";

    int at = 1;
    // Each byte becomes two upper-case hex digits joined by dashes: 1, 162, 255 read as 01, A2,
    // FF. The offset moves by the 3 bytes read, not by the length of the text.
    EXPECT_EQ(Net::ReadString(buffer, at, 3), "01-A2-FF");
    EXPECT_EQ(at, 4);
    EXPECT_EQ(Net::ReadString(buffer, at, 0), "");
    EXPECT_EQ(at, 4);
    at = 1;
    EXPECT_EQ(Net::ReadBytes(buffer, at, 3), (Bytes{1, 162, 255}));
    EXPECT_EQ(at, 4);

    // A part of the buffer onto itself, overlapping.
    offset = 2;
    // The source is bytes 1 to 3 and the target bytes 2 to 4. A plain forward copy would read
    // bytes it had just overwritten and spread the 1 over all three places.
    Net::WriteBytes(buffer, offset, std::span<const std::uint8_t>(buffer).subspan(1, 3), 3);
    EXPECT_EQ(buffer, (Bytes{0, 1, 1, 162, 255, 0, 0, 0}));
}

// Every call that would step outside its buffer, with the buffer and the
// offset as they were before it.
TEST(NetBufferExtension, ARangeOutsideTheBufferIsRefusedBeforeAnythingChanges) {
    const Bytes original{1, 2, 3, 4, 5, 6};
    const Bytes shortData{9, 9};
    struct Case {
        const char* name;
        int offset;
        // Both arguments are references, so the caller can see afterwards whether the refused call
        // touched them.
        std::function<void(Bytes&, int&)> call;
    } cases[] = {
        {"Int32 past the end", 3, [](Bytes& b, int& o) { Net::WriteInt32(b, o, 7); }},
        {"Int16 at the end", 6, [](Bytes& b, int& o) { Net::WriteInt16(b, o, 7); }},
        {"byte past the end", 7, [](Bytes& b, int& o) { Net::WriteByte(b, o, 7); }},
        {"negative offset", -1, [](Bytes& b, int& o) { Net::WriteByte(b, o, 7); }},
        {"offset far below", INT_MIN, [](Bytes& b, int& o) { Net::WriteInt32(b, o, 7); }},
        {"bytes past the end", 4, [&](Bytes& b, int& o) { Net::WriteBytes(b, o, original, 3); }},
        {"bytes longer than the data", 0, [&](Bytes& b, int& o) { Net::WriteBytes(b, o, shortData, 3); }},
        {"negative write length", 0, [&](Bytes& b, int& o) { Net::WriteBytes(b, o, shortData, -1); }},
        {"read byte at the end", 6, [](Bytes& b, int& o) { Net::ReadByte(b, o); }},
        {"read Int32 past the end", 4, [](Bytes& b, int& o) { Net::ReadInt32(b, o); }},
        {"read Int16 past the end", 5, [](Bytes& b, int& o) { Net::ReadInt16(b, o); }},
        {"read bytes past the end", 2, [](Bytes& b, int& o) { Net::ReadBytes(b, o, 5); }},
        {"negative read length", 2, [](Bytes& b, int& o) { Net::ReadBytes(b, o, -4); }},
        {"string past the end", 1, [](Bytes& b, int& o) { Net::ReadString(b, o, 6); }},
        {"huge length", 1, [](Bytes& b, int& o) { Net::ReadString(b, o, INT_MAX); }},
        {"fixed read past the end", 3, [](Bytes& b, int& o) { Net::ReadInt32(b, +o); }},
        {"fixed negative read", -2, [](Bytes& b, int& o) { Net::ReadInt16(b, +o); }},
        {"empty buffer", 0,
         [](Bytes&, int& o) {
             // The shared buffer is ignored here; the read goes to a buffer without any bytes,
             // where even offset 0 is out of range.
             Bytes none;
             Net::ReadByte(none, o);
         }},
    };
    // With 6 bytes, an Int32 at 3 would end at 7 and is refused. For the huge length, 1 + INT_MAX
    // does not fit an int, so a range check that added the two as ints would overflow.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes buffer = original;
        int offset = c.offset;
        EXPECT_THROW(c.call(buffer, offset), std::out_of_range);
        EXPECT_EQ(buffer, original);
        EXPECT_EQ(offset, c.offset);
    }
}

TEST(NetBufferExtension, TheLastBytesOfTheBufferCanBeUsed) {
    Bytes buffer(6, 0);
    int offset = 2;
    // 2 + 4 = 6 is exactly the size, the largest end that is accepted.
    Net::WriteInt32(buffer, offset, 0x01020304);
    EXPECT_EQ(offset, 6);
    // Offset 6 is one past the last byte, yet a length of 0 is fine there. A single byte at the
    // same offset is refused in the table above.
    Net::WriteBytes(buffer, offset, Bytes{}, 0);
    EXPECT_EQ(offset, 6) << "nothing to write fits anywhere up to the end";
    EXPECT_EQ(Net::ReadInt32(buffer, 2), 0x01020304);
    int at = 5;
    EXPECT_EQ(Net::ReadByte(buffer, at), 4);
    EXPECT_EQ(Net::ReadBytes(buffer, at, 0), Bytes{});
    EXPECT_EQ(at, 6);
}

} // namespace
