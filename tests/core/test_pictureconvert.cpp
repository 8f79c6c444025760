/*
 * Tests conversion of a QImage into a one-bit BitPicture under ConvertOptions: threshold,
 * inversion, how transparent pixels count, four dithering methods, fitting into a box with
 * area-averaged shrinking, and cropping to a kept size with a note. The helpers build flat fields
 * and a grey ramp and count ink, the set pixels, over a range of columns, which the tests compare
 * with exact numbers or shares. SizePicture is checked on its own for the averaged pixels.
 */
#include "picturefiles/pictureconvert.h"

#include <QColor>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QImage field(int width, int height, QRgb colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

// A horizontal grey ramp, black on the left to white on the right.
QImage ramp(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Grey rises from 0 at the first column to 255 at the last; width must be at least 2,
            // since it divides by width - 1.
            const int v = x * 255 / (width - 1);
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

// Counts ink over all rows in columns x0 up to, not including, x1.
int inkIn(const BitPicture &p, int x0, int x1)
{
    int count = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = x0; x < x1; ++x)
            count += p.at(x, y) ? 1 : 0;
    return count;
}

ConvertOptions dithered(Dithering d)
{
    ConvertOptions o;
    o.dithering = d;
    return o;
}

} // namespace

TEST(PictureConvert, EveryDitheringKeepsHalfGreyHalfInkAndDarkensLeftToRight)
{
    for (Dithering d : {Dithering::FloydSteinberg, Dithering::Atkinson, Dithering::Bayer4, Dithering::Bayer8}) {
        SCOPED_TRACE(DitheringName(d).toStdString());
        // A 128 grey is about half dark, so every method must ink about half of it, within 0.02.
        const BitPicture grey = ConvertPicture(field(64, 64, qRgb(128, 128, 128)), dithered(d));
        ASSERT_EQ(grey.width(), 64);
        const double share = double(inkIn(grey, 0, 64)) / (64 * 64);
        EXPECT_NEAR(share, 0.5, 0.02);

        // Eight bands of the ramp: each one lighter than the one before.
        const BitPicture r = ConvertPicture(ramp(256, 32), dithered(d));
        // The ramp is 256 wide, so column x holds grey x and each 32-column band 32 greys;
        // starting from the whole picture, band 0 only has to stay below it.
        int previous = 256 * 32;
        for (int band = 0; band < 8; ++band) {
            const int ink = inkIn(r, band * 32, band * 32 + 32);
            EXPECT_LT(ink, previous) << "band " << band;
            previous = ink;
        }
        EXPECT_GT(inkIn(r, 0, 32), 32 * 32 * 3 / 4);
        EXPECT_LT(inkIn(r, 224, 256), 32 * 32 / 4);
    }
}

