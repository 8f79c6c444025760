#include "app/appicon.h"

#include <QPainter>
#include <QPixmap>
#include <array>

namespace {

// A quill over a few pixel cells, one character per pixel.
constexpr std::array<const char *, 16> Picture{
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

QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    const int cell = size / 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (Picture[y][x] == '#')
                p.fillRect(x * cell, y * cell, cell, cell, QColor(20, 20, 60));
    p.setPen(QColor(40, 90, 160));
    p.drawRect(0, 0, size - 1, size - 1);
    return pixmap;
}

} // namespace

QIcon appIcon()
{
    QIcon icon;
    icon.addPixmap(drawIcon(16));
    icon.addPixmap(drawIcon(32));
    return icon;
}
