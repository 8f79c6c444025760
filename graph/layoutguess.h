#pragma once
// Guessing the layout of bytes: under which layouts, widths (and for glyph
// tables, glyph sizes and strides) the bytes look most like a picture.
//
// A picture has few pixel changes between neighbouring rows and columns,
// noise has as many as its ink allows: a candidate's score is one less the
// ratio of the two (1 for a picture of flat areas, 0 for noise). The widths
// worth decoding are found first from the bytes' bit stream: under the
// right width a row lies one stride after the one above it, so the stream
// differs least from itself shifted by that stride. Glyph tables repeat
// with the glyph's bytes: the stride whose byte positions differ most in ink
// (margins, baselines) comes first.
//
// A glyph's size is given in whole bytes of the layout: a 5 x 7 font kept a
// byte a row reads as 8 x 7, one kept in pages as 5 x 8 (a glyph's blank
// columns or rows cannot be told from its spacing).
//
// The range is taken to start at the picture's first row (band, column) or
// first glyph. Mirrored and turned panels are not proposed: a turned
// picture is as smooth as an upright one.

#include "graph/bitpicture.h"
#include "graph/layoutdescription.h"

#include <QByteArrayView>
#include <cstdint>
#include <vector>

struct LayoutGuess {
    LayoutDescription layout;
    int width = 0;
    int height = 0;
    double score = 0;
};

struct GlyphGuess {
    LayoutDescription layout;
    int width = 0;
    int height = 0;
    std::int64_t stride = 0;
    double score = 0;
};

// Only the first bytes of a longer range are looked at: a picture shows in far fewer.
inline constexpr qsizetype MaxGuessBytes = 4 << 20;

// Up to `most` candidates, best first.
std::vector<LayoutGuess> GuessLayouts(QByteArrayView bytes, int most = 5);
std::vector<GlyphGuess> GuessGlyphTables(QByteArrayView bytes, int most = 5);

// 1 less the picture's neighbour changes over those of noise of its ink;
// 0 for a blank picture.
double PictureLikeness(const BitPicture &picture);
