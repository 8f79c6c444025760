/*
 * Checks the main window as it first appears. The checks cover each control's caption, tooltip and
 * twips-based geometry, the initial check states and field locks, menu texts, control tags, icon
 * sizes, the graph canvas's first size, the tab order, and how the graph frame follows resizes.
 * Every test starts from a fresh, shown window built by WindowTest.
 */
#include "windowtest.h"

#include "widgets/captionframe.h"
#include "widgets/graphcanvas.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QMenuBar>
#include "widgets/bufferedit.h"
#include <QRadioButton>

namespace {

// Picks the displayed text by widget kind, trying CaptionFrame first. Any other widget yields an
// empty string, so rows with an empty caption also pass for such widgets.
QString captionOf(QWidget *w)
{
    if (auto *frame = qobject_cast<CaptionFrame *>(w))
        return frame->caption();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    if (auto *text = qobject_cast<BufferEdit *>(w))
        return text->text();
    return {};
}

} // namespace

using Startup = WindowTest;

// Each row places a control relative to its parent. For example, Des(0) at 120,360 is inside
// OffsetF, not the window.
TEST_F(Startup, EveryControlHasItsCaptionToolTipAndPlace)
{
    struct Row {
        const char *name;
        const char *caption;
        const char *tip;
        double left, top, width, height; // twips
    };
    const Row rows[] = {
        {"OffsetF", "Offset:", "", 0, 0, 2895, 1455},
        {"BufferF", "Buffer:", "", 3000, 0, 4455, 1455},
        {"GraphF", "Graph:", "", 0, 1440, 8535, 4335},
        {"OffsetS", "HEX", "", 720, 0, 735, 255},
        {"OffsetJ(0)", "<<", "previous offset", 1800, 0, 495, 255},
        {"OffsetJ(1)", ">>", "next offset", 2280, 0, 495, 255},
        {"Des(0)", "Start:", "", 120, 360, 615, 255},
        {"Des(1)", "End:", "", 120, 720, 615, 255},
        {"Des(2)", "Length:", "", 120, 1080, 615, 255},
        {"Offset(0)", "0", "", 840, 360, 1695, 285},
        {"Offset(1)", "0", "without", 840, 720, 1695, 285},
        {"Offset(2)", "0", "", 840, 1080, 1695, 285},
        {"OFix(0)", "", "fix this value", 2520, 360, 255, 255},
        {"OFix(1)", "", "fix this value", 2520, 720, 255, 255},
        {"OFix(2)", "", "fix this value", 2520, 1080, 255, 255},
        {"Buffer", "", "", 120, 240, 3855, 1095},
        {"FileC(0)", "L", "load offset to buffer", 3960, 240, 375, 375},
        {"FileC(1)", "S", "write buffer to offset", 3960, 600, 375, 375},
        {"MakeBuffer", "<", "convert graph to hex", 3960, 960, 375, 375},
        {"AutoHoleBuffer", "Buffer2Graph", "convert hex to graph", 3120, 0, 1455, 255},
        {"GSize(0)", "32", "width", 120, 360, 375, 375},
        {"GSize(1)", "16", "height", 120, 720, 375, 375},
        {"GSize(2)", "2", "zoom", 120, 1080, 375, 375},
        {"GrSave", "S", "save as bitmap", 120, 1440, 375, 435},
        {"GrLoad", "L", "load from bitmap", 120, 1920, 375, 375},
    };
    const Twips &tw = window->twips();
    for (const Row &row : rows) {
        // control() already records a failure for a missing name. The row is then skipped rather
        // than dereferencing null.
        auto *w = control<QWidget>(QString::fromLatin1(row.name));
        if (!w)
            continue;
        SCOPED_TRACE(row.name);
        EXPECT_EQ(captionOf(w), QString::fromUtf8(row.caption));
        EXPECT_EQ(w->toolTip(), QString::fromLatin1(row.tip));
        // Width and height are converted on their own, not as right minus left, so each field is
        // rounded separately.
        EXPECT_EQ(w->geometry(),
                  QRect(tw.toPixelsX(row.left), tw.toPixelsY(row.top), tw.toPixelsX(row.width), tw.toPixelsY(row.height)));
    }
    // The central widget's height of 5775 twips is GraphF's top (1440) plus its height (4335), and
    // its width of 8535 is GraphF's width.
    EXPECT_EQ(window->centralWidget()->size(), QSize(tw.toPixelsX(8535), tw.toPixelsY(5775)));
}

