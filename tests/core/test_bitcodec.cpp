// The packed codec against the pixel-by-pixel one of graph/layouts, whose
// placing of every bit is worked by hand in test_layouts.cpp: the two must
// give the same pixels and the same bytes in every layout, at sizes that
// cut bytes and bands short.
#include "graph/bitcodec.h"
#include "support/bits.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

QByteArray randomBytes(qsizetype n)
{
    QByteArray bytes(n, '\0');
    for (char &b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// The bits past a row's width, which must stay clear.
bool paddingIsClear(const BitPicture &picture)
{
    if (picture.width() % 8 == 0)
        return true;
    const auto padding = std::uint8_t(0xFF >> (picture.width() % 8));
    for (int y = 0; y < picture.height(); ++y)
        if (picture.row(y)[picture.rowBytes() - 1] & padding)
            return false;
    return true;
}

struct Size {
    int width, height;
};

// 1 x 1, bytes and bands cut short both ways, a side of 4095, and whole
// bytes and bands for comparison.
constexpr Size Sizes[] = {{1, 1}, {7, 9}, {9, 7}, {13, 11}, {8, 8}, {16, 24}, {4095, 3}, {3, 4095}, {17, 1}, {1, 17}};

} // namespace

TEST(BitCodec, EveryLayoutDecodesAndEncodesAsThePixelCodecDoes)
{
    for (const Layout layout : AllLayouts)
        for (const bool inverted : {false, true})
            for (const Size size : Sizes) {
                const LayoutChoice choice{layout, inverted};
                SCOPED_TRACE(LayoutChoiceText(choice).toStdString() + " " + std::to_string(size.width) + " x "
                             + std::to_string(size.height));
                const qsizetype count = qsizetype(LayoutByteCount(layout, size.width, size.height));
                const QByteArray bytes = randomBytes(count);

                InkPicture ink(size.width, size.height);
                BytesToPicture(bytes, choice, ink);
                const BitPicture decoded = LayoutBytesToBits(bytes, choice, size.width, size.height);
                ASSERT_EQ(decoded.width(), size.width);
                ASSERT_EQ(decoded.height(), size.height);
                EXPECT_EQ(decoded, InkToBits(ink));
                EXPECT_TRUE(paddingIsClear(decoded));

                // Put back over other bytes, the picture gives every byte back:
                // its own bits from the picture, the rest kept from the dump.
                const QByteArray other = randomBytes(count);
                const QByteArray kept = PictureToBytes(other, choice, ink);
                EXPECT_EQ(BitsToLayoutBytes(other, choice, decoded).toHex(), kept.toHex());
                EXPECT_EQ(BitsToLayoutBytes(bytes, choice, decoded).toHex(), bytes.toHex());

                // Any picture; stray bits past a row's width change nothing.
                BitPicture picture = randomPicture(size.width, size.height);
                const QByteArray encoded = BitsToLayoutBytes(other, choice, picture);
                EXPECT_EQ(encoded.toHex(), PictureToBytes(other, choice, BitsToInk(picture)).toHex());
                if (size.width % 8) {
                    for (int y = 0; y < picture.height(); ++y)
                        picture.row(y)[picture.rowBytes() - 1] |= std::uint8_t(0xFF >> (size.width % 8));
                    EXPECT_EQ(BitsToLayoutBytes(other, choice, picture).toHex(), encoded.toHex());
                }
            }
}

TEST(BitCodec, ShortBytesDecodeClearAndEncodeNoFurther)
{
    for (const Layout layout : AllLayouts)
        for (const Size size : {Size{7, 9}, Size{13, 11}}) {
            const LayoutChoice choice{layout, true};
            SCOPED_TRACE(LayoutChoiceText(choice).toStdString() + " " + std::to_string(size.width));
            const qsizetype count = qsizetype(LayoutByteCount(layout, size.width, size.height));
            for (const qsizetype given : {qsizetype(0), qsizetype(1), count / 2, count - 1}) {
                const QByteArray bytes = randomBytes(given);
                InkPicture ink(size.width, size.height);
                BytesToPicture(bytes, choice, ink);
                EXPECT_EQ(LayoutBytesToBits(bytes, choice, size.width, size.height), InkToBits(ink));

                // A guard after the bytes given: nothing is written there.
                const BitPicture picture = randomPicture(size.width, size.height);
                QByteArray buffer = bytes + QByteArray(8, '\x5A');
                BitsIntoLayoutBytes(picture, choice, reinterpret_cast<std::uint8_t *>(buffer.data()), given);
                EXPECT_EQ(buffer.left(given).toHex(), PictureToBytes(bytes, choice, BitsToInk(picture)).toHex());
                EXPECT_EQ(buffer.mid(given), QByteArray(8, '\x5A'));
            }
        }
}

TEST(BitCodec, TheLastByteOfARowOrBandKeepsTheBitsOutsideThePicture)
{
    // 10 x 3 all ink, over bytes of 0x5A (0101 1010): only the pixels' bits
    // become ink, the others read 0x5A still.
    struct Case {
        Layout layout;
        bool inverted;
        const char *bytes;
    };
    const Case cases[] = {
        {Layout::Rows, false, "FFDA FFDA FFDA"},      // x = 8, 9 are bits 7, 6
        {Layout::RowsLsb, false, "FF5B FF5B FF5B"},   // x = 8, 9 are bits 0, 1
        {Layout::Rows, true, "001A 001A 001A"},       // ink is a clear bit
        {Layout::Pages, false, "5F5F5F5F5F5F5F5F5F5F"},    // rows 0..2 are bits 0..2
        {Layout::PagesMsb, false, "FAFAFAFAFAFAFAFAFAFA"}, // rows 0..2 are bits 7..5
        {Layout::Columns, true, "58585858585858585858"},   // one band a column
    };
    BitPicture ink(10, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            ink.set(x, y, true);
    for (const Case &c : cases) {
        const LayoutChoice choice{c.layout, c.inverted};
        SCOPED_TRACE(LayoutChoiceText(choice).toStdString());
        const QByteArray expected = QByteArray::fromHex(c.bytes);
        const QByteArray old(expected.size(), '\x5A');
        EXPECT_EQ(BitsToLayoutBytes(old, choice, ink).toHex(), expected.toHex());
        EXPECT_EQ(LayoutBytesToBits(expected, choice, 10, 3), ink);
    }
}
