/*
 * Tests the dump-file workflow of the main window. It covers choosing a file with Set, copying it
 * with copy it, loading a byte range into the buffer as hex pairs, saving the buffer back, and
 * stepping the range with the << and >> buttons. DumpTest queues answers on the scripted dialogs,
 * clicks the real menu bar and buttons, and writes Start and Length through setRange. Results are
 * read from the buffer text, the bytes on disk and the recorded message boxes. Load and save need
 * a prior chooseDump, except in the tests that check what happens without one.
 */
#include "windowtest.h"

#include "widgets/captionframe.h"
#include "dump/filecopy.h"
#include "support/files.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cerrno>
#include <optional>

namespace {

// Distinct bytes, so that a shifted range shows.
QByteArray pattern(int size)
{
    // Byte i is i * 11 + 3 modulo 256, so the bytes run 03 0E 19 24 and so on. Because 11 and 256
    // share no factor, any 256 consecutive bytes differ, and a range shifted by even one byte
    // shows.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 11 + 3);
    return bytes;
}

QString hexPairs(const QByteArray &bytes)
{
    // The result is upper-case hex with no separators, the form the buffer shows, e.g. bytes 0A 1F
    // become "0A1F".
    return QString::fromLatin1(bytes.toHex().toUpper());
}

class DumpTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }

    QString at(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Picks "Set" (0) or "copy it" (1) with the mouse.
    void pick(int item)
    {
        QMenuBar *bar = window->menuBar();
        // The test clicks the File title at its geometry and waits for the popup, so the item
        // click lands on an open menu.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(window->o_filem->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->o_filem->isVisible(); }));
        QTest::mouseClick(window->o_filem, Qt::LeftButton, {}, window->o_filem->actionGeometry(window->o_file[item]).center());
        // A handled item click must also close the menu.
        ASSERT_FALSE(window->o_filem->isVisible());
    }
    void answerFileDialog(const QString &path) { dialogs->fileAnswers.push_back({path, {}}); }
    void chooseDump(const QString &path)
    {
        answerFileDialog(path);
        pick(0);
    }
    // The file dialog's preset name, as the next pick of an item shows it.
    QString presetOf(int item)
    {
        pick(item); // unanswered: cancelled
        // back() is the request that this pick made. Its preset shows the file the item would
        // offer.
        return dialogs->fileRequests.back().presetName;
    }

    void setHex(bool hex)
    {
        // A click toggles the box, so the test clicks only when the state differs. A stray click
        // would flip it back.
        if (window->OffsetS->isChecked() != hex)
            QTest::mouseClick(window->OffsetS, Qt::LeftButton);
        ASSERT_EQ(window->OffsetS->isChecked(), hex);
    }
    // Start and Length, written the way the program writes them.
    void setRange(const QString &start, const QString &length)
    {
        // Start carries the tag "!" while both fields are written and an empty tag afterwards. The
        // step test later expects that empty tag.
        setTag(window->Offset[0], QStringLiteral("!"));
        window->Offset[0]->setText(start);
        // Length is written, not End. The step test shows End following as Start plus Length.
        window->Offset[2]->setText(length);
        setTag(window->Offset[0], QString());
    }
    void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    void load() { click(window->FileC[0]); }
    void save() { click(window->FileC[1]); }

    void expectOnlyFailureBox(const QString &text, const char *name)
    {
        // Each failure must yield exactly one box with this title, a warning icon and only Ok.
        ASSERT_EQ(dialogs->messages.size(), 1u) << name;
        const MessageRequest &box = dialogs->messages.front();
        EXPECT_EQ(box.title, QStringLiteral("Fehler")) << name;
        EXPECT_EQ(box.icon, QMessageBox::Warning) << name;
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok)) << name;
        EXPECT_EQ(box.text, text) << name;
    }

    QTemporaryDir dir;
};

// ---- Load and save ----

