/*
 * Gives Qt's accessibility layer one factory that builds interfaces for the program's widgets by
 * class name: dedicated interfaces for the buffer box, combo boxes, the graph canvas and the map
 * views, a described graphic for the map strip, and a plain QAccessibleWidget with a chosen role
 * for classes added through setAccessibleRole. A map view's interface registers a separate cursor
 * interface as its only child and reports it as the focus child while the view has focus, so a
 * screen reader follows the cursor. The factory is installed once, however often installation is
 * asked for.
 */
#include "widgets/accessiblefactory.h"

#include "widgets/bufferaccessible.h"
#include "widgets/bufferedit.h"
#include "widgets/comboboxaccessible.h"
#include "widgets/graphaccessible.h"
#include "widgets/graphcanvas.h"
#include "widgets/mapstrip.h"
#include "widgets/mapviewbase.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QByteArray>
#include <QPointer>
#include <QWindow>
#include <utility>
#include <vector>

namespace {

// A graphic that describes what it shows in words.
template <class Widget>
class DescribedGraphic : public QAccessibleWidget {
public:
    // Only the Description text comes from the widget's describe(); the name and everything else
    // come from QAccessibleWidget.
    explicit DescribedGraphic(Widget *w) : QAccessibleWidget(w, QAccessible::Graphic) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            return static_cast<Widget *>(widget())->describe();
        return QAccessibleWidget::text(t);
    }
};

// A map view: a graphic described in words whose one child is the keyboard
// cursor, named by the byte or glyph it is on and focused with the view, as
// the current cell of Qt's own item views is; a screen reader says it at
// every move.
class MapCursorAccessible : public QAccessibleInterface {
public:
    // Backed by no QObject, so it is registered by id and lives until its view's interface deletes
    // it. The QPointer makes isValid false once the view is gone.
    explicit MapCursorAccessible(MapViewBase *view) : view_(view) {}
    bool isValid() const override { return view_; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!view_ || t != QAccessible::Name)
            return {};
        // Named by the words for the marked place, or, with no mark, by a hint on how to set one.
        if (const std::optional<std::int64_t> at = view_->mark())
            return view_->wordsAt(*at);
        return QStringLiteral("No place chosen: Ctrl and an arrow key choose one");
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!view_ || !view_->mark())
            return {};
        const QRect r = view_->placeRect(*view_->mark());
        // placeRect is in view coordinates and is mapped to the screen. An empty rect, as with no
        // mark, makes state() report the cursor invisible.
        return r.isEmpty() ? QRect() : QRect(view_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        s.focused = view_ && view_->hasFocus();
        s.invisible = rect().isEmpty();
        return s;
    }

private:
    QPointer<MapViewBase> view_;
};

class MapViewAccessible : public QAccessibleWidget {
public:
    explicit MapViewAccessible(MapViewBase *view) : QAccessibleWidget(view, QAccessible::Graphic)
    {
        // Registered so Qt can hand the child out by id; the deleteAccessibleInterface in the
        // destructor ends it together with the view's interface.
        cursor_ = QAccessible::registerAccessibleInterface(new MapCursorAccessible(view));
    }
    ~MapViewAccessible() override { QAccessible::deleteAccessibleInterface(cursor_); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            return static_cast<MapViewBase *>(widget())->describe();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::accessibleInterface(cursor_) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child == QAccessible::accessibleInterface(cursor_) ? 0 : -1;
    }
    QAccessibleInterface *focusChild() const override
    {
        // The cursor is the focus child whenever the view has focus, so a reader announces it
        // rather than the view at every move.
        return widget()->hasFocus() ? child(0) : nullptr;
    }

private:
    QAccessible::Id cursor_ = 0;
};

// Plain widgets of ours with a role of their own.
std::vector<std::pair<QByteArray, QAccessible::Role>> &roles()
{
    // A function-local static built on first use, so it exists before the first setAccessibleRole
    // fills it.
    static std::vector<std::pair<QByteArray, QAccessible::Role>> table;
    return table;
}

QAccessibleInterface *widgetInterface(const QString &className, QObject *object)
{
    // Qt passes the class name it is trying. Only widgets are handled here, and a null return lets
    // Qt look elsewhere.
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // Names are matched exactly and in this order, so these widgets keep their own interfaces even
    // if a role is also registered for their class.
    if (className == QLatin1String("BufferEdit"))
        return new BufferAccessible(static_cast<BufferEdit *>(widget));
    if (className == QLatin1String("QComboBox"))
        return new ComboBoxAccessible(static_cast<QComboBox *>(widget));
    if (className == QLatin1String("GraphCanvas"))
        return new GraphAccessible(static_cast<GraphCanvas *>(widget));
    if (className == QLatin1String("MapView") || className == QLatin1String("GlyphMapView"))
        return new MapViewAccessible(static_cast<MapViewBase *>(widget));
    if (className == QLatin1String("MapStrip"))
        return new DescribedGraphic<MapStrip>(static_cast<MapStrip *>(widget));
    for (const auto &[name, role] : roles())
        if (className == QLatin1String(name))
            return new QAccessibleWidget(widget, role);
    return nullptr;
}

} // namespace

void installWidgetAccessibility()
{
    // The static's initializer runs installFactory a single time, even when several threads call
    // at once.
    static const bool installed = [] {
        QAccessible::installFactory(widgetInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void setAccessibleRole(const char *className, QAccessible::Role role)
{
    installWidgetAccessibility();
    // A class already listed has its role replaced, so each name appears at most once in the
    // table.
    for (auto &[name, known] : roles())
        if (name == className) {
            known = role;
            return;
        }
    roles().emplace_back(className, role);
}
