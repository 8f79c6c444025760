#pragma once
// The free tag text every control carries. The window's two busy marks live
// there: the tag of Offset(0) for the offset fields, the tag of Graf for the
// size fields during a picture import. The size fields' tags hold their upper
// limits.

#include <QObject>
#include <QString>

QString tagOf(const QObject *control);
void setTag(QObject *control, const QString &tag);

// The one text a busy mark is.
inline const QString BusyMark = QStringLiteral("!");
inline bool isBusy(const QObject *control)
{
    return tagOf(control) == BusyMark;
}
inline void setBusy(QObject *control, bool busy)
{
    setTag(control, busy ? BusyMark : QString());
}

// A control's busy mark for as long as the guard lives: cleared on every way
// out of a handler, or earlier by end().
class BusyGuard {
public:
    explicit BusyGuard(QObject *control) : control_(control) { setBusy(control_, true); }
    ~BusyGuard() { end(); }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;
    void end()
    {
        if (control_)
            setBusy(control_, false);
        control_ = nullptr;
    }

private:
    QObject *control_;
};
