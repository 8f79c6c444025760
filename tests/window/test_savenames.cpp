// The names the window's save dialogs write to: a name without an extension
// takes the chosen type's, and the graph's PNG is one bit a pixel.

#include "windowtest.h"

#include "picturefiles/bitmapfile.h"
#include "support/cells.h"

#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// The save filter's types, in its order.
enum Type { Bitmap, Png, Pbm, Xbm };

// Each test gets a fresh temporary directory. The ASSERT in SetUp stops the test before it starts
// if that directory could not be made.
class SaveNames : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }

    QString at(const QString &name) const { return dir.filePath(name); }
    // Returns an empty array when the file cannot be opened, so a missing file fails the later
    // startsWith checks instead of erroring.
    QByteArray contents(const QString &name) const
    {
        QFile f(at(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Queues one answer for the next file dialog: the full path in the temporary directory and the
    // type index in the Type enum's order. Each save click takes the front answer.
    void answer(const QString &name, int type) { dialogs->fileAnswers.push_back({at(name), {}, type}); }
    void clickSave() { QTest::mouseClick(window->GrSave, Qt::LeftButton); }
    // The file dialog's preset name, as the next save shows it.
    QString nextPreset()
    {
        // With no answer queued, ScriptedDialogs cancels, so nothing is written, but the request
        // it records still carries the preset name.
        clickSave(); // unanswered: cancelled
        return dialogs->fileRequests.back().presetName;
    }

    // "copy it" with the mouse.
    void copyIt()
    {
        QMenuBar *bar = window->menuBar();
        // Opens the File menu by clicking the centre of its title in the menu bar, and waits until
        // the menu is visible. A click on the second action while the menu is hidden would miss
        // it.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(window->o_filem->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->o_filem->isVisible(); }));
        QTest::mouseClick(window->o_filem, Qt::LeftButton, {}, window->o_filem->actionGeometry(window->o_file[1]).center());
    }

    // QTemporaryDir removes the directory and everything written into it when the fixture is
    // destroyed.
    QTemporaryDir dir;
};

} // namespace

TEST_F(SaveNames, TheGraphsSaveAddsTheChosenTypesExtension)
{
    // Three set cells: both corners of the 32 x 16 grid and one inside, so a read-back that drops
    // an edge or shifts a row fails.
    const Cells cells{{0, 0}, {31, 15}, {4, 9}};
    for (const auto &[x, y] : cells)
        window->pixelGrid().set(x, y, true);

    struct Case {
        const char *typed;
        Type type;
        const char *written;
        QByteArray start; // how the file written begins
    };
    const Case cases[] = {
        {"glyphB", Png, "glyphB.png", "\x89PNG"},
        {"plain", Bitmap, "plain.bmp", "BM"},
        {"sheet", Pbm, "sheet.pbm", "P4"},
        {"icon", Xbm, "icon.xbm", "#define icon_width 32"},
        {"name.", Png, "name.png", "\x89PNG"},
        // A name with an extension keeps it; one that names a format is written so.
        {"glyphC.png", Bitmap, "glyphC.png", "\x89PNG"},
        {"upper.PNG", Pbm, "upper.PNG", "\x89PNG"},
        {"logo.bmp", Png, "logo.bmp", "BM"},
        // One that names none is written as the chosen type.
        {"logo.v2", Png, "logo.v2", "\x89PNG"},
        {"logo.v3", Bitmap, "logo.v3", "BM"},
    };
    // Every case writes a different file, so no overwrite prompt appears and the message list
    // stays empty.
    for (const Case &c : cases) {
        const QString written = QString::fromLatin1(c.written);
        SCOPED_TRACE(c.typed);
        answer(QString::fromLatin1(c.typed), c.type);
        clickSave();
        EXPECT_TRUE(dialogs->messages.empty());
        // On failure, prints the first 24 bytes that were actually written.
        EXPECT_TRUE(contents(written).startsWith(c.start)) << contents(written).left(24).toStdString();
        // A file exists under the typed name only when that name is also the written one. For
        // example, typing "glyphB" must leave no file called "glyphB".
        EXPECT_EQ(QFileInfo::exists(at(QString::fromLatin1(c.typed))), written == QLatin1String(c.typed))
            << "nothing under the name as typed";
        // Loads the written file back and compares its set cells, which checks the picture itself
        // and not just the header.
        const PictureLoad load = LoadPicture(at(written));
        ASSERT_EQ(load.failure, QString());
        CellGrid read;
        PictureToGrid(load.picture, read);
        EXPECT_EQ(setCells(read), cells);
        EXPECT_EQ(nextPreset(), at(written)) << "the next save offers the name written";
    }

    // The PNG is one bit a pixel, grey, as the command line writes it; the
    // BMP keeps its 24 bits a pixel.
    const QByteArray png = contents("glyphB.png");
    // PNG layout: an 8-byte signature, then the IHDR chunk's length, then "IHDR" at bytes 12 to
    // 15. Width and height follow, so bit depth is at byte 24 and colour type at byte 25.
    ASSERT_GE(png.size(), 26);
    EXPECT_EQ(png.mid(12, 4), "IHDR");
    EXPECT_EQ(int(png[24]), 1) << "bit depth";
    EXPECT_EQ(int(png[25]), 0) << "colour type: grey";
    // BMP layout: a 14-byte file header, then the info header, whose bits-per-pixel field lands at
    // byte 28 (14 + 14).
    const QByteArray bmp = contents("plain.bmp");
    ASSERT_GE(bmp.size(), 30);
    EXPECT_EQ(int(bmp[28]), 24) << "bits a pixel";
}

TEST_F(SaveNames, AnExistingFileUnderTheFullNameIsReplacedOnlyWhenConfirmed)
{
    window->pixelGrid().set(1, 1, true);
    QFile old(at("glyph.png"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("kept");
    old.close();

    // Queues the answer for the overwrite prompt. Typing "glyph" with Png resolves to the existing
    // glyph.png.
    dialogs->answers.push_back(QMessageBox::No);
    answer("glyph", Png);
    clickSave();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.contains("glyph.png already exists")) << dialogs->messages[0].text.toStdString();
    EXPECT_EQ(dialogs->messages[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(contents("glyph.png"), "kept");
    EXPECT_FALSE(QFileInfo::exists(at("glyph")));
    // After a refusal, the next save offers an empty preset, the same as after a cancel.
    EXPECT_EQ(nextPreset(), QString()) << "refused as a cancel: nothing remembered";

    dialogs->answers.push_back(QMessageBox::Yes);
    answer("glyph", Png);
    clickSave();
    // The prompt is shown a second time (two messages in all). Answering Yes replaces "kept" with
    // a real PNG.
    EXPECT_EQ(dialogs->messages.size(), 2u);
    EXPECT_TRUE(contents("glyph.png").startsWith("\x89PNG"));
}

TEST_F(SaveNames, CopyItAddsTheDumpExtension)
{
    // "copy it" copies the opened dump file, so one must be opened before any copy.
    QFile dump(at("w.fls"));
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly));
    dump.write("dump bytes");
    dump.close();
    ASSERT_TRUE(window->openDumpFile(at("w.fls")));

    struct Case {
        const char *typed;
        const char *written;
    };
    const Case cases[] = {{"mapcopy", "mapcopy.fls"}, {"image.bin", "image.bin"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Type 0 is the dump filter's only entry.
        answer(QString::fromLatin1(c.typed), 0);
        copyIt();
        EXPECT_EQ(contents(QString::fromLatin1(c.written)), "dump bytes");
        // After each copy the window's dump path follows the copy, so the second case copies from
        // mapcopy.fls.
        EXPECT_EQ(window->dumpPath(), at(QString::fromLatin1(c.written)));
        EXPECT_EQ(dialogs->fileRequests.back().filter, "Dump|*.fls");
    }
    EXPECT_FALSE(QFileInfo::exists(at("mapcopy")));
    EXPECT_EQ(window->datanz->text(), at("w.fls")) << "the menu bar keeps the file chosen with Set";
}