TEST(PictureConvert, OrderedDitheringIsExactlyItsMatrix)
{
    // The published Bayer matrices: a flat grey of 256 k / n^2 inks exactly
    // the entries from k up.
    const int bayer4[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    const int bayer8[64] = {0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26,
                            12, 44, 4,  36, 14, 46, 6,  38, 60, 28, 52, 20, 62, 30, 54, 22,
                            3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27, 49, 17, 57, 25,
                            15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};
    struct Case {
        Dithering dithering;
        int n;
        const int *matrix;
    };
    for (const Case c : {Case{Dithering::Bayer4, 4, bayer4}, Case{Dithering::Bayer8, 8, bayer8}}) {
        const int entries = c.n * c.n;
        for (int k = 0; k <= entries; ++k) {
            SCOPED_TRACE(testing::Message() << "n " << c.n << " k " << k);
            // The cap keeps v a channel value when k = n^2. A pixel must ink exactly where its
            // entry is k or more: for Bayer4 and k = 4, v is 64 and the entries 0 to 3 stay clear;
            // k = 0 inks everything.
            const int v = std::min(255, 256 * k / entries);
            // Two tiles each way, so the pattern repeats at the right place.
            const BitPicture p = ConvertPicture(field(2 * c.n + 3, 2 * c.n, qRgb(v, v, v)), dithered(c.dithering));
            for (int y = 0; y < p.height(); ++y)
                for (int x = 0; x < p.width(); ++x)
                    ASSERT_EQ(p.at(x, y), c.matrix[(y % c.n) * c.n + x % c.n] >= k) << x << "," << y;
        }
    }
}

TEST(PictureConvert, ThresholdAtItsEdges)
{
    struct Case {
        int threshold;
        QRgb colour;
        bool ink;
    };
    // Threshold 50 splits grey 127, ink, from 128, clear; 0 inks not even black and 100 inks even
    // white, and -5 and 250 act like them here. Channels weigh unequally: at 50 pure green stays
    // clear while pure red and pure blue ink.
    const Case cases[] = {
        {0, qRgb(0, 0, 0), false},         {1, qRgb(0, 0, 0), true},       {100, qRgb(255, 255, 255), true},
        {99, qRgb(255, 255, 255), false},  {50, qRgb(127, 127, 127), true}, {50, qRgb(128, 128, 128), false},
        {50, qRgb(255, 0, 0), true},       {50, qRgb(0, 255, 0), false},    {50, qRgb(0, 0, 255), true},
        {-5, qRgb(0, 0, 0), false},        {250, qRgb(255, 255, 255), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.threshold << " " << std::hex << c.colour);
        ConvertOptions o;
        o.threshold = c.threshold;
        const BitPicture p = ConvertPicture(field(9, 2, c.colour), o);
        ASSERT_EQ(p.width(), 9);
        EXPECT_EQ(inkIn(p, 0, 9), c.ink ? 18 : 0);
        // Padding bits past the ninth pixel stay clear.
        EXPECT_EQ(p.row(1)[1] & 0x7F, 0);
        // Inverting both the colour and the options must give the same ink as the plain case.
        o.invert = true;
        EXPECT_EQ(inkIn(ConvertPicture(field(9, 2, qRgb(255 - qRed(c.colour), 255 - qGreen(c.colour),
                                                        255 - qBlue(c.colour))),
                                       o),
                        0, 9),
                  c.ink ? 18 : 0);
    }
}

TEST(PictureConvert, TransparentPixelsAreBackgroundOrTheirColour)
{
    struct Case {
        QRgb colour;
        bool background, invert;
        int threshold;
        bool ink;
    };
    // With transparentAsBackground a fully transparent pixel is paper whatever its colour, even
    // when inverting; without it the colour under the alpha counts. Black at alpha 100 over white
    // paper gives 255 × 155 / 255 = 155: clear at threshold 50 but ink at 70.
    const Case cases[] = {
        {qRgba(0, 0, 0, 0), true, false, 50, false},       {qRgba(0, 0, 0, 0), false, false, 50, true},
        {qRgba(255, 255, 255, 0), true, true, 50, false},   {qRgba(255, 255, 255, 0), false, true, 50, true},
        {qRgba(0, 0, 0, 100), true, false, 50, false},      {qRgba(0, 0, 0, 100), true, false, 70, true},
        {qRgba(255, 255, 255, 255), true, true, 50, true},  {qRgba(0, 0, 0, 255), true, false, 50, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour << " background " << c.background << " invert "
                                        << c.invert << std::dec << " threshold " << c.threshold);
        ConvertOptions o;
        o.transparentAsBackground = c.background;
        o.invert = c.invert;
        o.threshold = c.threshold;
        for (QImage::Format f : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
            // A premultiplied pixel has no colour under a zero alpha to count.
            if (f == QImage::Format_ARGB32_Premultiplied && !c.background)
                continue;
            QImage image(4, 4, QImage::Format_ARGB32);
            image.fill(c.colour);
            EXPECT_EQ(inkIn(ConvertPicture(image.convertToFormat(f), o), 0, 4), c.ink ? 16 : 0);
            // Fitting scales the same colours.
            o.fit = true;
            o.fitWidth = o.fitHeight = 8;
            EXPECT_EQ(inkIn(ConvertPicture(image, o), 0, 8), c.ink ? 64 : 0);
            o.fit = false;
        }
    }
}

TEST(PictureConvert, FitKeepsTheAspectAndScalesSmoothly)
{
    struct Case {
        QSize picture, box, fitted;
    };
    // The picture scales by the smaller box ratio: 200 x 100 into 96 x 64 uses 96 / 200 = 0.48 and
    // gives 96 x 48. 1000 x 1 keeps at least one row, small pictures are enlarged, and a zero box
    // side gives an empty size.
    for (const Case c : {Case{{200, 100}, {96, 64}, {96, 48}}, Case{{100, 200}, {96, 64}, {32, 64}},
                         Case{{2, 1}, {10, 10}, {10, 5}}, Case{{4096, 4096}, {96, 64}, {64, 64}},
                         Case{{1000, 1}, {96, 64}, {96, 1}}, Case{{96, 64}, {96, 64}, {96, 64}},
                         Case{{3, 3}, {0, 64}, {}}}) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height());
        EXPECT_EQ(FittedSize(c.picture, c.box), c.fitted);
    }

    // Left half black, right half white, with a one-pixel chequer line in
    // between that smooth scaling turns grey, not into stripes.
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    ConvertOptions o;
    o.fit = true;
    o.fitWidth = 96;
    o.fitHeight = 64;
    const BitPicture p = ConvertPicture(image, o);
    // 400 x 200 scales by 0.24, so the black half ends at column 48; the two columns at that edge
    // are left unchecked.
    ASSERT_EQ(QSize(p.width(), p.height()), QSize(96, 48));
    EXPECT_EQ(inkIn(p, 0, 47), 47 * 48);
    EXPECT_EQ(inkIn(p, 49, 96), 0);

    // A fine chequer averages to mid grey: a threshold just around it decides
    // all of it, which nearest-pixel scaling would not.
    QImage chequer(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            chequer.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    // Each result pixel averages 10 x 10 source pixels, half black and half white, so threshold 45
    // leaves all clear and 55 inks all 400.
    o.fitWidth = o.fitHeight = 20;
    o.threshold = 45;
    EXPECT_EQ(inkIn(ConvertPicture(chequer, o), 0, 20), 0);
    o.threshold = 55;
    EXPECT_EQ(inkIn(ConvertPicture(chequer, o), 0, 20), 400);
}

