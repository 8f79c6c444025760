#include "widgets/accessiblefactory.h"

#include "widgets/bufferaccessible.h"
#include "widgets/bufferedit.h"
#include "widgets/comboboxaccessible.h"
#include "widgets/graphaccessible.h"
#include "widgets/glyphmapview.h"
#include "widgets/graphcanvas.h"
#include "widgets/mapstrip.h"
#include "widgets/mapview.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QByteArray>
#include <utility>
#include <vector>

namespace {

// A graphic that describes what it shows in words.
template <class Widget>
class DescribedGraphic : public QAccessibleWidget {
public:
    explicit DescribedGraphic(Widget *w) : QAccessibleWidget(w, QAccessible::Graphic) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            return static_cast<Widget *>(widget())->describe();
        return QAccessibleWidget::text(t);
    }
};

// Plain widgets of ours with a role of their own.
std::vector<std::pair<QByteArray, QAccessible::Role>> &roles()
{
    static std::vector<std::pair<QByteArray, QAccessible::Role>> table;
    return table;
}

QAccessibleInterface *widgetInterface(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("BufferEdit"))
        return new BufferAccessible(static_cast<BufferEdit *>(widget));
    if (className == QLatin1String("QComboBox"))
        return new ComboBoxAccessible(static_cast<QComboBox *>(widget));
    if (className == QLatin1String("GraphCanvas"))
        return new GraphAccessible(static_cast<GraphCanvas *>(widget));
    if (className == QLatin1String("MapView"))
        return new DescribedGraphic<MapView>(static_cast<MapView *>(widget));
    if (className == QLatin1String("GlyphMapView"))
        return new DescribedGraphic<GlyphMapView>(static_cast<GlyphMapView *>(widget));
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
    static const bool installed = [] {
        QAccessible::installFactory(widgetInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void setAccessibleRole(const char *className, QAccessible::Role role)
{
    installWidgetAccessibility();
    for (auto &[name, known] : roles())
        if (name == className) {
            known = role;
            return;
        }
    roles().emplace_back(className, role);
}
