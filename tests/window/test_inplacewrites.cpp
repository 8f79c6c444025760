// Saving onto a FIFO or a device from the window: the graph ("S" beside
// the graph), "copy it" and the picture list are written into it in place;
// the FIFO's reader gets the bytes a file would hold, and the FIFO or device
// is still one afterwards. A FIFO nobody reads is told at once.

#include "windowtest.h"

#include "app/picturepanel.h"
#include "dump/picturelist.h"
#include "fileio/fileops.h"
#include "support/fifo.h"
#include "support/files.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <functional>
#include <optional>
#include <utility>

namespace {

QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 13 + 5);
    return bytes;
}

enum class Node { Fifo, NullDevice };
void PrintTo(Node node, std::ostream *os)
{
    *os << (node == Node::Fifo ? "FIFO" : "null device");
}

class OntoNodes : public WindowTest {
protected:
    void SetUp() override
    {
        QSettings(QStringLiteral("Quillbit"), QStringLiteral("Quillbit")).clear();
        WindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        dump = at("fw.fls");
        store(dump, pattern(512));
    }
    void TearDown() override { QSettings(QStringLiteral("Quillbit"), QStringLiteral("Quillbit")).clear(); }

    QString at(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QStringList names() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    void chooseDump()
    {
        dialogs->fileAnswers.push_back({dump, {}});
        window->o_file[0]->trigger();
        ASSERT_EQ(window->dumpPath(), dump);
    }
    void saveGraphAs(const QString &path)
    {
        dialogs->fileAnswers.push_back({path, {}});
        QTest::mouseClick(control<QPushButton>("GrSave"), Qt::LeftButton);
    }
    // "copy it"; the destination exists, so the window asks first.
    void copyDumpOnto(const QString &path)
    {
        dialogs->answers.push_back(QMessageBox::Yes);
        dialogs->fileAnswers.push_back({path, {}});
        window->o_file[1]->trigger();
    }
    PicturePanel *openPictures()
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
        return window->picturePanel();
    }
    void addPicture(PicturePanel *panel, const QString &name)
    {
        QTest::keyClick(panel->PictureName, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(panel->PictureName, name);
        QTest::mouseClick(panel->PictureAdd, Qt::LeftButton);
    }

    QTemporaryDir dir;
    QString dump;
};

class InPlaceWrites : public OntoNodes, public ::testing::WithParamInterface<Node> {
protected:
    // Makes the node at `path` (a FIFO with its reader, or a null device),
    // runs `write`, which writes onto it, and checks that the node is still
    // there, no box but a question was shown, nothing was left beside it,
    // and a FIFO's reader got `expected`. False with `skipped` set when the
    // node cannot be made here.
    bool writeOnto(const QString &path, const std::function<void()> &write, const std::function<QByteArray()> &expected)
    {
        std::optional<FifoReader> reader;
        if (GetParam() == Node::Fifo) {
            reader.emplace(path);
            EXPECT_EQ(reader->problem(), std::string());
        } else if (const std::string why = makeNullDevice(path); !why.empty()) {
            skipped = why;
            return false;
        }
        const QStringList before = names();
        write();
        for (const MessageRequest &box : dialogs->messages)
            EXPECT_EQ(box.icon, QMessageBox::Question) << box.text.toStdString();
        EXPECT_EQ(kindAt(path), GetParam() == Node::Fifo ? mode_t(S_IFIFO) : mode_t(S_IFCHR));
        EXPECT_EQ(names(), before) << "nothing was left beside it";
        if (reader) {
            EXPECT_EQ(reader->bytes(), expected());
        }
        return true;
    }

