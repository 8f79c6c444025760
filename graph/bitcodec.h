#pragma once
// Every layout (graph/layouts.h) to and from a BitPicture, a whole byte or
// an 8 x 8 block of bits at a time: the command line moves pictures of
// millions of pixels, which a walk pixel by pixel would make slow.
// The pixels these give are the ones BytesToPicture and PictureToBytes give.

#include "graph/bitpicture.h"
#include "graph/layouts.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

// The width x height picture the bytes hold; a pixel whose byte lies past
// the end of the bytes is clear. A null picture when a side is below 1.
BitPicture LayoutBytesToBits(QByteArrayView bytes, const LayoutChoice &choice, int width, int height);

// Puts the picture's pixels into the first `count` bytes of `bytes`; every
// bit whose pixel lies outside the picture keeps its value, and no byte past
// `count` is touched.
void BitsIntoLayoutBytes(const BitPicture &picture, const LayoutChoice &choice, std::uint8_t *bytes,
                         std::int64_t count);

// The old bytes with the picture's pixels put in: as many bytes as given.
QByteArray BitsToLayoutBytes(const QByteArray &oldBytes, const LayoutChoice &choice, const BitPicture &picture);

// The same pixels in the other picture type, for the code that still works
// on ink flags.
BitPicture InkToBits(const InkPicture &ink);
InkPicture BitsToInk(const BitPicture &bits);
