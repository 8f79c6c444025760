#include "windowtest.h"

#include "a11ylistener.h"

#include "app/dumpmap.h"
#include "map/mapflow.h"
#include "map/mapgeometry.h"
#include "support/cells.h"
#include "support/files.h"
#include "graph/layoutcodec.h"
#include "graph/layoutguess.h"
#include "graph/layouts.h"
#include "widgets/bufferedit.h"
#include "widgets/mapstrip.h"
#include "widgets/graphcanvas.h"
#include "widgets/mapview.h"

#include <QAccessible>
#include <QFile>
#include <QRandomGenerator>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cerrno>
#include <functional>
#include <map>
#include <tuple>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Distinct bytes, so that a shifted range shows.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 11 + 3);
    return bytes;
}

const QRgb Black = qRgb(0, 0, 0);
const QRgb White = qRgb(255, 255, 255);
const QRgb Outside = qRgb(200, 200, 200);

// A window as a user has it before pointing at the map: the file chosen with
// "Set", "HEX" as given, Start 300 hex, Length 10 hex and the given field fixed.
void prepare(MainWindow &w, ScriptedDialogs &dialogs, const QString &path, bool hex, int fixed)
{
    dialogs.fileAnswers.push_back({path, {}});
    w.o_file[0]->trigger();
    if (!hex)
        QTest::mouseClick(w.OffsetS, Qt::LeftButton);
    QTest::keyClick(w.Offset[0], Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.Offset[0], hex ? QStringLiteral("300") : QStringLiteral("768"));
    QTest::keyClick(w.Offset[0], Qt::Key_Return); // Start fixed, so Length can be typed
    QTest::keyClick(w.Offset[2], Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.Offset[2], hex ? QStringLiteral("10") : QStringLiteral("16"));
    QTest::keyClick(w.Offset[fixed], Qt::Key_Return);
}

void typeInto(QLineEdit *field, const QString &text)
{
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

std::array<QString, 3> offsetTexts(const MainWindow &w)
{
    return {w.Offset[0]->text(), w.Offset[1]->text(), w.Offset[2]->text()};
}

// The layout chosen in "View:" is remembered; each test starts and leaves
// with the default one.
void forgetLayout()
{
    QSettings(QStringLiteral("Quillbit"), QStringLiteral("Quillbit")).clear();
}

class DumpMapTest : public WindowTest {
protected:
    void SetUp() override
    {
        forgetLayout();
        WindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { forgetLayout(); }

    QString write(const char *name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(QLatin1String(name));
        store(path, bytes);
        return path;
    }

    // "View:" > "Dump map" through its shortcut, as a user opens it.
    DumpMap *openMap()
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_M, Qt::ControlModifier);
        DumpMap *map = window->dumpMap();
        EXPECT_NE(map, nullptr);
        if (map) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(map));
            map->MapScale->setValue(2);
        }
        return map;
    }

    static bool scanDone(DumpMap *map)
    {
        return QTest::qWaitFor([map] { return !map->MapStripNote->text().startsWith(QLatin1String("scanning")); }, 20000);
    }

    // The map's pixel at the centre of a byte's top pixel row.
    static QRgb pixelOf(DumpMap *map, std::int64_t offset, int bit = 0)
    {
        const QRect r = map->view()->byteRect(offset);
        const int s = map->view()->scale();
        return map->view()->grab().toImage().pixel(r.left() + s / 2, r.top() + bit * s + s / 2);
    }

    std::unique_ptr<MainWindow> referenceWindow()
    {
        auto w = std::make_unique<MainWindow>(referenceDialogs);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }

    QTemporaryDir dir;
    std::shared_ptr<ScriptedDialogs> referenceDialogs = std::make_shared<ScriptedDialogs>();
};

} // namespace

