#include "graph/bytelayout.h"
#include "graph/graphsize.h"
#include "text/buffertext.h"
#include "text/textmodel.h"
#include "support/cells.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

Cells column(int x, int fromRow, int toRow)
{
    Cells cells;
    for (int y = fromRow; y <= toRow; ++y)
        cells.insert({x, y});
    return cells;
}

Cells operator+(Cells a, const Cells &b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// The size fields as the window reads them; the height is unused by the decoding.
GraphSize fields(const QString &width, const QString &height = QString())
{
    return ReadGraphSizeFields(width, height);
}

GraphSize fields(double W, double H)
{
    return ReadGraphSizeFields(QString::number(W, 'g', 17), QString::number(H, 'g', 17));
}

CellGrid decoded(const QString &text, const QString &width)
{
    CellGrid grid;
    DecodeBufferText(text, fields(width).decodeBandWidth, grid);
    return grid;
}

QByteArray encoded(const QByteArray &old, double W, double H, const CellGrid &grid)
{
    const GraphSize size = fields(W, H);
    return GridToBytes(old, size.encodeBandWidth, size.encodeRows, grid);
}

} // namespace

TEST(BufferToGrid, BytesFillBandsOfEightRowsLeastSignificantBitOnTop)
{
    EXPECT_EQ(setCells(decoded("0180FF", "2")), (Cells{{0, 0}, {1, 7}} + column(0, 8, 15)));
}

TEST(BufferToGrid, LoneLastCharacterIsAByteOfItsOwn)
{
    EXPECT_EQ(setCells(decoded("0F1", "2")), (column(0, 0, 3) + Cells{{1, 0}}));
}

TEST(BufferToGrid, BandsBelowRow100AreDropped)
{
    // 420 bytes at width 32: band 12 reaches rows 96..100 only, band 13 is gone.
    const CellGrid grid = decoded(QString(840, QLatin1Char('F')), "32");
    Cells expected;
    for (int x = 0; x < 32; ++x)
        expected = expected + column(x, 0, 100);
    EXPECT_EQ(setCells(grid), expected);
}

TEST(BufferToGrid, WidthTextMustBeExactlyTheDigitsToStartABand)
{
    // Without a band change, bytes run along band 0 up to column 100.
    for (const QString &width : {QStringLiteral("032"), QStringLiteral(" 32"), QStringLiteral("32.0"), QStringLiteral("12a"),
                                QString()}) {
        Cells expected;
        for (int x = 0; x <= 100; ++x)
            expected.insert({x, 0});
        EXPECT_EQ(setCells(decoded(QStringLiteral("01").repeated(200), width)), expected) << width.toStdString();
    }
}

TEST(BufferToGrid, WidthBeyondTheGridStillStartsTheNextBand)
{
    // Columns 101..199 have no cell, but byte 200 is column 0 of band 1.
    QString text = QString(400, QLatin1Char('0'));
    text += QStringLiteral("FF");
    EXPECT_EQ(setCells(decoded(text, "200")), column(0, 8, 15));
}

TEST(BufferToGrid, RebuildsTheWholeGrid)
{
    CellGrid grid;
    grid.set(50, 50, true);
    DecodeBufferText(QStringLiteral("01"), fields(QStringLiteral("32")).decodeBandWidth, grid);
    EXPECT_EQ(setCells(grid), (Cells{{0, 0}}));
}

TEST(BufferToGrid, AnyCharacterTakesOnePosition)
{
    // The emoji and the letter after it form the first pair (not a hex start: 0),
    // so "0F" is the second byte.
    EXPECT_EQ(setCells(decoded(QStringLiteral("\U0001F600F0F"), "2")), column(1, 0, 3));
    EXPECT_EQ(setCells(decoded(QStringLiteral("\u00e4F0F"), "2")), column(1, 0, 3));
}

