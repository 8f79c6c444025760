// Every field a user types or chooses in, in every window of the program,
// as a screen reader names it: by its label in words, never by the code's
// object name or by what it now holds.

#include "windowtest.h"

#include "app/dumpmap.h"
#include "app/picturepanel.h"
#include "dialogs/pictureimportdialog.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

QString nameOf(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// What the field now holds, entry by entry for a combo box.
QStringList entriesOf(QWidget *w)
{
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        QStringList all;
        for (int i = 0; i < combo->count(); ++i)
            all << combo->itemText(i);
        return all;
    }
    if (auto *spin = qobject_cast<QSpinBox *>(w))
        return {spin->text(), spin->cleanText(), spin->specialValueText()};
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        return {spin->text()};
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return {edit->text()};
    return {};
}

bool isField(QWidget *w)
{
    if (!qobject_cast<QComboBox *>(w) && !qobject_cast<QAbstractSpinBox *>(w) && !qobject_cast<QLineEdit *>(w))
        return false;
    // The editor inside a spin or combo box is read as part of its box.
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<QAbstractSpinBox *>(p) || qobject_cast<QComboBox *>(p))
            return false;
    return true;
}

using ControlNames = WindowTest;

} // namespace

TEST_F(ControlNames, EveryFieldOfEveryWindowIsNamedInWords)
{
    // Every window the program opens: the map, the pictures and the import dialog.
    window->openDumpMap();
    window->openPictures();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(dir.filePath("p.png")));
    dialogs->fileAnswers.push_back({dir.filePath("p.png"), {}});
    window->o_importpic->trigger();
    QCoreApplication::processEvents();

    QStringList windows;
    int fields = 0;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || qobject_cast<QMenu *>(top))
            continue;
        windows << top->windowTitle();
        for (QWidget *w : top->findChildren<QWidget *>()) {
            if (!isField(w))
                continue;
            ++fields;
            const QString name = nameOf(w);
            SCOPED_TRACE((top->windowTitle() + " / " + w->objectName() + " named \"" + name + '"').toStdString());
            EXPECT_FALSE(w->objectName().isEmpty()) << "every control has an object name";
            EXPECT_TRUE(name.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}")))) << "a name in words";
            EXPECT_NE(name, w->objectName());
            for (const QString &entry : entriesOf(w))
                EXPECT_TRUE(entry.isEmpty() || name != entry) << "named by what it holds: " << entry.toStdString();
            if (auto *combo = qobject_cast<QComboBox *>(w)) {
                // Whatever is chosen, the name stays; the choice is the value.
                for (int i = 0; i < combo->count(); ++i) {
                    combo->setCurrentIndex(i);
                    EXPECT_EQ(nameOf(w), name);
                    EXPECT_EQ(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Value), combo->itemText(i));
                }
            }
        }
    }
    windows.sort();
    EXPECT_EQ(windows, QStringList({"Dump map", "Import picture", "Pictures", "Quillbit - by kesto71"}));
    EXPECT_GE(fields, 10) << "the walk reached the fields";

    // The one combo box so far, by its label, with its entries as its list.
    auto *dithering = window->findChild<QComboBox *>("PicDithering");
    ASSERT_NE(dithering, nullptr);
    dithering->setCurrentIndex(0);
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(dithering);
    EXPECT_EQ(box->role(), QAccessible::ComboBox);
    EXPECT_EQ(box->text(QAccessible::Name), "Dithering");
    EXPECT_EQ(box->text(QAccessible::Value), "None");
    ASSERT_EQ(box->childCount(), 1);
    EXPECT_GT(box->child(0)->childCount(), 0) << "the list of entries";
    EXPECT_EQ(box->indexOfChild(box->child(0)), 0);
}
