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
