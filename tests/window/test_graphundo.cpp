// Undo and redo of the graph, its transforms, keyboard editing, the scrolling
// view, zoom by wheel and the cell's tool tip, on the real window.

#include "windowtest.h"

#include "support/cells.h"
#include "widgets/bufferedit.h"
#include "widgets/captionframe.h"
#include "widgets/graphcanvas.h"
#include "widgets/graphscrollarea.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolTip>
#include <functional>

namespace {

// Fixture for the undo history, transform menu, scrolling view, wheel zoom, keyboard cursor and
// tool tip tests. It adds helpers that drive input the way a user does and read the results back.
class GraphUndo : public WindowTest {
protected:
    GraphCanvas *graf() const { return control<GraphCanvas>("Graf"); }
    GraphScrollArea *view() const { return control<GraphScrollArea>("GrafView"); }
    QLineEdit *size(int i) const { return control<QLineEdit>(QStringLiteral("GSize(%1)").arg(i)); }
    QCheckBox *autoHole() const { return control<QCheckBox>("AutoHoleBuffer"); }
    // Finds an action of the window by object name, such as "o_undo", "o_redo" or
    // "o_transform(i)".
    QAction *item(const char *name) const { return window->findChild<QAction *>(QLatin1String(name)); }
    QAction *transform(int i) const { return item(QStringLiteral("o_transform(%1)").arg(i).toLatin1().constData()); }
    QString caption() const { return control<CaptionFrame>("GraphF")->caption(); }
    const CellGrid &grid() const { return window->pixelGrid(); }
    QPoint centre(int x, int y) const { return graf()->cellRect(x, y).center(); }

    // The three fields are set directly, and events are then processed so the canvas and view have
    // taken on the new geometry before the test measures them.
    void setSize(const char *w, const char *h, const char *zoom)
    {
        size(0)->setText(QLatin1String(w));
        size(1)->setText(QLatin1String(h));
        size(2)->setText(QLatin1String(zoom));
        QCoreApplication::processEvents();
    }

