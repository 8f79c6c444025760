#pragma once
// A narrow picture of the whole file, top to bottom: each row shaded by the
// share of set bits in its slice, the part the map shows marked. The shares
// come from outside (a background scan); the strip only paints and points.

#include <QWidget>
#include <utility>
#include <vector>

class MapStrip : public QWidget {
    Q_OBJECT
public:
    explicit MapStrip(QWidget *parent = nullptr);

    // Shares 0..1 of set bits, first slice at the top; empty clears the strip.
    void setShares(std::vector<float> shares, bool sampled);
    const std::vector<float> &shares() const { return shares_; }
    bool sampled() const { return sampled_; }
    // The part of the file the map shows, as fractions of the file.
    void setShown(double from, double to);
    std::pair<double, double> shown() const { return {shownFrom_, shownTo_}; }
    // What the strip is doing, for its description ("scanning 40 %", ...).
    void setState(const QString &state);
    QString state() const { return state_; }
    QString describe() const;

signals:
    // A click or drag at this fraction of the file.
    void jumpRequested(double fraction);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    std::vector<float> shares_;
    bool sampled_ = false;
    double shownFrom_ = 0;
    double shownTo_ = 0;
    QString state_;
};