TEST_F(DumpMapTest, OpensFromTheViewMenuWithItsNamedControls)
{
    ASSERT_NE(window->o_dumpmap, nullptr);
    EXPECT_EQ(window->o_dumpmap->text(), QStringLiteral("Dump map"));
    EXPECT_EQ(window->o_dumpmap->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
    EXPECT_TRUE(window->o_viewm->actions().contains(window->o_dumpmap));

    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isWindow());
    // Controls keep their object names and are read out in a person's words.
    const std::pair<const char *, const char *> names[] = {
        {"MapView", "Map"},     {"MapStrip", "Whole file"}, {"MapWidth", "Width"},   {"MapScale", "Scale"},
        {"MapPhase", "Phase"},  {"MapGoto", "Go to"},       {"MapStatus", "Status"}, {"MapScroll", "Position in the file"},
        {"MapScanCancel", "Stop scan"}, {"MapStripNote", "Scan"}, {"MapScrollAcross", "Position across"},
        {"MapColumns", "Columns"}, {"MapFind", "Find"}, {"MapFindPrevious", "Previous"}, {"MapFindNext", "Next"},
        {"MapFindStop", "Stop find"}, {"MapFindState", "Found"},
    };
    for (const auto &[name, spoken] : names) {
        auto *w = map->findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->accessibleName(), QLatin1String(spoken)) << name;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->text(QAccessible::Name), QLatin1String(spoken)) << name;
    }
    EXPECT_EQ(map->objectName(), QStringLiteral("DumpMap"));
    EXPECT_EQ(map->accessibleName(), QStringLiteral("Dump map"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(map)->role(), QAccessible::Window);
    // The glyph fields are read as one named group holding the six fields.
    auto *glyphBar = map->findChild<QWidget *>(QStringLiteral("MapGlyphBar"));
    ASSERT_NE(glyphBar, nullptr);
    QAccessibleInterface *group = QAccessible::queryAccessibleInterface(glyphBar);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Glyph table fields"));
    QStringList grouped;
    for (int i = 0; i < group->childCount(); ++i)
        if (group->child(i)->role() == QAccessible::SpinBox)
            grouped << group->child(i)->text(QAccessible::Name);
    EXPECT_EQ(grouped, (QStringList{"Glyph width", "Glyph height", "Glyphs per row", "Stride", "Count", "First character"}));
    // Our own widgets speak for themselves.
    for (QWidget *own : {static_cast<QWidget *>(map->view()), static_cast<QWidget *>(map->strip())}) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(own);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Graphic);
        EXPECT_EQ(a->text(QAccessible::Name), own->accessibleName());
        EXPECT_FALSE(a->text(QAccessible::Description).isEmpty());
    }
    // The map opens inside the screen's available area.
    const QRect area = map->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(map->frameGeometry())) << "frame outside the screen";
    // Beside a window where the screen has room for both, right of it first.
    QWidget other;
    other.setGeometry(area.left() + 10, area.top() + 20, 100, 100);
    other.show();
    map->resize(300, 200);
    map->placeBeside(&other);
    EXPECT_GT(map->frameGeometry().left(), other.frameGeometry().right());
    EXPECT_EQ(map->frameGeometry().top(), other.frameGeometry().top());
    other.move(area.right() - other.frameGeometry().width() - 10, area.top() + 20);
    map->placeBeside(&other);
    EXPECT_LT(map->frameGeometry().right(), other.frameGeometry().left()) << "left of it when the right has no room";
    EXPECT_TRUE(area.contains(map->frameGeometry()));
    // No file yet: the map says so and waits; "Set" then shows the file.
    EXPECT_EQ(map->MapStatus->text(), QStringLiteral("No dump file has been chosen yet."));
    dialogs->fileAnswers.push_back({write("dump.fls", pattern(1000)), {}});
    window->o_file[0]->trigger();
    EXPECT_FALSE(map->view()->problem());
    EXPECT_EQ(map->view()->mapGeometry().fileSize(), 1000);
    EXPECT_EQ(map->MapWidth->value(), 32); // the graph's width
    // A second Ctrl+M brings the same window back.
    QTest::keyClick(window.get(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(window->dumpMap(), map);
}

TEST_F(DumpMapTest, ClickAndDoubleClickActAsTypingStartAndL)
{
    const QString path = write("dump.fls", pattern(4096));
    struct Case {
        const char *name;
        bool hex;
        int fixed;
    };
    for (const Case &c : {Case{"hex, Length fixed", true, 2}, Case{"decimal, Length fixed", false, 2},
                          Case{"hex, End fixed", true, 1}}) {
        SCOPED_TRACE(c.name);
        window = std::make_unique<MainWindow>(dialogs);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        prepare(*window, *dialogs, path, c.hex, c.fixed);
        DumpMap *map = openMap();
        ASSERT_NE(map, nullptr);
        auto reference = referenceWindow();
        prepare(*reference, *referenceDialogs, path, c.hex, c.fixed);

        const std::int64_t offset = 0x1F3; // band 15, column 19 at width 32
        QTest::mouseClick(map->view(), Qt::LeftButton, {}, map->view()->byteRect(offset).center());
        typeInto(reference->Offset[0], c.hex ? QStringLiteral("1F3") : QStringLiteral("499"));
        EXPECT_EQ(offsetTexts(*window), offsetTexts(*reference));
        EXPECT_EQ(window->bufferText(), QString()); // a click loads nothing
        EXPECT_EQ(window->fixedField(), c.fixed);

        const std::int64_t other = 0x2A0;
        QTest::mouseDClick(map->view(), Qt::LeftButton, {}, map->view()->byteRect(other).center());
        typeInto(reference->Offset[0], c.hex ? QStringLiteral("2A0") : QStringLiteral("672"));
        QTest::mouseClick(reference->FileC[0], Qt::LeftButton);
        EXPECT_EQ(offsetTexts(*window), offsetTexts(*reference));
        EXPECT_EQ(window->bufferText(), reference->bufferText());
        EXPECT_FALSE(window->bufferText().isEmpty());
        EXPECT_TRUE(dialogs->messages.empty());

        // The graph shows what the double-click loaded, as "L" shows it with
        // "Buffer2Graph" ticked, which stays as the user left it; the graph
        // as it was is one undo away.
        EXPECT_FALSE(window->AutoHoleBuffer->isChecked());
        QTest::mouseClick(reference->AutoHoleBuffer, Qt::LeftButton);
        EXPECT_EQ(window->pixelGrid(), reference->pixelGrid());
        EXPECT_FALSE(setCells(window->pixelGrid()).empty());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->Graf->setFocus();
        EXPECT_EQ(window->o_undo->text(), QStringLiteral("Undo load into the graph"));
        QTest::keyClick(window->Graf, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(setCells(window->pixelGrid()).empty());
    }
}

TEST_F(DumpMapTest, KeyboardCursorIsSaidAtEveryMoveAndEnterActsAsAClick)
{
    const QString path = write("dump.fls", pattern(4096));
    prepare(*window, *dialogs, path, true, 2);
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    MapView *view = map->view();
    const int band = view->shape().bandBytes();
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->childCount(), 1);
    A11yListener listener;
    map->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(map));
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->hasFocus(); }));
    map->MapColumns->setValue(1);
    view->setTop(2);
    ASSERT_EQ(view->top(), 2);

    // The first Ctrl+arrow takes the first byte in view; the next move by a
    // byte across and a band down, and stop at the file's ends.
    const std::int64_t first = view->mapGeometry().bandStart(2);
    struct Move {
        Qt::Key key;
        std::int64_t at;
    } moves[] = {{Qt::Key_Right, first},         {Qt::Key_Right, first + 1}, {Qt::Key_Down, first + 1 + band},
                 {Qt::Key_Left, first + band},   {Qt::Key_Up, first},        {Qt::Key_Up, first - band}};
    for (const Move &m : moves) {
        QTest::keyClick(view, m.key, Qt::ControlModifier);
        EXPECT_EQ(view->mark(), m.at) << m.at;
        const QString words = QStringLiteral("Offset 0x%1 = %2, value 0x%3 = %4")
                                  .arg(QString::number(m.at, 16).toUpper())
                                  .arg(m.at)
                                  .arg(QString::number(quint8(pattern(4096)[int(m.at)]), 16).toUpper(), 2, QLatin1Char('0'))
                                  .arg(quint8(pattern(4096)[int(m.at)]));
        // The cursor is the view's focused child, named by its byte, and a
        // screen reader hears its name at every move.
        QAccessibleInterface *cursor = a->child(0);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->text(QAccessible::Name), words);
        EXPECT_EQ(cursor->role(), QAccessible::ListItem);
        EXPECT_TRUE(cursor->state().focused);
        EXPECT_EQ(a->focusChild(), cursor);
        EXPECT_EQ(A11yListener::lastChildName(QAccessible::Focus, view), words);
        EXPECT_EQ(A11yListener::lastChildName(QAccessible::NameChanged, view), words);
        // Marked in the view, on screen.
        EXPECT_TRUE(view->rect().contains(view->byteRect(m.at)));
    }
    EXPECT_EQ(A11yListener::childNames(QAccessible::Focus, view).size(), std::size(moves));
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
    const std::int64_t top = first - band - 1;
    EXPECT_EQ(view->mark(), top) << "Ctrl+Up in the first band stays";
    EXPECT_TRUE(view->rect().contains(view->byteRect(top))) << "brought back into view";

    // Enter puts the cursor's byte into Start as a click does; Shift+Enter
    // loads it as a double-click does.
    auto reference = referenceWindow();
    prepare(*reference, *referenceDialogs, path, true, 2);
    QTest::keyClick(view, Qt::Key_Return);
    typeInto(reference->Offset[0], QString::number(top, 16).toUpper());
    EXPECT_EQ(offsetTexts(*window), offsetTexts(*reference));
    EXPECT_EQ(window->bufferText(), QString());
    QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier);
    typeInto(reference->Offset[0], QString::number(top + 1, 16).toUpper());
    QTest::mouseClick(reference->FileC[0], Qt::LeftButton);
    EXPECT_EQ(offsetTexts(*window), offsetTexts(*reference));
    EXPECT_EQ(window->bufferText(), reference->bufferText());
    EXPECT_TRUE(dialogs->messages.empty());
}

// Every part of the map's window lies inside it and the window inside the
// screen's available area.
void expectWithinReach(DumpMap *map, const char *when)
{
    const QRect area = map->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(map->frameGeometry())) << when << ": the map's frame leaves the screen";
    for (QWidget *w : map->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->objectName().isEmpty() || (w->parentWidget() != w->window() && !w->parentWidget()->isVisible()))
            continue;
        EXPECT_TRUE(map->rect().contains(QRect(w->mapTo(map, QPoint(0, 0)), w->size())))
            << when << ": " << w->objectName().toStdString() << " lies outside the window";
    }
}

TEST_F(DumpMapTest, EveryFieldIsNamedByItsLabelInWords)
{
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    std::map<QWidget *, QString> labelled;
    for (QLabel *label : map->findChildren<QLabel *>())
        if (label->buddy())
            labelled[label->buddy()] = label->text().remove(u'&').remove(u':').trimmed();
    std::vector<QWidget *> fields;
    for (QWidget *w : map->findChildren<QWidget *>())
        if (qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w)
            || (qobject_cast<QLineEdit *>(w) && !qobject_cast<QAbstractSpinBox *>(w->parentWidget())))
            fields.push_back(w);
    ASSERT_GE(fields.size(), 12u);
    for (QWidget *field : fields) {
        const std::string name = field->objectName().toStdString();
        ASSERT_TRUE(labelled.count(field)) << name << " has no label";
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(a, nullptr) << name;
        const QString spoken = a->text(QAccessible::Name);
        // In words: the label's words, never the object's name.
        EXPECT_TRUE(spoken.contains(labelled[field], Qt::CaseInsensitive)) << name << ": " << spoken.toStdString();
        EXPECT_NE(spoken, field->objectName()) << name;
    }
}

TEST_F(DumpMapTest, GlyphFieldsWrapInsteadOfWideningTheWindow)
{
    dialogs->fileAnswers.push_back({write("dump.fls", pattern(5000)), {}});
    window->o_file[0]->trigger();
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    expectWithinReach(map, "opened");
    const QRect before = map->frameGeometry();
    QTest::mouseClick(map->MapGlyphs, Qt::LeftButton);
    ASSERT_TRUE(map->glyphMode());
    QCoreApplication::processEvents();
    EXPECT_EQ(map->frameGeometry().width(), before.width());
    EXPECT_EQ(map->frameGeometry().left(), before.left());
    // The six fields in three lines of two.
    const std::pair<QSpinBox *, QSpinBox *> lines[] = {{map->MapGlyphWidth, map->MapGlyphHeight},
                                                       {map->MapGlyphsPerRow, map->MapGlyphStride},
                                                       {map->MapGlyphCount, map->MapFirstChar}};
    for (std::size_t k = 0; k < std::size(lines); ++k) {
        EXPECT_EQ(lines[k].first->y(), lines[k].second->y()) << k;
        EXPECT_GT(lines[k].second->x(), lines[k].first->x()) << k;
        if (k > 0) {
            EXPECT_GT(lines[k].first->y(), lines[k - 1].first->y()) << k;
        }
    }
    expectWithinReach(map, "glyph mode");
    // A status line longer than the window wraps rather than widening it.
    map->MapGoto->setFocus();
    typeInto(map->MapGoto, QStringLiteral("#3"));
    QTest::keyClick(map->MapGoto, Qt::Key_Return);
    map->MapStatus->setText(QString(400, u'x'));
    QCoreApplication::processEvents();
    EXPECT_EQ(map->frameGeometry().width(), before.width());
}