TEST(PictureConvert, ShrinkingAveragesEachAreaExactly)
{
    // 37 x 23 into 10 x 10 is 10 x 6: every result pixel covers 3.7 x 3.83
    // source pixels, so most edge pixels count in part. The reference sums
    // the covered areas in floating point; with 37 * 23 odd no mean lies on
    // a half, so both must agree exactly.
    QImage picture(37, 23, QImage::Format_ARGB32);
    quint32 seed = 24;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // A linear congruential step; its low bytes give the colours and the top byte the
            // alpha.
            seed = seed * 1664525u + 1013904223u;
            // Some pixels fully transparent, some opaque, the rest between.
            const int a = (seed >> 24) < 40 ? 0 : (seed >> 24) > 200 ? 255 : int(seed >> 24);
            picture.setPixel(x, y, qRgba(int(seed >> 16) & 255, int(seed >> 8) & 255, int(seed) & 255, a));
        }
    struct Case {
        const char *name;
        QImage::Format format;
        bool background;
    };
    for (const Case c : {Case{"colour under the alpha", QImage::Format_ARGB32, false},
                         Case{"laid over paper", QImage::Format_ARGB32, true},
                         Case{"premultiplied over paper", QImage::Format_ARGB32_Premultiplied, true},
                         Case{"opaque", QImage::Format_RGB32, true}, Case{"24-bit", QImage::Format_RGB888, true},
                         Case{"with alpha, 64-bit", QImage::Format_RGBA64, true}}) {
        SCOPED_TRACE(c.name);
        const QImage source = picture.convertToFormat(c.format);
        // The result keeps a premultiplied alpha only when the source has one and transparency
        // counts as paper; otherwise it is opaque RGB32.
        const bool alpha = source.hasAlphaChannel() && c.background;
        ConvertOptions o;
        o.transparentAsBackground = c.background;
        o.fit = true;
        o.fitWidth = o.fitHeight = 10;
        const QImage sized = SizePicture(source, o).image;
        ASSERT_EQ(sized.size(), QSize(10, 6));
        ASSERT_EQ(sized.format(), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        const double sx = 37.0 / 10, sy = 23.0 / 6;
        for (int Y = 0; Y < 6; ++Y)
            for (int X = 0; X < 10; ++X) {
                double sum[4] = {};
                for (int y = 0; y < 23; ++y)
                    for (int x = 0; x < 37; ++x) {
                        // w is the area source pixel [x, x+1) × [y, y+1) shares with the result
                        // pixel's box [X sx, (X+1) sx) × [Y sy, (Y+1) sy), zero where they do not
                        // meet.
                        const double w = std::max(0.0, std::min(x + 1.0, (X + 1) * sx) - std::max(double(x), X * sx))
                                         * std::max(0.0, std::min(y + 1.0, (Y + 1) * sy) - std::max(double(y), Y * sy));
                        const QRgb straight = picture.pixel(x, y);
                        // With alpha kept, channels are summed premultiplied; otherwise alpha is
                        // forced to 255 and the colour under it counts unchanged.
                        const QRgb p = alpha ? qPremultiply(straight) : (straight | 0xFF000000u);
                        sum[0] += w * qRed(p);
                        sum[1] += w * qGreen(p);
                        sum[2] += w * qBlue(p);
                        sum[3] += w * qAlpha(p);
                    }
                const auto mean = [&](int c) { return int(std::floor(sum[c] / (sx * sy) + 0.5)); };
                // Reads the stored 32-bit value from the scan line, so channels are compared as
                // stored.
                const QRgb got = reinterpret_cast<const QRgb *>(sized.constScanLine(Y))[X];
                EXPECT_EQ(got, qRgba(mean(0), mean(1), mean(2), mean(3))) << X << ", " << Y;
            }
    }
}

