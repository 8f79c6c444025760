// Saving onto a FIFO or a device from the window: the graph ("S" beside
// the graph), "copy it" and the picture list are written into it in place;
// the FIFO's reader gets the bytes a file would hold, and the FIFO or device
// is still one afterwards.

#include "windowtest.h"

#include "app/picturepanel.h"
#include "dump/picturelist.h"
#include "support/fifo.h"
#include "support/files.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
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

class InPlaceWrites : public WindowTest, public ::testing::WithParamInterface<Node> {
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

    // Makes the node at `path` (a FIFO with its reader, or a null device),
    // runs `write`, which writes onto it, and checks that the node is still
    // there, no box was shown, and a FIFO's reader got `expected`. False
    // with `skipped` set when the node cannot be made here.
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
        if (reader)
            EXPECT_EQ(reader->bytes(), expected());
        return true;
    }

    QTemporaryDir dir;
    QString dump;
    std::string skipped;
};

TEST_P(InPlaceWrites, GraphSave)
{
    for (const auto &[x, y] : {std::pair{0, 0}, std::pair{5, 3}, std::pair{31, 15}})
        window->pixelGrid().set(x, y, true);
    // What the same graph is as a file.
    dialogs->fileAnswers.push_back({at("file.bmp"), {}});
    QTest::mouseClick(control<QPushButton>("GrSave"), Qt::LeftButton);
    ASSERT_TRUE(dialogs->messages.empty());
    const QByteArray asFile = contents(at("file.bmp"));

    const bool made = writeOnto(
        at("node.bmp"),
        [&] {
            dialogs->fileAnswers.push_back({at("node.bmp"), {}});
            QTest::mouseClick(control<QPushButton>("GrSave"), Qt::LeftButton);
        },
        [&] { return asFile; });
    if (!made)
        GTEST_SKIP() << skipped;
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_P(InPlaceWrites, CopyIt)
{
    chooseDump();
    const bool made = writeOnto(
        at("node.fls"),
        [&] {
            // It exists: the window asks before writing into it.
            dialogs->answers.push_back(QMessageBox::Yes);
            dialogs->fileAnswers.push_back({at("node.fls"), {}});
            window->o_file[1]->trigger();
        },
        [&] { return contents(dump); });
    if (!made)
        GTEST_SKIP() << skipped;
    EXPECT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->answers.empty());
    // Saves keep going into the dump: a FIFO or device holds no copy to work in.
    EXPECT_EQ(window->dumpPath(), dump);
    EXPECT_EQ(contents(dump), pattern(512));
}

TEST_P(InPlaceWrites, PictureList)
{
    chooseDump();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
    PicturePanel *panel = window->picturePanel();
    ASSERT_NE(panel, nullptr);
    const QString list = PictureListPath(dump);
    const bool made = writeOnto(
        list,
        [&] {
            QTest::keyClick(panel->PictureName, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(panel->PictureName, QStringLiteral("logo"));
            QTest::mouseClick(panel->PictureAdd, Qt::LeftButton);
        },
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

} // namespace
