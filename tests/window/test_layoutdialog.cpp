#include "windowtest.h"

#include "graph/layoutcodec.h"
#include "support/files.h"
#include "widgets/graphcanvas.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolTip>

#include "dialogs/layoutdialog.h"

namespace {

void forgetSettings()
{
    QSettings(QStringLiteral("Quillbit"), QStringLiteral("Quillbit")).clear();
}

LayoutDescription described(const QString &text)
{
    const LayoutParse parse = ParseLayoutDescription(text);
    EXPECT_TRUE(parse.description) << parse.error.toStdString();
    return parse.description.value_or(LayoutDescription{});
}

class LayoutDialogTest : public WindowTest {
protected:
    void SetUp() override
    {
        forgetSettings();
        WindowTest::SetUp();
    }
    void TearDown() override { forgetSettings(); }

    // "View: > Layout..." with the mouse; the dialog it opens.
    LayoutDialog *openDialog()
    {
        QMenu *view = window->o_viewm;
        QMenuBar *bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(view->menuAction()).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }));
        QTest::mouseClick(view, Qt::LeftButton, {}, view->actionGeometry(window->o_layoutdialog).center());
        LayoutDialog *dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            dialog = window->findChild<LayoutDialog *>(QStringLiteral("LayoutDialog"));
            return dialog && dialog->isVisible();
        }));
        return dialog;
    }
    template <class T> static T *part(LayoutDialog *dialog, const char *name)
    {
        T *found = dialog->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void clickPreset(LayoutDialog *dialog, const char *name)
    {
        auto *list = part<QListWidget>(dialog, "LayoutPresets");
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QString::fromLatin1(name) + " - ")) {
                list->scrollToItem(list->item(i));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
                return;
            }
        ADD_FAILURE() << "no preset " << name;
    }
    static void typeLine(LayoutDialog *dialog, const QString &text)
    {
        auto *line = part<QLineEdit>(dialog, "LayoutText");
        line->setFocus();
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, text);
    }
    static void typeInto(QLineEdit *field, const QString &text)
    {
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
    void clickOk(LayoutDialog *dialog)
    {
        QTest::mouseClick(part<QPushButton>(dialog, "LayoutOk"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->findChild<LayoutDialog *>(); }));
    }
    QString tipAt(int x, int y)
    {
        const QPoint at = window->Graf->cellRect(x, y).center();
        QHelpEvent help(QEvent::ToolTip, at, window->Graf->mapToGlobal(at));
        QApplication::sendEvent(window->Graf, &help);
        return QToolTip::text();
    }
    bool anyLayoutEntryChecked() const
    {
        for (QAction *a : window->o_layout)
            if (a->isChecked())
                return true;
        return false;
    }
};

} // namespace

