/*
 * Checks what a screen reader is told about the main window: each named control's role, name and
 * description against a table, that no two controls read alike, and the captions of the menu bar
 * and the File menu. Controls are found by walking the window's child widgets and keeping those
 * that have an object name, with a few names left out. Each control is then read through Qt's
 * accessible interface by presented.
 */
#include "windowtest.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <map>
#include <set>

namespace {

// What Qt's accessibility layer reports for one object. The defaults stand for an object that has
// no interface.
struct Presented {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
};

Presented presented(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    // With no interface the result is NoRole and empty texts, so such a control fails each
    // comparison instead of crashing the test.
    if (!iface)
        return {};
    return {iface->role(), iface->text(QAccessible::Name), iface->text(QAccessible::Description)};
}

// The window's own controls: every widget with a name of ours.
std::vector<QWidget *> controlsOf(QWidget *window)
{
    std::vector<QWidget *> controls;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const QString name = w->objectName();
        // Qt's own internal object names begin with qt_, and client is left out too. Any other
        // named widget counts, so a newly named widget needs a row in the table below.
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && name != QLatin1String("client"))
            controls.push_back(w);
    }
    return controls;
}

} // namespace

using Accessibility = WindowTest;

// What a screen reader announces for each control: role, name, description.
TEST_F(Accessibility, EveryControlHasItsRoleNameAndDescription)
{
    // One expected reading per control, keyed by object name. An empty description means the
    // control must report none.
    struct Row {
        const char *control;
        QAccessible::Role role;
        const char *name;
        const char *description;
    };
    const Row rows[] = {
        {"OffsetF", QAccessible::Grouping, "Offset:", ""},
        {"BufferF", QAccessible::Grouping, "Buffer:", ""},
        {"GraphF", QAccessible::Grouping, "Graph:", ""},
        {"OffsetS", QAccessible::CheckBox, "HEX", "offsets written in hexadecimal"},
        {"OffsetJ(0)", QAccessible::Button, "<<", "previous offset"},
        {"OffsetJ(1)", QAccessible::Button, ">>", "next offset"},
        {"Des(0)", QAccessible::StaticText, "Start:", ""},
        {"Des(1)", QAccessible::StaticText, "End:", ""},
        {"Des(2)", QAccessible::StaticText, "Length:", ""},
        {"Offset(0)", QAccessible::EditableText, "Start:", "offset of the first byte"},
        {"Offset(1)", QAccessible::EditableText, "End:", "offset just past the last byte"},
        {"Offset(2)", QAccessible::EditableText, "Length:", "number of bytes"},
        {"OFix(0)", QAccessible::RadioButton, "fix Start", "fix this value"},
        {"OFix(1)", QAccessible::RadioButton, "fix End", "fix this value"},
        {"OFix(2)", QAccessible::RadioButton, "fix Length", "fix this value"},
        {"Buffer", QAccessible::EditableText, "Buffer", "the bytes of the range as hexadecimal pairs"},
        {"FileC(0)", QAccessible::Button, "L", "load offset to buffer"},
        {"FileC(1)", QAccessible::Button, "S", "write buffer to offset"},
        {"MakeBuffer", QAccessible::Button, "<", "convert graph to hex"},
        {"AutoHoleBuffer", QAccessible::CheckBox, "Buffer2Graph", "convert hex to graph"},
        {"GSize(0)", QAccessible::EditableText, "width", "width of the graph in cells, 1 to 96"},
        {"GSize(1)", QAccessible::EditableText, "height", "height of the graph in cells, 1 to 64"},
        {"GSize(2)", QAccessible::EditableText, "zoom", "size of a cell on screen, 1 to 30"},
        {"GrSave", QAccessible::Button, "S", "save as bitmap"},
        {"GrLoad", QAccessible::Button, "L", "load from bitmap"},
        {"Graf", QAccessible::Canvas, "Graph", "32 x 16 cells"},
        {"GrafView", QAccessible::Client, "Graph view", "Shows the graph; scrolls when the graph does not fit"},
        {"o_filem", QAccessible::PopupMenu, "File:", ""},
        {"o_editm", QAccessible::PopupMenu, "Edit:", ""},
        {"o_viewm", QAccessible::PopupMenu, "View:", ""},
    };
    // Indexes the rows by object name. The pointers stay valid because rows outlives the map
    // within this test.
    std::map<QString, const Row *> table;
    for (const Row &row : rows)
        table[QString::fromLatin1(row.control)] = &row;

    // Same role and name would read the same: within one frame that is never
    // allowed; across frames the description must still tell them apart
    // ("L" loads the buffer in one frame and the picture in the other).
    std::set<std::tuple<QObject *, int, QString>> inFrame;
    // Keyed by role, name and description. FileC(1) and GrSave are both a Button reading S, so
    // only "write buffer to offset" and "save as bitmap" keep them apart.
    std::set<std::tuple<int, QString, QString>> inWindow;
    // Compared with the number of rows at the end, this catches a row whose control is gone, as
    // long as each name appears once.
    int checked = 0;
    for (QWidget *w : controlsOf(window.get())) {
        const QString name = w->objectName();
        SCOPED_TRACE(name.toStdString());
        const auto found = table.find(name);
        // The ASSERT ends the test at the first unlisted control, since there is no row to compare
        // it with.
        ASSERT_NE(found, table.end()) << "a control without a row: every control needs one";
        const Row &row = *found->second;
        const Presented p = presented(w);
        EXPECT_EQ(p.role, row.role);
        EXPECT_EQ(p.name, QString::fromLatin1(row.name));
        EXPECT_EQ(p.description, QString::fromLatin1(row.description));
        // emplace reports false in second when the key is already present. Here the key is the
        // parent widget, the role and the name.
        EXPECT_TRUE(inFrame.emplace(w->parent(), p.role, p.name).second) << "shares its name within its frame";
        EXPECT_TRUE(inWindow.emplace(p.role, p.name, p.description).second) << "reads like another control";
        ++checked;
    }
    EXPECT_EQ(checked, int(std::size(rows))) << "a row without its control";
}

TEST_F(Accessibility, MenuItemsReadTheirCaptions)
{
    // The menu bar's entries are read as children of its interface, not as widgets. The fourth
    // caption is a single space.
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(window->menuBar());
    ASSERT_NE(bar, nullptr);
    QStringList names;
    for (int i = 0; i < bar->childCount(); ++i) {
        EXPECT_EQ(bar->child(i)->role(), QAccessible::MenuItem);
        names << bar->child(i)->text(QAccessible::Name);
    }
    EXPECT_EQ(names, (QStringList{"File:", "Edit:", "View:", " "}));

    QAccessibleInterface *file = QAccessible::queryAccessibleInterface(window->o_filem);
    ASSERT_NE(file, nullptr);
    // The count is asserted first so that child(0) and child(1) are known to exist before they are
    // read.
    ASSERT_EQ(file->childCount(), 2);
    EXPECT_EQ(file->child(0)->text(QAccessible::Name), "Set");
    EXPECT_EQ(file->child(1)->text(QAccessible::Name), "copy it");
}
