#pragma once
// One-bit pictures whose every pixel differs from run to run, for the
// codecs' and files' round trips.

#include "graph/bitpicture.h"

#include <QRandomGenerator>

inline BitPicture randomPicture(int width, int height)
{
    BitPicture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.set(x, y, QRandomGenerator::global()->bounded(2) == 1);
    return picture;
}
