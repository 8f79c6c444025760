// The graph as a screen reader and a braille display get it: the picture as
// text, the keyboard's cell as the caret, and what each key says, on the
// real window with real key and mouse events.

#include "windowtest.h"

#include "a11ylistener.h"
#include "support/cells.h"
#include "widgets/graphcanvas.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

class GraphReader : public WindowTest {
protected:
    GraphCanvas *graf() const { return window->Graf; }
    QAccessibleInterface *iface() const { return QAccessible::queryAccessibleInterface(window->Graf); }
    QAccessibleTextInterface *text() const { return iface()->textInterface(); }
    QString all() const { return text()->text(0, text()->characterCount()); }
    QString description() const { return iface()->text(QAccessible::Description); }
    const CellGrid &grid() const { return window->pixelGrid(); }

    // A graph of the given size showing the buffer's bytes.
    void show(const char *width, const char *height, const char *bytes)
    {
        window->GSize[0]->setText(QLatin1String(width));
        window->GSize[1]->setText(QLatin1String(height));
        window->setBufferText(QLatin1String(bytes));
        if (!window->AutoHoleBuffer->isChecked())
            QTest::mouseClick(window->AutoHoleBuffer, Qt::LeftButton, {}, QPoint(4, window->AutoHoleBuffer->height() / 2));
        ASSERT_TRUE(window->AutoHoleBuffer->isChecked());
    }

    // The graph takes the focus by Tab, as a keyboard user reaches it.
    void focusGraph()
    {
        window->GSize[0]->setFocus();
        QTest::keyClick(window->GSize[0], Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_TRUE(graf()->hasFocus());
    }

    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(graf(), k, mods); }

    static std::size_t heard(QAccessible::Event type, QObject *object) { return A11yListener::of(type, object).size(); }
};

} // namespace

// Each byte is a column of eight cells, bit 0 on top: 01 02 04 00 draws a
// diagonal over the first three columns of a 4 x 3 graph.
TEST_F(GraphReader, ThePictureIsOneLineARow)
{
    show("4", "3", "01020400");
    ASSERT_NE(text(), nullptr);
    EXPECT_EQ(iface()->role(), QAccessible::Canvas);
    EXPECT_EQ(iface()->text(QAccessible::Name), "Graph");
    EXPECT_EQ(all(), "#...\n.#..\n..#.");
    EXPECT_EQ(text()->characterCount(), 14);
    EXPECT_TRUE(iface()->state().multiLine);
    EXPECT_TRUE(iface()->state().readOnly);

    // A braille display shows the caret's line.
    int start = -1, end = -1;
    EXPECT_TRUE(text()->textAtOffset(6, QAccessible::LineBoundary, &start, &end).startsWith(".#.."));
    EXPECT_EQ(start, 5);

    // Characters stand where their cells are drawn, and a point finds its cell.
    for (const QPoint cell : {QPoint(0, 0), QPoint(3, 1), QPoint(2, 2)}) {
        const int offset = cell.y() * 5 + cell.x();
        const QRect rect = text()->characterRect(offset);
        EXPECT_EQ(rect, QRect(graf()->mapToGlobal(graf()->cellRect(cell.x(), cell.y()).topLeft()),
                              graf()->cellRect(cell.x(), cell.y()).size()));
        EXPECT_EQ(text()->offsetAtPoint(rect.center()), offset);
    }
    EXPECT_EQ(text()->characterRect(4), QRect()) << "a line break is no cell";

    // The text follows the size and every way the cells change.
    window->GSize[0]->setText("2");
    EXPECT_EQ(all(), "#.\n.#\n..");
    QTest::mouseClick(graf(), Qt::RightButton, {}, graf()->cellRect(0, 0).center());
    QTest::mouseClick(graf(), Qt::LeftButton, {}, graf()->cellRect(1, 2).center());
    EXPECT_EQ(all(), "..\n.#\n.#");
    window->setBufferText("03");
    EXPECT_EQ(all(), "#.\n#.\n..");

    // A reader that moves the caret moves the keyboard's cell; a line break
    // stands for the last cell of its row.
    text()->setCursorPosition(4);
    EXPECT_EQ(graf()->cursorCell(), QPoint(1, 1));
    EXPECT_EQ(text()->cursorPosition(), 4);
    text()->setCursorPosition(2);
    EXPECT_EQ(graf()->cursorCell(), QPoint(1, 0));
}

