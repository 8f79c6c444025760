// "New from font file...": the dialog on the offscreen platform, driven by
// real key and mouse events; the font it makes is the renderer's for the
// options its controls show.
#include "windowtest.h"

#include "dialogs/fontfromfiledialog.h"
#include "fontrender/codelist.h"
#include "fontrender/fontpreview.h"

#include <QAccessible>
#include <QApplication>
#include <QInputMethodEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

const QString DejaVuSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const QString DejaVuSansMono = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
const QString Fixed5x7 = QStringLiteral("/usr/share/fonts/X11/misc/5x7.pcf.gz");

class FontFromFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog = std::make_unique<FontFromFileDialog>(*dialogs, ListInstalledFonts());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    template <class T> T *in(const char *name)
    {
        T *found = dialog->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Replaces a field's text as a person does: select all, type.
    static void retype(QWidget *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }

    // Picks a combo box entry with the keyboard.
    static void pick(QComboBox *box, int index)
    {
        box->setFocus();
        while (box->currentIndex() < index)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > index)
            QTest::keyClick(box, Qt::Key_Up);
    }

    // What the renderer makes of the file with these options and codes.
    static Font expected(const QString &path, const std::vector<char32_t> &codes, const FontRenderOptions &options)
    {
        std::string error;
        auto face = FontFace::open(path.toStdString(), error);
        EXPECT_TRUE(face) << error;
        auto rendering = face ? face->render(codes, options, error) : std::nullopt;
        EXPECT_TRUE(rendering) << error;
        return rendering ? rendering->font : Font();
    }

    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<FontFromFileDialog> dialog;
};

TEST_F(FontFromFile, StartsOnAnInstalledFontWithItsPreview)
{
    auto *installed = in<QComboBox>("FontInstalled");
    ASSERT_GT(installed->count(), 0);
    EXPECT_EQ(installed->currentText(), QStringLiteral("DejaVu Sans Book"));
    EXPECT_EQ(QFileInfo(dialog->fontPath()).canonicalFilePath(), QFileInfo(DejaVuSans).canonicalFilePath());
    EXPECT_EQ(dialog->result(), expected(DejaVuSans, DefaultFontCodes(), FontRenderOptions{}));
    EXPECT_EQ(dialog->result().glyphs.size(), 95u);
    EXPECT_FALSE(in<QLabel>("FontGlyphsPreview")->pixmap().isNull());
    EXPECT_FALSE(in<QLabel>("FontSamplePreview")->pixmap().isNull());
    EXPECT_TRUE(in<QPushButton>("FontOk")->isEnabled());

    // Another installed font, chosen in the list.
    const int mono = installed->findText(QStringLiteral("DejaVu Sans Mono Book"));
    ASSERT_GE(mono, 0);
    pick(installed, mono);
    EXPECT_EQ(QFileInfo(dialog->fontPath()).canonicalFilePath(), QFileInfo(DejaVuSansMono).canonicalFilePath());
    EXPECT_EQ(dialog->result(), expected(DejaVuSansMono, DefaultFontCodes(), FontRenderOptions{}));
}

// Every control's change is in the font and the preview at once.
TEST_F(FontFromFile, PreviewFollowsEveryOption)
{
    auto *glyphs = in<QLabel>("FontGlyphsPreview");
    auto *sample = in<QLabel>("FontSamplePreview");
    // The previews show the font's pictures, zoomed a whole number of times.
    const auto showsGrid = [&] {
        const BitPicture grid = FontGlyphGrid(dialog->result(), 16);
        const QSize shown = glyphs->pixmap().size();
        return !grid.isNull() && shown.width() % grid.width() == 0 &&
               shown / (shown.width() / grid.width()) == QSize(grid.width(), grid.height());
    };
    EXPECT_TRUE(showsGrid());
    const QSize smallLine = sample->pixmap().size();

    retype(in<QSpinBox>("FontSize"), QStringLiteral("24"));
    FontRenderOptions options;
    options.size = {24, false};
    EXPECT_EQ(dialog->result(), expected(DejaVuSans, DefaultFontCodes(), options));
    EXPECT_TRUE(showsGrid());
    EXPECT_NE(sample->pixmap().size(), smallLine);

    pick(in<QComboBox>("FontSizeUnit"), 1);
    EXPECT_TRUE(in<QSpinBox>("FontDpi")->isEnabled());
    retype(in<QSpinBox>("FontSize"), QStringLiteral("9"));
    retype(in<QSpinBox>("FontDpi"), QStringLiteral("141"));
    pick(in<QComboBox>("FontHinting"), int(FontHinting::Light));
    QTest::mouseClick(in<QCheckBox>("FontAntiAliased"), Qt::LeftButton);
    EXPECT_TRUE(in<QSpinBox>("FontThreshold")->isEnabled());
    retype(in<QSpinBox>("FontThreshold"), QStringLiteral("70"));
    QTest::mouseClick(in<QCheckBox>("FontMonospace"), Qt::LeftButton);
    options = {{9, true}, 141, FontHinting::Light, 70, true};
    EXPECT_EQ(dialog->options().threshold, 70);
    EXPECT_EQ(dialog->result(), expected(DejaVuSans, DefaultFontCodes(), options));
    EXPECT_TRUE(showsGrid());

    // The sample line shows the sample text: a longer text, a longer line.
    const int lineWidth = sample->pixmap().width();
    QTest::keyClicks(in<QLineEdit>("FontSampleText"), QStringLiteral(" and more"));
    EXPECT_GT(sample->pixmap().width(), lineWidth);
}

