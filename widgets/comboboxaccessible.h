#pragma once
// A combo box as assistive technology gets it: named by its label (or its
// accessible name), its chosen entry as its value, its list as its child.
// Qt's own interface names a combo box by its chosen entry on Linux, so that
// "Dithering" was read as "None"; a person asks for the box by its label.

#include <QAccessibleWidget>

class QComboBox;

class ComboBoxAccessible : public QAccessibleWidget {
public:
    explicit ComboBoxAccessible(QComboBox *box);

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessible::State state() const override;

    // Opens and closes the list, as a click does.
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

private:
    QComboBox *box() const;
};