// Run with a screen of 1280 x 1024 (the test "window_tests_screen1280").
TEST_F(DumpMapTest, OpensBesideTheWindowOnAScreen1280x1024)
{
    if (window->screen()->geometry().size() != QSize(1280, 1024))
        GTEST_SKIP() << "needs a screen of 1280 x 1024; ctest runs it as window_tests_screen1280";
    const QString path = write("dump.fls", pattern(5000));
    // The main window at the screen's left, and where a window manager put
    // it at x = 520 with the map ending at 1412.
    for (const int x : {0, 520}) {
        SCOPED_TRACE(x);
        window = std::make_unique<MainWindow>(dialogs);
        window->move(x, 40);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        dialogs->fileAnswers.push_back({path, {}});
        window->o_file[0]->trigger();
        DumpMap *map = openMap();
        ASSERT_NE(map, nullptr);
        const QRect main = window->frameGeometry();
        EXPECT_FALSE(map->frameGeometry().intersects(main)) << "beside the window, the graph in sight";
        EXPECT_GE(map->frameGeometry().width(), 500);
        expectWithinReach(map, "opened");
        QTest::mouseClick(map->MapGlyphs, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(map->frameGeometry().intersects(main)) << "glyph mode";
        expectWithinReach(map, "glyph mode");
    }
}

TEST_F(DumpMapTest, BandDragLoadsTheBlockAsTypedSizesAndL)
{
    const QString path = write("dump.fls", pattern(4096));
    prepare(*window, *dialogs, path, true, 2);
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    map->MapWidth->setValue(24);
    map->MapPhase->setValue(5); // bands begin at 5, 29, 53, ...
    MapView *view = map->view();
    // From band 3 down to band 5, starting in the middle of a band.
    const QPoint from = view->byteRect(5 + 3 * 24 + 10).center();
    const QPoint to = view->byteRect(5 + 5 * 24 + 2).center();
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, (from + to) / 2);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);

    auto reference = referenceWindow();
    prepare(*reference, *referenceDialogs, path, true, 2);
    typeInto(reference->Offset[0], QStringLiteral("4D")); // 5 + 3 * 24
    QTest::keyClick(reference->Offset[0], Qt::Key_Return);
    typeInto(reference->Offset[2], QStringLiteral("48")); // 3 bands of 24
    typeInto(reference->GSize[0], QStringLiteral("24"));
    typeInto(reference->GSize[1], QStringLiteral("24"));
    // A drag shows the bands in the graph, as "L" does with "Buffer2Graph" ticked.
    QTest::mouseClick(reference->AutoHoleBuffer, Qt::LeftButton);
    QTest::mouseClick(reference->FileC[0], Qt::LeftButton);

    EXPECT_EQ(offsetTexts(*window), offsetTexts(*reference));
    EXPECT_FALSE(window->AutoHoleBuffer->isChecked());
    EXPECT_EQ(window->GSize[0]->text(), reference->GSize[0]->text());
    EXPECT_EQ(window->GSize[1]->text(), reference->GSize[1]->text());
    EXPECT_EQ(window->bufferText(), reference->bufferText());
    EXPECT_EQ(window->bufferText(), QString::fromLatin1(pattern(4096).mid(0x4D, 0x48).toHex().toUpper()));
    EXPECT_EQ(window->pixelGrid(), reference->pixelGrid());
    EXPECT_EQ(window->fixedField(), 2); // the map keeps the user's fixed field

    // Wider than the graph can be: refused with a message, nothing changes.
    map->MapWidth->setValue(100);
    const auto before = offsetTexts(*window);
    QTest::mousePress(view, Qt::LeftButton, {}, view->byteRect(300).center());
    QTest::mouseMove(view, view->byteRect(700).center());
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->byteRect(700).center());
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(offsetTexts(*window), before);
    EXPECT_EQ(window->GSize[0]->text(), QStringLiteral("24"));
}

TEST_F(DumpMapTest, EndOfA64GiBSparseFileShowsThePatternAtItsOffset)
{
    const QString path = dir.filePath(QStringLiteral("huge.fls"));
    constexpr std::int64_t size = std::int64_t(64) << 30;
    const QByteArray mark = QByteArray::fromHex("183C7EFFFF7E3C18183C7EFFFF7E3C18");
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ASSERT_EQ(::pwrite(fd, mark.constData(), std::size_t(mark.size()), size - mark.size()), mark.size());
        ::close(fd);
    }
    dialogs->fileAnswers.push_back({path, {}});
    window->o_file[0]->trigger();
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    MapView *view = map->view();
    EXPECT_EQ(view->mapGeometry().bandCount(), size / 32);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(view->top(), view->lastTop());
    EXPECT_EQ(map->MapScroll->value(), map->MapScroll->maximum());

    // The leftmost black pixel on screen is the mark's first byte.
    const QImage shot = view->grab().toImage();
    std::optional<QPoint> found;
    for (int x = 0; x < shot.width() && !found; ++x)
        for (int y = 0; y < shot.height() && !found; ++y)
            if (shot.pixel(x, y) == Black)
                found = QPoint(x, y);
    ASSERT_TRUE(found);
    QTest::mouseMove(view, *found);
    EXPECT_EQ(map->MapStatus->text(), QStringLiteral("Offset 0xFFFFFFFF0 = 68719476720, value 0x18 = 24"));
    QTest::mouseClick(view, Qt::LeftButton, {}, *found);
    EXPECT_EQ(window->Offset[0]->text(), QStringLiteral("FFFFFFFF0"));
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(view->top(), 0);
    EXPECT_EQ(map->MapScroll->value(), 0);

    // The strip samples a file this large; a click at its foot jumps there.
    MapStrip *strip = map->strip();
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() / 2, strip->height() - 1));
    EXPECT_GT(view->top(), view->lastTop() - view->lastTop() / strip->height() - view->visibleRows());
    if (map->scanning()) {
        QTest::mouseClick(map->MapScanCancel, Qt::LeftButton);
        ASSERT_TRUE(scanDone(map));
        EXPECT_EQ(map->MapStripNote->text(), QStringLiteral("scan stopped"));
    } else {
        ASSERT_TRUE(scanDone(map));
        EXPECT_TRUE(map->MapStripNote->text().startsWith(QLatin1String("sampled: ")));
    }
}

