/*
 * Presents a QComboBox to assistive technology. The value is the line edit's text when the box is
 * editable and has one, otherwise the current entry; the name and other texts come from the base
 * class. The popup view, when there is one, is the only child. Editable and read-only are set as
 * opposites, and expanded or collapsed follow the view's visibility. Both actions toggle the
 * popup.
 */
#include "widgets/comboboxaccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

ComboBoxAccessible::ComboBoxAccessible(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox)
{
}

QComboBox *ComboBoxAccessible::box() const
{
    // The cast holds because the constructor hands the base class a QComboBox.
    return static_cast<QComboBox *>(widget());
}

QString ComboBoxAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return box()->isEditable() && box()->lineEdit() ? box()->lineEdit()->text() : box()->currentText();
    // The name: the accessible name, else the label that is the box's buddy.
    return QAccessibleWidget::text(t);
}

int ComboBoxAccessible::childCount() const
{
    // Without a view there are no children; child() and indexOfChild() use the same test, so index
    // 0 and the view always agree.
    return box()->view() ? 1 : 0;
}

QAccessibleInterface *ComboBoxAccessible::child(int index) const
{
    return index == 0 && box()->view() ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
}

int ComboBoxAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return child && box()->view() && child->object() == box()->view() ? 0 : -1;
}

QAccessible::State ComboBoxAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = box()->isEditable();
    state.readOnly = !box()->isEditable();
    // The view's visibility stands for an open list; a box with no view reports itself collapsed.
    const bool open = box()->view() && box()->view()->isVisible();
    state.expandable = true;
    state.expanded = open;
    state.collapsed = !open;
    return state;
}

QStringList ComboBoxAccessible::actionNames() const
{
    return {showMenuAction(), pressAction()};
}

void ComboBoxAccessible::doAction(const QString &actionName)
{
    // Any other action name is ignored; both known names toggle the list in the same way.
    if (actionName != showMenuAction() && actionName != pressAction())
        return;
    if (box()->view() && box()->view()->isVisible())
        box()->hidePopup();
    else
        box()->showPopup();
}

QStringList ComboBoxAccessible::keyBindingsForAction(const QString &) const
{
    // No key bindings are reported for either action.
    return {};
}
