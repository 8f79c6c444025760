#include "icon/iconpicture.h"

#include <QColor>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Paints the SVG's rectangles, in document order, into a grid of one pixel
// per user unit: the installed scalable icon as a renderer would show it
// at 16 pixels.
QImage paintSvgCells(const QByteArray &svg)
{
    QImage cells(IconCells, IconCells, QImage::Format_RGB32);
    cells.fill(Qt::magenta); // never part of the icon: shows a cell left unpainted
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("svg")) {
            EXPECT_EQ(a.value("viewBox"), QLatin1String("0 0 16 16"));
            continue;
        }
        EXPECT_EQ(xml.name(), QLatin1String("rect"));
        const int x = a.value("x").toInt(), y = a.value("y").toInt();
        const int w = a.value("width").toInt(), h = a.value("height").toInt();
        for (int row = y; row < y + h; ++row)
            for (int col = x; col < x + w; ++col)
                cells.setPixel(col, row, QColor(a.value("fill").toString()).rgb());
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return cells;
}

TEST(IconPicture, SvgShowsTheSamePictureAsTheWindowIcon)
{
    const QImage fromSvg = paintSvgCells(IconSvg());
    const QImage drawn = IconImage(IconCells).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < IconCells; ++y)
        for (int x = 0; x < IconCells; ++x)
            ASSERT_EQ(QColor(fromSvg.pixel(x, y)), QColor(drawn.pixel(x, y))) << "cell " << x << "," << y;
    // The quill itself, not only the frame and the paper.
    EXPECT_EQ(QColor(drawn.pixel(12, 1)), QColor(20, 20, 60));
}

TEST(IconPicture, EverySizeIsTheSixteenCellsScaledUp)
{
    const QImage cells = IconImage(IconCells);
    for (const int size : {32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage image = IconImage(size);
        ASSERT_EQ(image.size(), QSize(size, size));
        const int cell = size / IconCells;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_EQ(image.pixel(x, y), cells.pixel(x / cell, y / cell)) << x << "," << y;
    }
}

} // namespace
