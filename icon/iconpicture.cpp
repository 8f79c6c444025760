/*
 * Draws the icon's 16 x 16 cell picture two ways: IconImage paints it into a square RGB32 image,
 * and IconSvg writes it as SVG rectangles. Both read the same Picture rows, where '#' is ink, and
 * the same three colours. Both paint paper first, then ink, then the one-cell frame, so the frame
 * hides any ink in the outer ring.
 */
#include "icon/iconpicture.h"

#include <QColor>
#include <QPainter>
#include <array>

namespace {

// A quill over a few pixel cells, one character per cell.
constexpr std::array<const char *, IconCells> Picture{
    "............##..",
    "..........####..",
    ".........####...",
    "........####....",
    ".......####.....",
    "......####......",
    ".....####.......",
    "....####........",
    "...###..........",
    "..##............",
    ".#..............",
    "#.......##..##..",
    "........##..##..",
    "..........##..##",
    "..........##..##",
    "................",
};

const QColor Paper(255, 255, 255);
const QColor Ink(20, 20, 60);
// The frame is the outer ring of cells, drawn over the picture.
const QColor Frame(40, 90, 160);

} // namespace

QImage IconImage(int size)
{
    // Each cell is size / 16 pixels square: a size of 32 gives cells of 2 pixels.
    const int cell = size / IconCells;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Paper);
    QPainter p(&image);
    for (int y = 0; y < IconCells; ++y)
        for (int x = 0; x < IconCells; ++x)
            if (Picture[y][x] == '#')
                p.fillRect(x * cell, y * cell, cell, cell, Ink);
    // Four strips one cell thick along the top, bottom, left and right; drawn after the ink, they
    // cover it in the outer ring, as in the first cell of row 11.
    p.fillRect(0, 0, size, cell, Frame);
    p.fillRect(0, size - cell, size, cell, Frame);
    p.fillRect(0, 0, cell, size, Frame);
    p.fillRect(size - cell, 0, cell, size, Frame);
    return image;
}

QByteArray IconSvg()
{
    const auto rect = [](int x, int y, int w, int h, const QColor &c) {
        // c.name() writes the colour as #rrggbb.
        return QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
            .arg(x)
            .arg(y)
            .arg(w)
            .arg(h)
            .arg(c.name());
    };
    // The viewBox of 16 user units gives one unit a cell, matching IconCells; crispEdges keeps the
    // cell edges sharp at 256 pixels.
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                                 "viewBox=\"0 0 16 16\" shape-rendering=\"crispEdges\">\n");
    svg += rect(0, 0, IconCells, IconCells, Paper);
    // One rectangle per run of ink in a row.
    for (int y = 0; y < IconCells; ++y) {
        // x moves on by one over paper or to the end of a run: row 11, "#.......##..##..", gives
        // runs at x 0 width 1, x 8 width 2 and x 12 width 2.
        for (int x = 0; x < IconCells;) {
            if (Picture[y][x] != '#') {
                ++x;
                continue;
            }
            int end = x;
            while (end < IconCells && Picture[y][end] == '#')
                ++end;
            svg += rect(x, y, end - x, 1, Ink);
            x = end;
        }
    }
    // The frame comes last because SVG paints later elements over earlier ones.
    svg += rect(0, 0, IconCells, 1, Frame);
    svg += rect(0, IconCells - 1, IconCells, 1, Frame);
    svg += rect(0, 0, 1, IconCells, Frame);
    svg += rect(IconCells - 1, 0, 1, IconCells, Frame);
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}