TEST_F(DumpMapTest, FileThatShrinksOrVanishesShowsWhatExistsNow)
{
    const QString path = write("dump.fls", QByteArray(2048, char(0xFF)));
    dialogs->fileAnswers.push_back({path, {}});
    window->o_file[0]->trigger();
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(pixelOf(map, 150), Black);

    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 100), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return map->view()->mapGeometry().fileSize() == 100; }));
    EXPECT_EQ(pixelOf(map, 99), Black);
    EXPECT_EQ(pixelOf(map, 100), Outside);
    EXPECT_EQ(map->view()->mapGeometry().bandCount(), 4);

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return map->view()->problem().has_value(); }));
    EXPECT_EQ(*map->view()->problem(), systemText(ENOENT));
    EXPECT_EQ(map->MapStatus->text(), systemText(ENOENT));
    EXPECT_TRUE(map->isVisible());
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(DumpMapTest, FolderAndCharacterDeviceAreRefusedWithTheReason)
{
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    const std::vector<std::pair<QString, QString>> table{
        {dir.path(), systemText(EISDIR)},
        {QStringLiteral("/dev/null"), QStringLiteral("This is a character device; the map shows regular files and block devices only.")},
        {dir.filePath(QStringLiteral("none.fls")), systemText(ENOENT)},
    };
    for (const auto &[path, reason] : table) {
        dialogs->fileAnswers.push_back({path, {}});
        window->o_file[0]->trigger();
        ASSERT_TRUE(map->view()->problem()) << path.toStdString();
        EXPECT_EQ(*map->view()->problem(), reason);
        EXPECT_EQ(map->MapStatus->text(), reason);
        EXPECT_TRUE(map->isVisible());
        // A click on the map then changes nothing.
        QTest::mouseClick(map->view(), Qt::LeftButton, {}, QPoint(3, 3));
        EXPECT_EQ(window->Offset[0]->text(), QStringLiteral("0"));
    }
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(DumpMapTest, SaveShowsInTheMapAndTheRangeIsOutlined)
{
    const QString path = write("dump.fls", QByteArray(1024, '\0'));
    dialogs->fileAnswers.push_back({path, {}});
    window->o_file[0]->trigger();
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(scanDone(map));
    EXPECT_EQ(pixelOf(map, 0x40, 3), White);

    // Start 40, Length 10: the range is outlined, what follows is not.
    typeInto(window->Offset[0], QStringLiteral("40"));
    QTest::keyClick(window->Offset[0], Qt::Key_Return);
    typeInto(window->Offset[2], QStringLiteral("10"));
    EXPECT_NE(pixelOf(map, 0x40, 3), White);
    EXPECT_NE(pixelOf(map, 0x4F, 3), White);
    EXPECT_EQ(pixelOf(map, 0x50, 3), White);

    window->Buffer->setFocus();
    QTest::keyClicks(window->Buffer, QStringLiteral("FF"));
    QTest::mouseClick(window->FileC[1], Qt::LeftButton);
    ASSERT_TRUE(dialogs->messages.empty());
    EXPECT_LT(qGray(pixelOf(map, 0x40, 3)), 64); // set, under the range's tint
    EXPECT_GT(qGray(pixelOf(map, 0x41, 3)), 160);
    // The strip is scanned again and now shows set bits.
    ASSERT_TRUE(scanDone(map));
    ASSERT_FALSE(map->strip()->shares().empty());
    float most = 0;
    for (float s : map->strip()->shares())
        most = std::max(most, s);
    EXPECT_GT(most, 0.0f);
}

TEST_F(DumpMapTest, GoToAndPhaseMoveThePicture)
{
    const QString path = write("dump.fls", pattern(64 * 1024));
    dialogs->fileAnswers.push_back({path, {}});
    window->o_file[0]->trigger();
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    MapView *view = map->view();

    typeInto(map->MapGoto, QStringLiteral("8000"));
    QTest::keyClick(map->MapGoto, Qt::Key_Return);
    const std::int64_t band = 0x8000 / 32;
    EXPECT_LE(view->top(), band);
    EXPECT_GT(view->top() + view->visibleRows(), band);
    EXPECT_TRUE(dialogs->messages.empty());

    for (const char *bad : {"xyz", "10000"}) { // not a number; past the end
        const std::int64_t top = view->top();
        typeInto(map->MapGoto, QLatin1String(bad));
        QTest::keyClick(map->MapGoto, Qt::Key_Return);
        EXPECT_EQ(view->top(), top) << bad;
    }
    ASSERT_EQ(dialogs->messages.size(), 2u);
    EXPECT_EQ(dialogs->messages[0].title, QStringLiteral("Dump map"));

    // Right: bands begin one byte later, so offset 1 moves to column 0.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(map->MapPhase->value(), 1);
    EXPECT_EQ(view->byteRect(1).left(), 0);
    EXPECT_EQ(view->byteRect(0).left(), 31 * view->scale());
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(map->MapPhase->value(), 31);
}

TEST_F(DumpMapTest, ScrollStepsShowWhatAWholePaintShows)
{
    QByteArray bytes = pattern(64 * 1024);
    const QString path = write("dump.fls", bytes);
    dialogs->fileAnswers.push_back({path, {}});
    window->o_file[0]->trigger();
    typeInto(window->Offset[0], QStringLiteral("700"));
    QTest::keyClick(window->Offset[0], Qt::Key_Return);
    typeInto(window->Offset[2], QStringLiteral("50"));
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    MapView *view = map->view();
    view->setFocus();
    QCoreApplication::processEvents();
    // What the screen shows of the view after each step, against a paint of
    // the whole view: the moved part and the newly painted bands must join.
    const auto onScreen = [&] {
        const QPoint at = view->mapTo(map, QPoint(0, 0));
        return map->screen()->grabWindow(map->winId(), at.x(), at.y(), view->width(), view->height()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const std::vector<std::pair<Qt::Key, const char *>> steps{
        {Qt::Key_Down, "one band down"}, {Qt::Key_Down, "another"}, {Qt::Key_Up, "one up"},
        {Qt::Key_PageDown, "a page down"}, {Qt::Key_Down, "down into the range"}, {Qt::Key_Down, "and on"}};
    // In one column the whole view moves; in several each column moves on
    // its own and the bands leaving a column's top come in at the foot of
    // the one before.
    for (const int columns : {0, 1, 3}) {
        SCOPED_TRACE(columns);
        map->MapColumns->setValue(columns);
        QTest::keyClick(view, Qt::Key_Home);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->flow().columns() > 1, columns != 1);
        for (const auto &[key, name] : steps) {
            const std::int64_t before = view->top();
            QTest::keyClick(view, key);
            ASSERT_NE(view->top(), before) << name;
            QCoreApplication::processEvents();
            EXPECT_EQ(onScreen(), view->grab().toImage().convertToFormat(QImage::Format_RGB32)) << name;
        }
    }
}

TEST_F(DumpMapTest, FollowsTheChosenBandLayout)
{
    const QString path = write("dump.fls", QByteArray::fromHex("01") + QByteArray(255, '\0'));
    dialogs->fileAnswers.push_back({path, {}});
    window->o_file[0]->trigger();
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(pixelOf(map, 0, 0), Black); // bit 0 on top
    EXPECT_EQ(pixelOf(map, 0, 7), White);

    window->o_layout[1]->trigger(); // pages, bit 7 on top
    EXPECT_EQ(pixelOf(map, 0, 0), White);
    EXPECT_EQ(pixelOf(map, 0, 7), Black);
    window->o_inverted->trigger();
    EXPECT_EQ(pixelOf(map, 0, 0), Black);
    EXPECT_EQ(pixelOf(map, 0, 7), White);
    EXPECT_EQ(pixelOf(map, 1, 3), Black); // a 00 byte is all ink
}

TEST_F(DumpMapTest, RowAndColumnLayoutsShowAndLoadWhatTheGraphShows)
{
    QByteArray bytes = pattern(2048);
    bytes[0] = char(0x80);
    bytes[1] = char(0x01);
    const QString path = write("dump.fls", bytes);
    prepare(*window, *dialogs, path, true, 2);
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    MapView *view = map->view();
    map->MapWidth->setValue(16);
    map->MapColumns->setValue(1); // bands one under the other, as the graph shows them
    const auto ink = [&](const QImage &shot, int x, int y) {
        const int s = view->scale();
        return shot.pixel(x * s + s / 2, y * s + s / 2) == Black;
    };
    // The map's pixels of the first `bands` bands, as the graph's cells of
    // a block laid out band by band (down, or side by side for columns).
    const auto mapCells = [&](int bands, bool sideBySide) {
        // Without the range's red, which tints the pixels it covers.
        view->setRange(std::nullopt, 0);
        const QImage shot = view->grab().toImage();
        const MapShape shape = view->shape();
        Cells cells;
        for (int band = 0; band < bands; ++band)
            for (int y = 0; y < shape.bandRows(); ++y)
                for (int x = 0; x < shape.width(); ++x)
                    if (ink(shot, x, band * shape.bandRows() + y))
                        cells.insert(sideBySide ? std::pair{band * shape.width() + x, y}
                                                : std::pair{x, band * shape.bandRows() + y});
        return cells;
    };
    const auto drag = [&](std::int64_t from, std::int64_t to) {
        QTest::mousePress(view, Qt::LeftButton, {}, view->byteRect(from).center());
        QTest::mouseMove(view, view->byteRect(to).center());
        QTest::mouseRelease(view, Qt::LeftButton, {}, view->byteRect(to).center());
    };

    // Rows: bit 7 on the left, 16 pixels a row in two bytes, 16 bytes a band.
    window->o_layout[2]->trigger();
    EXPECT_EQ(view->shape().bandBytes(), 16);
    QImage shot = view->grab().toImage();
    EXPECT_TRUE(ink(shot, 0, 0));
    EXPECT_FALSE(ink(shot, 7, 0));
    EXPECT_TRUE(ink(shot, 15, 0));
    EXPECT_EQ(view->byteRect(1), QRect(8 * view->scale(), 0, 8 * view->scale(), view->scale()));
    EXPECT_TRUE(map->MapStatus->text().endsWith(QStringLiteral("(rows, 2 bytes a row)"))) << map->MapStatus->text().toStdString();
    EXPECT_EQ(map->MapPhase->maximum(), 15);
    drag(16 + 3, 32 + 14); // bands 1 and 2
    EXPECT_EQ(offsetTexts(*window), (std::array<QString, 3>{"10", "30", "20"}));
    EXPECT_EQ(window->GSize[0]->text(), QStringLiteral("16"));
    EXPECT_EQ(window->GSize[1]->text(), QStringLiteral("16"));
    EXPECT_EQ(window->bufferText(), QString::fromLatin1(bytes.mid(16, 32).toHex().toUpper()));
    view->setTop(1);
    EXPECT_EQ(setCells(window->pixelGrid()), mapCells(2, false));
    EXPECT_FALSE(setCells(window->pixelGrid()).empty()) << "the graph shows what the drag loaded";

    // Columns as tall as the graph: 16 rows, two bytes a column; a drag over
    // two strips loads them side by side.
    view->setTop(0);
    window->o_layout[4]->trigger();
    map->MapWidth->setValue(8);
    EXPECT_EQ(view->shape().bandRows(), 16);
    EXPECT_EQ(view->shape().bandBytes(), 16);
    EXPECT_TRUE(map->MapStatus->text().endsWith(QStringLiteral("(columns of 2 bytes)"))) << map->MapStatus->text().toStdString();
    shot = view->grab().toImage();
    EXPECT_FALSE(ink(shot, 0, 0)); // 80: bit 7 is the lowest pixel of the top byte
    EXPECT_TRUE(ink(shot, 0, 7));
    EXPECT_TRUE(ink(shot, 0, 8)); // 01 under it
    drag(0, 31);
    EXPECT_EQ(offsetTexts(*window), (std::array<QString, 3>{"0", "20", "20"}));
    EXPECT_EQ(window->GSize[0]->text(), QStringLiteral("16"));
    EXPECT_EQ(window->GSize[1]->text(), QStringLiteral("16"));
    EXPECT_EQ(setCells(window->pixelGrid()), mapCells(2, true));
    EXPECT_FALSE(setCells(window->pixelGrid()).empty());

    // A taller graph makes taller strips.
    typeInto(window->GSize[1], QStringLiteral("24"));
    EXPECT_EQ(view->shape().bandRows(), 24);
    EXPECT_EQ(view->mapGeometry().width(), 24);
}

// The scroll bar's steps are bands at any file size; where a scroll unit
// spans many bands, a move of the bar still lands on the band it stands for.
TEST_F(DumpMapTest, ScrollBarStepsByBandsAtAnyFileSize)
{
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    MapView *view = map->view();
    QScrollBar *bar = map->MapScroll;
    for (const std::int64_t size : {std::int64_t(1) << 20, std::int64_t(64) << 30}) {
        SCOPED_TRACE(size);
        const QString path = dir.filePath(QStringLiteral("sparse-%1.fls").arg(size));
        {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::ftruncate(fd, size), 0);
            ::close(fd);
        }
        dialogs->fileAnswers.push_back({path, {}});
        window->o_file[0]->trigger();
        ASSERT_EQ(view->mapGeometry().fileSize(), size);
        const std::int64_t last = view->lastTop();
        EXPECT_EQ(bar->maximum(), ScrollMaximum(last));
        EXPECT_EQ(bar->value(), 0);

        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(view->top(), 1);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_EQ(view->top(), 1 + view->visibleRows());
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        EXPECT_EQ(view->top(), view->visibleRows());
        EXPECT_EQ(bar->value(), ScrollValueOfBand(view->top(), last));

        bar->setValue(bar->maximum() / 3);
        EXPECT_EQ(view->top(), BandOfScrollValue(bar->maximum() / 3, last));
        bar->setValue(bar->maximum());
        EXPECT_EQ(view->top(), last);
        QTest::keyClick(view, Qt::Key_Home);
        EXPECT_EQ(bar->value(), 0);
    }
    map->cancelScan();
}

TEST_F(DumpMapTest, WideMapScrollsAcrossAndPointsAtTheRightByte)
{
    const QByteArray bytes = pattern(8192);
    const QString path = write("dump.fls", bytes);
    prepare(*window, *dialogs, path, true, 2);
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    MapView *view = map->view();
    EXPECT_FALSE(map->MapScrollAcross->isVisible()); // the starting width fits
    map->MapWidth->setValue(1000);
    ASSERT_LT(view->visibleAcross(), 1000);
    EXPECT_TRUE(map->MapScrollAcross->isVisible());
    EXPECT_EQ(map->MapScrollAcross->maximum(), 1000 - view->visibleAcross());
    EXPECT_EQ(view->left(), 0);

    // Going to the last byte of the first band brings its column into view.
    typeInto(map->MapGoto, QStringLiteral("3E7"));
    QTest::keyClick(map->MapGoto, Qt::Key_Return);
    EXPECT_GT(view->left(), 0);
    EXPECT_EQ(map->MapScrollAcross->value(), view->left());
    const QRect r = view->byteRect(999);
    EXPECT_TRUE(view->rect().contains(r)) << r.x();
    for (int bit = 0; bit < 8; ++bit) // two bytes before: the mark around it covers its neighbour
        EXPECT_EQ(pixelOf(map, 997, bit), (bytes[997] >> bit) & 1 ? Black : White) << bit;
    QTest::mouseClick(view, Qt::LeftButton, {}, r.center());
    EXPECT_EQ(window->Offset[0]->text(), QStringLiteral("3E7"));

    // The scroll bar and Shift with the wheel move across.
    map->MapScrollAcross->setValue(0);
    EXPECT_EQ(view->left(), 0);
    map->MapScrollAcross->setValue(map->MapScrollAcross->maximum());
    EXPECT_EQ(view->left(), 1000 - view->visibleAcross());
    const int before = view->left();
    QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
    EXPECT_EQ(view->left(), before - view->visibleAcross() / 8);
    EXPECT_EQ(map->MapScrollAcross->value(), view->left());
    EXPECT_EQ(view->top(), 0);
}

// The view keeps the pixels of the bands it shows between paints; bytes
// that another program changes (the file's size the same) show at the next
// paint all the same, also after a step moves their band to another column.
TEST_F(DumpMapTest, BytesChangedOnDiskShowAtTheNextPaint)
{
    const QString path = write("dump.fls", pattern(64 * 1024));
    dialogs->fileAnswers.push_back({path, {}});
    window->o_file[0]->trigger();
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    MapView *view = map->view();
    map->MapColumns->setValue(3);
    ASSERT_EQ(view->flow().columns(), 3);
    const std::int64_t bandBytes = view->shape().bandBytes();
    // The first band of the second column: at its top, then after one step
    // down at the foot of the first column.
    const std::int64_t offset = view->flow().bandsPerColumn() * bandBytes;
    const auto showsByte = [&](std::uint8_t value) {
        for (int bit = 0; bit < 8; ++bit)
            if (pixelOf(map, offset, bit) != ((value >> bit) & 1 ? Black : White))
                return false;
        return true;
    };
    const auto change = [&](std::uint8_t value) {
        QFile f(path);
        return f.open(QIODevice::ReadWrite) && f.seek(offset) && f.write(reinterpret_cast<const char *>(&value), 1) == 1;
    };
    ASSERT_TRUE(showsByte(std::uint8_t(pattern(64 * 1024)[int(offset)])));
    for (const std::uint8_t value : {0x5A, 0xC3}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(change(value));
        EXPECT_TRUE(showsByte(value));
        QTest::keyClick(view, view->top() == 0 ? Qt::Key_Down : Qt::Key_Up);
        QCoreApplication::processEvents();
        ASSERT_TRUE(change(std::uint8_t(~value)));
        EXPECT_TRUE(showsByte(std::uint8_t(~value)));
    }
}

// Bands flow down the first column and on at the next one's top; each byte
// shows its own bits, and the pointer names and clicks the byte under it in
// every column.
TEST_F(DumpMapTest, ColumnsShowAndPointAtEachByteInEveryColumn)
{
    const QByteArray bytes = pattern(64 * 1024);
    const QString path = write("dump.fls", bytes);
    prepare(*window, *dialogs, path, true, 2);
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    MapView *view = map->view();
    struct Case {
        int width, scale, columns; // columns 0: auto
    };
    for (const Case &c : {Case{32, 2, 0}, Case{16, 1, 0}, Case{24, 3, 4}, Case{8, 2, 2}, Case{40, 1, 3}}) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " scale " << c.scale << " columns " << c.columns);
        map->MapWidth->setValue(c.width);
        map->MapScale->setValue(c.scale);
        map->MapColumns->setValue(c.columns);
        view->setTop(3);
        const MapFlow &flow = view->flow();
        const int s = view->scale();
        if (c.columns == 0) {
            // As many as fit: all of them inside the view, one more would not be.
            ASSERT_GT(flow.columns(), 1);
            EXPECT_LE(flow.contentWidth() * s, view->width());
            EXPECT_GT((flow.contentWidth() + flow.gap() + c.width) * s, view->width());
        } else {
            EXPECT_EQ(flow.columns(), c.columns);
        }
        EXPECT_EQ(view->visibleRows(), std::int64_t(flow.columns()) * flow.bandsPerColumn());
        const QImage shot = view->grab().toImage();
        for (int column = 0; column < flow.columns(); ++column) {
            // The column's first byte, one in its middle, and its last.
            const std::int64_t first = (3 + std::int64_t(column) * flow.bandsPerColumn()) * c.width;
            const std::int64_t last = first + std::int64_t(flow.bandsPerColumn()) * c.width - 1;
            for (const std::int64_t offset : {first, first + c.width * (flow.bandsPerColumn() / 2) + c.width / 2, last}) {
                SCOPED_TRACE(::testing::Message() << "column " << column << " offset " << offset);
                const QRect r = view->byteRect(offset);
                ASSERT_FALSE(r.isEmpty());
                EXPECT_EQ(r.left(), (flow.columnX(column) + int(offset % c.width)) * s);
                for (int bit = 0; bit < 8; ++bit)
                    ASSERT_EQ(shot.pixel(r.left() + s / 2, r.top() + bit * s + s / 2),
                              (bytes[qsizetype(offset)] >> bit) & 1 ? Black : White)
                        << "bit " << bit;
                EXPECT_EQ(view->offsetAt(r.center()), offset);
                EXPECT_EQ(view->offsetAt(r.bottomRight()), offset);
            }
            // The next byte heads the next column.
            if (column + 1 < flow.columns()) {
                EXPECT_EQ(view->byteRect(last + 1).top(), 0);
                EXPECT_EQ(view->byteRect(last + 1).left(), flow.columnX(column + 1) * s);
            }
            // Beside a column, in the gap, is no byte.
            EXPECT_FALSE(view->offsetAt(QPoint((flow.columnX(column) + c.width) * s, 2)));
        }
        // The pointer and a click in the last column.
        const std::int64_t offset = (3 + std::int64_t(flow.columns() - 1) * flow.bandsPerColumn() + 1) * c.width + 2;
        const QPoint at = view->byteRect(offset).center();
        QMouseEvent move(QEvent::MouseMove, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(view, &move);
        EXPECT_EQ(map->MapStatus->text(),
                  QStringLiteral("Offset 0x%1 = %2, value 0x%3 = %4")
                      .arg(QString::number(offset, 16).toUpper())
                      .arg(offset)
                      .arg(QString::number(std::uint8_t(bytes[qsizetype(offset)]), 16).toUpper(), 2, QLatin1Char('0'))
                      .arg(std::uint8_t(bytes[qsizetype(offset)])));
        QTest::mouseClick(view, Qt::LeftButton, {}, at);
        EXPECT_EQ(window->Offset[0]->text(), QString::number(offset, 16).toUpper());
    }

    // More columns than fit: the row of columns scrolls across as one picture.
    map->MapWidth->setValue(40);
    map->MapScale->setValue(3);
    map->MapColumns->setValue(9);
    view->setTop(0);
    const MapFlow &flow = view->flow();
    ASSERT_GT(flow.contentWidth() * 3, view->width());
    EXPECT_TRUE(map->MapScrollAcross->isVisible());
    EXPECT_EQ(map->MapScrollAcross->maximum(), flow.contentWidth() - view->visibleAcross());
    const std::int64_t lastByte = view->visibleRows() * 40 - 1; // the last column's foot
    EXPECT_FALSE(view->rect().contains(view->byteRect(lastByte)));
    map->MapScrollAcross->setValue(map->MapScrollAcross->maximum());
    const QRect r = view->byteRect(lastByte);
    EXPECT_TRUE(view->rect().contains(r));
    EXPECT_EQ(view->offsetAt(r.center()), lastByte);
    EXPECT_TRUE(dialogs->messages.empty());
}