// st7920 chosen in the dialog: "L" shows what the codec (the export's) makes
// of the range, "<" and "S" of the unchanged picture write back the very
// same bytes, and one cell edited changes the one bit the cell's tool tip
// names, inside the range; no byte outside it changes.
TEST_F(LayoutDialogTest, St7920DrivesLoadEncodeSaveAndTheCellsByte)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lcd.bin"));
    const QByteArray dump = storeRandomBytes(path, 0x400);
    dialogs->fileAnswers.push_back({path, {}});
    window->o_file[0]->trigger();

    const LayoutDescription st7920 = described(QStringLiteral("st7920"));
    const int w = 32, h = 16;
    const std::int64_t count = DescribedByteCount(st7920, w, h);
    ASSERT_EQ(count, 64); // eight memory rows of 64 pixels
    typeInto(window->GSize[0], QString::number(w));
    typeInto(window->GSize[1], QString::number(h));
    QLineEdit *start = window->Offset[0];
    typeInto(start, QStringLiteral("100"));
    QTest::keyClick(start, Qt::Key_Return); // Start fixed, so Length can be typed
    typeInto(window->Offset[2], QString::number(count, 16));

    LayoutDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    clickPreset(dialog, "st7920");
    EXPECT_EQ(part<QLineEdit>(dialog, "LayoutText")->text(), "st7920");
    EXPECT_EQ(part<QComboBox>(dialog, "LayoutBase")->currentData().toInt(), int(LayoutBase::Rows));
    EXPECT_EQ(part<QComboBox>(dialog, "LayoutWord")->currentText().left(3), "2be");
    EXPECT_TRUE(part<QCheckBox>(dialog, "LayoutFold")->isChecked());
    clickOk(dialog);
    EXPECT_EQ(window->layoutDescription(), st7920);
    EXPECT_FALSE(anyLayoutEntryChecked()) << "st7920 is none of the five";

    QTest::mouseClick(window->AutoHoleBuffer, Qt::LeftButton);
    ASSERT_TRUE(window->AutoHoleBuffer->isChecked());
    QTest::mouseClick(window->FileC[0], Qt::LeftButton);
    const QByteArray range = dump.mid(0x100, qsizetype(count));
    const BitPicture expected = DescribedBytesToBits(range, st7920, w, h);
    int ink = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(window->pixelGrid().at(x, y), expected.at(x, y)) << x << "," << y;
            ink += expected.at(x, y);
        }
    ASSERT_GT(ink, 0);
    // "Copy as C array" names the picture by the description.
    window->o_copyc->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().section(u'\n', 0, 0),
              "// offset 0x100, 64 bytes, 32 x 16, layout st7920");

    // "<" and "S" of the picture as loaded: the file as it was.
    QTest::mouseClick(window->MakeBuffer, Qt::LeftButton);
    QTest::mouseClick(window->FileC[1], Qt::LeftButton);
    EXPECT_EQ(contents(path), dump);

    // A cell of the lower half, which st7920 keeps right of the upper half.
    QTest::mouseClick(window->AutoHoleBuffer, Qt::LeftButton);
    const int cx = 5, cy = 12;
    const bool was = window->pixelGrid().at(cx, cy);
    const QString tip = tipAt(cx, cy);
    QTest::mouseClick(window->Graf, was ? Qt::RightButton : Qt::LeftButton, {},
                      window->Graf->cellRect(cx, cy).center());
    ASSERT_NE(window->pixelGrid().at(cx, cy), was);
    QTest::mouseClick(window->MakeBuffer, Qt::LeftButton);
    QTest::mouseClick(window->FileC[1], Qt::LeftButton);
    EXPECT_TRUE(dialogs->messages.empty());
    const QByteArray written = contents(path);
    ASSERT_EQ(written.size(), dump.size());
    std::vector<std::pair<int, int>> changed; // byte, bit
    for (int i = 0; i < dump.size(); ++i)
        for (int b = 0; b < 8; ++b)
            if (((written[i] ^ dump[i]) >> b) & 1)
                changed.push_back({i, b});
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_GE(changed[0].first, 0x100);
    EXPECT_LT(changed[0].first, 0x100 + count);
    EXPECT_EQ(tip, QStringLiteral("Offset: %1\nValue: %2\nBit: %3")
                       .arg(QString::number(changed[0].first, 16).toUpper())
                       .arg(QString::number(std::uint8_t(dump[changed[0].first]), 16).toUpper().rightJustified(2, u'0'))
                       .arg(changed[0].second));
    BitPicture edited = expected;
    edited.set(cx, cy, !was);
    EXPECT_EQ(written.mid(0x100, qsizetype(count)), BitsToDescribedBytes(range, st7920, edited));
}

// The line and the parts follow each other; a line that cannot be read
// names its wrong part, cannot be accepted and changes nothing.
TEST_F(LayoutDialogTest, LineAndPartsStayInStepAndAWrongLineNamesItsPart)
{
    window->setBufferText(QStringLiteral("3C42404E42423C00"));
    LayoutDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    auto *line = part<QLineEdit>(dialog, "LayoutText");
    auto *base = part<QComboBox>(dialog, "LayoutBase");
    auto *word = part<QComboBox>(dialog, "LayoutWord");
    auto *bits = part<QSpinBox>(dialog, "LayoutBits");
    auto *invert = part<QCheckBox>(dialog, "LayoutInvert");
    auto *presets = part<QListWidget>(dialog, "LayoutPresets");
    auto *error = part<QLabel>(dialog, "LayoutError");
    auto *ok = part<QPushButton>(dialog, "LayoutOk");
    EXPECT_EQ(line->text(), "pages");
    EXPECT_EQ(presets->currentRow(), 0);

    typeLine(dialog, QStringLiteral("rows,msb,word=2be,bits=6"));
    EXPECT_EQ(base->currentData().toInt(), int(LayoutBase::Rows));
    EXPECT_EQ(word->currentText().left(3), "2be");
    EXPECT_EQ(bits->value(), 6);
    EXPECT_EQ(presets->selectedItems().size(), 0);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(error->text().isEmpty());

    // Parts changed with the keyboard: the line is their canonical text,
    // a preset's name where they are one.
    bits->setFocus();
    QTest::keyClick(bits, Qt::Key_Up);
    EXPECT_EQ(line->text(), "rows,word=2be,bits=7");
    QTest::keyClick(bits, Qt::Key_Down);
    QTest::keyClick(bits, Qt::Key_Down);
    word->setFocus();
    QTest::keyClick(word, Qt::Key_Home);
    EXPECT_EQ(line->text(), "hd44780");
    EXPECT_EQ(presets->currentItem()->text().section(u' ', 0, 0), "hd44780");
    QTest::mouseClick(invert, Qt::LeftButton, {}, QPoint(8, invert->height() / 2));
    EXPECT_EQ(line->text(), "hd44780,invert");
    // A preset keeps the ink chosen.
    clickPreset(dialog, "sharp-memory");
    EXPECT_EQ(line->text(), "sharp-memory,invert");
    EXPECT_EQ(part<QSpinBox>(dialog, "LayoutPre")->value(), 1);
    EXPECT_EQ(part<QSpinBox>(dialog, "LayoutPost")->value(), 1);

    // Typed key by key, the parts follow the line as long as it reads; from
    // the first wrong key on they keep the last readable description, and
    // the wrong part is named.
    struct Case {
        const char *line;
        const char *named;
        const char *lastReadable;
    };
    for (const Case c : {Case{"rows,word=3le", "word=3le", "rows"}, Case{"rows,bits=9", "bits=9", "rows"},
                         Case{"pages,ram=132,col=140", "col=140", "pages,ram=132,col=14"},
                         Case{"rows,diagonal", "diagonal", "rows"}, Case{"msb", "no base", "rows"}}) {
        SCOPED_TRACE(c.line);
        typeLine(dialog, QString::fromLatin1(c.line));
        EXPECT_TRUE(error->text().contains(QString::fromLatin1(c.named))) << error->text().toStdString();
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_EQ(line->text(), QString::fromLatin1(c.line)) << "the line is left as typed";
        const LayoutDescription last = described(QString::fromLatin1(c.lastReadable));
        EXPECT_EQ(dialog->description(), last);
        EXPECT_EQ(base->currentData().toInt(), int(last.base));
        EXPECT_EQ(part<QSpinBox>(dialog, "LayoutCol")->value(), last.col);
    }
    // A part the grammar refuses in combination: the column outside the RAM.
    typeLine(dialog, QStringLiteral("sh1106"));
    EXPECT_TRUE(ok->isEnabled());
    auto *col = part<QSpinBox>(dialog, "LayoutCol");
    col->setFocus();
    QTest::keyClick(col, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(col, "132");
    EXPECT_EQ(line->text(), "pages,ram=132,col=132");
    EXPECT_TRUE(error->text().contains("col=132")) << error->text().toStdString();
    EXPECT_FALSE(ok->isEnabled());

    // Cancel: the window's layout is as it was.
    QTest::mouseClick(part<QPushButton>(dialog, "LayoutCancel"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->findChild<LayoutDialog *>(); }));
    EXPECT_EQ(window->layoutDescription(), LayoutDescription{});
    EXPECT_TRUE(window->o_layout[0]->isChecked());
}

