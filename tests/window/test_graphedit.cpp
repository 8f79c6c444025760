/*
 * Drives the graph editor of a real window through simulated keys, mouse clicks and button
 * presses, then checks the size fields, the canvas geometry, the pointer caption, the cell grid,
 * the repainted region and the hex text written to the buffer. The GraphEdit fixture looks widgets
 * up by object name ("Buffer", "Graf", "GSize(0..2)" for width, height and zoom, "GraphF") and
 * reads the window's CellGrid, which is the model the canvas paints. Dialog answers are queued in
 * dialogs->answers before the click that asks, and every message shown is recorded in
 * dialogs->messages. The tests take the starting graph as 32 by 16 cells at zoom 2, so a cell is 8
 * pixels wide.
 */
#include "windowtest.h"

#include "widgets/captionframe.h"
#include "widgets/graphcanvas.h"
#include "text/numbers.h"

#include <QCheckBox>
#include <QLineEdit>
#include "widgets/bufferedit.h"

namespace {

// Fixture of lookups and input helpers shared by the graph editor tests; it adds no state of its
// own.
class GraphEdit : public WindowTest {
protected:
    BufferEdit *buffer() const { return control<BufferEdit>("Buffer"); }
    GraphCanvas *graf() const { return control<GraphCanvas>("Graf"); }
    QLineEdit *size(int i) const { return control<QLineEdit>(QStringLiteral("GSize(%1)").arg(i)); }
    // Caption of the frame around the canvas, which the tests use to read the cell under the
    // pointer or the cursor.
    QString graphCaption() const { return control<CaptionFrame>("GraphF")->caption(); }

    // Replaces a size field's text the way a user does: select all, type.
    void retype(int field, const QString &text)
    {
        // Ctrl+A selects the whole field, so the typed text replaces the old value instead of
        // being inserted into it.
        QTest::keyClick(size(field), Qt::Key_A, Qt::ControlModifier);
        // Typing an empty string would send no key at all, so Backspace is needed to delete the
        // selection and leave the field empty.
        if (text.isEmpty())
            QTest::keyClick(size(field), Qt::Key_Backspace);
        else
            QTest::keyClicks(size(field), text);
    }

    // Pixel position on the canvas of the middle of cell (x, y), which makes clicks land on a cell
    // whatever the zoom.
    QPoint centre(int x, int y) const { return graf()->cellRect(x, y).center(); }
    const CellGrid &grid() const { return window->pixelGrid(); }
};

} // namespace

