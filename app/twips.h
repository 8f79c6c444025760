#pragma once
// Positions and sizes of the window's controls are given in twips (1/1440
// inch); the screen's twips per pixel turn them into pixels.

#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

struct Twips {
    double perPixelX = 15.0;
    double perPixelY = 15.0;

    static Twips ofScreen(const QScreen *screen = QGuiApplication::primaryScreen())
    {
        if (!screen)
            return {};
        return {1440.0 / screen->logicalDotsPerInchX(), 1440.0 / screen->logicalDotsPerInchY()};
    }

    int toPixelsX(double twips) const { return qRound(twips / perPixelX); }
    int toPixelsY(double twips) const { return qRound(twips / perPixelY); }
    double fromPixelsX(double pixels) const { return pixels * perPixelX; }
    double fromPixelsY(double pixels) const { return pixels * perPixelY; }
};
