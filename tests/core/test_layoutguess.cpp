// The layout guess: noise and blank bytes are no picture, and a glyph table
// planted among noise, zeros and program code is found at its stride. How
// often the layout and width come first is measured, not asserted, by
// bench/guess_eval.cpp: the guess is not yet good enough for a test to hold
// it to a figure.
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

// The glyph's bytes come first as the stride; the layout and size among the
// shapes of that stride are not always right (bench/guess_eval.cpp counts).
TEST(LayoutGuess, FindsThePlantedGlyphTablesStride)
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
            const std::vector<GlyphGuess> guesses = GuessGlyphTables(QByteArrayView(dump).sliced(100, span));
            ASSERT_FALSE(guesses.empty());
            EXPECT_EQ(guesses[0].stride, glyphBytes);
            const LayoutPlan plan(guesses[0].layout, guesses[0].width, guesses[0].height);
            EXPECT_EQ(plan.byteCount(), glyphBytes) << "a guessed glyph takes the stride's bytes";
        }
}

// A range wider than a picture may be: columns of two bytes (16 rows) over
// 3 MiB are proposed 16 rows high, the width cut to what a picture takes.
TEST(LayoutGuess, ColumnsOfAWideRangeKeepTheirHeight)
{
    const qsizetype columns = (3 << 20) / 2;
    QByteArray range(2 * columns, '\0');
    for (qsizetype x = 0; x < columns; ++x) {
        // Ink from the top down to a level that rises and falls slowly.
        const int level = 2 + int((x / 97) % 24 < 12 ? (x / 97) % 12 : 23 - (x / 97) % 24);
        const unsigned ink = (1u << level) - 1;
        range[2 * x] = char(ink & 0xFF);
        range[2 * x + 1] = char(ink >> 8);
    }
    bool found = false;
    for (const LayoutGuess &g : GuessLayouts(range))
        if (g.layout.base == LayoutBase::Columns && g.height == 16)
            found = true;
    EXPECT_TRUE(found) << "columns 16 rows high are among the guesses";
}

// Readings that keep every neighbour (a picture transposed, or its bands
// laid side by side) are as smooth as the right one: what displays are like
// decides. Each case was named wrongly before that.
TEST(LayoutGuess, ReadingsAsSmoothAsTheRightOneGoToTheDisplaysShape)
{
    struct Case {
        const char *layout;
        int width, height;
    };
    const Case cases[] = {{"columns", 64, 32}, {"pages", 128, 32}};
    quint32 seed = 70;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.layout);
        const LayoutDescription d = described(c.layout);
        const BitPicture picture = DrawnPicture(c.width, c.height, ++seed);
        const qsizetype count = qsizetype(DescribedByteCount(d, c.width, c.height));
        const QByteArray bytes = BitsToDescribedBytes(QByteArray(count, '\0'), d, picture);
        const std::vector<LayoutGuess> guesses = GuessLayouts(bytes);
        ASSERT_FALSE(guesses.empty());
        EXPECT_EQ(LayoutDescriptionText(guesses[0].layout).toStdString(), LayoutDescriptionText(d).toStdString());
        EXPECT_EQ(guesses[0].width, c.width);
    }
}
