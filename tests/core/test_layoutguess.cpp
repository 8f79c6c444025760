// The layout guess on drawn pictures and glyph tables stored in a layout and
// planted among noise, zeros and program code; the range asked about runs
// from the picture's first byte to its last.
#include "graph/layoutcodec.h"
#include "graph/layoutguess.h"
#include "support/drawn.h"

#include <gtest/gtest.h>

namespace {

LayoutDescription described(const char *text)
{
    return *ParseLayoutDescription(QString::fromLatin1(text)).description;
}

const Surroundings AllSurroundings[] = {Surroundings::Noise, Surroundings::Zeros, Surroundings::Code};

} // namespace

TEST(LayoutGuess, NamesThePlantedPicturesLayoutAndWidthFirst)
{
    struct Case {
        const char *layout;
        int width, height;
    };
    const Case cases[] = {
        {"pages", 128, 64}, {"pages-msb", 96, 48}, {"rows", 128, 64},    {"rows-lsb", 64, 48},
        {"columns", 64, 32}, {"st7920", 128, 64},  {"rows,word=4le", 128, 64}, {"sharp-memory", 96, 96},
    };
    quint32 seed = 11;
    for (const Case &c : cases)
        for (const Surroundings around : AllSurroundings) {
            SCOPED_TRACE(std::string(c.layout) + " among kind " + std::to_string(int(around)));
            const LayoutDescription d = described(c.layout);
            const BitPicture picture = DrawnPicture(c.width, c.height, ++seed);
            const qsizetype count = qsizetype(DescribedByteCount(d, c.width, c.height));
            QByteArray dump = SurroundingBytes(around, count + 1024, seed);
            dump.replace(300, count, BitsToDescribedBytes(dump.mid(300, count), d, picture));

            const std::vector<LayoutGuess> guesses = GuessLayouts(QByteArrayView(dump).mid(300, count));
            ASSERT_FALSE(guesses.empty());
            EXPECT_LE(guesses.size(), 5u);
            EXPECT_EQ(LayoutDescriptionText(guesses[0].layout).toStdString(), c.layout);
            EXPECT_EQ(guesses[0].width, c.width);
            for (std::size_t i = 1; i < guesses.size(); ++i)
                EXPECT_LE(guesses[i].score, guesses[i - 1].score) << "best first";
        }
}

TEST(LayoutGuess, NoiseAndBlankBytesLookLikeNoPicture)
{
    const QByteArray noise = SurroundingBytes(Surroundings::Noise, 4096, 5);
    for (const LayoutGuess &g : GuessLayouts(noise))
        EXPECT_LT(g.score, 0.2) << LayoutDescriptionText(g.layout).toStdString() << " " << g.width;
    EXPECT_TRUE(GuessLayouts(QByteArray(4096, '\0')).empty()) << "a blank range shows no picture";
    EXPECT_TRUE(GuessLayouts(QByteArray(3, '\x55')).empty());

    // Likeness itself: flat areas near 1, noise near 0.
    EXPECT_GT(PictureLikeness(DrawnPicture(64, 64, 3)), 0.8);
    BitPicture random(64, 64);
    QRandomGenerator bits(9);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            random.set(x, y, bits.bounded(2));
    EXPECT_LT(PictureLikeness(random), 0.1);
}

TEST(LayoutGuess, NamesThePlantedGlyphTablesLayoutSizeAndStride)
{
    struct Case {
        const char *layout;
        int width, height;
    };
    const Case cases[] = {{"pages", 8, 8}, {"rows", 8, 16}, {"rows-lsb", 8, 8}, {"columns", 12, 16}};
    quint32 seed = 40;
    for (const Case &c : cases)
        for (const Surroundings around : AllSurroundings) {
            SCOPED_TRACE(std::string(c.layout) + " among kind " + std::to_string(int(around)));
            const LayoutDescription d = described(c.layout);
            const std::vector<BitPicture> glyphs = DrawnGlyphs(c.width, c.height, 96, ++seed);
            const qsizetype glyphBytes = qsizetype(DescribedByteCount(d, c.width, c.height));
            const qsizetype span = glyphBytes * qsizetype(glyphs.size());
            QByteArray dump = SurroundingBytes(around, span + 512, seed);
            for (std::size_t i = 0; i < glyphs.size(); ++i) {
                const qsizetype at = 100 + qsizetype(i) * glyphBytes;
                dump.replace(at, glyphBytes, BitsToDescribedBytes(dump.mid(at, glyphBytes), d, glyphs[i]));
            }
            const std::vector<GlyphGuess> guesses = GuessGlyphTables(QByteArrayView(dump).mid(100, span));
            ASSERT_FALSE(guesses.empty());
            EXPECT_EQ(LayoutDescriptionText(guesses[0].layout).toStdString(), c.layout);
            EXPECT_EQ(guesses[0].width, c.width);
            EXPECT_EQ(guesses[0].height, c.height);
            EXPECT_EQ(guesses[0].stride, glyphBytes);
        }
}