// Keys, "go to", the strip's mark and the range outline take all columns as
// one view.
TEST_F(DumpMapTest, NavigationAndOutlineWorkAcrossColumns)
{
    const QString path = write("dump.fls", QByteArray(256 * 1024, '\0'));
    dialogs->fileAnswers.push_back({path, {}});
    window->o_file[0]->trigger();
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    MapView *view = map->view();
    map->MapColumns->setValue(3);
    const MapFlow &flow = view->flow();
    ASSERT_EQ(flow.columns(), 3);
    const std::int64_t count = view->mapGeometry().bandCount();
    const std::int64_t shown = view->visibleRows();
    const auto stripMark = [&] { return map->strip()->shown(); };
    view->setFocus();

    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_EQ(view->top(), shown);
    EXPECT_EQ(stripMark(), std::make_pair(double(shown) / double(count), double(2 * shown) / double(count)));
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->top(), shown + 1);
    QTest::keyClick(view, Qt::Key_PageUp);
    EXPECT_EQ(view->top(), 1);
    EXPECT_EQ(map->MapScroll->value(), 1);
    // End: the file's last byte in the last column's last whole band.
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(view->top(), count - shown);
    EXPECT_EQ(stripMark().second, 1.0);
    const QRect end = view->byteRect(256 * 1024 - 1);
    EXPECT_EQ(end.bottom() / view->scale() / 8, flow.bandsPerColumn() - 1);
    EXPECT_EQ(end.right() / view->scale() + 1, flow.contentWidth());
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(view->top(), 0);

    // Go to an offset past the view: it comes into view, in whichever column.
    typeInto(map->MapGoto, QStringLiteral("8000"));
    QTest::keyClick(map->MapGoto, Qt::Key_Return);
    EXPECT_LE(view->top(), 0x8000 / 32);
    EXPECT_GT(view->top() + shown, 0x8000 / 32);
    EXPECT_TRUE(view->rect().contains(view->byteRect(0x8000)));

    // A range from the foot of the first column into the second: both parts
    // outlined, the bytes around it not.
    view->setTop(0);
    const std::int64_t foot = std::int64_t(flow.bandsPerColumn() - 1) * 32;
    typeInto(window->Offset[0], QString::number(foot + 20, 16));
    QTest::keyClick(window->Offset[0], Qt::Key_Return);
    typeInto(window->Offset[2], QStringLiteral("40")); // to the second column's second band
    for (const std::int64_t inside : {foot + 20, foot + 31, foot + 32, foot + 83})
        EXPECT_NE(pixelOf(map, inside, 3), White) << inside;
    for (const std::int64_t outside : {foot + 18, foot + 84, foot + 32 * 3}) // (the outline's pen covers a pixel of foot + 19)
        EXPECT_EQ(pixelOf(map, outside, 3), White) << outside;
    EXPECT_EQ(view->byteRect(foot + 32).top(), 0); // the second column's top
    EXPECT_TRUE(dialogs->messages.empty());
}

