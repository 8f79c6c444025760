#pragma once
// Pictures and glyphs drawn from a seed, without a font or a display: the
// shapes of logos and icons (discs, rings, bars, lines, boxes) and glyph-like
// strokes in cells with margins. And the bytes pictures are found among in
// dumps: noise, zeros, and program code. For the layout guess's tests and
// its evaluation.

#include "graph/bitpicture.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <cstdlib>
#include <vector>

inline BitPicture DrawnPicture(int width, int height, quint32 seed)
{
    QRandomGenerator random(seed);
    BitPicture p(width, height);
    auto fill = [&](auto inside) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (inside(x, y))
                    p.set(x, y, !p.at(x, y));
    };
    const int shapes = 3 + int(random.bounded(4));
    for (int s = 0; s < shapes; ++s) {
        const int cx = int(random.bounded(width));
        const int cy = int(random.bounded(height));
        const int r = 2 + int(random.bounded(std::max(3, std::min(width, height) / 3)));
        switch (random.bounded(5)) {
        case 0: // a disc
            fill([&](int x, int y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
            break;
        case 1: { // a ring
            const int inner = std::max(1, r - 2 - int(random.bounded(3)));
            fill([&](int x, int y) {
                const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                return d <= r * r && d > inner * inner;
            });
            break;
        }
        case 2: { // a box
            const int w = r + int(random.bounded(r + 1));
            fill([&](int x, int y) { return std::abs(x - cx) <= w && std::abs(y - cy) <= r / 2 + 1; });
            break;
        }
        case 3: { // a thick slanted line
            const int slope = int(random.bounded(5)) - 2;
            fill([&](int x, int y) { return std::abs((y - cy) - slope * (x - cx) / 2) <= 1 && std::abs(x - cx) <= 2 * r; });
            break;
        }
        default: { // a frame
            const int w = r + 3;
            fill([&](int x, int y) {
                const int dx = std::abs(x - cx), dy = std::abs(y - cy);
                return (dx <= w && dy <= w) && (dx >= w - 1 || dy >= w - 1);
            });
            break;
        }
        }
    }
    return p;
}

// Glyph-like strokes: vertical and horizontal bars and a diagonal, inside
// the cell less one column on the right and one row at the bottom.
inline std::vector<BitPicture> DrawnGlyphs(int width, int height, int count, quint32 seed)
{
    QRandomGenerator random(seed);
    std::vector<BitPicture> glyphs;
    const int w = std::max(2, width - 1);
    const int h = std::max(2, height - 1 - height / 6);
    const int top = height / 8;
    for (int i = 0; i < count; ++i) {
        BitPicture g(width, height);
        const int strokes = 2 + int(random.bounded(3));
        for (int s = 0; s < strokes; ++s) {
            switch (random.bounded(3)) {
            case 0: { // a stem
                const int x = int(random.bounded(w));
                const int y0 = top + int(random.bounded(h / 2 + 1));
                for (int y = y0; y < top + h && y < height; ++y)
                    g.set(x, y, true);
                break;
            }
            case 1: { // a bar
                const int y = top + int(random.bounded(h));
                for (int x = 0; x < w; ++x)
                    g.set(x, y, true);
                break;
            }
            default: // a diagonal
                for (int t = 0; t < h; ++t)
                    g.set(t * (w - 1) / std::max(1, h - 1), top + t, true);
                break;
            }
        }
        glyphs.push_back(std::move(g));
    }
    return glyphs;
}

// A display's screen: a frame, lines of glyph-like strokes in 6 x 8 cells,
// and a disc at the right.
inline BitPicture DrawnScreen(int width, int height, quint32 seed)
{
    BitPicture p(width, height);
    for (int x = 0; x < width; ++x) {
        p.set(x, 0, true);
        p.set(x, height - 1, true);
    }
    for (int y = 0; y < height; ++y) {
        p.set(0, y, true);
        p.set(width - 1, y, true);
    }
    const int columns = (width - 4) / 6 * 2 / 3;
    const int lines = (height - 4) / 10;
    const std::vector<BitPicture> glyphs = DrawnGlyphs(6, 8, columns * lines, seed);
    for (int line = 0; line < lines; ++line)
        for (int c = 0; c < columns; ++c) {
            const BitPicture &g = glyphs[std::size_t(line * columns + c)];
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 6; ++x)
                    if (g.at(x, y))
                        p.set(3 + 6 * c + x, 3 + 10 * line + y, true);
        }
    const int r = std::max(2, std::min(width / 8, height / 3));
    const int cx = width - r - 3, cy = height / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                p.set(x, y, true);
    return p;
}

enum class Surroundings { Noise, Zeros, Code };

// Bytes as program code looks: short instructions, small numbers, calls
// with 32-bit offsets, and runs of padding.
inline QByteArray SurroundingBytes(Surroundings kind, qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    if (kind == Surroundings::Zeros)
        return bytes;
    if (kind == Surroundings::Noise) {
        for (char &b : bytes)
            b = char(random.bounded(256));
        return bytes;
    }
    static const unsigned char ops[] = {0x55, 0x48, 0x89, 0xE5, 0x8B, 0x45, 0xFC, 0x83, 0xC4, 0x10, 0xC3, 0x90,
                                        0x0F, 0xB6, 0x4C, 0x24, 0x08, 0x31, 0xC0, 0x74, 0x75, 0xEB, 0x5D, 0x50};
    qsizetype i = 0;
    while (i < size) {
        const int kindOf = int(random.bounded(10));
        if (kindOf < 6) {
            bytes[i++] = char(ops[random.bounded(int(sizeof ops))]);
        } else if (kindOf < 8) { // a call and its offset
            const char call[] = {char(0xE8), char(random.bounded(256)), char(random.bounded(16)), 0, 0};
            for (char c : call)
                if (i < size)
                    bytes[i++] = c;
        } else if (kindOf < 9) {
            bytes[i++] = char(random.bounded(32));
        } else { // padding to a boundary
            while (i < size && i % 16)
                bytes[i++] = char(0xCC);
        }
    }
    return bytes;
}