// OK sets the layout: one of the five checks its entry, any other none,
// and it is remembered as its description between runs.
TEST_F(LayoutDialogTest, AcceptedLayoutChecksItsEntryAndIsRemembered)
{
    LayoutDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    typeLine(dialog, QStringLiteral("rows, lsb"));
    clickOk(dialog);
    EXPECT_EQ(window->layoutChoice(), (LayoutChoice{Layout::RowsLsb, false}));
    EXPECT_TRUE(window->o_layout[3]->isChecked());

    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(part<QLineEdit>(dialog, "LayoutText")->text(), "rows-lsb");
    typeLine(dialog, QStringLiteral("columns,msb,bits=3,pre=2,flipx,invert"));
    clickOk(dialog);
    const LayoutDescription chosen = described(QStringLiteral("columns,msb,bits=3,pre=2,flipx,invert"));
    EXPECT_EQ(window->layoutDescription(), chosen);
    EXPECT_FALSE(anyLayoutEntryChecked());
    EXPECT_TRUE(window->o_inverted->isChecked());

    // Inverted in the menu goes on top of the description.
    window->o_inverted->trigger();
    LayoutDescription plain = chosen;
    plain.invert = false;
    EXPECT_EQ(window->layoutDescription(), plain);

    window.reset();
    window = std::make_unique<MainWindow>(dialogs);
    EXPECT_EQ(window->layoutDescription(), plain);
    EXPECT_FALSE(anyLayoutEntryChecked());
    EXPECT_FALSE(window->o_inverted->isChecked());
    // An entry of the five replaces it, and is remembered by its old name.
    window->o_layout[1]->trigger();
    EXPECT_EQ(QSettings(QStringLiteral("Quillbit"), QStringLiteral("Quillbit")).value("view/layout").toString(),
              "pages-msb");
}

// Every part is named for a screen reader by its label, and has a name of its own.
TEST_F(LayoutDialogTest, EveryPartIsNamedByItsLabel)
{
    LayoutDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    int labelled = 0;
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        QWidget *buddy = label->buddy();
        if (!buddy)
            continue;
        ++labelled;
        QString spoken = label->text().remove(u'&');
        spoken.chop(1); // the colon
        EXPECT_EQ(buddy->accessibleName(), spoken);
        EXPECT_FALSE(buddy->objectName().isEmpty()) << spoken.toStdString();
    }
    // The presets, the fourteen parts of the grammar (two mirrors) and the line.
    EXPECT_EQ(labelled, 16);
    EXPECT_EQ(part<GraphCanvas>(dialog, "LayoutPreview")->accessibleName(), "Preview");
}
