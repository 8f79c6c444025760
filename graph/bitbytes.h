#pragma once
// Byte-level helpers of packed one-bit rows (graph/bitpicture.h), shared by
// the layout codec and the picture file readers and writers.

#include <array>
#include <cstdint>

// Each byte with its bits in the opposite order.
inline constexpr std::array<std::uint8_t, 256> ReversedBits = [] {
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            if (v & (1 << b))
                r |= 0x80 >> b;
        table[std::size_t(v)] = std::uint8_t(r);
    }
    return table;
}();

// The bits of a row's last byte that hold pixels: the leftmost ones.
constexpr std::uint8_t LastByteMask(int width)
{
    const int used = width % 8;
    return used == 0 ? 0xFF : std::uint8_t(0xFF00 >> used);
}

// An 8 x 8 bit matrix held most significant byte first, each byte's bit 7
// its first column, mirrored about its main diagonal: bit 7 - i of byte j
// of the result is bit 7 - j of byte i. Its own inverse.
constexpr std::uint64_t Transposed8x8(std::uint64_t x)
{
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return x;
}