TEST(GridToBytes, Cases)
{
    struct Case {
        const char *name;
        QByteArray old;
        double W, H;
        Cells set;
        QByteArray expected;
    };
    const Case cases[] = {
        {"partial band keeps its low rows' old bits", QByteArray::fromHex("FF00"), 1, 4, {{0, 0}}, QByteArray::fromHex("F100")},
        {"second band partial, third below the graph", QByteArray::fromHex("0000FF"), 1, 12, column(0, 0, 7) + column(0, 8, 9),
         QByteArray::fromHex("FF03FF")},
        {"whole band takes all bits", QByteArray::fromHex("FF"), 1, 8, {{0, 3}}, QByteArray::fromHex("08")},
        {"bytes fill columns before the next band", QByteArray::fromHex("000000"), 2, 16, {{1, 0}, {0, 15}},
         QByteArray::fromHex("000180")},
        {"no bytes", QByteArray(), 32, 16, {{0, 0}}, QByteArray()},
        // A width that is not whole never starts a band; bytes past column 100
        // have no cell and keep their bits.
        {"fractional width", QByteArray(103, '\x00') + QByteArray::fromHex("AA"), 12.5, 8, {{100, 0}, {101, 0}},
         QByteArray(100, '\x00') + QByteArray::fromHex("0100") + QByteArray::fromHex("00AA")},
    };
    for (const Case &c : cases) {
        CellGrid grid;
        for (const auto &[x, y] : c.set)
            grid.set(x, y, true);
        EXPECT_EQ(encoded(c.old, c.W, c.H, grid).toHex(), c.expected.toHex()) << c.name;
    }
}

TEST(ByteLayout, DecodeThenEncodeGivesTheWholeBandsBack)
{
    auto *random = QRandomGenerator::global();
    for (int width : {1, 2, 7, 32, 96}) {
        const int bands = std::min(12, 760 / width);
        QByteArray bytes(width * bands, '\0');
        for (char &b : bytes)
            b = char(random->bounded(256));
        CellGrid grid;
        DecodeBufferText(BytesToBufferText(bytes), fields(QString::number(width)).decodeBandWidth, grid);
        // Start from inverted bytes so that every bit must come from the grid.
        QByteArray inverted = bytes;
        for (char &b : inverted)
            b = char(~b);
        EXPECT_EQ(encoded(inverted, width, bands * 8, grid).toHex(), bytes.toHex()) << "width " << width;
    }
}

TEST(BufferToGrid, FromATextModelReadsOnlyWhatReachesTheGridAndGivesTheSameCells)
{
    // The model's decoding stops reading where no later byte can land; cut
    // anywhere too early, a pair or a lone last character would read wrong.
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    QRandomGenerator random(5);
    const QString widths[] = {QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("96"), QStringLiteral("101"),
                              QStringLiteral("150"), QStringLiteral("032"), QStringLiteral("x"), QString()};
    for (int round = 0; round < 60; ++round) {
        // Every third text without surrogates: the model stores it one byte
        // a character.
        const bool plain = round % 3 == 0;
        QString text;
        const int length = int(random.bounded(6000));
        for (int i = 0; i < length; ++i) {
            const int pick = int(random.bounded(20));
            text += pick == 0 && !plain ? emoji
                : pick == 1             ? QStringLiteral(" ")
                                        : QString(QChar(u"0123456789ABCDEF"[pick % 16]));
        }
        TextModel model;
        model.setText(text);
        for (const QString &width : widths) {
            CellGrid fromModel;
            DecodeBufferText(model, fields(width).decodeBandWidth, fromModel);
            ASSERT_TRUE(fromModel == decoded(text, width)) << "round " << round << ", width " << width.toStdString();
        }
    }
}

TEST(GridToBytes, InTheTextsOwnMemoryGivesTheTextOfTheCopies)
{
    // "<" on a text of one byte a character: read, encode and write back in
    // place, against the three copies it replaces.
    QRandomGenerator random(9);
    const QString alphabet = QStringLiteral("0123456789abcdefABCDEF \n\tGz\u00E9");
    for (int round = 0; round < 80; ++round) {
        QString text;
        const int length = int(random.bounded(3000));
        for (int i = 0; i < length; ++i)
            text += alphabet[random.bounded(int(alphabet.size()))];
        CellGrid grid;
        for (int i = 0; i < 3000; ++i)
            grid.set(random.bounded(101), random.bounded(101), random.bounded(2) == 1);
        const double W = double(random.bounded(1, 130)) + (round % 5 == 0 ? 0.5 : 0.0);
        const double H = double(random.bounded(0, 110));
        const qsizetype bytes = length / 2 - qsizetype(random.bounded(3)) + 1; // also more than there are

        const QByteArray copies
            = encoded(BufferTextToBytes(text).first(std::clamp<qsizetype>(bytes, 0, length / 2)), W, H, grid);
        Latin1Text own(length);
        std::copy_n(text.toLatin1().constData(), length, own.data());
        const GraphSize size = fields(W, H);
        EncodeGridIntoText(own, bytes, size.encodeBandWidth, size.encodeRows, grid);
        ASSERT_EQ(QString::fromLatin1(own.data(), own.size()), BytesToBufferText(copies)) << "round " << round;
    }
}
