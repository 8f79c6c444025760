// "Import picture..." on the real window: the dialog driven by real key
// and mouse events, on picture files in a temporary folder.
#include "windowtest.h"

#include "dialogs/pictureimportdialog.h"
#include "widgets/graphcanvas.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

class PictureImport : public WindowTest {
protected:
    void SetUp() override
    {
        // Each test starts from the dialog's defaults.
        QSettings(QStringLiteral("Quillbit"), QStringLiteral("Quillbit")).remove(QStringLiteral("pictureImport"));
        WindowTest::SetUp();
    }

    // Writes a solid-colour RGB32 image into the temporary folder and returns its path. A failed
    // save is recorded but does not stop the test.
    QString picture(const QString &name, int width, int height, QRgb colour)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(dir.filePath(name)));
        return dir.filePath(name);
    }

    // Chooses "Import picture..." with the mouse after the file dialog is
    // scripted to answer with `path`; the conversion dialog is then open.
    PictureImportDialog *open(const QString &path)
    {
        // The file answer is queued before the menu item is chosen, so the file dialog that the
        // item opens takes it.
        dialogs->fileAnswers.push_back({path, {}});
        QMenu *menu = window->findChild<QMenu *>("o_editm");
        menu->popup(window->mapToGlobal(QPoint(0, 0)));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        // Clicks the centre of the o_importpic item in the popped-up edit menu, as a mouse user
        // would.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(window->o_importpic).center());
        // Lets the dialog appear before it is looked up. The result is nullptr when no dialog
        // opened, which the broken-file test relies on.
        QCoreApplication::processEvents();
        auto *dialog = window->findChild<PictureImportDialog *>("PictureImport");
        if (dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        }
        return dialog;
    }

    // Finds a dialog child by object name. A missing child is reported with its name without
    // stopping the test, and the caller then gets nullptr.
    template <class T> T *in(PictureImportDialog *dialog, const char *name)
    {
        T *found = dialog->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Replaces the threshold by typing, as a user would.
    void typeThreshold(PictureImportDialog *dialog, const QString &percent)
    {
        QSpinBox *box = in<QSpinBox>(dialog, "PicThreshold");
        box->setFocus();
        // Ctrl+A selects the whole text, so the typed percent replaces the old value instead of
        // being appended to it.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, percent);
    }

    // Picks a dithering with the arrow keys from the first entry.
    void pickDithering(PictureImportDialog *dialog, int index)
    {
        QComboBox *combo = in<QComboBox>(dialog, "PicDithering");
        combo->setFocus();
        // Home resets the box to the first entry, so index counts from 0 whatever the dialog
        // remembered.
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
    }

    // The preview's accessible description gives the size and the ink count as text, for example
    // "8 x 4 cells, 0 of them ink".
    QString preview(PictureImportDialog *dialog) { return in<GraphCanvas>(dialog, "PicPreview")->accessibleDescription(); }

    QString sizes() const
    {
        // Reads the graph's width and height fields as "width x height".
        return control<QLineEdit>("GSize(0)")->text() + " x " + control<QLineEdit>("GSize(1)")->text();
    }

    // A fresh folder for each test, holding the picture files it writes.
    QTemporaryDir dir;
};

} // namespace