TEST_F(GraphReader, EveryMoveAndEditIsAnnounced)
{
    A11yListener listener;
    show("6", "4", "00000000000000");
    focusGraph();
    A11yListener::heard().clear();

    key(Qt::Key_Right);
    EXPECT_TRUE(description().startsWith("row 1, column 2, paper")) << description().toStdString();
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Right);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(description(), "row 3, column 5, paper; 6 x 4 cells");
    EXPECT_EQ(heard(QAccessible::DescriptionChanged, graf()), 6u);
    // The caret goes with the cursor, one character a cell, seven a row.
    const auto carets = A11yListener::of(QAccessible::TextCaretMoved, graf());
    ASSERT_EQ(carets.size(), 6u);
    EXPECT_EQ(carets.back().position, 2 * 7 + 4);
    EXPECT_EQ(text()->cursorPosition(), 2 * 7 + 4);

    // Enter turns the cell over, says its new state and changes the text there.
    A11yListener::heard().clear();
    key(Qt::Key_Return);
    EXPECT_EQ(setCells(grid()), (Cells{{4, 2}}));
    EXPECT_EQ(description(), "row 3, column 5, ink; 6 x 4 cells");
    EXPECT_EQ(heard(QAccessible::DescriptionChanged, graf()), 1u);
    const auto updates = A11yListener::of(QAccessible::TextUpdated, graf());
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].position, 2 * 7 + 4);
    EXPECT_EQ(updates[0].removed, ".");
    EXPECT_EQ(updates[0].inserted, "#");

    // Space on an ink cell keeps it and still answers; Shift+Space clears.
    key(Qt::Key_Space);
    EXPECT_EQ(heard(QAccessible::DescriptionChanged, graf()), 2u);
    EXPECT_TRUE(description().startsWith("row 3, column 5, ink"));
    key(Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_TRUE(description().startsWith("row 3, column 5, paper"));
    EXPECT_EQ(setCells(grid()), Cells{});
    key(Qt::Key_Enter);
    key(Qt::Key_Enter);
    EXPECT_TRUE(description().startsWith("row 3, column 5, paper"));

    // A toggle is an undo step as a click is.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(setCells(grid()), (Cells{{4, 2}}));
    EXPECT_EQ(all().at(2 * 7 + 4), u'#');
}

TEST_F(GraphReader, RReadsTheCursorsRowAsRuns)
{
    // Rows from the bits: byte k is column k; bit i is row i.
    show("5", "3", "0300010201");
    focusGraph();
    struct Case {
        int down;
        const char *said;
    };
    const Case cases[] = {
        {0, "row 1: 1 ink, 1 paper, 1 ink, 1 paper, 1 ink"},
        {1, "row 2: 1 ink, 2 paper, 1 ink, 1 paper"},
        {1, "row 3: 5 paper"},
    };
    A11yListener listener;
    for (const Case &c : cases) {
        for (int i = 0; i < c.down; ++i)
            key(Qt::Key_Down);
        A11yListener::heard().clear();
        key(Qt::Key_R);
        EXPECT_EQ(description(), QString::fromLatin1(c.said) + "; 5 x 3 cells");
        EXPECT_EQ(heard(QAccessible::DescriptionChanged, graf()), 1u);
    }
    EXPECT_EQ(setCells(grid()), (Cells{{0, 0}, {0, 1}, {2, 0}, {3, 1}, {4, 0}})) << "reading changes nothing";
}
