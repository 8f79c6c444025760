#pragma once
// A frame whose caption changes often (the byte count at each keystroke, the
// pointer position at each mouse move). QGroupBox repaints itself and every
// child when its title changes; this frame repaints only its caption line, so
// the picture and the text inside stay untouched.

#include <QGroupBox>

class CaptionFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit CaptionFrame(const QString &caption, QWidget *parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect captionLine() const;
    QString caption_;
};
