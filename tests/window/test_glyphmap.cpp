#include "windowtest.h"

#include "a11ylistener.h"

#include "app/dumpmap.h"
#include "graph/layoutcodec.h"
#include "support/files.h"
#include "text/buffertext.h"
#include "widgets/glyphmapview.h"
#include "widgets/mapstrip.h"
#include "widgets/mapview.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWheelEvent>

namespace {

// An 8 x 8 font stored a row a byte, the leftmost pixel in the top bit, from
// ' ' on; each glyph after a one-byte header, so nine bytes apart. 'A' and
// 'I' have their shapes, the others are made up.
constexpr int FontAt = 0x101;
constexpr int Stride = 9;
const QByteArray GlyphA = QByteArray::fromHex("183C66667E666600");

QByteArray fontDump()
{
    QRandomGenerator random(7);
    QByteArray dump(FontAt + 96 * Stride + 300, '\0');
    for (char &b : dump)
        b = char(random.bounded(256));
    for (int i = 0; i < 96; ++i) {
        const int code = 32 + i;
        QByteArray glyph = code == 'A' ? GlyphA : code == 'I' ? QByteArray::fromHex("3C18181818183C00") : QByteArray(8, char(code));
        dump.replace(FontAt + i * Stride, 8, glyph);
        dump[FontAt + i * Stride + 8] = char(8); // the next glyph's header
    }
    return dump;
}

void setField(QSpinBox *field, int value)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QString::number(value));
    QTest::keyClick(field, Qt::Key_Tab);
}

class GlyphMapTest : public WindowTest {
protected:
    void SetUp() override
    {
        QSettings(QStringLiteral("Quillbit"), QStringLiteral("Quillbit")).clear();
        WindowTest::SetUp();
        path = dir.filePath(QStringLiteral("font.fls"));
        store(path, fontDump());
        dialogs->fileAnswers.push_back({path, {}});
        window->o_file[0]->trigger();
        window->o_layout[2]->trigger(); // rows
        window->AutoHoleBuffer->setChecked(true); // the graph shows what "L" loads
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_M, Qt::ControlModifier);
        map = window->dumpMap();
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(map));
        map->MapScale->setValue(2);
        // A user ticks "Glyphs" and types the table's fields.
        QTest::mouseClick(map->MapGlyphs, Qt::LeftButton);
        setField(map->MapGlyphStride, Stride);
        setField(map->MapFirstChar, 32);
        setField(map->MapPhase, FontAt);
        view = map->glyphView();
    }
    void TearDown() override { QSettings(QStringLiteral("Quillbit"), QStringLiteral("Quillbit")).clear(); }

    // The pointer moved over the view, through the map's own window.
    void pointAt(QPoint at) const { QTest::mouseMove(map->windowHandle(), view->mapTo(map, at)); }

    QRgb pixelOf(std::int64_t glyph, int x, int y) const
    {
        const QRect r = view->glyphRect(glyph);
        const int s = view->glyphGeometry().scale();
        return view->grab().toImage().pixel(r.left() + x * s + s / 2, r.top() + y * s + s / 2);
    }

    QTemporaryDir dir;
    QString path;
    DumpMap *map = nullptr;
    GlyphMapView *view = nullptr;
};

} // namespace

