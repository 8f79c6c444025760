#include "widgets/captionframe.h"

#include <QStyleOptionGroupBox>
#include <QStylePainter>

CaptionFrame::CaptionFrame(const QString &caption, QWidget *parent) : QGroupBox(caption, parent), caption_(caption)
{
    setAccessibleName(caption);
}

QRect CaptionFrame::captionLine() const
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    option.text = caption_;
    const QRect label = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    // The whole strip: the frame's top line beside the caption moves with it.
    return QRect(0, 0, width(), std::max(label.bottom() + 2, fontMetrics().height() + 2));
}

void CaptionFrame::setCaption(const QString &caption)
{
    if (caption == caption_)
        return;
    const QRect before = captionLine();
    caption_ = caption;
    update(before | captionLine());
    // The title stays as built (a new title repaints every child); assistive
    // technology reads the caption shown and is told of each change.
    setAccessibleName(caption);
}

void CaptionFrame::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    option.text = caption_;
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}
