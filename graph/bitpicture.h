#pragma once
// A one-bit picture as rows of packed bits: the most significant bit of a
// row's first byte is its leftmost pixel, as PBM P4, one-bit PNG and one-bit
// BMP store them. A set bit is ink. Rows are padded to whole bytes; the
// padding bits are kept clear so that rows compare and copy as bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

class BitPicture {
public:
    BitPicture() = default;
    BitPicture(int width, int height)
        : width_(width > 0 && height > 0 ? width : 0), height_(width > 0 && height > 0 ? height : 0),
          rowBytes_((std::size_t(width_) + 7) / 8), bits_(rowBytes_ * std::size_t(height_), 0)
    {
    }
    int width() const { return width_; }
    int height() const { return height_; }
    bool isNull() const { return width_ == 0; }
    std::size_t rowBytes() const { return rowBytes_; }
    bool contains(std::int64_t x, std::int64_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    bool at(std::int64_t x, std::int64_t y) const
    {
        return contains(x, y) && (row(int(y))[x >> 3] & (0x80 >> (x & 7))) != 0;
    }
    bool set(std::int64_t x, std::int64_t y, bool on)
    {
        if (!contains(x, y))
            return false;
        std::uint8_t &byte = row(int(y))[x >> 3];
        const auto mask = std::uint8_t(0x80 >> (x & 7));
        byte = on ? std::uint8_t(byte | mask) : std::uint8_t(byte & ~mask);
        return true;
    }
    std::uint8_t *row(int y) { return bits_.data() + std::size_t(y) * rowBytes_; }
    const std::uint8_t *row(int y) const { return bits_.data() + std::size_t(y) * rowBytes_; }
    bool operator==(const BitPicture &) const = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::size_t rowBytes_ = 0;
    std::vector<std::uint8_t> bits_;
};