// A drag loads the bands of the column it began in, wherever the pointer goes.
TEST_F(DumpMapTest, DragStaysInTheColumnItBeganIn)
{
    const QString path = write("dump.fls", pattern(64 * 1024));
    prepare(*window, *dialogs, path, true, 2);
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    MapView *view = map->view();
    map->MapWidth->setValue(16);
    map->MapColumns->setValue(3);
    const int perColumn = view->flow().bandsPerColumn();
    ASSERT_GE(perColumn, 8);
    // From the second column's third band to the third column's sixth row.
    const std::int64_t from = (perColumn + 2) * 16 + 5;
    const std::int64_t over = (2 * perColumn + 5) * 16 + 9;
    QTest::mousePress(view, Qt::LeftButton, {}, view->byteRect(from).center());
    QTest::mouseMove(view, view->byteRect(from + 16).center());
    QTest::mouseMove(view, view->byteRect(over).center());
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->byteRect(over).center());
    // Bands perColumn + 2 to perColumn + 5: four bands of 16 bytes.
    const std::int64_t start = (perColumn + 2) * 16;
    EXPECT_EQ(offsetTexts(*window), (std::array<QString, 3>{QString::number(start, 16).toUpper(),
                                                             QString::number(start + 0x40, 16).toUpper(),
                                                             QStringLiteral("40")}));
    EXPECT_EQ(window->GSize[0]->text(), QStringLiteral("16"));
    EXPECT_EQ(window->GSize[1]->text(), QStringLiteral("32"));
    EXPECT_EQ(window->bufferText(), QString::fromLatin1(pattern(64 * 1024).mid(int(start), 0x40).toHex().toUpper()));
    EXPECT_TRUE(dialogs->messages.empty());
}