TEST(PictureConvert, KeptSizeIsCroppedFromTheTopLeftWithANote)
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(95, 63, qRgb(0, 0, 0)); // the last kept pixel
    image.setPixel(96, 10, qRgb(0, 0, 0)); // one column past
    ConvertOptions o;
    o.keepWidth = 96;
    o.keepHeight = 64;
    QString note;
    // The black pixel at (95, 63) stays and the one at column 96 is cut off, so exactly one pixel
    // of ink remains.
    const BitPicture p = ConvertPicture(image, o, &note);
    ASSERT_EQ(QSize(p.width(), p.height()), QSize(96, 64));
    EXPECT_TRUE(p.at(95, 63));
    EXPECT_EQ(inkIn(p, 0, 96), 1);
    EXPECT_TRUE(note.contains(QStringLiteral("120 x 80"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("96 x 64"))) << note.toStdString();

    // note still holds the text of the call above, so an empty note here means a picture that
    // already fits clears it.
    const BitPicture small = ConvertPicture(image.copy(0, 0, 96, 64), o, &note);
    EXPECT_EQ(QSize(small.width(), small.height()), QSize(96, 64));
    EXPECT_TRUE(note.isEmpty());
}

TEST(PictureConvert, DitheringNamesReadBack)
{
    for (Dithering d : {Dithering::None, Dithering::FloydSteinberg, Dithering::Atkinson, Dithering::Bayer4,
                        Dithering::Bayer8})
        EXPECT_EQ(DitheringNamed(DitheringName(d)), d);
    // The written name of Bayer4 is not "Bayer4", and an empty name matches no method.
    EXPECT_EQ(DitheringNamed(u"Bayer4"), std::nullopt);
    EXPECT_EQ(DitheringNamed(u""), std::nullopt);
}