TEST_F(DumpTest, LoadShowsTheRangeAsPairs)
{
    const QByteArray file = QByteArray::fromHex("001FA0FF8081FE7F");
    store(at("dump.fls"), file);
    chooseDump(at("dump.fls"));
    struct Row {
        const char *name;
        bool hex;
        QString start;
        QString length;
        QString buffer;
        QString caption;
    };
    // With 8 bytes on file, Start 6 and Length 4 give FE 7F and then 00 for the two bytes past the
    // end. Hex 1E, which is 30, lies wholly past the end. The decimal Start 0.5 with Length 2.5
    // loads the bytes at 1 and 2.
    const Row rows[] = {
        {"first four bytes", true, "0", "4", "001FA0FF", "Buffer: ( 4 Bytes)"},
        {"one byte at 2", true, "2", "1", "A0", "Buffer: ( 1 Bytes)"},
        {"no bytes", true, "0", "0", "", "Buffer: ( 0 Bytes)"},
        {"across the end, 00 beyond it", true, "6", "4", "FE7F0000", "Buffer: ( 4 Bytes)"},
        {"past the end", true, "1E", "2", "0000", "Buffer: ( 2 Bytes)"},
        {"decimal", false, "6", "2", "FE7F", "Buffer: ( 2 Bytes)"},
        {"fractional start and length", false, "0.5", "2.5", "1FA0", "Buffer: ( 2 Bytes)"},
    };
    for (const Row &row : rows) {
        // Filling the buffer first makes a load that shows nothing differ from one that did not
        // run.
        window->setBufferText(QStringLiteral("5A5A5A"));
        setHex(row.hex);
        setRange(row.start, row.length);
        load();
        EXPECT_EQ(window->bufferText(), row.buffer) << row.name;
        EXPECT_EQ(window->BufferF->caption(), row.caption) << row.name;
        // The fields keep the text as typed; a load does not rewrite them.
        EXPECT_EQ(window->Offset[0]->text(), row.start) << row.name;
        EXPECT_EQ(window->Offset[2]->text(), row.length) << row.name;
    }
    EXPECT_TRUE(dialogs->messages.empty());
    // Loading in every mode leaves the file's bytes untouched.
    EXPECT_EQ(contents(at("dump.fls")), file);
}

TEST_F(DumpTest, LoadWithBuffer2GraphTickedDrawsTheBytes)
{
    store(at("dump.fls"), QByteArray::fromHex("AA0180"));
    chooseDump(at("dump.fls"));
    // Ticking this box makes a load draw the bytes in the graph as well.
    QTest::mouseClick(window->AutoHoleBuffer, Qt::LeftButton);
    ASSERT_TRUE(window->AutoHoleBuffer->isChecked());
    setRange(QStringLiteral("1"), QStringLiteral("2"));
    load();
    ASSERT_EQ(window->bufferText(), QStringLiteral("0180"));
    // Each byte fills one column with bit 0 at the top. Byte 01 sets row 0 of column 0, and 80
    // sets row 7 of column 1.
    const CellGrid &grid = window->pixelGrid();
    EXPECT_TRUE(grid.at(0, 0));
    EXPECT_FALSE(grid.at(0, 7));
    EXPECT_FALSE(grid.at(1, 0));
    EXPECT_TRUE(grid.at(1, 7));
}