TEST_F(PictureImport, OkIsOneUndoStepAndTheOptionsAreRemembered)
{
    const QString mid = picture("mid.png", 8, 4, qRgb(128, 128, 128));
    // Cell (20, 10) lies outside the 8 x 4 picture and must survive both the import and the undo.
    window->pixelGrid().set(20, 10, true); // outside the picture: kept
    const CellGrid before = window->pixelGrid();

    PictureImportDialog *dialog = open(mid);
    ASSERT_NE(dialog, nullptr);
    // Half grey is not darker than half: nothing; at 60 % all of it.
    EXPECT_EQ(preview(dialog), "8 x 4 cells, 0 of them ink");
    typeThreshold(dialog, "60");
    // At 60 % every one of the 8 x 4 = 32 cells is ink.
    EXPECT_EQ(preview(dialog), "8 x 4 cells, 32 of them ink");
    typeThreshold(dialog, "50");
    pickDithering(dialog, 3); // ordered 4 x 4
    // Ordered dithering at 50 % inks half of the 32 cells in a checkerboard, cell (x, y) being ink
    // when x + y is odd.
    EXPECT_EQ(preview(dialog), "8 x 4 cells, 16 of them ink");
    QTest::mouseClick(in<QPushButton>(dialog, "PicOk"), Qt::LeftButton);
    QCoreApplication::processEvents();

    // The graph takes the picture's size.
    EXPECT_EQ(sizes(), "8 x 4");
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(window->pixelGrid().at(x, y), (x + y) % 2 == 1) << x << "," << y;
    EXPECT_TRUE(window->pixelGrid().at(20, 10));

    // One Ctrl+Z on the graph brings every cell back. (A desktop gives the
    // window back its activation when the dialog closes; offscreen, the test does.)
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    GraphCanvas *graf = control<GraphCanvas>("Graf");
    graf->setFocus();
    QTest::keyClick(graf, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->pixelGrid(), before);
    // A second undo changes nothing.
    QTest::keyClick(graf, Qt::Key_Z, Qt::ControlModifier, 0);
    EXPECT_EQ(window->pixelGrid(), before) << "there was no earlier step to undo";

    // The next use starts where this one ended.
    PictureImportDialog *again = open(mid);
    ASSERT_NE(again, nullptr);
    // OK stored both options, so the next dialog opens with them.
    EXPECT_EQ(in<QComboBox>(again, "PicDithering")->currentText(), "Ordered 4 x 4");
    EXPECT_EQ(in<QSpinBox>(again, "PicThreshold")->value(), 50);
    QTest::keyClick(again, Qt::Key_Escape);
}

TEST_F(PictureImport, CancelChangesNothingAndForgetsItsOptions)
{
    const QString dark = picture("dark.png", 8, 4, qRgb(40, 40, 40));
    const CellGrid before = window->pixelGrid();
    const QString sizesBefore = sizes();
    // The undo stack's length, to show that Cancel adds no step.
    const int steps = window->document().graphUndo()->count();

    PictureImportDialog *dialog = open(dark);
    ASSERT_NE(dialog, nullptr);
    // Grey 40 is darker than the 50 % threshold, so all 32 cells are ink. At 10 % none are.
    EXPECT_EQ(preview(dialog), "8 x 4 cells, 32 of them ink");
    typeThreshold(dialog, "10");
    EXPECT_EQ(preview(dialog), "8 x 4 cells, 0 of them ink");
    QTest::mouseClick(in<QPushButton>(dialog, "PicCancel"), Qt::LeftButton);
    QCoreApplication::processEvents();

    EXPECT_EQ(window->pixelGrid(), before);
    EXPECT_EQ(sizes(), sizesBefore);
    EXPECT_EQ(window->document().graphUndo()->count(), steps);
    PictureImportDialog *again = open(dark);
    ASSERT_NE(again, nullptr);
    // The threshold is back to 50 because Cancel did not keep the 10.
    EXPECT_EQ(in<QSpinBox>(again, "PicThreshold")->value(), 50);
    QTest::keyClick(again, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->pixelGrid(), before);
}