TEST_F(GraphEdit, SizeFieldsAreHeldToTheirLimits)
{
    struct Case {
        int field;
        const char *typed;
        const char *shown;
    };
    // Limits read from the results: width 1 to 96, height 1 to 64, zoom 1 to 30. A value that
    // reads as a number is clamped, for example "200" to "96" and "0" to "1", while text that only
    // starts with a number in range is kept as typed.
    const Case cases[] = {
        {0, "200", "96"}, {1, "99", "64"}, {2, "0", "1"}, {2, "31", "30"}, {1, "", "1"}, {0, "1e9", "96"},
        {0, "12a", "12a"}, // starts with a number in range: left standing
        {2, "12.5", "12.5"},
        {0, "-5", "15"}, // "-" alone reads 0 and becomes "1"; the 5 then follows it
        {1, "x", "1"},
    };
    for (const Case &c : cases) {
        retype(c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(size(c.field)->text(), QString::fromLatin1(c.shown)) << c.field << " typed " << c.typed;
        // Each case must start from a value in range, otherwise the clamping of one case would
        // change the text the next case types over.
        retype(c.field, c.field == 2 ? "2" : "32"); // back to a plain size
    }
}

TEST_F(GraphEdit, AnyTextLeavesTheGraphWorking)
{
    // Covers empty text, trailing junk, exponents, signs, fractions, 5000-character runs and a
    // character outside the Basic Multilingual Plane, all set directly without key events.
    const QString texts[] = {"", "12a", "1e9", "-5", "12.5", QString(5000, u'9'), QString(5000, u'x'), "\U0001F600"};
    for (int field = 0; field < 3; ++field) {
        for (const QString &text : texts) {
            size(field)->setText(text);
            // Whatever was set, the field must read as a value of at least 1 and at most the limit
            // held in the field's tag.
            EXPECT_GE(TextValue(size(field)->text()), 1);
            EXPECT_LE(TextValue(size(field)->text()), TextValue(tagOf(size(field))));
        }
        // Width and height go back to 16 and zoom to 2, so the retype below only changes the width
        // and the size can be predicted.
        size(field)->setText(field == 2 ? "2" : "16");
    }
    retype(0, "32");
    // 32 by 16 cells at zoom 2 at 4 pixels per cell per zoom step: 32*4*2 = 256 and 16*4*2 = 128.
    EXPECT_EQ(graf()->size(), QSize(256, 128));
}

TEST_F(GraphEdit, ArrowKeysStepWithinTheLimits)
{
    retype(1, "64");
    // Up at the height limit of 64 is kept at 64, and Down at 1 is kept at 1.
    QTest::keyClick(size(1), Qt::Key_Up);
    EXPECT_EQ(size(1)->text(), "64");
    retype(1, "1");
    QTest::keyClick(size(1), Qt::Key_Down);
    EXPECT_EQ(size(1)->text(), "1");
    retype(1, "31");
    QTest::keyClick(size(1), Qt::Key_Up);
    EXPECT_EQ(size(1)->text(), "32");
    // 32 rows at zoom 2 are 32*4*2 = 256 pixels high.
    EXPECT_EQ(graf()->height(), 32 * 8);
    // Zoom 2 stepped down gives 1, so a 32 by 32 graph becomes 32*4 = 128 pixels each way.
    QTest::keyClick(size(2), Qt::Key_Down);
    EXPECT_EQ(size(2)->text(), "1");
    EXPECT_EQ(graf()->size(), QSize(32 * 4, 32 * 4));
}

TEST_F(GraphEdit, GeometryIsFourTimesZoomPixelsPerCell)
{
    struct Case {
        const char *w, *h, *zoom;
        QSize pixels;
    };
    // Each size is cells * 4 * zoom, for example 96*4*30 = 11520 and 12.5*4*1 = 50, so a
    // fractional width is kept and not rounded.
    const Case cases[] = {{"32", "16", "2", {256, 128}}, {"1", "1", "1", {4, 4}}, {"96", "64", "30", {11520, 7680}},
                          {"12.5", "8", "1", {50, 32}}};
    for (const Case &c : cases) {
        size(0)->setText(c.w);
        size(1)->setText(c.h);
        size(2)->setText(c.zoom);
        EXPECT_EQ(graf()->size(), c.pixels) << c.w << "x" << c.h << " zoom " << c.zoom;
        // The canvas keeps its user scale in cells, equal to the value read from the field.
        EXPECT_EQ(graf()->scaleWidth(), TextValue(QString::fromLatin1(c.w)));
        EXPECT_EQ(graf()->scaleHeight(), TextValue(QString::fromLatin1(c.h)));
    }
}

TEST_F(GraphEdit, CaptionShowsTheCellUnderThePointer)
{
    // At zoom 2 a cell is 8 pixels, so (1, 1) falls in cell (0, 0).
    QTest::mouseMove(graf(), QPoint(1, 1));
    EXPECT_EQ(graphCaption(), "Graph: (0 X 0 )");
    QTest::mouseMove(graf(), centre(5, 3));
    EXPECT_EQ(graphCaption(), "Graph: (5 X 3 )");
    // Dragged out to the top left with a button held: half a cell out is -1.
    QTest::mousePress(graf(), Qt::LeftButton, {}, centre(0, 0));
    // Cells are found by rounding down, not toward zero: -4/8 = -0.5 gives -1 and -20/8 = -2.5
    // gives -3. A press inside the canvas keeps the moves reported after the pointer leaves it.
    QTest::mouseMove(graf(), QPoint(-4, -20));
    EXPECT_EQ(graphCaption(), "Graph: (-1 X -3 )");
    QTest::mouseRelease(graf(), Qt::LeftButton, {}, QPoint(-4, -20));
}

TEST_F(GraphEdit, LeftButtonSetsRightButtonClearsBothDoNothing)
{
    // A left click sets the grid cell and gives it the Filled look. A right click clears it and
    // gives it the Cleared look, which is kept apart from a cell that was never set.
    QTest::mouseClick(graf(), Qt::LeftButton, {}, centre(4, 2));
    EXPECT_TRUE(grid().at(4, 2));
    EXPECT_EQ(graf()->look(4, 2), GraphCanvas::Look::Filled);
    QTest::mouseClick(graf(), Qt::RightButton, {}, centre(4, 2));
    EXPECT_FALSE(grid().at(4, 2));
    EXPECT_EQ(graf()->look(4, 2), GraphCanvas::Look::Cleared);

    // Drag with the left button along a row.
    QTest::mousePress(graf(), Qt::LeftButton, {}, centre(1, 5));
    for (int x = 2; x <= 6; ++x)
        QTest::mouseMove(graf(), centre(x, 5));
    QTest::mouseRelease(graf(), Qt::LeftButton, {}, centre(6, 5));
    // The press cell and every cell passed by a move must all be set, so a drag edits each cell it
    // crosses.
    for (int x = 1; x <= 6; ++x)
        EXPECT_TRUE(grid().at(x, 5)) << x;

    // Right button pressed while the left is held: two buttons, no edit.
    QTest::mousePress(graf(), Qt::LeftButton, {}, centre(10, 10));
    QTest::mousePress(graf(), Qt::RightButton, {}, centre(11, 10));
    QTest::mouseMove(graf(), centre(12, 10));
    EXPECT_TRUE(grid().at(10, 10));
    EXPECT_FALSE(grid().at(11, 10));
    EXPECT_FALSE(grid().at(12, 10));
    // Edits stop once two buttons are down, but the caption still follows the pointer.
    EXPECT_EQ(graphCaption(), "Graph: (12 X 10 )");
    QTest::mouseRelease(graf(), Qt::RightButton, {}, centre(12, 10));
    QTest::mouseRelease(graf(), Qt::LeftButton, {}, centre(12, 10));
}

TEST_F(GraphEdit, CellsDraggedBeyondTheWidthAreKeptAndShownLater)
{
    QTest::mousePress(graf(), Qt::LeftButton, {}, centre(30, 0));
    // The moves go far past the canvas, which is 32 cells or 256 pixels wide, to x = 102 * 8 + 4.
    for (int x = 31; x <= 102; ++x)
        QTest::mouseMove(graf(), QPoint(x * 8 + 4, 4));
    QTest::mouseRelease(graf(), Qt::LeftButton, {}, QPoint(102 * 8 + 4, 4));
    // Cells beyond the shown width are still written into the grid.
    for (int x = 30; x <= 100; ++x)
        EXPECT_TRUE(grid().at(x, 0)) << x;
    // The canvas draws only columns 0 to 31 at this width, so column 33 has no look until the
    // width grows to 96.
    EXPECT_EQ(graf()->look(33, 0), GraphCanvas::Look::None) << "beyond the shown width";
    retype(0, "96");
    EXPECT_EQ(graf()->look(33, 0), GraphCanvas::Look::Filled);
    EXPECT_EQ(graf()->look(95, 0), GraphCanvas::Look::Filled);
}

TEST_F(GraphEdit, MouseEditRepaintsOnlyItsCell)
{
    // Run at a small zoom and at the largest zoom, where the canvas is 11520 by 7680 pixels.
    for (const char *zoom : {"2", "30"}) {
        retype(2, zoom);
        if (QString(zoom) == "30") {
            retype(0, "96");
            retype(1, "64");
        }
        // Pending paints from the size change are flushed first, so the recorded region holds only
        // what the click causes.
        QCoreApplication::processEvents();
        graf()->resetPaintedRegion();
        QTest::mouseClick(graf(), Qt::LeftButton, {}, centre(1, 1));
        QCoreApplication::processEvents();
        // The repaint must be exactly the clicked cell's rectangle, not the whole canvas.
        EXPECT_EQ(graf()->paintedRegion(), QRegion(graf()->cellRect(1, 1))) << "zoom " << zoom;
    }
}

TEST_F(GraphEdit, EncodingPutsTheGridIntoTheBuffer)
{
    struct Case {
        const char *name;
        const char *w, *h, *before;
        std::vector<std::pair<int, int>> cells;
        const char *after;
        int selectFrom, selectTo; // -1: nothing selected
    };
    // One character pair is one byte holding 8 rows of one column, with row y as bit y % 8.
    // Worked: (0,0) and (0,7) give 0x81. With a height of 4 only bits 0 to 3 are written, so "FF"
    // becomes "F1". A second band of 8 rows starts a new byte, and a trailing odd character is
    // dropped.
    const Case cases[] = {
        {"partial band, selection of all", "1", "4", "FF00", {{0, 0}}, "F100", 0, 4},
        {"second band partial", "1", "12", "0000FF", {{0, 0}, {0, 8}}, "0101FF", 2, 6},
        {"lone last character dropped", "1", "4", "0F1", {}, "00", 0, 2},
        {"lower case in, upper out", "1", "8", "ab", {{0, 0}, {0, 7}}, "81", -1, -1},
        {"non-hex pair reads 0", "2", "8", "G1ff", {{0, 1}, {1, 0}, {1, 1}}, "0203", -1, -1},
        {"exactly covered: no selection", "2", "8", "0000", {{1, 7}}, "0080", -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        size(0)->setText(c.w);
        size(1)->setText(c.h);
        // The grid is cleared and filled directly, so only the listed cells take part in the
        // encoding.
        window->pixelGrid().clear();
        for (const auto &[x, y] : c.cells)
            window->pixelGrid().set(x, y, true);
        window->setBufferText(c.before);
        QTest::mouseClick(control<QWidget>("MakeBuffer"), Qt::LeftButton);
        EXPECT_EQ(window->bufferText(), c.after);
        // None of these buffers is too short for its graph, so no question may be asked.
        EXPECT_TRUE(dialogs->messages.empty());
        // selectFrom and selectTo are the expected character positions of the buffer's selection
        // after the click.
        if (c.selectFrom < 0) {
            EXPECT_FALSE(buffer()->hasSelection());
        } else {
            EXPECT_EQ(buffer()->selectionStart(), c.selectFrom);
            EXPECT_EQ(buffer()->selectionEnd(), c.selectTo);
        }
        // Moving the cursor drops the selection, so the next case starts without one.
        buffer()->setCursorPosition(0);
    }
}

TEST_F(GraphEdit, TooFewBytesAskFirst)
{
    auto *autoHole = control<QCheckBox>("AutoHoleBuffer");
    autoHole->setChecked(true);
    // The default 32 by 16 graph needs 2 bands of 32 bytes, so these 10 bytes are too few while
    // AutoHoleBuffer is ticked.
    window->setBufferText("00112233445566778899");
    window->pixelGrid().clear();
    window->pixelGrid().set(0, 0, true);

    // The queued answer is taken by the next dialog. No must leave the buffer text as it was.
    dialogs->answers.push_back(QMessageBox::No);
    QTest::mouseClick(control<QWidget>("MakeBuffer"), Qt::LeftButton);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    const MessageRequest &question = dialogs->messages[0];
    EXPECT_EQ(question.title, "Fehler");
    EXPECT_EQ(question.text, QStringLiteral("Buffer enthält nicht genügend Vergleichsdaten.\rIgnorieren?"));
    EXPECT_EQ(question.icon, QMessageBox::Warning);
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question.defaultButton, QMessageBox::No);
    EXPECT_EQ(window->bufferText(), "00112233445566778899");
    EXPECT_TRUE(autoHole->isChecked()) << "No changes nothing, not even the box";

    // Yes: the ten bytes take columns 0 to 9 of band 0; the grid is not
    // rebuilt from the buffer on the way.
    dialogs->answers.push_back(QMessageBox::Yes);
    window->pixelGrid().clear();
    window->pixelGrid().set(0, 0, true);
    window->pixelGrid().set(9, 7, true);
    QTest::mouseClick(control<QWidget>("MakeBuffer"), Qt::LeftButton);
    // Byte 0 gets bit 0 from (0, 0), giving "01". Byte 9 gets bit 7 from (9, 7), giving "80". The
    // eight bytes between are zero.
    EXPECT_EQ(window->bufferText(), "01000000000000000080");
    // Answering Yes also unticks AutoHoleBuffer and shows the new byte count in the buffer's
    // caption.
    EXPECT_FALSE(autoHole->isChecked());
    EXPECT_FALSE(buffer()->hasSelection());
    EXPECT_EQ(control<CaptionFrame>("BufferF")->caption(), "Buffer: ( 10 Bytes)");
}

TEST_F(GraphEdit, EmptyBufferStaysEmptyAfterYes)
{
    control<QCheckBox>("AutoHoleBuffer")->setChecked(true);
    dialogs->answers.push_back(QMessageBox::Yes);
    QTest::mouseClick(control<QWidget>("MakeBuffer"), Qt::LeftButton);
    // An empty buffer still triggers the question, and Yes writes nothing into it.
    EXPECT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(window->bufferText(), "");
    EXPECT_FALSE(control<QCheckBox>("AutoHoleBuffer")->isChecked());
}

TEST_F(GraphEdit, MovesOverCellsThatDoNotChangeRepaintNothing)
{
    QTest::mousePress(graf(), Qt::LeftButton, {}, centre(1, 1));
    QTest::qWait(50); // repaints come at most once a frame
    graf()->resetPaintedRegion();
    const QRect cell = graf()->cellRect(1, 1);
    // Both moves stay inside cell (1, 1), which the press has already set, so they must repaint
    // nothing.
    QTest::mouseMove(graf(), cell.topLeft() + QPoint(1, 1));
    QTest::mouseMove(graf(), cell.bottomRight() - QPoint(1, 1));
    QTest::mouseMove(graf(), centre(2, 1));
    QTest::mouseMove(graf(), centre(1, 1)); // set already: nothing to repaint
    QTest::mouseRelease(graf(), Qt::LeftButton, {}, centre(1, 1));
    QTest::qWait(50);
    // Only the one cell that changed during the drag is repainted.
    EXPECT_EQ(graf()->paintedRegion(), QRegion(graf()->cellRect(2, 1)));
    EXPECT_TRUE(grid().at(1, 1));
    EXPECT_TRUE(grid().at(2, 1));
}

TEST_F(GraphEdit, ThePictureBoxShowsTheGridItIsGiven)
{
    // The box holds no copy: a cell changed in the grid and reported shows at once.
    window->pixelGrid().set(3, 2, true);
    // The canvas is told which cells changed, and it reads the grid itself to repaint them.
    graf()->cellsChanged(QRect(3, 2, 1, 1));
    EXPECT_EQ(graf()->look(3, 2), GraphCanvas::Look::Filled);
    // A cleared stroke is forgotten when the grid reports the cell again.
    QTest::mouseClick(graf(), Qt::RightButton, {}, centre(3, 2));
    EXPECT_EQ(graf()->look(3, 2), GraphCanvas::Look::Cleared);
    window->pixelGrid().set(3, 2, true);
    graf()->cellsChanged(QRect(3, 2, 1, 1));
    EXPECT_EQ(graf()->look(3, 2), GraphCanvas::Look::Filled);
    // With the default width of 32, column 40 is outside the drawn canvas.
    EXPECT_EQ(graf()->look(40, 2), GraphCanvas::Look::None) << "beyond the drawn width";
}