TEST_F(GlyphMapTest, SwitchShowsTheTableWithNamedFields)
{
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(map->view()->isVisible());
    const std::pair<const char *, const char *> names[] = {
        {"MapGlyphs", "Glyphs"},           {"MapGlyphWidth", "Glyph width"}, {"MapGlyphHeight", "Glyph height"},
        {"MapGlyphsPerRow", "Glyphs per row"}, {"MapGlyphStride", "Stride"}, {"MapGlyphCount", "Count"}, {"MapFirstChar", "First character"},
        {"MapGlyphView", "Glyph table"},   {"MapGlyphScroll", "Position in the glyph table"},
        {"MapGlyphScrollAcross", "Position across the glyph table"},
    };
    for (const auto &[name, spoken] : names) {
        auto *w = map->findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(w, nullptr) << name;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->text(QAccessible::Name), QLatin1String(spoken)) << name;
    }
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(view);
    EXPECT_EQ(a->role(), QAccessible::Graphic);
    EXPECT_TRUE(a->text(QAccessible::Description).startsWith(QLatin1String("Glyph rows 0 to "))) << a->text(QAccessible::Description).toStdString();

    // The 'A' (glyph 33) as the font draws it, cells apart by a separator.
    const char *const rows[] = {"...##...", "..####..", ".##..##.", ".##..##.", ".######.", ".##..##.", ".##..##.", "........"};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(qGray(pixelOf(33, x, y)) < 128, rows[y][x] == '#') << x << ", " << y;
    EXPECT_EQ(view->glyphRect(34).left() - view->glyphRect(33).right(), 2); // one separator pixel between

    // Switched off, the map is back as it was.
    QTest::mouseClick(map->MapGlyphs, Qt::LeftButton);
    EXPECT_TRUE(map->view()->isVisible());
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(map->MapPhase->maximum(), map->view()->shape().bandBytes() - 1);
}

TEST_F(GlyphMapTest, PointerNamesTheGlyphAndAClickLoadsIt)
{
    pointAt(view->glyphRect(33).center());
    EXPECT_EQ(map->MapStatus->text(), QStringLiteral("Glyph 33 at 0x%1 = %2, character 0x41 'A'")
                                          .arg(QString::number(FontAt + 33 * Stride, 16).toUpper())
                                          .arg(FontAt + 33 * Stride));
    // On the separator no glyph is named.
    pointAt(QPoint(view->glyphRect(33).right() + 1, view->glyphRect(33).center().y()));
    EXPECT_TRUE(map->MapStatus->text().startsWith(QLatin1String("Glyph rows"))) << map->MapStatus->text().toStdString();

    QTest::mouseClick(view, Qt::LeftButton, {}, view->glyphRect(33).center());
    ASSERT_TRUE(dialogs->messages.empty());
    // The glyph under the pointer stays named after the click loads it.
    EXPECT_TRUE(map->MapStatus->text().startsWith(QLatin1String("Glyph 33 at 0x"))) << map->MapStatus->text().toStdString();
    EXPECT_EQ(window->Offset[0]->text(), QString::number(FontAt + 33 * Stride, 16).toUpper());
    EXPECT_EQ(window->Offset[2]->text(), QStringLiteral("8"));
    EXPECT_EQ(window->GSize[0]->text(), QStringLiteral("8"));
    EXPECT_EQ(window->GSize[1]->text(), QStringLiteral("8"));
    EXPECT_EQ(window->bufferText(), BytesToBufferText(GlyphA));
    EXPECT_TRUE(window->pixelGrid().at(3, 0));
    EXPECT_FALSE(window->pixelGrid().at(0, 0));

    // Edited in the graph, "<" and "S" write it back, and the map follows.
    window->pixelGrid().set(0, 7, true);
    QTest::mouseClick(window->MakeBuffer, Qt::LeftButton);
    QTest::mouseClick(window->FileC[1], Qt::LeftButton);
    ASSERT_TRUE(dialogs->messages.empty()) << dialogs->messages.front().text.toStdString();
    QByteArray expected = fontDump();
    expected[FontAt + 33 * Stride + 7] = char(0x80);
    EXPECT_EQ(contents(path).toHex(), expected.toHex());
    ASSERT_TRUE(QTest::qWaitFor([&] { return qGray(pixelOf(33, 0, 7)) < 128; }, 5000));
}