namespace {

// Waits for the map's search to end.
bool findDone(DumpMap *map)
{
    return QTest::qWaitFor([map] { return !map->finding() && !map->MapFindState->text().startsWith(QLatin1String("finding")); }, 20000);
}

} // namespace

// Ctrl+F, bytes, Enter: every place is marked in the map and the strip; F3,
// Shift+F3 and the buttons go round them, and the status line says which.
TEST_F(DumpMapTest, FindMarksEveryPlaceAndGoesRoundThem)
{
    QByteArray bytes(512 * 1024, '\0');
    const QByteArray logo = QByteArray::fromHex("183C7EFFFF7E3C18");
    const std::vector<std::int64_t> places{0x1F3, 0x2000, 0x7FFF0};
    for (const std::int64_t at : places)
        bytes.replace(int(at), logo.size(), logo);
    const QString path = write("dump.fls", bytes);
    dialogs->fileAnswers.push_back({path, {}});
    window->o_file[0]->trigger();
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    MapView *view = map->view();
    view->setTop(0x1000 / 32); // past the first place

    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(map->MapFind->hasFocus());
    QTest::keyClicks(map->MapFind, QStringLiteral("18 3c7E ff"));
    QTest::keyClick(map->MapFind, Qt::Key_Return);
    ASSERT_TRUE(findDone(map));
    EXPECT_EQ(map->foundPlaces(), places);
    EXPECT_EQ(map->foundCount(), 3);
    // The first place at or after the view's first byte is the current one.
    EXPECT_EQ(map->MapFindState->text(), QStringLiteral("2 of 3"));
    EXPECT_EQ(map->MapStatus->text(), QStringLiteral("Found 2 of 3 at offset 0x2000 = 8192"));
    EXPECT_TRUE(view->rect().contains(view->byteRect(0x2000)));
    // Marked: the set bits under a tint, the clear ones tinted.
    EXPECT_NE(pixelOf(map, 0x2000 + 1, 6), White);
    EXPECT_NE(pixelOf(map, 0x2000 + 1, 6), Black);
    EXPECT_EQ(pixelOf(map, 0x2000 + 9, 6), White);
    // In the strip, the slices of the three places.
    const std::vector<std::uint8_t> &marks = map->strip()->marks();
    ASSERT_FALSE(marks.empty());
    std::vector<std::size_t> marked;
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i])
            marked.push_back(i);
    std::vector<std::size_t> expected;
    for (const std::int64_t at : places)
        expected.push_back(std::size_t(at * std::int64_t(marks.size()) / bytes.size()));
    EXPECT_EQ(marked, expected);

    view->setFocus();
    const std::vector<std::tuple<std::function<void()>, const char *, std::int64_t>> steps{
        {[&] { QTest::keyClick(view, Qt::Key_F3); }, "3 of 3", 0x7FFF0},
        {[&] { QTest::keyClick(view, Qt::Key_F3); }, "1 of 3", 0x1F3}, // round to the first
        {[&] { QTest::keyClick(view, Qt::Key_F3, Qt::ShiftModifier); }, "3 of 3", 0x7FFF0},
        {[&] { QTest::mouseClick(map->MapFindPrevious, Qt::LeftButton); }, "2 of 3", 0x2000},
        {[&] { QTest::mouseClick(map->MapFindNext, Qt::LeftButton); }, "3 of 3", 0x7FFF0},
    };
    for (const auto &[step, state, at] : steps) {
        step();
        EXPECT_EQ(map->MapFindState->text(), QLatin1String(state));
        EXPECT_TRUE(map->MapStatus->text().startsWith(QStringLiteral("Found ") + QLatin1String(state))) << state;
        EXPECT_EQ(view->currentFound(), at);
        EXPECT_TRUE(view->rect().contains(view->byteRect(at))) << state;
    }

    // Nothing there: said so, no marks.
    typeInto(map->MapFind, QStringLiteral("183C7EFFFF7E3C1818"));
    QTest::keyClick(map->MapFind, Qt::Key_Return);
    ASSERT_TRUE(findDone(map));
    EXPECT_EQ(map->foundCount(), 0);
    EXPECT_EQ(map->MapFindState->text(), QStringLiteral("not found"));
    EXPECT_FALSE(std::any_of(map->strip()->marks().begin(), map->strip()->marks().end(), [](auto v) { return v != 0; }));
    EXPECT_TRUE(dialogs->messages.empty());

    // Bad bytes: a message, and the last search stays as it was.
    for (const char *bad : {"18 3", "0x18", "zz"}) {
        typeInto(map->MapFind, QLatin1String(bad));
        QTest::keyClick(map->MapFind, Qt::Key_Return);
        EXPECT_FALSE(map->finding());
        EXPECT_EQ(map->MapFindState->text(), QStringLiteral("not found")) << bad;
    }
    EXPECT_EQ(dialogs->messages.size(), 3u);
    EXPECT_EQ(contents(path), bytes); // and the file is only read
}

// An empty Find looks for the graph's bytes as "<" would write them, in the
// chosen layout.
TEST_F(DumpMapTest, EmptyFindLooksForTheGraphsBytesInEachLayout)
{
    QRandomGenerator g(17);
    for (std::size_t layout = 0; layout < AllLayouts.size(); ++layout) {
        SCOPED_TRACE(LayoutName(AllLayouts[layout]).toStdString());
        window = std::make_unique<MainWindow>(dialogs);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->o_layout[layout]->trigger();
        // A 12 x 16 picture of random ink, in the layout, twice in the file.
        InkPicture ink(12, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 12; ++x)
                ink.set(x, y, g.bounded(2) != 0);
        const QByteArray picture = PictureToBytes(QByteArray(int(LayoutByteCount(AllLayouts[layout], 12, 16)), '\0'),
                                                  {AllLayouts[layout], false}, ink);
        QByteArray bytes(64 * 1024, char(0x11));
        bytes.replace(0x300, picture.size(), picture);
        bytes.replace(0x9001, picture.size(), picture);
        const QString path = write("dump.fls", bytes);
        prepare(*window, *dialogs, path, true, 2); // Start 300 hex
        window->AutoHoleBuffer->setChecked(true); // the graph shows what L loads
        typeInto(window->GSize[0], QStringLiteral("12"));
        typeInto(window->GSize[1], QStringLiteral("16"));
        QTest::keyClick(window->Offset[0], Qt::Key_Return); // Start fixed, so Length can be typed
        typeInto(window->Offset[2], QString::number(picture.size(), 16));
        ASSERT_EQ(window->Offset[2]->text(), QString::number(picture.size(), 16).toUpper());
        QTest::mouseClick(window->FileC[0], Qt::LeftButton);
        // The graph's bytes, not the box's: the box emptied, the graph kept.
        QTest::mouseClick(window->AutoHoleBuffer, Qt::LeftButton);
        ASSERT_FALSE(window->AutoHoleBuffer->isChecked());
        window->Buffer->setFocus();
        QTest::keyClick(window->Buffer, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window->Buffer, Qt::Key_Delete);
        ASSERT_EQ(window->bufferText(), QString());
        ASSERT_FALSE(setCells(window->pixelGrid()).empty());
        DumpMap *map = openMap();
        ASSERT_NE(map, nullptr);
        map->MapFind->clear();
        QTest::keyClick(map->MapFind, Qt::Key_Return);
        ASSERT_TRUE(findDone(map));
        EXPECT_EQ(map->foundPlaces(), (std::vector<std::int64_t>{0x300, 0x9001}));
        EXPECT_TRUE(dialogs->messages.empty());
    }
}

