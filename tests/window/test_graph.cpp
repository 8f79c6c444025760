/*
 * Tests the window's graph through real key clicks, the clipboard and direct calls: the buffer
 * caption's byte count in the default locale, how buffer text is decoded into the pixel grid while
 * AutoHoleBuffer is ticked, and how the canvas draws that grid. The fixture looks up each control
 * by its object name through WindowTest's control lookup. Text typed into the buffer is decoded in
 * pairs into byte columns, with bit i of byte k at cell (k, i). A size-field change or RedrawGraph
 * redraws the canvas, and look and shownColour read back what it shows.
 */
#include "windowtest.h"

#include "widgets/captionframe.h"
#include "widgets/graphcanvas.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include "widgets/bufferedit.h"
#include "graph/bytelayout.h"
#include "graph/graphsize.h"

#include <QClipboard>
#include <QPainter>
#include <QRandomGenerator>
#include <QGuiApplication>

namespace {

class Graph : public WindowTest {
protected:
    // The first test changes the default locale, so it is reset to C here; otherwise later tests
    // would format numbers in whichever locale was set last.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    BufferEdit *buffer() const { return control<BufferEdit>("Buffer"); }
    QCheckBox *autoHole() const { return control<QCheckBox>("AutoHoleBuffer"); }
    GraphCanvas *graf() const { return control<GraphCanvas>("Graf"); }
    QLineEdit *size(int i) const { return control<QLineEdit>(QStringLiteral("GSize(%1)").arg(i)); }
    QString bufferCaption() const { return control<CaptionFrame>("BufferF")->caption(); }

    // The colour in the middle of a cell as the picture box shows it.
    QColor shownColour(int x, int y) const
    {
        const QImage image = graf()->grab().toImage();
        return image.pixelColor(graf()->cellRect(x, y).center());
    }
};

} // namespace