TEST_F(Startup, StateAfterLoad)
{
    EXPECT_EQ(window->windowTitle(), "Quillbit - by kesto71");
    EXPECT_TRUE(control<QCheckBox>("OffsetS")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("AutoHoleBuffer")->isChecked());
    // OFix(2) being checked means Length is the fixed field, which fixedField reports as 2.
    EXPECT_TRUE(control<QRadioButton>("OFix(2)")->isChecked());
    EXPECT_FALSE(control<QRadioButton>("OFix(0)")->isChecked());
    EXPECT_EQ(window->fixedField(), 2);

    // The fixed field is locked: read-only with a grey base colour.
    auto *length = control<QLineEdit>("Offset(2)");
    EXPECT_TRUE(length->isReadOnly());
    EXPECT_EQ(length->palette().color(QPalette::Base), QColor(128, 128, 128));
    // Start was taken as the previous fixed field: unlocked and painted white.
    auto *start = control<QLineEdit>("Offset(0)");
    EXPECT_FALSE(start->isReadOnly());
    EXPECT_EQ(start->palette().color(QPalette::Base), QColor(255, 255, 255));
    EXPECT_FALSE(control<QLineEdit>("Offset(1)")->isReadOnly());

    // The action is found by object name. At start its text is a single space.
    auto *datanz = window->findChild<QAction *>("datanz");
    ASSERT_NE(datanz, nullptr);
    EXPECT_EQ(datanz->text(), " ");
    auto *set = window->findChild<QAction *>("o_file(0)");
    auto *copy = window->findChild<QAction *>("o_file(1)");
    ASSERT_TRUE(set && copy);
    EXPECT_EQ(set->text(), "Set");
    EXPECT_EQ(copy->text(), "copy it");
    EXPECT_EQ(window->findChild<QMenu *>("o_filem")->title(), "File:");
    EXPECT_EQ(tagOf(control<QLineEdit>("GSize(0)")), "96");
    EXPECT_EQ(tagOf(control<QLineEdit>("GSize(1)")), "64");
    EXPECT_EQ(tagOf(control<QLineEdit>("GSize(2)")), "30");
    // The icon must offer both the 16 and 32 pixel sizes.
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_TRUE(window->windowIcon().availableSizes().contains(QSize(16, 16)));
    EXPECT_TRUE(window->windowIcon().availableSizes().contains(QSize(32, 32)));
}

TEST_F(Startup, GraphGetsItsFirstGeometryFromZoomTwo)
{
    auto *graf = control<GraphCanvas>("Graf");
    // 32 x 16 cells of 4 x 2 screen pixels.
    EXPECT_EQ(graf->size(), QSize(256, 128));
    // The scale is counted in cells (32 x 16), independent of the canvas's pixel size.
    EXPECT_EQ(graf->scaleWidth(), 32);
    EXPECT_EQ(graf->scaleHeight(), 16);
    EXPECT_EQ(graf->look(0, 0), GraphCanvas::Look::Outline);
    EXPECT_EQ(graf->look(31, 15), GraphCanvas::Look::Outline);
}

TEST_F(Startup, TabOrderFollowsTheLayout)
{
    const char *order[] = {"OFix(2)",  "Offset(0)", "Offset(1)", "Offset(2)", "OffsetS", "Buffer",
                           "Graf",     "GSize(0)",  "GSize(1)",  "GSize(2)",  "GrLoad",  "GrSave",
                           "FileC(0)", "AutoHoleBuffer", "OffsetJ(0)", "OffsetJ(1)", "MakeBuffer", "FileC(1)"};
    // OFix(1) and OFix(0) sit between OFix(2) and Start in the chain, but an
    // exclusive group takes the focus only on its selected button.
    QWidget *w = control<QWidget>("OFix(2)");
    for (const char *name : order) {
        // Steps past the unselected OFix radio buttons until the chain reaches the name expected
        // next.
        while (w->objectName().startsWith("OFix(") && QString::fromLatin1(name) != w->objectName())
            w = w->nextInFocusChain();
        EXPECT_EQ(w->objectName(), QString::fromLatin1(name));
        // Moves to the next widget in the chain that takes focus and whose object name starts with
        // a letter. Unnamed helper widgets are passed over this way.
        do {
            w = w->nextInFocusChain();
        } while (w->focusPolicy() == Qt::NoFocus || !w->objectName().contains(QRegularExpression("^[A-Za-z]")));
    }
}

TEST_F(Startup, FrameFollowsTheWindowSize)
{
    auto *frame = control<QWidget>("GraphF");
    const QSize layoutSize = frame->size();
    const QSize start = window->size();
    // Grows the window by 600 twips each way, converted to pixels with the window's own Twips.
    const QSize grow(window->twips().toPixelsX(600), window->twips().toPixelsY(600));

    window->resize(start + grow);
    // Lets the resize event be delivered and the frame be re-placed before its size is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->size(), layoutSize + grow);

    window->resize(start);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->size(), layoutSize);

    // Smaller than the margins: the frame keeps its last height.
    window->setMinimumSize(1, 1);
    window->resize(start.width(), 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->height(), layoutSize.height());
    // The other frames never move.
    EXPECT_EQ(control<QWidget>("BufferF")->geometry().topLeft(), QPoint(window->twips().toPixelsX(3000), 0));
}