    // Chooses an item of "Edit:" with the mouse, as a user does.
    void choose(QAction *action)
    {
        // The menu is opened at the window's top left and must be exposed before its action
        // geometry means anything.
        QMenu *menu = window->findChild<QMenu *>("o_editm");
        menu->popup(window->mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
        // The action is chosen by clicking the centre of its item, so it goes through the menu as
        // a user's choice does and not through a direct trigger.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QCoreApplication::processEvents();
    }

    // Press on the first cell, move through every listed cell (the first included), release on the
    // last, which makes one stroke of a single button.
    void stroke(Qt::MouseButton button, const std::vector<QPoint> &cells)
    {
        QTest::mousePress(graf(), button, {}, centre(cells.front().x(), cells.front().y()));
        for (const QPoint &c : cells)
            QTest::mouseMove(graf(), centre(c.x(), c.y()));
        QTest::mouseRelease(graf(), button, {}, centre(cells.back().x(), cells.back().y()));
    }

    // A wheel turned over the given widget.
    void wheel(QWidget *over, QPoint at, int delta, Qt::KeyboardModifiers mods)
    {
        // The QWheelEvent carries only an angle delta; in Qt, 120 is one notch of a standard
        // wheel. It is sent synchronously, so its effect can be checked at once.
        QWheelEvent event(at, over->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &event);
    }
    void wheel(QPoint at, int delta, Qt::KeyboardModifiers mods) { wheel(graf(), at, delta, mods); }

    // Union of the canvas rectangles of the given cells, used to compare with the repainted
    // region.
    QRegion cellsRegion(const Cells &cells) const
    {
        QRegion region;
        for (const auto &[x, y] : cells)
            region += graf()->cellRect(x, y);
        return region;
    }
};

} // namespace

TEST_F(GraphUndo, StrokeUndoAndRedoRestoreExactlyItsCellsAndRepaintOnlyThem)
{
    // The right stroke below clears (3, 3), so undoing that stroke must bring the cell back.
    window->pixelGrid().set(3, 3, true); // set before: the stroke's right button clears it
    // Reports the whole 32 by 16 area, so the canvas shows the cell that was set directly.
    graf()->cellsChanged(QRect(0, 0, 32, 16));
    stroke(Qt::LeftButton, {{1, 1}, {2, 1}, {2, 2}});
    stroke(Qt::RightButton, {{3, 3}, {4, 3}});
    const Cells afterBoth = setCells(grid());
    EXPECT_EQ(afterBoth, (Cells{{1, 1}, {2, 1}, {2, 2}}));
    // A stroke is one undo step however many cells it touches.
    EXPECT_EQ(window->graphHistory().steps(), 2u) << "one step per stroke";

    QTest::qWait(50);
    graf()->resetPaintedRegion();
    QTest::keyClick(graf(), Qt::Key_Z, Qt::ControlModifier);
    QTest::qWait(50);
    EXPECT_EQ(setCells(grid()), (Cells{{1, 1}, {2, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(graf()->look(3, 3), GraphCanvas::Look::Filled);
    // Undo repaints only the cells whose state really changes.
    EXPECT_EQ(graf()->paintedRegion(), cellsRegion({{3, 3}})) << "(4, 3) did not change";

    graf()->resetPaintedRegion();
    QTest::keyClick(graf(), Qt::Key_Z, Qt::ControlModifier);
    QTest::qWait(50);
    EXPECT_EQ(setCells(grid()), (Cells{{3, 3}}));
    // A cell cleared by undo shows the Outline look, not the Cleared look that a right button
    // stroke gives.
    EXPECT_EQ(graf()->look(1, 1), GraphCanvas::Look::Outline);
    EXPECT_EQ(graf()->paintedRegion(), cellsRegion({{1, 1}, {2, 1}, {2, 2}}));

    QTest::keyClick(graf(), Qt::Key_Z, Qt::ControlModifier); // nothing left
    EXPECT_EQ(setCells(grid()), (Cells{{3, 3}}));
    EXPECT_FALSE(item("o_undo")->isEnabled());

    // Ctrl+Shift+Z and Ctrl+Y both redo, one step each.
    QTest::keyClick(graf(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(setCells(grid()), (Cells{{1, 1}, {2, 1}, {2, 2}, {3, 3}}));
    QTest::keyClick(graf(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(setCells(grid()), afterBoth);
    EXPECT_FALSE(item("o_redo")->isEnabled());

    // Undo, then a new stroke: what was undone cannot come back.
    QTest::keyClick(graf(), Qt::Key_Z, Qt::ControlModifier);
    stroke(Qt::LeftButton, {{9, 9}});
    QTest::keyClick(graf(), Qt::Key_Y, Qt::ControlModifier);
    // The new stroke drops the undone right stroke from the history, so Ctrl+Y has nothing to redo
    // and (3, 3) stays set.
    EXPECT_EQ(setCells(grid()), (Cells{{1, 1}, {2, 1}, {2, 2}, {3, 3}, {9, 9}}));
}

TEST_F(GraphUndo, EditMenuActsOnTheEditorUsedLast)
{
    QMenuBar *bar = window->menuBar();
    ASSERT_GE(bar->actions().size(), 2);
    // The Edit menu must sit second in the menu bar.
    EXPECT_EQ(bar->actions().at(1)->text(), "Edit:") << "right after File:";
    EXPECT_EQ(item("o_undo")->text(), "Undo");
    EXPECT_EQ(item("o_redo")->text(), "Redo");

    auto *buffer = control<BufferEdit>("Buffer");
    stroke(Qt::LeftButton, {{0, 0}});
    buffer->setFocus();
    QTest::keyClicks(buffer, "AB");
    EXPECT_EQ(window->bufferText(), "AB");

    // Undo chosen from the menu goes to the buffer, because the buffer had the focus last, and the
    // graph stroke stays.
    choose(item("o_undo"));
    EXPECT_NE(window->bufferText(), "AB") << "the buffer was used last";
    EXPECT_TRUE(grid().at(0, 0));
    choose(item("o_redo"));
    EXPECT_EQ(window->bufferText(), "AB");

    // A stroke clicks on the canvas, which moves the focus there, so the menu now undoes graph
    // steps.
    stroke(Qt::LeftButton, {{5, 0}}); // the click gives the graph the focus
    choose(item("o_undo"));
    EXPECT_FALSE(grid().at(5, 0));
    EXPECT_EQ(window->bufferText(), "AB");
    choose(item("o_redo"));
    EXPECT_TRUE(grid().at(5, 0));

    // Ctrl+Z in the buffer is the buffer's own.
    buffer->setFocus();
    QTest::keyClick(buffer, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(grid().at(5, 0));
    EXPECT_NE(window->bufferText(), "AB");
}

TEST_F(GraphUndo, EditItemsNameTheStepOfTheEditorUsedLast)
{
    auto *buffer = control<BufferEdit>("Buffer");
    struct Step {
        std::function<void()> act;
        const char *undo;
        const char *redo;
    };
    // Each row performs an action and then gives the texts both items must show, naming the step
    // of whichever editor had the focus last.
    const Step steps[] = {
        {[&] { stroke(Qt::LeftButton, {{0, 0}, {1, 0}}); }, "Undo stroke", "Redo"},
        {[&] { choose(transform(4)); }, "Undo flip horizontally", "Redo"},
        {[&] { choose(item("o_undo")); }, "Undo stroke", "Redo flip horizontally"},
        {[&] {
             graf()->setFocus();
             // After the flip is undone, (0, 0) and (1, 0) are set, and Shift+Space clears the set
             // cell under the cursor, which is one "cell" step.
             QTest::keyClick(graf(), Qt::Key_Space, Qt::ShiftModifier); // clears the set cell under the cursor
         },
         "Undo cell", "Redo"},
        {[&] {
             buffer->setFocus();
             QTest::keyClicks(buffer, "AB");
         },
         "Undo typing", "Redo"},
        {[&] { QTest::keyClick(buffer, Qt::Key_Backspace); }, "Undo deletion", "Redo"},
        {[&] { choose(item("o_undo")); }, "Undo typing", "Redo deletion"},
        {[&] { graf()->setFocus(); }, "Undo cell", "Redo"},
    };
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(item("o_undo")->text(), QLatin1String(step.undo));
        EXPECT_EQ(item("o_redo")->text(), QLatin1String(step.redo));
    }
    EXPECT_EQ(window->bufferText(), "AB") << "undo of the deletion";
    // With nothing to undo the items are plain again.
    buffer->setText(QStringLiteral("00"));
    buffer->setFocus();
    EXPECT_EQ(item("o_undo")->text(), "Undo");
    EXPECT_FALSE(item("o_undo")->isEnabled());
}

TEST_F(GraphUndo, TransformsAreOneStepEachAndUndoBack)
{
    setSize("4", "3", "2");
    const Cells fixture{{0, 0}, {0, 1}, {0, 2}, {1, 2}};
    for (const auto &[x, y] : fixture)
        window->pixelGrid().set(x, y, true);
    // (20, 20) lies outside the 4 by 3 graph, and no transform may touch it.
    window->pixelGrid().set(20, 20, true); // outside the graph
    graf()->cellsChanged(QRect(0, 0, 4, 3));

    struct Case {
        int index;
        const char *caption;
        Cells expected;
    };
    // Worked on the L shape: shifts drop cells that leave the 4 by 3 area. Flip horizontally maps
    // x to 3 - x, flip vertically maps y to 2 - y, and invert sets the 12 - 4 = 8 cells that were
    // clear.
    const Case cases[] = {
        {0, "Shift left", {{0, 2}}},
        {1, "Shift right", {{1, 0}, {1, 1}, {1, 2}, {2, 2}}},
        {2, "Shift up", {{0, 0}, {0, 1}, {1, 1}}},
        {3, "Shift down", {{0, 1}, {0, 2}}},
        {4, "Flip horizontally", {{3, 0}, {3, 1}, {3, 2}, {2, 2}}},
        {5, "Flip vertically", {{0, 0}, {1, 0}, {0, 1}, {0, 2}}},
        {6, "Invert", {{1, 0}, {2, 0}, {3, 0}, {1, 1}, {2, 1}, {3, 1}, {2, 2}, {3, 2}}},
        {7, "Clear", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(transform(c.index)->text(), c.caption);
        // The position is read before each case, so the undo that ends the previous case does not
        // affect the count of one step per transform.
        const std::size_t steps = window->graphHistory().position();
        choose(transform(c.index));
        // The width and height arguments limit the comparison to the 4 by 3 area, which leaves out
        // (20, 20).
        EXPECT_EQ(setCells(grid(), 4, 3), c.expected);
        // The first expected cell must show Filled. After Clear, (0, 0) must show Outline.
        EXPECT_EQ(graf()->look(c.expected.empty() ? 0 : c.expected.begin()->first,
                               c.expected.empty() ? 0 : c.expected.begin()->second),
                  c.expected.empty() ? GraphCanvas::Look::Outline : GraphCanvas::Look::Filled);
        EXPECT_TRUE(grid().at(20, 20));
        EXPECT_EQ(window->graphHistory().position(), steps + 1);
        choose(item("o_undo"));
        EXPECT_EQ(setCells(grid(), 4, 3), fixture);
    }
}

TEST_F(GraphUndo, TransformsOnBadInputDoNothing)
{
    window->pixelGrid().set(0, 0, true);
    struct Case {
        const char *name;
        const char *w, *h;
        bool busy;
    };
    // The busy flag is the canvas tag "!", which the window treats as an import still running.
    const Case cases[] = {
        {"1 x 1, flip", "1", "1", false},
        {"width that does not read", "12a", "8", false},
        {"height that does not read", "8", "8.5x", false},
        {"import busy", "8", "8", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        size(0)->setText(c.w);
        size(1)->setText(c.h);
        setTag(graf(), c.busy ? QStringLiteral("!") : QString());
        const std::size_t steps = window->graphHistory().steps();
        for (int i : {4, 5})
            choose(transform(i));
        // For a 1 by 1 graph only the flips are tried, because a shift, invert or clear would
        // still change its single cell.
        if (QString(c.w) != "1")
            for (int i : {0, 6, 7})
                choose(transform(i));
        // No transform may change a cell or add a history step in any of these cases.
        EXPECT_EQ(setCells(grid()), (Cells{{0, 0}}));
        EXPECT_EQ(window->graphHistory().steps(), steps);
        setTag(graf(), QString());
    }

    // Undo and redo wait for a busy import, too.
    size(0)->setText("32");
    size(1)->setText("16");
    stroke(Qt::LeftButton, {{4, 4}});
    setTag(graf(), QStringLiteral("!"));
    // While the tag is set, undo leaves the stroke. Once the tag is cleared, the same key undoes
    // it.
    QTest::keyClick(graf(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(grid().at(4, 4));
    setTag(graf(), QString());
    QTest::keyClick(graf(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(grid().at(4, 4));
}

TEST_F(GraphUndo, WhileBuffer2GraphIsTickedATransformEditsAsTheMouseDoes)
{
    setSize("2", "8", "2");
    window->setBufferText("0100");
    autoHole()->setChecked(true);
    // Ticking AutoHoleBuffer rebuilds the grid from the buffer: byte 0 = 01 sets bit 0 of column
    // 0, giving (0, 0).
    EXPECT_EQ(setCells(grid(), 2, 8), (Cells{{0, 0}}));
    // The shift edits the grid like a mouse stroke does, without writing the buffer back or
    // unticking the box.
    choose(transform(1)); // shift right
    EXPECT_EQ(setCells(grid(), 2, 8), (Cells{{1, 0}}));
    EXPECT_EQ(window->bufferText(), "0100") << "the buffer is not touched";
    EXPECT_TRUE(autoHole()->isChecked());
}

TEST_F(GraphUndo, ARebuildFromTheBufferIsAStepOnlyWhenCellsChange)
{
    setSize("2", "8", "2");
    stroke(Qt::LeftButton, {{1, 5}});
    auto *buffer = control<BufferEdit>("Buffer");
    buffer->setFocus();
    QTest::keyClicks(buffer, "01");
    const std::size_t before = window->graphHistory().steps();
    // The rebuild from "01" replaces the stroke at (1, 5) with (0, 0) and adds exactly one step.
    autoHole()->setChecked(true); // the rebuild wipes the drawing
    EXPECT_EQ(setCells(grid(), 2, 8), (Cells{{0, 0}}));
    EXPECT_EQ(window->graphHistory().steps(), before + 1);

    QTest::keyClicks(buffer, "0"); // "010": the lone digit changes no cell
    // Setting the height to the value it already has rebuilds nothing, so the step count stays the
    // same.
    size(1)->setText("8");
    EXPECT_EQ(window->graphHistory().steps(), before + 1);
    // "0101" now holds a second byte, 01, which sets bit 0 of column 1, giving (1, 0) and one more
    // step.
    QTest::keyClicks(buffer, "1"); // byte 1 = 01
    EXPECT_EQ(setCells(grid(), 2, 8), (Cells{{0, 0}, {1, 0}}));
    EXPECT_EQ(window->graphHistory().steps(), before + 2);

    // Graph undo brings the drawing back.
    graf()->setFocus();
    // Two undos step back over both rebuilds to the stroke drawn first.
    QTest::keyClick(graf(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(graf(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(setCells(grid(), 2, 8), (Cells{{1, 5}}));
}

TEST_F(GraphUndo, APictureImportIsOneStep)
{
    QTemporaryDir dir;
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The image is white except for one black pixel at (2, 1), which is the only cell expected to
    // be set after the import.
    image.setPixel(2, 1, qRgb(0, 0, 0));
    const QString path = dir.filePath("p.bmp");
    ASSERT_TRUE(image.save(path, "bmp"));
    window->pixelGrid().set(0, 0, true);
    window->importPicture(path);
    // The import replaces the earlier cell (0, 0) and takes the width from the image, all as one
    // history step.
    EXPECT_EQ(setCells(grid()), (Cells{{2, 1}}));
    EXPECT_EQ(window->graphHistory().steps(), 1u);
    graf()->setFocus();
    QTest::keyClick(graf(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(setCells(grid()), (Cells{{0, 0}}));
    EXPECT_EQ(size(0)->text(), "3") << "undo brings the cells back, not the sizes";
}

TEST_F(GraphUndo, ScrollBarsAppearExactlyWhenTheGraphDoesNotFit)
{
    EXPECT_FALSE(view()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(view()->verticalScrollBar()->isVisible());
    // The canvas origin must sit 720 twips across and 360 twips down inside the GraphF frame,
    // converted to pixels.
    EXPECT_EQ(graf()->mapTo(window.get(), QPoint(0, 0)),
              control<QWidget>("GraphF")->mapTo(window.get(), QPoint(window->twips().toPixelsX(720),
                                                                     window->twips().toPixelsY(360))))
        << "the box sits where it always did";

    const int viewWidth = view()->viewport()->width();
    // Widest graph that still fits at zoom 1 (4 pixels a cell), then one more column.
    const int fitting = viewWidth / 4;
    setSize(QByteArray::number(std::min(fitting, 96)).constData(), "16", "1");
    EXPECT_FALSE(view()->horizontalScrollBar()->isVisible());
    setSize("96", "64", "5");
    EXPECT_TRUE(view()->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(view()->verticalScrollBar()->isVisible());
    // 96 by 64 at zoom 5 is 96*20 by 64*20 pixels. The view scrolls the canvas instead of
    // shrinking it.
    EXPECT_EQ(graf()->size(), QSize(96 * 20, 64 * 20)) << "the box keeps its size";
    setSize("32", "16", "2");
    EXPECT_FALSE(view()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(view()->verticalScrollBar()->isVisible());

    // The view follows the frame when the window grows.
    setSize("96", "16", "2"); // 768 pixels across
    ASSERT_GT(graf()->width(), view()->viewport()->width());
    EXPECT_TRUE(view()->horizontalScrollBar()->isVisible());
    // Widens the window by the amount the view lacks plus 10 pixels, so the 768 pixel canvas fits
    // and the bar goes away.
    window->resize(window->size() + QSize(graf()->width() - view()->width() + 10, 0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(view()->horizontalScrollBar()->isVisible());
    EXPECT_EQ(graf()->width(), 768);
}

TEST_F(GraphUndo, EditingAndCaptionAreRightAtAScrolledPosition)
{
    setSize("96", "64", "30"); // cells of 120 pixels
    // Cells are 120 pixels at zoom 30, so the view's left edge falls 10 pixels into column 50 and
    // its top edge 10 pixels into row 40.
    view()->horizontalScrollBar()->setValue(50 * 120 + 10);
    view()->verticalScrollBar()->setValue(40 * 120 + 10);
    QCoreApplication::processEvents();
    // The top left of the view now shows cell (50, 40).
    const QPoint inView(30, 30);
    // Point (30, 30) of the viewport lies at 6040 and 4840 on the canvas: 6040/120 gives 50 and
    // 4840/120 gives 40.
    const QPoint onGraf = graf()->mapFrom(view()->viewport(), inView);
    QTest::mouseMove(graf(), onGraf);
    EXPECT_EQ(caption(), "Graph: (50 X 40 )");
    QTest::mouseClick(graf(), Qt::LeftButton, {}, onGraf);
    EXPECT_EQ(setCells(grid()), (Cells{{50, 40}}));

    // Scrolled under a pointer that stays: the caption names the new cell.
    QCursor::setPos(view()->viewport()->mapToGlobal(inView));
    // Scrolling by 2 * 120 pixels moves two columns under the pointer, from 50 to 52.
    view()->horizontalScrollBar()->setValue(view()->horizontalScrollBar()->value() + 2 * 120);
    EXPECT_EQ(caption(), "Graph: (52 X 40 )");
    EXPECT_EQ(setCells(grid()), (Cells{{50, 40}})) << "and edits nothing";

    // A stroke dragged past the right edge of the view scrolls it along.
    const int before = view()->horizontalScrollBar()->value();
    // A point 60 pixels past the viewport's right edge, taken in canvas coordinates before the
    // scroll.
    const QPoint edge = graf()->mapFrom(view()->viewport(), QPoint(view()->viewport()->width() + 60, 30));
    QTest::mousePress(graf(), Qt::LeftButton, {}, onGraf);
    QTest::mouseMove(graf(), edge);
    QTest::mouseRelease(graf(), Qt::LeftButton, {}, edge);
    EXPECT_GT(view()->horizontalScrollBar()->value(), before);
    EXPECT_TRUE(view()->viewport()->rect().contains(graf()->mapTo(view()->viewport(), edge)));
    // The cell at that canvas x, found by x / 120, was set by the drag.
    EXPECT_TRUE(grid().at(edge.x() / 120, 40));
}

TEST_F(GraphUndo, CtrlWheelStepsTheZoomKeepingTheCellUnderThePointer)
{
    // Zoom 10 gives 40-pixel cells, and the view starts scrolled so that cellUnder is not (0, 0).
    setSize("96", "64", "10");
    view()->horizontalScrollBar()->setValue(600);
    view()->verticalScrollBar()->setValue(300);
    QCoreApplication::processEvents();
    const QPoint inView(100, 70);
    // Cell under a fixed viewport point, found by mapping to canvas and then user coordinates and
    // rounding down.
    auto cellUnder = [&] {
        const QPointF u = graf()->toUser(graf()->mapFrom(view()->viewport(), QPointF(inView)));
        return QPoint(int(std::floor(u.x())), int(std::floor(u.y())));
    };
    const QPoint cell = cellUnder();
    // One notch (120) raises the zoom by one, and the view scrolls so the same cell stays under
    // the point.
    wheel(graf()->mapFrom(view()->viewport(), inView), 120, Qt::ControlModifier);
    EXPECT_EQ(size(2)->text(), "11");
    EXPECT_EQ(cellUnder(), cell);
    wheel(graf()->mapFrom(view()->viewport(), inView), -240, Qt::ControlModifier);
    // -240 is two notches down, from 11 to 9.
    EXPECT_EQ(size(2)->text(), "9");
    EXPECT_EQ(cellUnder(), cell);
    // Halves of a step add up.
    wheel(graf()->mapFrom(view()->viewport(), inView), 60, Qt::ControlModifier);
    EXPECT_EQ(size(2)->text(), "9");
    wheel(graf()->mapFrom(view()->viewport(), inView), 60, Qt::ControlModifier);
    EXPECT_EQ(size(2)->text(), "10");

    // At the limit the wheel stays there.
    size(2)->setText("30");
    wheel(graf()->mapFrom(view()->viewport(), inView), 120 * 3, Qt::ControlModifier);
    EXPECT_EQ(size(2)->text(), "30");
    size(2)->setText("1");
    // At zoom 1 a notch down is ignored, just as a notch up is at 30.
    wheel(QPoint(5, 5), -120, Qt::ControlModifier);
    EXPECT_EQ(size(2)->text(), "1");

    // Without Ctrl the wheel scrolls and leaves the zoom alone.
    setSize("96", "64", "10");
    const int top = view()->verticalScrollBar()->value();
    // A wheel the picture ignores goes on to the view it sits in.
    wheel(view()->viewport(), QPoint(20, 20), -120, Qt::NoModifier);
    EXPECT_EQ(size(2)->text(), "10");
    EXPECT_GT(view()->verticalScrollBar()->value(), top);
}

TEST_F(GraphUndo, KeyboardMovesTheCursorAndSetsAndClearsCells)
{
    // Shift+Tab from the width field reaches the graph, which shows its cursor.
    size(0)->setFocus();
    // Backtab is the key Qt sends for Shift+Tab, which moves the focus to the previous widget in
    // the tab order.
    QTest::keyClick(size(0), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(graf()->hasFocus());
    EXPECT_TRUE(graf()->cursorShown());

    QTest::keyClick(graf(), Qt::Key_Right);
    QTest::keyClick(graf(), Qt::Key_Right);
    QTest::keyClick(graf(), Qt::Key_Down);
    EXPECT_EQ(graf()->cursorCell(), QPoint(2, 1));
    EXPECT_EQ(caption(), "Graph: (2 X 1 )");
    // Space sets the cell under the keyboard cursor, and Shift+Space clears it.
    QTest::keyClick(graf(), Qt::Key_Space);
    EXPECT_EQ(setCells(grid()), (Cells{{2, 1}}));
    QTest::keyClick(graf(), Qt::Key_Left);
    QTest::keyClick(graf(), Qt::Key_Space);
    QTest::keyClick(graf(), Qt::Key_Right);
    QTest::keyClick(graf(), Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(setCells(grid()), (Cells{{1, 1}}));
    EXPECT_EQ(graf()->look(2, 1), GraphCanvas::Look::Cleared);
    // Each key edit is its own step, so the three edits make three steps.
    EXPECT_EQ(window->graphHistory().steps(), 3u);
    QTest::keyClick(graf(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(setCells(grid()), (Cells{{1, 1}, {2, 1}}));

    // The cursor stops at the drawn edges.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(graf(), Qt::Key_Up);
    // Up stops at row 0, and Right stops at column 31, the last column at width 32.
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(graf(), Qt::Key_Right);
    EXPECT_EQ(graf()->cursorCell(), QPoint(31, 0));
    EXPECT_EQ(caption(), "Graph: (31 X 0 )");

    // A cursor moved out of view scrolls the view.
    setSize("96", "64", "30");
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(graf(), Qt::Key_Down);
    // Forty Down keys from row 0 put the cursor on (31, 40), which must be scrolled fully into the
    // viewport.
    const QRect cursor = graf()->cellRect(31, 40);
    EXPECT_TRUE(view()->viewport()->rect().contains(
        QRect(graf()->mapTo(view()->viewport(), cursor.topLeft()), cursor.size())));
}

TEST_F(GraphUndo, ToolTipNamesTheByteInTheFieldsWriting)
{
    // 32 zero bytes and then 0x7F, so byte 32 is the last byte of the buffer.
    window->setBufferText(QString(64, u'0') + "7F");
    control<QLineEdit>("Offset(0)")->setText("100"); // hex: 256
    auto tipAt = [&](int x, int y) {
        QHelpEvent help(QEvent::ToolTip, centre(x, y), graf()->mapToGlobal(centre(x, y)));
        QApplication::sendEvent(graf(), &help);
        return QToolTip::text();
    };
    const QString caption = this->caption();
    // Cell (0, 13) is bit 5 of byte 32, the first of the second band.
    EXPECT_EQ(tipAt(0, 13), "Offset: 120\nValue: 7F\nBit: 5");
    EXPECT_EQ(this->caption(), caption) << "nothing else changes for it";
    control<QCheckBox>("OffsetS")->setChecked(false); // the field now reads 256
    EXPECT_EQ(tipAt(0, 13), "Offset: 288\nValue: 7F\nBit: 5");
    // Cell (3, 2) is byte 3, bit 2, which is offset 256 + 3 = 259.
    EXPECT_EQ(tipAt(3, 2), "Offset: 259\nValue: 00\nBit: 2");
    // Cell (1, 8) is byte 33, one past the last byte, so the tip reports it as outside the buffer.
    EXPECT_EQ(tipAt(1, 8), "Offset: 289\nValue: not in the buffer\nBit: 0");
    // The byte follows the layout: in columns of a 16-row graph, (1, 13) is
    // bit 5 of byte 3.
    window->o_layout[4]->trigger();
    EXPECT_EQ(tipAt(1, 13), "Offset: 259\nValue: 00\nBit: 5");
}