TEST_F(Graph, ByteCountFollowsEachKeystrokeInTheUsersLocale)
{
    EXPECT_EQ(bufferCaption(), "Buffer:") << "until the text first changes";
    struct Step {
        QChar key;
        const char *english;
        const char *german;
    };
    // Each character counts as half a byte, so after A, B and C the caption reads 1.5, with a
    // decimal comma under German. The blank counts like a digit.
    const Step steps[] = {{u'A', "0.5", "0,5"}, {u'B', "1", "1"}, {u'C', "1.5", "1,5"}, {u' ', "2", "2"}};
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        for (const Step &step : steps) {
            QTest::keyClick(buffer(), step.key.toLatin1());
            const bool german = locale.language() == QLocale::German;
            EXPECT_EQ(bufferCaption(), QStringLiteral("Buffer: ( %1 Bytes)").arg(german ? step.german : step.english));
        }
        // Select-all and Backspace empty the buffer so the next locale's steps start again from
        // 0.5.
        QTest::keyClick(buffer(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(buffer(), Qt::Key_Backspace);
        EXPECT_EQ(bufferCaption(), "Buffer: ( 0 Bytes)");
    }
}

TEST_F(Graph, TypedBytesAppearAtOnceWhileBuffer2GraphIsTicked)
{
    autoHole()->click();
    // The pairs 01 and 80 give byte 0x01 in column 0 (bit 0) and byte 0x80 in column 1 (bit 7).
    QTest::keyClicks(buffer(), "0180");
    EXPECT_TRUE(window->pixelGrid().at(0, 0));
    EXPECT_TRUE(window->pixelGrid().at(1, 7));
    EXPECT_EQ(graf()->look(0, 0), GraphCanvas::Look::Filled);
    EXPECT_EQ(graf()->look(1, 7), GraphCanvas::Look::Filled);
    EXPECT_EQ(graf()->look(1, 6), GraphCanvas::Look::Outline);

    // After this key the text is 018, so column 1 is rebuilt from the single trailing digit.
    QTest::keyClick(buffer(), Qt::Key_Backspace);
    EXPECT_FALSE(window->pixelGrid().at(1, 7)) << "the lone 8 reads 8: bit 3 only";
    EXPECT_TRUE(window->pixelGrid().at(1, 3));
}

TEST_F(Graph, UntickedBoxLeavesTheGridAlone)
{
    // This cell is set by hand to show that typing leaves it alone while the box is unticked.
    window->pixelGrid().set(3, 3, true);
    QTest::keyClicks(buffer(), "FF");
    EXPECT_FALSE(window->pixelGrid().at(0, 0));
    EXPECT_TRUE(window->pixelGrid().at(3, 3));
    // Ticking it decodes and redraws; an empty buffer would give an all-clear grid.
    autoHole()->click();
    // FF sets all eight bits of column 0, and the full decode also clears the hand-set cell (3,
    // 3).
    EXPECT_TRUE(window->pixelGrid().at(0, 7));
    EXPECT_FALSE(window->pixelGrid().at(3, 3));
}

TEST_F(Graph, RedrawShowsSetCellsBlackAndClearCellsOutlined)
{
    window->pixelGrid().set(2, 1, true);
    // With width 31, columns 0 to 30 are drawn, which is why column 31 below has no look.
    size(0)->setText("31"); // any size change redraws
    const QColor background = graf()->palette().color(QPalette::Base);
    EXPECT_EQ(shownColour(2, 1), QColor(Qt::black));
    EXPECT_EQ(shownColour(3, 1), background);
    const QImage image = graf()->grab().toImage();
    const QRect clear = graf()->cellRect(3, 1);
    // A clear cell keeps the background at its centre but is black along its top-left corner and
    // left edge.
    EXPECT_EQ(image.pixelColor(clear.topLeft()), QColor(Qt::black)) << "outline";
    EXPECT_EQ(image.pixelColor(clear.left(), clear.center().y()), QColor(Qt::black)) << "outline";
    // Cells beyond the width are not drawn.
    EXPECT_EQ(graf()->look(31, 0), GraphCanvas::Look::None);
}

TEST_F(Graph, AnyPastedTextReadsByPairsWithoutHanging)
{
    autoHole()->click();
    // Letters, blanks, line breaks and non-ASCII characters, a megabyte at once.
    const QString junk = QStringLiteral("1f\n \u00e4").repeated(1 << 19) + QStringLiteral("\U0001F600");
    QElapsedTimer timer;
    timer.start();
    window->setBufferText(junk);
    // The whole decode of this megabyte must finish within 10000 ms.
    EXPECT_LT(timer.elapsed(), 10000);
    // 5 characters per piece, the emoji one character.
    const qsizetype characters = qsizetype(1 << 19) * 5 + 1;
    // 2,621,441 characters is odd, so the caption shows 1,310,720 followed by ".5".
    EXPECT_EQ(bufferCaption(), QStringLiteral("Buffer: ( %1.5 Bytes)").arg(characters / 2));
    // Pairs "1f", "\n ", "\u00e41", "f\n", " \u00e4" read 31, 0, 0, 15, 0.
    EXPECT_TRUE(window->pixelGrid().at(0, 4));
    EXPECT_FALSE(window->pixelGrid().at(0, 5));
    EXPECT_FALSE(window->pixelGrid().at(1, 0));
    EXPECT_TRUE(window->pixelGrid().at(3, 3));
    EXPECT_FALSE(window->pixelGrid().at(4, 0));
}

TEST_F(Graph, AWiderCharacterInALongPlainBufferKeepsCountAndDecodingRight)
{
    // A loaded range is stored one byte a character; a wider character typed
    // or pasted switches the storage, and the count and the graph follow.
    autoHole()->click();
    // Byte i is the low eight bits of i*7+1. The upper-case hex gives 131,072 characters, which is
    // exactly 65536 bytes.
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + 1);
    window->setBufferText(QString::fromLatin1(bytes.toHex().toUpper()));
    EXPECT_EQ(bufferCaption(), "Buffer: ( 65536 Bytes)");

    // Each check rebuilds the grid with DecodeBufferText, using the band width read from the two
    // size fields, so every edit is compared against a full decode.
    const auto expectDecoded = [&](const char *where) {
        CellGrid expected;
        DecodeBufferText(window->bufferText(), ReadGraphSizeFields(size(0)->text(), size(1)->text()).decodeBandWidth,
                         expected);
        EXPECT_TRUE(window->pixelGrid() == expected) << where;
    };
    buffer()->setFocus();
    buffer()->setCursorPosition(3);
    // The euro sign goes after "010", giving 131,073 characters, which is 65536.5 bytes.
    QTest::sendKeyEvent(QTest::Click, buffer(), Qt::Key_unknown, QStringLiteral("\u20AC"), Qt::NoModifier);
    EXPECT_EQ(bufferCaption(), "Buffer: ( 65536.5 Bytes)");
    expectDecoded("after the euro sign");

    QGuiApplication::clipboard()->setText(QString::fromUtf16(u"\U0001F600"));
    buffer()->setCursorPosition(0);
    QTest::keyClick(buffer(), Qt::Key_V, Qt::ControlModifier);
    // The pasted emoji is two UTF-16 units but counts as one character: 131,074 characters gives
    // 65537 bytes.
    EXPECT_EQ(bufferCaption(), "Buffer: ( 65537 Bytes)") << "a surrogate pair is one character";
    expectDecoded("after the pasted pair");

    // The cursor sits after the pasted pair, so Backspace removes both of its units together.
    QTest::keyClick(buffer(), Qt::Key_Backspace);
    EXPECT_EQ(bufferCaption(), "Buffer: ( 65536.5 Bytes)");
    expectDecoded("after its Backspace");
    // The text began 01 08 0F…, so inserting the euro sign at 3 gives "010€80F", and its first six
    // characters are checked here.
    EXPECT_EQ(window->bufferText().left(6), QStringLiteral("010\u20AC80"));
}