// Ranges and characters as typed; what cannot be made is said in the note,
// and OK waits for a font.
TEST_F(FontFromFile, CharactersAndRangesAsTyped)
{
    auto *note = in<QLabel>("FontNote");
    auto *ok = in<QPushButton>("FontOk");
    // Characters beyond the keyboard's come as an input method commits them.
    auto *chars = in<QLineEdit>("FontChars");
    chars->setFocus();
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("ÄÖÜ€"));
    QApplication::sendEvent(chars, &composed);
    EXPECT_TRUE(in<QRadioButton>("FontCharsChoice")->isChecked());
    EXPECT_EQ(dialog->result(), expected(DejaVuSans, {0xC4, 0xD6, 0xDC, 0x20AC}, FontRenderOptions{}));

    retype(in<QLineEdit>("FontRange"), QStringLiteral("67-65"));
    EXPECT_TRUE(in<QRadioButton>("FontRangeChoice")->isChecked());
    EXPECT_TRUE(note->text().contains(QStringLiteral("runs backwards"))) << note->text().toStdString();
    EXPECT_TRUE(dialog->result().glyphs.empty());
    EXPECT_FALSE(ok->isEnabled());

    retype(in<QLineEdit>("FontRange"), QStringLiteral("0x4E00,65-66"));
    EXPECT_EQ(dialog->result().glyphs.size(), 2u);
    EXPECT_TRUE(note->text().contains(QStringLiteral("DejaVuSans.ttf has no glyph for 1"))) << note->text().toStdString();
    EXPECT_TRUE(note->text().contains(QStringLiteral("U+4E00"))) << note->text().toStdString();
    EXPECT_TRUE(ok->isEnabled());
}

// "File...": a bitmap font comes at its own size; what is no font is refused
// with its name and the reason, and the font before stays.
TEST_F(FontFromFile, FontFilesFromTheFileDialog)
{
    QTemporaryDir dir;
    const QString notFont = dir.filePath(QStringLiteral("readme.ttf"));
    {
        QFile file(notFont);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no font here\n");
    }
    dialogs->fileAnswers.push_back({notFont, {}});
    QTest::mouseClick(in<QPushButton>("FontBrowse"), Qt::LeftButton);
    ASSERT_EQ(dialogs->fileRequests.size(), 1u);
    EXPECT_TRUE(dialogs->fileRequests[0].filter.contains(QStringLiteral("*.pcf.gz")));
    const QString note = in<QLabel>("FontNote")->text();
    EXPECT_TRUE(note.startsWith(QStringLiteral("readme.ttf: not a font file"))) << note.toStdString();
    EXPECT_EQ(QFileInfo(dialog->fontPath()).canonicalFilePath(), QFileInfo(DejaVuSans).canonicalFilePath());
    EXPECT_EQ(dialog->result().glyphs.size(), 95u);

    if (!QFile::exists(Fixed5x7))
        GTEST_SKIP() << "scripts/setup.sh installs xfonts-base";
    dialogs->fileAnswers.push_back({Fixed5x7, {}});
    QTest::mouseClick(in<QPushButton>("FontBrowse"), Qt::LeftButton);
    EXPECT_EQ(in<QLabel>("FontFile")->text(), QStringLiteral("5x7.pcf.gz"));
    EXPECT_EQ(in<QSpinBox>("FontSize")->value(), 7);
    FontRenderOptions options;
    options.size = {7, false};
    EXPECT_EQ(dialog->result(), expected(Fixed5x7, DefaultFontCodes(), options));
    EXPECT_EQ(dialog->result().ascent, 6);

    // Another size of a bitmap font is refused in the note.
    retype(in<QSpinBox>("FontSize"), QStringLiteral("9"));
    EXPECT_TRUE(in<QLabel>("FontNote")->text().contains(QStringLiteral("its sizes: 7 pixels")));
    EXPECT_FALSE(in<QPushButton>("FontOk")->isEnabled());
}

// Every control says in words what it is, not its object name.
TEST_F(FontFromFile, EveryControlIsNamedInWords)
{
    QAccessible::setActive(true);
    int controls = 0;
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        if (!qobject_cast<QAbstractButton *>(w) && !qobject_cast<QComboBox *>(w) && !qobject_cast<QSpinBox *>(w) &&
            !qobject_cast<QLineEdit *>(w))
            continue;
        if (qobject_cast<QLineEdit *>(w) && qobject_cast<QSpinBox *>(w->parentWidget()))
            continue; // the spin box's own editor
        ++controls;
        EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr);
        const QString name = a->text(QAccessible::Name);
        EXPECT_FALSE(name.isEmpty()) << w->objectName().toStdString();
        EXPECT_NE(name, w->objectName());
    }
    EXPECT_GE(controls, 14);
}

} // namespace