TEST_F(GlyphMapTest, PagesWheelAndGoToMoveByRowsOfGlyphs)
{
    setField(map->MapGlyphsPerRow, 4);
    setField(map->MapColumns, 1);
    map->resize(600, 300);
    QCoreApplication::processEvents();
    const std::int64_t visible = view->visibleRows();
    ASSERT_LT(visible, view->glyphGeometry().rowCount() - 2);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_EQ(view->top(), visible);
    QTest::keyClick(view, Qt::Key_PageUp);
    EXPECT_EQ(view->top(), 0);
    QWheelEvent notch(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &notch);
    EXPECT_EQ(view->top(), 3);

    // "#index" and an offset, each bringing its glyph into view.
    QTest::keyClick(view, Qt::Key_Home);
    map->MapGoto->setFocus();
    QTest::keyClicks(map->MapGoto, QStringLiteral("#94"));
    QTest::keyClick(map->MapGoto, Qt::Key_Return);
    EXPECT_FALSE(view->glyphRect(94).isEmpty());
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(map->MapGoto, Qt::Key_A, Qt::ControlModifier);
    // Hexadecimal, as the offset fields are: the header byte after glyph 80.
    QTest::keyClicks(map->MapGoto, QString::number(FontAt + 80 * Stride + 8, 16));
    QTest::keyClick(map->MapGoto, Qt::Key_Return);
    EXPECT_FALSE(view->glyphRect(80).isEmpty());
    EXPECT_TRUE(dialogs->messages.empty());
    for (const char *bad : {"#200", "#x", "100"}) { // past the last glyph; no number; before the table
        QTest::keyClick(map->MapGoto, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(map->MapGoto, QLatin1String(bad));
        QTest::keyClick(map->MapGoto, Qt::Key_Return);
    }
    EXPECT_EQ(dialogs->messages.size(), 3u);

    // Right moves the table's start a byte on.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(map->MapPhase->value(), FontAt + 1);
    EXPECT_EQ(view->glyphGeometry().start(), FontAt + 1);
}

TEST_F(GlyphMapTest, ScrollStepsShowWhatAWholePaintShows)
{
  // One column, and two, where each column moves on its own.
  for (const auto &[columns, perRow] : {std::pair{1, 3}, std::pair{2, 2}}) {
    SCOPED_TRACE(columns);
    setField(map->MapGlyphsPerRow, perRow);
    setField(map->MapColumns, columns);
    map->resize(600, 300);
    QTest::keyClick(view, Qt::Key_Home);
    window->Offset[0]->setFocus();
    QTest::keyClick(window->Offset[0], Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(window->Offset[0], QString::number(FontAt + 9 * Stride, 16));
    QTest::keyClick(window->Offset[0], Qt::Key_Return);
    view->setFocus();
    QCoreApplication::processEvents();
    // What the screen shows after each step against a paint of the whole
    // view: the moved part and the newly painted rows must join, outline and all.
    const auto onScreen = [&] {
        const QPoint at = view->mapTo(map, QPoint(0, 0));
        return map->screen()->grabWindow(map->winId(), at.x(), at.y(), view->width(), view->height()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const std::vector<std::pair<Qt::Key, const char *>> steps{
        {Qt::Key_Down, "one row down"}, {Qt::Key_Down, "another"}, {Qt::Key_Up, "one up"},
        {Qt::Key_PageDown, "a page down"}, {Qt::Key_Down, "and on"}};
    for (const auto &[key, name] : steps) {
        const std::int64_t before = view->top();
        QTest::keyClick(view, key);
        ASSERT_NE(view->top(), before) << name;
        QCoreApplication::processEvents();
        EXPECT_EQ(onScreen(), view->grab().toImage().convertToFormat(QImage::Format_RGB32)) << name;
    }
  }
}

TEST_F(GlyphMapTest, RowsFlowInColumnsAndEachAnswersPointerClickAndGoTo)
{
    setField(map->MapGlyphsPerRow, 4);
    setField(map->MapScale, 4);
    map->resize(760, 300);
    QCoreApplication::processEvents();
    const MapFlow &flow = view->glyphFlow().flow();
    ASSERT_GE(flow.columns(), 3); // "auto": as many as fit
    const int perColumn = flow.bandsPerColumn();
    const std::int64_t perColumnGlyphs = std::int64_t(perColumn) * 4;
    ASSERT_LT(view->visibleRows(), view->glyphGeometry().rowCount()); // more than the view holds
    EXPECT_TRUE(map->MapColumns->isEnabled());

    // Pointer to glyph and back in each column: the column's first glyph, one
    // inside and its last, each named under its own pixels; in the gap none.
    for (int c = 0; c < flow.columns(); ++c) {
        const std::int64_t head = c * perColumnGlyphs;
        for (const std::int64_t g : {head, head + 5, head + perColumnGlyphs - 1}) {
            const QRect r = view->glyphRect(g);
            ASSERT_FALSE(r.isEmpty()) << c << " " << g;
            EXPECT_TRUE(view->rect().contains(r)) << c << " " << g;
            pointAt(r.center());
            EXPECT_TRUE(map->MapStatus->text().startsWith(QStringLiteral("Glyph %1 at 0x").arg(g)))
                << c << " " << map->MapStatus->text().toStdString();
        }
        // The column's first glyph heads it: top left of the column.
        EXPECT_EQ(view->glyphRect(head).top(), 0) << c;
        if (c > 0) {
            EXPECT_GT(view->glyphRect(head).left(), view->glyphRect(head - 1).right() + 4) << c; // a gap between
            EXPECT_EQ(view->glyphRect(head - 1).top(), (perColumn - 1) * view->glyphGeometry().cellHeight()) << c;
            pointAt(QPoint(view->glyphRect(head).left() - 3, view->glyphRect(head).center().y()));
            EXPECT_TRUE(map->MapStatus->text().startsWith(QLatin1String("Glyph rows"))) << map->MapStatus->text().toStdString();
        }
    }
    EXPECT_TRUE(view->glyphRect(std::int64_t(flow.columns()) * perColumnGlyphs + 4).isEmpty()); // below the view's foot

    // A click in the second column loads that glyph.
    const std::int64_t picked = perColumnGlyphs + 6;
    QTest::mouseClick(view, Qt::LeftButton, {}, view->glyphRect(picked).center());
    ASSERT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(window->Offset[0]->text(), QString::number(FontAt + picked * Stride, 16).toUpper());
    EXPECT_EQ(window->bufferText(), BytesToBufferText(fontDump().mid(FontAt + int(picked) * Stride, 8)));
    // The strip marks the rows of all columns as in view.
    const std::int64_t rows = view->glyphGeometry().rowCount();
    EXPECT_DOUBLE_EQ(map->strip()->shown().second, double(view->visibleRows()) / double(rows));

    // Keys move by the rows of all columns; "go to" brings a glyph into view.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_EQ(view->top(), std::min(view->visibleRows(), view->lastTop()));
    QTest::keyClick(view, Qt::Key_Home);
    setField(map->MapColumns, 2);
    EXPECT_EQ(flow.columns(), 2);
    map->MapGoto->setFocus();
    QTest::keyClicks(map->MapGoto, QStringLiteral("#120"));
    QTest::keyClick(map->MapGoto, Qt::Key_Return);
    const QRect shown = view->glyphRect(120);
    ASSERT_FALSE(shown.isEmpty());
    pointAt(shown.center());
    EXPECT_TRUE(map->MapStatus->text().startsWith(QLatin1String("Glyph 120 at 0x"))) << map->MapStatus->text().toStdString();

    // More columns than fit: the view moves across to a glyph far right, and
    // the pointer still names it.
    setField(map->MapColumns, 9);
    ASSERT_GT(flow.contentWidth(), view->width());
    EXPECT_TRUE(map->MapGlyphScrollAcross->isVisible());
    map->MapGoto->setFocus();
    QTest::keyClick(map->MapGoto, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(map->MapGoto, QStringLiteral("#125"));
    QTest::keyClick(map->MapGoto, Qt::Key_Return);
    EXPECT_GT(view->left(), 0);
    EXPECT_EQ(map->MapGlyphScrollAcross->value(), view->left());
    const QRect far = view->glyphRect(125);
    ASSERT_TRUE(view->rect().contains(far));
    pointAt(far.center());
    EXPECT_TRUE(map->MapStatus->text().startsWith(QLatin1String("Glyph 125 at 0x"))) << map->MapStatus->text().toStdString();
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(GlyphMapTest, KeyboardCursorNamesItsGlyphAndEnterLoadsIt)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(a, nullptr);
    A11yListener listener;
    map->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(map));
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->hasFocus(); }));
    const int perRow = view->glyphGeometry().table().perRow;
    // From the first glyph in view a glyph across and a row down; the
    // screen reader hears each glyph named by its index, place and character.
    const std::pair<Qt::Key, std::int64_t> moves[] = {
        {Qt::Key_Right, 0}, {Qt::Key_Down, perRow}, {Qt::Key_Right, perRow + 1}, {Qt::Key_Down, 2 * perRow + 1}};
    for (const auto &[key, glyph] : moves) {
        QTest::keyClick(view, key, Qt::ControlModifier);
        EXPECT_EQ(view->mark(), glyph);
        const std::int64_t at = FontAt + glyph * Stride;
        const char32_t code = char32_t(32 + glyph);
        const QString words = QStringLiteral("Glyph %1 at 0x%2 = %3, character 0x%4 '%5'")
                                  .arg(glyph)
                                  .arg(QString::number(at, 16).toUpper())
                                  .arg(at)
                                  .arg(QString::number(code, 16).toUpper(), QString::fromUcs4(&code, 1));
        EXPECT_EQ(a->child(0)->text(QAccessible::Name), words);
        EXPECT_EQ(A11yListener::lastChildName(QAccessible::Focus, view), words);
        EXPECT_TRUE(view->rect().contains(view->glyphRect(glyph)));
    }
    ASSERT_EQ(perRow * 2 + 1, 33) << "the 'A'";
    // Ctrl+Left and Ctrl+Up at the table's first glyph stay there.
    QTest::keyClick(view, Qt::Key_Home);
    view->showGlyph(0);
    QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(view->mark(), 0);
    // Enter loads the cursor's glyph as a click does.
    view->showGlyph(33);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(window->Offset[0]->text(), QString::number(FontAt + 33 * Stride, 16).toUpper());
    EXPECT_EQ(window->bufferText(), BytesToBufferText(GlyphA));
}

// In a described layout every glyph is a picture in it: turned half round,
// 'A' shows upside down in the map, and a click loads it so in the graph.
TEST_F(GlyphMapTest, GlyphsFollowADescribedLayout)
{
    const LayoutDescription turned = *ParseLayoutDescription(u"rows,rot=180").description;
    window->setLayoutDescription(turned);
    EXPECT_EQ(view->glyphGeometry().layout(), turned);
    EXPECT_EQ(view->glyphGeometry().stride(), Stride);
    const BitPicture a = DescribedBytesToBits(GlyphA, turned, 8, 8);
    int ink = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(qGray(pixelOf(33, x, y)) < 128, a.at(x, y)) << x << ", " << y;
            ink += a.at(x, y);
        }
    EXPECT_GT(ink, 0);
    EXPECT_NE(a, DescribedBytesToBits(GlyphA, DescriptionOf(Layout::Rows), 8, 8)) << "the turn shows";

    QTest::mouseClick(view, Qt::LeftButton, {}, view->glyphRect(33).center());
    ASSERT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(window->bufferText(), BytesToBufferText(GlyphA));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(window->pixelGrid().at(x, y), a.at(x, y)) << x << ", " << y;
}