TEST_F(Graph, CellsSetStraightIntoTheImageLookAsThePainterDrawsThem)
{
    // The canvas sets its cells' pixels itself; a painter drawing each cell
    // (fill, then a one-pixel outline) must give the same picture at any
    // zoom and size, with strokes, for the whole widget and a part of it.
    QRandomGenerator g(5);
    for (int round = 0; round < 12; ++round) {
        for (int x = 0; x < CellGrid::Size; ++x)
            for (int y = 0; y < CellGrid::Size; ++y)
                window->pixelGrid().set(x, y, g.bounded(2));
        // Field 2 is the zoom (1 to 30), and fields 0 and 1 are width (1 to 96) and height (1 to
        // 64), as the failure message prints them.
        size(2)->setText(QString::number(1 + g.bounded(30)));
        size(0)->setText(QString::number(1 + g.bounded(96)));
        size(1)->setText(QString::number(1 + g.bounded(64)));
        window->RedrawGraph();
        window->Graf_MouseDown(1, 0, 1.5, 1.5); // a stroke that sets
        window->Graf_MouseMove(1, 0, 5.5, 3.5);
        window->Graf_MouseUp(1, 0, 5.5, 3.5);
        window->Graf_MouseDown(2, 0, 7.5, 7.5); // and one that clears
        window->Graf_MouseMove(2, 0, 9.5, 9.5);
        window->Graf_MouseUp(2, 0, 9.5, 9.5);

        GraphCanvas *canvas = graf();
        QImage reference(canvas->size(), QImage::Format_RGB32);
        reference.fill(canvas->palette().color(QPalette::Base));
        QPainter p(&reference);
        // A pen of width 0 is Qt's cosmetic one-pixel line.
        p.setPen(QPen(Qt::black, 0));
        for (int x = 0; x < CellGrid::Size; ++x)
            for (int y = 0; y < CellGrid::Size; ++y) {
                const QRect r = canvas->cellRect(x, y);
                switch (canvas->look(x, y)) {
                case GraphCanvas::Look::Filled:
                    p.fillRect(r, Qt::black);
                    break;
                case GraphCanvas::Look::Cleared:
                    p.fillRect(r, Qt::white);
                    // drawRect with a one-pixel pen covers one pixel more than the rectangle on
                    // the right and bottom, so the rectangle is shrunk to keep the outline inside
                    // the cell.
                    p.drawRect(r.adjusted(0, 0, -1, -1));
                    break;
                case GraphCanvas::Look::Outline:
                    p.drawRect(r.adjusted(0, 0, -1, -1));
                    break;
                case GraphCanvas::Look::None:
                    break;
                }
            }
        p.end();
        ASSERT_EQ(canvas->grab().toImage().convertToFormat(QImage::Format_RGB32), reference)
            << "zoom " << size(2)->text().toStdString() << ", " << size(0)->text().toStdString() << " x "
            << size(1)->text().toStdString();
        // Grabbing only part of the widget must give the same pixels as cutting that part from the
        // full reference.
        const QRect part(3, 5, 37, 29);
        ASSERT_EQ(canvas->grab(part).toImage().convertToFormat(QImage::Format_RGB32), reference.copy(part));
    }
}