// Stop ends a search; what was found so far stays marked.
TEST_F(DumpMapTest, StopEndsTheSearch)
{
    QByteArray bytes(64 << 20, char(0x11));
    bytes.replace(5, 2, QByteArray::fromHex("ABCD"));
    const QString path = write("dump.fls", bytes);
    dialogs->fileAnswers.push_back({path, {}});
    window->o_file[0]->trigger();
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    map->cancelScan();
    typeInto(map->MapFind, QStringLiteral("ABCD"));
    QTest::keyClick(map->MapFind, Qt::Key_Return);
    EXPECT_TRUE(map->MapFindStop->isEnabled());
    QTest::mouseClick(map->MapFindStop, Qt::LeftButton);
    ASSERT_TRUE(findDone(map));
    EXPECT_FALSE(map->MapFindStop->isEnabled());
    // Stopped before its end (the one place may or may not have been
    // reached by then).
    const QString state = map->MapFindState->text();
    EXPECT_TRUE(state == QStringLiteral("stopped; none found so far") || state == QStringLiteral("stopped; so far 1 of 1"))
        << state.toStdString();
    EXPECT_EQ(map->foundPlaces(), state.endsWith(QLatin1String("1 of 1")) ? std::vector<std::int64_t>{5}
                                                                          : std::vector<std::int64_t>{});
}

// A described layout: the map's bands are the codec's pictures of their
// bytes (sharp-memory: an address byte, two bytes of pixels and a trailer
// a row), and a drag over two bands loads them as the graph shows them.
TEST_F(DumpMapTest, DescribedLayoutShowsAndLoadsWhatTheGraphShows)
{
    const QByteArray bytes = pattern(2048);
    const QString path = write("dump.fls", bytes);
    prepare(*window, *dialogs, path, true, 2);
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);
    MapView *view = map->view();
    map->MapWidth->setValue(16);
    map->MapColumns->setValue(1);
    const LayoutDescription sharp = *ParseLayoutDescription(u"sharp-memory").description;
    window->setLayoutDescription(sharp);
    EXPECT_EQ(view->shape().bandRows(), 8);
    EXPECT_EQ(view->shape().bandBytes(), 32);
    EXPECT_TRUE(map->MapStatus->text().endsWith(QStringLiteral("(sharp-memory, 8 rows a band)")))
        << map->MapStatus->text().toStdString();
    EXPECT_EQ(map->MapPhase->maximum(), 31);

    const auto mapCells = [&](int bands) {
        view->setRange(std::nullopt, 0);
        const QImage shot = view->grab().toImage();
        const int s = view->scale();
        Cells cells;
        for (int y = 0; y < 8 * bands; ++y)
            for (int x = 0; x < 16; ++x)
                if (shot.pixel(x * s + s / 2, y * s + s / 2) == Black)
                    cells.insert({x, y});
        return cells;
    };
    const BitPicture expected = DescribedBytesToBits(bytes.first(64), sharp, 16, 16);
    Cells codec;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (expected.at(x, y))
                codec.insert({x, y});
    ASSERT_FALSE(codec.empty());
    EXPECT_EQ(mapCells(2), codec);
    // The byte under a pixel: row 1's address byte is byte 4, its pixels 5 and 6.
    EXPECT_EQ(view->byteRect(5), QRect(0, view->scale(), 8 * view->scale(), view->scale()));
    EXPECT_TRUE(view->byteRect(4).isEmpty());

    QTest::mousePress(view, Qt::LeftButton, {}, view->byteRect(32 + 5).center());
    QTest::mouseMove(view, view->byteRect(64 + 30).center());
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->byteRect(64 + 30).center());
    EXPECT_EQ(offsetTexts(*window), (std::array<QString, 3>{"20", "60", "40"}));
    EXPECT_EQ(window->GSize[0]->text(), QStringLiteral("16"));
    EXPECT_EQ(window->GSize[1]->text(), QStringLiteral("16"));
    view->setTop(1);
    EXPECT_EQ(setCells(window->pixelGrid()), mapCells(2));
    EXPECT_FALSE(setCells(window->pixelGrid()).empty());
    EXPECT_TRUE(dialogs->messages.empty());
}

// "Guess..." proposes what the project's guess makes of the loaded range,
// best first, and one click applies a proposal: the layout, and its width
// to the graph's fields and the map.
TEST_F(DumpMapTest, GuessOffersTheGuessesOfTheLoadedRangeAndAppliesOne)
{
    // A 64 x 32 picture of a ring kept as rows, planted in random bytes.
    BitPicture ring(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const int dx = x - 32, dy = 2 * (y - 16);
            const int r2 = dx * dx + dy * dy;
            ring.set(x, y, r2 < 28 * 28 && r2 > 16 * 16);
        }
    const LayoutDescription rows = DescriptionOf(Layout::Rows);
    QByteArray bytes(0x4000, '\0');
    QRandomGenerator g(11);
    for (char &b : bytes)
        b = char(g.bounded(256));
    bytes.replace(0x300, 256, BitsToDescribedBytes(QByteArray(256, '\0'), rows, ring));
    const QString path = write("dump.fls", bytes);
    const auto openedMenu = [] {
        QMenu *menu = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        }));
        return menu;
    };
    const auto proposals = [](const QMenu *menu) {
        QStringList texts;
        for (const QAction *a : menu->actions())
            texts << a->text();
        return texts;
    };
    const auto proposalTexts = [](const std::vector<LayoutGuess> &guesses) {
        QStringList texts;
        for (const LayoutGuess &guess : guesses)
            texts << QStringLiteral("%1, %2 x %3 (score %4)")
                         .arg(LayoutDescriptionText(guess.layout))
                         .arg(guess.width)
                         .arg(guess.height)
                         .arg(guess.score, 0, 'f', 2);
        return texts;
    };

    // Nothing loaded yet: the 4 KiB around the byte under the pointer.
    {
        dialogs->fileAnswers.push_back({path, {}});
        window->o_file[0]->trigger();
        DumpMap *map = openMap();
        ASSERT_NE(map, nullptr);
        map->view()->showOffset(0x2300);
        QApplication::processEvents(); // the view's scroll and the status it shows
        const QPoint at = map->view()->byteRect(0x2300).center();
        QMouseEvent move(QEvent::MouseMove, QPointF(at), map->view()->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::NoButton, {});
        QCoreApplication::sendEvent(map->view(), &move);
        ASSERT_TRUE(map->MapStatus->text().contains(QStringLiteral("0x2300"))) << map->MapStatus->text().toStdString();
        QTest::mouseClick(map->MapGuess, Qt::LeftButton);
        QMenu *menu = openedMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), "Layouts of the bytes around 0x2300");
        EXPECT_EQ(proposals(menu), proposalTexts(GuessLayouts(bytes.mid(0x2300 - 2048, 4096), 5)));
        QTest::keyClick(menu, Qt::Key_Escape);
        map->close();
    }

    prepare(*window, *dialogs, path, true, 0); // Start fixed: Length can be typed
    typeInto(window->Offset[2], QStringLiteral("100"));
    QTest::keyClick(window->Offset[2], Qt::Key_Return);
    QTest::mouseClick(window->FileC[0], Qt::LeftButton);
    ASSERT_EQ(window->bufferText(), QString::fromLatin1(bytes.mid(0x300, 256).toHex().toUpper()));
    DumpMap *map = openMap();
    ASSERT_NE(map, nullptr);

    const std::vector<LayoutGuess> guesses = GuessLayouts(bytes.mid(0x300, 256), 5);
    ASSERT_GE(guesses.size(), 2u);
    QTest::mouseClick(map->MapGuess, Qt::LeftButton);
    QMenu *menu = openedMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "MapGuessMenu");
    EXPECT_EQ(menu->title(), "Layouts of the loaded range");
    EXPECT_EQ(proposals(menu), proposalTexts(guesses));

    const LayoutGuess &second = guesses[1];
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[1]).center());
    QApplication::processEvents();
    EXPECT_EQ(window->layoutDescription(), second.layout);
    EXPECT_EQ(window->GSize[0]->text(), QString::number(std::min(second.width, 96)));
    EXPECT_EQ(map->MapWidth->value(), second.width);
    EXPECT_TRUE(dialogs->messages.empty());
}