TEST_F(PictureImport, LargePicturesAreCroppedWithANoteOrFitted)
{
    const QString large = picture("large.png", 120, 80, qRgb(0, 0, 0));
    PictureImportDialog *dialog = open(large);
    ASSERT_NE(dialog, nullptr);
    QLabel *note = in<QLabel>(dialog, "PicNote");
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains("120 x 80")) << note->text().toStdString();
    // The picture is cropped to 96 x 64, and all 96 * 64 = 6144 cells are ink since the picture is
    // black.
    EXPECT_EQ(preview(dialog), "96 x 64 cells, 6144 of them ink");

    // The start-up graph is 32 x 16: the picture fits as 24 x 16.
    QRadioButton *fit = in<QRadioButton>(dialog, "PicFit");
    // Clicks eight pixels into the button at half its height, on its left side.
    QTest::mouseClick(fit, Qt::LeftButton, {}, QPoint(8, fit->height() / 2));
    EXPECT_TRUE(fit->isChecked());
    EXPECT_FALSE(note->isVisible());
    // Fitting 120 x 80 into a graph 16 cells high scales by 16 / 80, which gives 24 x 16. All 384
    // cells are ink.
    EXPECT_EQ(preview(dialog), "24 x 16 cells, 384 of them ink");
    // Return accepts the dialog.
    QTest::keyClick(dialog, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(sizes(), "24 x 16");
    // The bottom-right cell of the fitted 24 x 16 picture is ink.
    EXPECT_TRUE(window->pixelGrid().at(23, 15));
}

// The preview is the graph's own drawing: cells as large on screen as the
// graph's at its zoom, ink filled, paper outlined, and read as the graph is.
TEST_F(PictureImport, ThePreviewDrawsCellsAsTheGraphDoesAtItsZoom)
{
    // Builds a 6 x 3 white picture with four black dots, whose rows match the accessible text
    // checked below, "#" for ink and "." for paper.
    QImage image(6, 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (const QPoint ink : {QPoint(0, 0), QPoint(5, 0), QPoint(2, 1), QPoint(3, 2)})
        image.setPixel(ink, qRgb(0, 0, 0));
    ASSERT_TRUE(image.save(dir.filePath("dots.png")));
    GraphCanvas *graf = control<GraphCanvas>("Graf");
    for (const char *zoom : {"1", "2", "7"}) {
        SCOPED_TRACE(zoom);
        // GSize(2) sets the graph's zoom before each dialog opens.
        control<QLineEdit>("GSize(2)")->setText(QLatin1String(zoom));
        PictureImportDialog *dialog = open(dir.filePath("dots.png"));
        ASSERT_NE(dialog, nullptr);
        auto *shown = in<GraphCanvas>(dialog, "PicPreview");
        const QSize cell = graf->cellRect(0, 0).size();
        EXPECT_EQ(shown->cellRect(0, 0).size(), cell);
        EXPECT_EQ(shown->cellRect(2, 1).size(), graf->cellRect(2, 1).size());
        // At zoom 7 a cell's rectangle is 29 wide, so the preview is 6 * 28 = 168 wide.
        EXPECT_EQ(shown->size(), QSize(6 * (cell.width() - 1), 3 * (cell.height() - 1)))
            << "a cell's rectangle holds its shared right and bottom edge";
        EXPECT_EQ(shown->look(0, 0), GraphCanvas::Look::Filled);
        EXPECT_EQ(shown->look(1, 0), GraphCanvas::Look::Outline);
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(shown);
        ASSERT_NE(read->textInterface(), nullptr);
        EXPECT_EQ(read->textInterface()->text(0, read->textInterface()->characterCount()), "#....#\n..#...\n...#..");
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
    // 7 * 4 + 1 = 29: seven zoom steps of four pixels plus the shared edge.
    EXPECT_EQ(graf->cellRect(0, 0).width(), 7 * 4 + 1) << "the graph draws four pixels a zoom step";
}

TEST_F(PictureImport, ABrokenFileIsNamedAndOpensNothing)
{
    QFile file(dir.filePath("broken.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file starts with the PNG signature and continues with filler bytes, so it looks like a
    // PNG but cannot be decoded.
    file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(20, '\x01'));
    file.close();
    const CellGrid before = window->pixelGrid();
    // No dialog opens. The failure is shown as a single message naming the file, and the graph is
    // untouched.
    EXPECT_EQ(open(file.fileName()), nullptr);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.contains(file.fileName())) << dialogs->messages[0].text.toStdString();
    EXPECT_TRUE(dialogs->messages[0].text.contains("the PNG file is damaged")) << dialogs->messages[0].text.toStdString();
    EXPECT_EQ(window->pixelGrid(), before);
}