    std::string skipped;
};

TEST_P(InPlaceWrites, GraphSave)
{
    for (const auto &[x, y] : {std::pair{0, 0}, std::pair{5, 3}, std::pair{31, 15}})
        window->pixelGrid().set(x, y, true);
    // What the same graph is as a file.
    saveGraphAs(at("file.bmp"));
    ASSERT_TRUE(dialogs->messages.empty());
    const QByteArray asFile = contents(at("file.bmp"));

    const bool made = writeOnto(at("node.bmp"), [&] { saveGraphAs(at("node.bmp")); }, [&] { return asFile; });
    if (!made)
        GTEST_SKIP() << skipped;
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_P(InPlaceWrites, CopyIt)
{
    chooseDump();
    // A list beside the dump would go beside a copy that is a file.
    PicturePanel *panel = openPictures();
    ASSERT_NE(panel, nullptr);
    addPicture(panel, QStringLiteral("logo"));
    ASSERT_TRUE(QFileInfo::exists(PictureListPath(dump)));

    const bool made = writeOnto(at("node.fls"), [&] { copyDumpOnto(at("node.fls")); }, [&] { return contents(dump); });
    if (!made)
        GTEST_SKIP() << skipped;
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("not a file"))) << dialogs->messages[0].text.toStdString();
    EXPECT_TRUE(dialogs->answers.empty());
    // Saves keep going into the dump: a FIFO or device holds no copy to work
    // in, and no list was put beside it.
    EXPECT_EQ(window->dumpPath(), dump);
    EXPECT_EQ(window->windowTitle(), window->Title);
    EXPECT_FALSE(QFileInfo::exists(PictureListPath(at("node.fls"))));
    EXPECT_EQ(contents(dump), pattern(512));
}

TEST_P(InPlaceWrites, PictureList)
{
    chooseDump();
    PicturePanel *panel = openPictures();
    ASSERT_NE(panel, nullptr);
    const QString list = PictureListPath(dump);
    const bool made = writeOnto(
        list, [&] { addPicture(panel, QStringLiteral("logo")); },
        [&] {
            // The list as the window holds it, written as a list file is.
            const QString file = at("file.quillbit");
            EXPECT_EQ(WritePictureList(file, window->document().pictures()->list()), QString());
            return contents(file);
        });
    if (!made)
        GTEST_SKIP() << skipped;
    EXPECT_TRUE(dialogs->messages.empty());
    ASSERT_EQ(panel->PictureTable->topLevelItemCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(FifoAndDevice, InPlaceWrites, ::testing::Values(Node::Fifo, Node::NullDevice),
                         [](const auto &info) { return info.param == Node::Fifo ? "Fifo" : "NullDevice"; });

// Nobody reads the FIFO: each save says so at once, naming the file, and
// changes nothing else; the window goes on working.
TEST_F(OntoNodes, AFifoNobodyReadsIsToldAtOnceNamingIt)
{
    chooseDump();
    PicturePanel *panel = openPictures();
    ASSERT_NE(panel, nullptr);
    struct Row {
        const char *name;
        const char *file;
        std::function<void(const QString &)> write;
    };
    const Row rows[] = {
        {"graph save", "node.bmp", [&](const QString &path) { saveGraphAs(path); }},
        {"copy it", "node.fls", [&](const QString &path) { copyDumpOnto(path); }},
        {"picture list", "fw.fls.quillbit", [&](const QString &) { addPicture(panel, QStringLiteral("logo")); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = at(row.file);
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const QStringList before = names();
        dialogs->messages.clear();
        row.write(path);
        ASSERT_FALSE(dialogs->messages.empty());
        const MessageRequest &box = dialogs->messages.back();
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_TRUE(box.text.contains(path)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(NoFifoReaderText())) << box.text.toStdString();
        EXPECT_EQ(kindAt(path), mode_t(S_IFIFO));
        EXPECT_EQ(names(), before);
        EXPECT_EQ(window->dumpPath(), dump);
        EXPECT_EQ(contents(dump), pattern(512));
    }
}

// A FIFO where the picture list belongs, found when the dump is chosen: the
// window says so and opens the dump, instead of waiting for a writer.
TEST_F(OntoNodes, AFifoInTheListsPlaceDoesNotHoldTheDumpsStart)
{
    const QString list = PictureListPath(dump);
    ASSERT_EQ(::mkfifo(QFile::encodeName(list).constData(), 0600), 0);
    chooseDump();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.contains(list)) << dialogs->messages[0].text.toStdString();
    EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("FIFO"))) << dialogs->messages[0].text.toStdString();
    EXPECT_EQ(kindAt(list), mode_t(S_IFIFO));
    // "copy it" copies the dump without reading the FIFO.
    dialogs->fileAnswers.push_back({at("copy.fls"), {}});
    window->o_file[1]->trigger();
    EXPECT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(contents(at("copy.fls")), pattern(512));
    EXPECT_EQ(window->dumpPath(), at("copy.fls"));
}

} // namespace