TEST_F(DumpTest, SaveWritesExactlyTheBufferBytesAtStart)
{
    const QByteArray file = pattern(24);
    // This gives the original file with the given bytes written over it at an offset.
    auto with = [&](int at, const QByteArray &bytes) {
        QByteArray changed = file;
        return changed.replace(at, bytes.size(), bytes);
    };
    struct Row {
        const char *name;
        QString start;
        QString length;
        QString buffer;
        QByteArray file;
        QString reloaded; // the range loaded again with Length set to the bytes written
    };
    // Start is hex here, so "10" is 16 and "1A" is 26. A lone last digit becomes a low nibble, as
    // in ABC to AB 0C, and non-digits count as 0. The whole buffer is written whatever Length
    // says. Past the end of the 24 bytes, the gap fills with 00.
    const Row rows[] = {
        {"lower-case pairs", "0", "2", "0a1F", with(0, QByteArray::fromHex("0A1F")), "0A1F"},
        {"odd count of characters", "10", "2", "ABC", with(16, QByteArray::fromHex("AB0C")), "AB0C"},
        {"characters that are no digits", "0", "2", "ZZ10", with(0, QByteArray::fromHex("0010")), "0010"},
        {"six pairs over Length 4", "4", "4", "010203040506", with(4, QByteArray::fromHex("010203040506")), "010203040506"},
        {"two pairs under Length 4", "4", "4", "AABB", with(4, QByteArray::fromHex("AABB")), "AABB"},
        {"across the end the file grows", "16", "4", "C0C1C2C3", file.first(22) + QByteArray::fromHex("C0C1C2C3"), "C0C1C2C3"},
        {"past the end, 00 in the gap", "1A", "1", "EE", file + QByteArray::fromHex("0000EE"), "EE"},
        {"empty buffer", "2", "4", "", file, ""},
    };
    for (const Row &row : rows) {
        store(at("dump.fls"), file);
        chooseDump(at("dump.fls"));
        window->setBufferText(row.buffer);
        setRange(row.start, row.length);
        save();
        EXPECT_EQ(hexPairs(contents(at("dump.fls"))), hexPairs(row.file)) << row.name;
        EXPECT_EQ(window->bufferText(), row.buffer) << row.name;

        // The reload reads back only the bytes written; for example, "010203040506" gives Length
        // 6, written in hex.
        setRange(row.start, QString::number(row.reloaded.size() / 2, 16));
        load();
        EXPECT_EQ(window->bufferText(), row.reloaded) << row.name;
    }
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(DumpTest, LoadAndSaveGiveBackEveryByteValue)
{
    QByteArray every(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        every[i] = char(i);
    // All 256 values sit between two patterned heads, so a dropped, added or altered byte shows
    // after the round trip. Length 100 in hex is 256.
    const QByteArray file = pattern(8) + every + pattern(8);
    store(at("dump.fls"), file);
    chooseDump(at("dump.fls"));
    setRange(QStringLiteral("8"), QStringLiteral("100"));
    load();
    EXPECT_EQ(window->bufferText(), hexPairs(every));
    save();
    // Saving the unchanged buffer must give back the identical file.
    EXPECT_EQ(contents(at("dump.fls")), file);
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(DumpTest, SaveAfterTheFileWasReplacedWritesIntoTheFileNowAtThePath)
{
    store(at("dump.fls"), pattern(8));
    chooseDump(at("dump.fls"));
    setRange(QStringLiteral("2"), QStringLiteral("2"));
    load();
    ASSERT_EQ(window->bufferText(), hexPairs(pattern(8).mid(2, 2)));

    struct Row {
        const char *name;
        std::optional<QByteArray> replacement; // none: the file was removed
        QByteArray file;
    };
    const QByteArray loaded = pattern(8).mid(2, 2);
    // Save reopens the path every time. A 6-byte file gets the two loaded bytes at 2, and a 1-byte
    // file gains a 00 at position 1 before them. A removed file is created anew with two 00 bytes
    // first.
    const Row rows[] = {
        {"replaced by another file", QByteArray(6, 'r'), QByteArray("rr") + loaded + "rr"},
        {"replaced by a shorter file", QByteArray(1, 'r'), QByteArray("r") + '\0' + loaded},
        {"removed", std::nullopt, QByteArray(2, '\0') + loaded},
    };
    for (const Row &row : rows) {
        QFile::remove(at("dump.fls"));
        if (row.replacement)
            store(at("dump.fls"), *row.replacement);
        save();
        EXPECT_EQ(hexPairs(contents(at("dump.fls"))), hexPairs(row.file)) << row.name;
    }
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(DumpTest, LoadCreatesAMissingFile)
{
    // A path with no file behind it loads 3 bytes of 00 and leaves an empty file there.
    chooseDump(at("new.fls"));
    setRange(QStringLiteral("0"), QStringLiteral("3"));
    load();
    EXPECT_EQ(window->bufferText(), QStringLiteral("000000"));
    EXPECT_TRUE(QFileInfo::exists(at("new.fls")));
    EXPECT_EQ(QFileInfo(at("new.fls")).size(), 0);
}

TEST_F(DumpTest, WithoutADumpFileLoadAndSaveShowTheFailureBox)
{
    window->setBufferText(QStringLiteral("5A5A"));
    for (QPushButton *button : window->FileC) {
        dialogs->messages.clear();
        click(button);
        expectOnlyFailureBox(systemText(ENOENT), button->text().toLatin1().constData());
        EXPECT_EQ(window->bufferText(), QStringLiteral("5A5A"));
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(DumpTest, FailuresShowTheBoxAndChangeNothing)
{
    const QByteArray file = pattern(16);
    store(at("dump.fls"), file);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // 16777216 is 16 * 1024 * 1024 bytes.
    const QString tooLarge =
        QStringLiteral("The range is too large to load: at most 16777216 bytes (16 MiB) are loaded at once.");
    enum Action { Load, Save };
    struct Row {
        const char *name;
        QString path;
        Action action;
        bool hex;
        QString start;
        QString length;
        QString failure;
    };
    // A decimal 1e30 exceeds any file offset and gives EOVERFLOW. Hex FFFFFFF is 268435455, far
    // over the limit, and 16777217 is one byte over. Writing to /dev/full fails with ENOSPC.
    const Row rows[] = {
        {"a folder as the file, load", at("folder"), Load, true, "0", "4", systemText(EISDIR)},
        {"a folder as the file, save", at("folder"), Save, true, "0", "4", systemText(EISDIR)},
        {"folder gone", at("gone/dump.fls"), Load, true, "0", "4", systemText(ENOENT)},
        {"a file as the folder", at("dump.fls") + QStringLiteral("/x.fls"), Save, true, "0", "4", systemText(ENOTDIR)},
        {"negative start, load", at("dump.fls"), Load, false, "-1", "4", systemText(EINVAL)},
        {"negative start, save", at("dump.fls"), Save, false, "-1", "4", systemText(EINVAL)},
        {"negative length", at("dump.fls"), Load, false, "0", "-4", systemText(EINVAL)},
        {"start beyond any file position", at("dump.fls"), Save, false, "1e30", "4", systemText(EOVERFLOW)},
        // The file is opened before the fields are judged: its failure comes first.
        {"start beyond any file position, folder gone, load", at("gone/dump.fls"), Load, false, "1e30", "4", systemText(ENOENT)},
        {"start beyond any file position, folder gone, save", at("gone/dump.fls"), Save, false, "1e30", "4", systemText(ENOENT)},
        {"length of eight hexadecimal digits", at("dump.fls"), Load, true, "0", "FFFFFFF", tooLarge},
        {"length one byte over the largest", at("dump.fls"), Load, false, "0", "16777217", tooLarge},
        {"full device", QStringLiteral("/dev/full"), Save, true, "0", "4", systemText(ENOSPC)},
    };
    for (const Row &row : rows) {
        chooseDump(row.path);
        dialogs->messages.clear();
        window->setBufferText(QStringLiteral("5A5A"));
        setHex(row.hex);
        setRange(row.start, row.length);
        QElapsedTimer clock;
        clock.start();
        row.action == Load ? load() : save();
        // Each failure must come back within a second, so nothing large is read or written before
        // it is reported.
        EXPECT_LT(clock.elapsed(), 1000) << row.name;
        expectOnlyFailureBox(row.failure, row.name);
        EXPECT_EQ(window->bufferText(), QStringLiteral("5A5A")) << row.name;
        // Every row, including those pointing elsewhere, leaves dump.fls as stored.
        EXPECT_EQ(contents(at("dump.fls")), file) << row.name;
    }
    // Failures never create the missing folder.
    EXPECT_FALSE(QFileInfo::exists(at("gone")));
}

TEST_F(DumpTest, StartBeyond2GiBReachesItsByteInASparseFile)
{
    const QByteArray head = pattern(8);
    store(at("dump.fls"), head);
    chooseDump(at("dump.fls"));
    setHex(false);
    window->setBufferText(QStringLiteral("DEADBEEF"));
    // A decimal Start of 3000000000 lies beyond 2147483648, so only 64-bit offsets reach it. The
    // file grows to Start plus 4 bytes.
    setRange(QStringLiteral("3000000000"), QStringLiteral("4"));
    save();
    EXPECT_EQ(QFileInfo(at("dump.fls")).size(), 3000000004LL);

    // A read from two bytes earlier gets the two gap bytes 00 and then the saved bytes.
    setRange(QStringLiteral("2999999998"), QStringLiteral("6"));
    load();
    EXPECT_EQ(window->bufferText(), QStringLiteral("0000DEADBEEF"));
    setRange(QStringLiteral("0"), QStringLiteral("8"));
    load();
    EXPECT_EQ(window->bufferText(), hexPairs(head));
    EXPECT_TRUE(dialogs->messages.empty());
}

// ---- "<<" and ">>" ----

TEST_F(DumpTest, StepButtonsMoveTheRangeByItsLengthAndLoadIt)
{
    const QByteArray file = pattern(64);
    store(at("dump.fls"), file);
    chooseDump(at("dump.fls"));
    struct Row {
        const char *name;
        bool hex;
        bool startFixed;
        QString start;
        QString length;
        int button;
        QString newStart;
        QString newEnd;
        std::optional<int> loadedFrom; // none: the load fails
    };
    // Hex "10" with Length "10" steps back to 0 to 10 and loads from byte 0. With Start fixed,
    // ">>" moves 10 to 20 and loads from byte 32. Stepping back from 0 shows FFFFFFF0 in hex or
    // -16 in decimal, and the load fails.
    const Row rows[] = {
        {"hex back", true, false, "10", "10", 0, "0", "10", 0},
        {"hex forward", true, false, "0", "10", 1, "10", "20", 16},
        {"decimal back", false, false, "16", "16", 0, "0", "16", 0},
        {"decimal forward", false, false, "0", "16", 1, "16", "32", 16},
        {"start written while it is the fixed field", true, true, "10", "10", 1, "20", "30", 32},
        {"hex back before the file", true, false, "0", "10", 0, "FFFFFFF0", "0", std::nullopt},
        {"decimal back before the file", false, false, "0", "16", 0, "-16", "0", std::nullopt},
    };
    for (const Row &row : rows) {
        setHex(row.hex);
        // The OFix index matches Offset: 0 fixes Start, and 2 fixes Length.
        QTest::mouseClick(window->OFix[row.startFixed ? 0 : 2], Qt::LeftButton);
        setRange(row.start, row.length);
        window->setBufferText(QStringLiteral("5A5A"));
        dialogs->messages.clear();
        click(window->OffsetJ[row.button]);
        EXPECT_EQ(window->Offset[0]->text(), row.newStart) << row.name;
        EXPECT_EQ(window->Offset[1]->text(), row.newEnd) << row.name;
        EXPECT_EQ(window->Offset[2]->text(), row.length) << row.name;
        EXPECT_TRUE(tagOf(window->Offset[0]).isEmpty()) << row.name;
        if (row.loadedFrom) {
            // Every row's Length is 16 bytes, so a good step loads 16 bytes from the new Start.
            EXPECT_EQ(window->bufferText(), hexPairs(file.mid(*row.loadedFrom, 16))) << row.name;
            EXPECT_TRUE(dialogs->messages.empty()) << row.name;
        } else {
            expectOnlyFailureBox(systemText(EINVAL), row.name);
            EXPECT_EQ(window->bufferText(), QStringLiteral("5A5A")) << row.name;
        }
    }
    // Steps, even failed ones, never write the file.
    EXPECT_EQ(contents(at("dump.fls")), file);
}

// ---- "Set" and "copy it" ----

TEST_F(DumpTest, SetAndCopyKeepTheirOwnPresetNames)
{
    store(at("a.fls"), pattern(8));
    store(at("b.fls"), pattern(9));

    chooseDump(at("a.fls"));
    ASSERT_EQ(dialogs->fileRequests.size(), 1u);
    const FileDialogRequest &first = dialogs->fileRequests[0];
    EXPECT_EQ(first.presetName, QString());
    EXPECT_EQ(first.flags, 2625542u);
    EXPECT_EQ(first.filter, QStringLiteral("Dump|*.fls"));
    EXPECT_EQ(first.kind, FileDialogKind::Open);
    EXPECT_EQ(window->dumpPath(), at("a.fls"));
    EXPECT_EQ(window->datanz->text(), at("a.fls"));

    chooseDump(at("b.fls"));
    // A later Set offers the file chosen before.
    EXPECT_EQ(dialogs->fileRequests.back().presetName, at("a.fls"));

    answerFileDialog(at("c.fls"));
    pick(1);
    const FileDialogRequest &copy = dialogs->fileRequests.back();
    EXPECT_EQ(copy.presetName, QString());
    EXPECT_EQ(copy.flags, 2625542u);
    EXPECT_EQ(copy.filter, QStringLiteral("Dump|*.fls"));
    EXPECT_EQ(copy.kind, FileDialogKind::Save);
    // The copy is of b.fls, the current dump. dumpPath moves to the copy while the label keeps
    // naming b.fls.
    EXPECT_EQ(contents(at("c.fls")), pattern(9));
    EXPECT_EQ(window->dumpPath(), at("c.fls"));
    EXPECT_EQ(window->datanz->text(), at("b.fls"));

    // Cancelled dialogs change nothing and copy nothing.
    EXPECT_EQ(presetOf(0), at("b.fls"));
    EXPECT_EQ(presetOf(1), at("c.fls"));
    EXPECT_EQ(window->dumpPath(), at("c.fls"));
    EXPECT_EQ(window->datanz->text(), at("b.fls"));
    // The cancelled copy left no fourth file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.fls", "b.fls", "c.fls"}));
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(DumpTest, AfterACopySavesGoIntoTheCopy)
{
    const QByteArray file = pattern(8);
    store(at("a.fls"), file);
    chooseDump(at("a.fls"));
    answerFileDialog(at("copy.fls"));
    pick(1);
    window->setBufferText(QStringLiteral("FFEE"));
    setRange(QStringLiteral("2"), QStringLiteral("2"));
    save();
    EXPECT_EQ(contents(at("a.fls")), file);
    // The original stays as stored, and only the copy gets FF EE at offset 2.
    EXPECT_EQ(hexPairs(contents(at("copy.fls"))), hexPairs(QByteArray(file).replace(2, 2, QByteArray::fromHex("FFEE"))));
}

// "copy it" leaves the menu bar on the file chosen with "Set"; the title
// and the path's tool tip say which file "L" and "S" now use.
TEST_F(DumpTest, AfterACopyTheTitleNamesTheCopyAndTheMenuBarKeepsTheSetFile)
{
    store(at("w.fls"), pattern(8));
    chooseDump(at("w.fls"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillbit - by kesto71"));
    EXPECT_FALSE(window->datanz->toolTip().contains(QStringLiteral("use the copy")));
    EXPECT_EQ(window->datanz->statusTip(), QString());

    answerFileDialog(at("wcopy.fls"));
    pick(1);
    EXPECT_EQ(window->dumpPath(), at("wcopy.fls"));
    EXPECT_EQ(window->datanz->text(), at("w.fls"));
    // The title names the copy by file name alone. The label's tool tip carries its full native
    // path.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillbit - by kesto71 - writing to wcopy.fls"));
    EXPECT_TRUE(window->datanz->toolTip().contains(QDir::toNativeSeparators(at("wcopy.fls"))))
        << window->datanz->toolTip().toStdString();

    // A copy that is not made names nothing new.
    pick(1); // cancelled
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillbit - by kesto71 - writing to wcopy.fls"));

    // "Set" again: the menu bar names the file in use, the title is plain.
    chooseDump(at("wcopy.fls"));
    // Choosing the copy with Set makes the label and dumpPath agree again, so the title loses its
    // suffix.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillbit - by kesto71"));
    EXPECT_FALSE(window->datanz->toolTip().contains(QStringLiteral("use the copy")));
    EXPECT_EQ(window->datanz->statusTip(), QString());
}

TEST_F(DumpTest, CopyMovesTheDumpFileOnlyWhenTheCopyIsThere)
{
    const QByteArray source = pattern(8);
    // This content differs from source, so an old.fls that was overwritten shows.
    const QByteArray other = pattern(5).toUpper() + "x";
    struct Row {
        const char *name;
        QString destination;
        bool exists;
        QMessageBox::StandardButton answer;
        bool copied;
        QString says; // a part of the one message shown
    };
    const Row rows[] = {
        {"new name", at("new.fls"), false, QMessageBox::NoButton, true, QString()},
        {"replacing confirmed", at("old.fls"), true, QMessageBox::Yes, true, QStringLiteral("already exists")},
        {"replacing refused", at("old.fls"), true, QMessageBox::No, false, QStringLiteral("already exists")},
        {"destination folder gone", at("gone/new.fls"), false, QMessageBox::NoButton, false, systemText(ENOENT)},
        {"onto itself", at("a.fls"), true, QMessageBox::NoButton, false, QStringLiteral("same file")},
        {"onto itself by another name", dir.path() + QStringLiteral("/./a.fls"), true, QMessageBox::NoButton, false,
         QStringLiteral("same file")},
    };
    for (const Row &row : rows) {
        for (const char *name : {"new.fls", "old.fls"})
            QFile::remove(at(name));
        store(at("a.fls"), source);
        store(at("old.fls"), other);
        chooseDump(at("a.fls"));
        dialogs->messages.clear();
        if (row.answer != QMessageBox::NoButton)
            dialogs->answers.push_back(row.answer);

        answerFileDialog(row.destination);
        pick(1);
        EXPECT_EQ(window->dumpPath(), row.copied ? row.destination : at("a.fls")) << row.name;
        EXPECT_EQ(contents(at("a.fls")), source) << row.name;
        if (row.copied) {
            EXPECT_EQ(contents(row.destination), source) << row.name;
        } else if (row.exists) {
            // In the onto-itself rows the destination is a.fls, which must still hold source. A
            // refused replace leaves old.fls with its own bytes.
            EXPECT_EQ(contents(row.destination), SameFile(row.destination, at("a.fls")) ? source : other) << row.name;
        }
        if (row.says.isEmpty()) {
            EXPECT_TRUE(dialogs->messages.empty()) << row.name;
        } else {
            ASSERT_EQ(dialogs->messages.size(), 1u) << row.name;
            EXPECT_TRUE(dialogs->messages[0].text.contains(row.says)) << row.name << ": " << dialogs->messages[0].text.toStdString();
        }
        EXPECT_TRUE(dialogs->answers.empty()) << row.name;
        // The next copy it offers the last destination even when the copy failed.
        EXPECT_EQ(presetOf(1), row.destination) << row.name;
    }
    EXPECT_FALSE(QFileInfo::exists(at("gone")));
}

TEST_F(DumpTest, CopyBeforeAnySetCopiesNothingAndSaysSo)
{
    // Without a prior Set, the copy is refused with a box and no file is made.
    answerFileDialog(at("copy.fls"));
    pick(1);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("no dump file"))) << dialogs->messages[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(at("copy.fls")));
    EXPECT_EQ(window->dumpPath(), QString());
    EXPECT_EQ(window->datanz->text(), QStringLiteral(" "));
}

} // namespace
