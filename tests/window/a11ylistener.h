#pragma once
// Accessibility switched on as if a screen reader were listening, and the
// events the window sends recorded. Qt turns it on only when the desktop's
// accessibility bus asks; like Qt's own accessibility tests, this switches
// the platform's accessibility on directly.

#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <vector>

struct HeardEvent {
    QAccessible::Event type = QAccessible::InvalidEvent;
    QObject *object = nullptr;
    int position = -1; // change position, or caret for caret moves
    QString removed;
    QString inserted;
    int selectionStart = -1;
    int selectionEnd = -1;
    // For an event about a child that is no object of its own (a view's
    // cursor): its name when it was sent, and the object it belongs to.
    QString childName;
    QObject *parent = nullptr;
};

class A11yListener {
public:
    A11yListener()
    {
        heard().clear();
        previous_ = QAccessible::installUpdateHandler(&A11yListener::record);
        if (QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->setActive(true);
    }
    ~A11yListener()
    {
        if (QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->setActive(false);
        QAccessible::installUpdateHandler(previous_);
    }
    A11yListener(const A11yListener &) = delete;
    A11yListener &operator=(const A11yListener &) = delete;

    static std::vector<HeardEvent> &heard()
    {
        static std::vector<HeardEvent> events;
        return events;
    }
    // The events of one kind about one object.
    static std::vector<HeardEvent> of(QAccessible::Event type, QObject *object)
    {
        std::vector<HeardEvent> found;
        for (const HeardEvent &e : heard())
            if (e.type == type && e.object == object)
                found.push_back(e);
        return found;
    }

    // What was said of the children of one object, by event type.
    static std::vector<QString> childNames(QAccessible::Event type, QObject *parent)
    {
        std::vector<QString> names;
        for (const HeardEvent &e : heard())
            if (e.type == type && !e.object && e.parent == parent)
                names.push_back(e.childName);
        return names;
    }

    // The last of them; empty when none was said.
    static QString lastChildName(QAccessible::Event type, QObject *parent)
    {
        const std::vector<QString> names = childNames(type, parent);
        return names.empty() ? QString() : names.back();
    }

private:
    static void record(QAccessibleEvent *event)
    {
        HeardEvent e;
        e.type = event->type();
        e.object = event->object();
        if (!e.object && event->accessibleInterface()) {
            QAccessibleInterface *child = event->accessibleInterface();
            e.object = child->object();
            if (!e.object) {
                e.childName = child->text(QAccessible::Name);
                e.parent = child->parent() ? child->parent()->object() : nullptr;
            }
        }
        switch (event->type()) {
        case QAccessible::TextInserted: {
            auto *t = static_cast<QAccessibleTextInsertEvent *>(event);
            e.position = t->changePosition();
            e.inserted = t->textInserted();
            break;
        }
        case QAccessible::TextRemoved: {
            auto *t = static_cast<QAccessibleTextRemoveEvent *>(event);
            e.position = t->changePosition();
            e.removed = t->textRemoved();
            break;
        }
        case QAccessible::TextUpdated: {
            auto *t = static_cast<QAccessibleTextUpdateEvent *>(event);
            e.position = t->changePosition();
            e.removed = t->textRemoved();
            e.inserted = t->textInserted();
            break;
        }
        case QAccessible::TextCaretMoved:
            e.position = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
            break;
        case QAccessible::TextSelectionChanged: {
            auto *t = static_cast<QAccessibleTextSelectionEvent *>(event);
            e.selectionStart = t->selectionStart();
            e.selectionEnd = t->selectionEnd();
            break;
        }
        default:
            break;
        }
        heard().push_back(e);
    }
    QAccessible::UpdateHandler previous_ = nullptr;
};
