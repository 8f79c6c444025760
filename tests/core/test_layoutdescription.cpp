// Layout descriptions: their reading and canonical text, the five old
// layouts' bytes, bits placed as worked by hand from the displays' memory
// maps, and round trips through every preset and a table of combinations.
#include "graph/bitcodec.h"
#include "graph/layoutcodec.h"
#include "graph/layoutdescription.h"
#include "support/bits.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <set>

namespace {

QByteArray randomBytes(std::int64_t n)
{
    // Fills n bytes with values from 0 to 255 drawn from the global generator.
    QByteArray bytes(qsizetype(n), '\0');
    for (char &b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

LayoutDescription described(const char *text)
{
    // On a parse failure this records the parse error as a test failure and returns a default
    // description, so the caller can go on running.
    const LayoutParse parse = ParseLayoutDescription(QString::fromLatin1(text));
    EXPECT_TRUE(parse.description) << text << ": " << parse.error.toStdString();
    return parse.description.value_or(LayoutDescription{});
}

} // namespace

TEST(LayoutDescription, ReadsAndWritesTheCanonicalText)
{
    struct Case {
        const char *text;
        const char *canonical;
    };
    // The canonical text lowercases names and drops spaces. It leaves out defaults such as msb on
    // rows, lsb on pages and columns, rot=0 and fold=1, and puts options in a fixed order with
    // invert last. A combination that matches a preset is written as the preset's name, and a
    // preset that is changed is spelled out in full.
    const Case cases[] = {
        {"pages", "pages"},
        {"PAGES,MSB", "pages-msb"},
        {"pages-msb", "pages-msb"},
        {" rows , msb ", "rows"},
        {"rows,lsb", "rows-lsb"},
        {"columns,lsb", "columns"},
        {"rows,msb,word=2be,fold=2", "st7920"},
        {"fold=2,word=2BE,rows", "st7920"},
        {"st7920,invert", "st7920,invert"},
        {"rows,bits=5", "hd44780"},
        {"rows,msb,bits=6", "t6963-6"},
        {"rows,lsb,pre=1,post=1", "sharp-memory"},
        {"rows,pad=0", "packed"},
        {"pages,ram=132,col=2", "sh1106"},
        {"pages,col=2,ram=132", "sh1106"},
        {"sh1106,col=4", "pages,ram=132,col=4"},
        {"sharp-memory,pre=2", "rows,lsb,pre=2,post=1"},
        {"rows,word=4le", "rows,word=4le"},
        {"columns,msb,bits=3,pad=4,rot=90,flipy,flipx", "columns,msb,bits=3,pad=4,flipx,flipy,rot=90"},
        {"rows,rot=0", "rows"},
        {"pages,fold=1,invert", "pages,invert"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const LayoutDescription d = described(c.text);
        EXPECT_EQ(LayoutDescriptionText(d).toStdString(), c.canonical);
        // The canonical text reads back as the same description.
        EXPECT_EQ(ParseLayoutDescription(LayoutDescriptionText(d)).description, d);
    }
}

TEST(LayoutDescription, AnUnreadableDescriptionNamesTheWrongPart)
{
    struct Case {
        const char *text;
        const char *part; // the message names it
    };
    // The bad parts cover values out of range, unknown keys, an empty part (named as ""),
    // conflicting or repeated options, a base or preset that is not first, a missing base, a col
    // past the ram, and trailing characters after a number.
    const Case cases[] = {
        {"rows,word=3le", "word=3le"},  {"rows,bits=9", "bits=9"},       {"rows,bits=0", "bits=0"},
        {"rows,pad=3", "pad=3"},        {"rows,rot=45", "rot=45"},       {"rows,fold=3", "fold=3"},
        {"rows,pre=-1", "pre=-1"},      {"rows,ram=0", "ram=0"},         {"rows,wobble", "wobble"},
        {"rows,colour=2", "colour=2"},  {"rows,,msb", "\"\""},           {"rows,pages", "pages"},
        {"rows,msb,lsb", "lsb"},        {"rows,flipx,flipx", "flipx"},   {"rows,st7920", "st7920"},
        {"msb", "no base"},             {"", "\"\""},                    {"rows,pre=99999999", "pre=99999999"},
        {"pages,ram=132,col=132", "col=132"},                            {"rows,bits=5x", "bits=5x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const LayoutParse parse = ParseLayoutDescription(QString::fromLatin1(c.text));
        EXPECT_FALSE(parse.description);
        EXPECT_TRUE(parse.error.contains(QString::fromLatin1(c.part))) << parse.error.toStdString();
    }
}

TEST(LayoutDescription, TheFiveOldNamesGiveTheBytesTheyGaveBefore)
{
    // The sizes include 1 x 1 and widths and heights that are not multiples of 8 in either
    // direction, so partial bands and bytes are covered.
    const int sizes[][2] = {{1, 1}, {7, 9}, {9, 7}, {13, 11}, {16, 24}, {33, 5}, {3, 67}};
    for (const Layout layout : AllLayouts)
        for (const bool inverted : {false, true})
            for (const auto &size : sizes) {
                const LayoutChoice choice{layout, inverted};
                const LayoutDescription d = described(
                    (LayoutName(layout) + (inverted ? QStringLiteral(",invert") : QString())).toLatin1());
                SCOPED_TRACE(LayoutChoiceText(choice).toStdString() + " " + std::to_string(size[0]) + "x"
                             + std::to_string(size[1]));
                ASSERT_EQ(DescribedByteCount(d, size[0], size[1]), LayoutByteCount(layout, size[0], size[1]));
                // The description read from the old name must map back to the same layout and
                // inversion.
                EXPECT_EQ(OldLayoutOf(d), choice);
                // The plan's own decoding and encoding, not the old codec the
                // command line hands the five names to.
                const LayoutPlan plan(d, size[0], size[1]);
                auto decoded = [&](const QByteArray &b) {
                    return plan.decode(reinterpret_cast<const std::uint8_t *>(b.constData()), b.size());
                };
                // b is taken by value, so each call encodes over a fresh copy of the given
                // background bytes and returns that copy.
                auto encoded = [&](QByteArray b, const BitPicture &p) {
                    plan.encode(p, reinterpret_cast<std::uint8_t *>(b.data()), b.size());
                    return b;
                };
                const QByteArray bytes = randomBytes(LayoutByteCount(layout, size[0], size[1]));
                EXPECT_EQ(decoded(bytes), LayoutBytesToBits(bytes, choice, size[0], size[1]));
                // Short bytes: the pixels past them are clear in both.
                const QByteArray shorter = bytes.left(bytes.size() / 2);
                EXPECT_EQ(decoded(shorter), LayoutBytesToBits(shorter, choice, size[0], size[1]));
                const BitPicture picture = randomPicture(size[0], size[1]);
                const QByteArray other = randomBytes(bytes.size());
                EXPECT_EQ(encoded(other, picture).toHex(), BitsToLayoutBytes(other, choice, picture).toHex());
                EXPECT_EQ(encoded(shorter, picture).toHex(), BitsToLayoutBytes(shorter, choice, picture).toHex());
            }
}

// Bits worked out by hand from each display's memory map: the pixel sits on
// the bit named, and decoding a single set bit shows that pixel alone.
TEST(LayoutDescription, PlacesBitsAsTheDisplaysMemoryDoes)
{
    struct Case {
        const char *layout;
        int width, height, x, y;
        std::int64_t byte;
        int bit;
    };
    // A worked example, st7920 at 128 x 64: fold=2 puts rows 32 to 63 after rows 0 to 31 in the
    // same 256-pixel memory row of 32 bytes. So (0,32) starts at byte 16, and (127,63) falls in
    // memory row 31 at byte 31 * 32 + 16 + 15, at the lowest bit because bits are msb-first.
    const Case cases[] = {
        // 128 x 64: memory rows of 256 pixels, 32 bytes; row 32 continues row 0.
        {"st7920", 128, 64, 0, 0, 0, 7},
        {"st7920", 128, 64, 8, 0, 1, 7},
        {"st7920", 128, 64, 0, 32, 16, 7},
        {"st7920", 128, 64, 127, 63, 31 * 32 + 31, 0},
        {"rows,msb,word=2le", 16, 2, 0, 0, 1, 7}, // the word's high byte is its second
        {"rows,msb,word=4le", 40, 1, 0, 0, 3, 7},
        {"rows,msb,word=4le", 40, 1, 32, 0, 7, 7}, // a row is padded to whole words
        {"rows,lsb,word=4be", 32, 1, 0, 0, 3, 0},
        {"hd44780", 5, 8, 0, 0, 0, 4},
        {"hd44780", 5, 8, 4, 7, 7, 0},
        {"t6963-6", 12, 2, 6, 0, 1, 5},
        {"t6963-6", 12, 2, 0, 1, 2, 5},
        {"sharp-memory", 16, 2, 0, 0, 1, 0},
        {"sharp-memory", 16, 2, 15, 1, 6, 7}, // address, two bytes, trailer, address, ...
        {"packed", 5, 3, 0, 1, 0, 2},
        {"packed", 5, 3, 3, 1, 1, 7},
        {"rows,pad=4", 9, 2, 0, 1, 4, 7},
        {"sh1106", 128, 64, 0, 0, 2, 0},
        {"sh1106", 128, 64, 0, 8, 134, 0},
        {"pages,ram=132,col=4,msb", 128, 16, 1, 15, 137, 0},
        {"pages,word=2le", 3, 16, 1, 9, 3, 1},
        {"pages,bits=4", 2, 8, 1, 5, 3, 1},
        {"pages,pre=1,post=2", 3, 9, 0, 8, 7, 0},
        {"columns,pad=0", 3, 5, 1, 0, 0, 5}, // columns of five bits run on
        {"columns,msb", 2, 9, 1, 8, 3, 7},
        {"rows,fold=2", 8, 3, 0, 2, 1, 7}, // odd height: the upper half has two rows
        {"rows,flipx", 10, 1, 0, 0, 1, 6},
        {"rows,flipy", 8, 3, 0, 0, 2, 7},
        {"rows,rot=90", 2, 8, 0, 0, 1, 7}, // memory 8 x 2; turned, its row 1 is column 0
        {"rows,rot=90", 2, 8, 1, 7, 0, 0},
        {"rows,rot=180", 8, 2, 0, 0, 1, 0},
        {"rows,rot=270", 2, 8, 0, 0, 0, 0},
        {"rows,rot=270", 2, 8, 1, 7, 1, 7},
        {"rows,flipx,rot=90", 2, 8, 0, 0, 1, 0}, // mirrored first, then turned
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        // Every case runs with and without invert, and the bit's place must not change. With
        // invert the background is all ones, so toggling the single bit still decodes to that one
        // pixel set.
        for (const bool invert : {false, true}) {
            LayoutDescription d = described(c.layout);
            d.invert = invert;
            const LayoutPlan plan(d, c.width, c.height);
            ASSERT_TRUE(plan.isValid());
            EXPECT_EQ(plan.bitOf(c.x, c.y), (BitPlace{c.byte, c.bit}));
            QByteArray bytes(qsizetype(plan.byteCount()), invert ? '\xff' : '\0');
            ASSERT_LT(c.byte, bytes.size());
            // XOR toggles only the named bit, clearing it on the inverted background and setting
            // it on the clear one.
            bytes[qsizetype(c.byte)] = char(std::uint8_t(bytes[qsizetype(c.byte)]) ^ (1u << c.bit));
            BitPicture expected(c.width, c.height);
            expected.set(c.x, c.y, true);
            EXPECT_EQ(DescribedBytesToBits(bytes, d, c.width, c.height), expected);
        }
    }
}

TEST(LayoutDescription, ByteCountsCoverPaddingWordsAndMemory)
{
    struct Case {
        const char *layout;
        int width, height;
        std::int64_t bytes;
    };
    // Some counts worked out: t6963-6 packs 6 pixels a byte, so 240 / 6 = 40 bytes a row and 40 *
    // 64 = 2560. sharp-memory has 50 data bytes plus an address and a trailer, so 52 a row.
    // rows,word=4le at width 33 rounds 33 bits up to two 4-byte words, 8 bytes a row. rows,rot=90
    // at 3 x 17 stores a memory 17 wide and 3 tall, 3 bytes a row.
    const Case cases[] = {
        {"st7920", 128, 64, 1024}, {"hd44780", 5, 8, 8},       {"t6963-6", 240, 64, 2560},
        {"sharp-memory", 400, 240, 240 * 52}, {"packed", 5, 7, 5}, {"sh1106", 128, 64, 132 * 8},
        {"rows,word=4le", 33, 2, 16}, {"rows,pad=4", 9, 3, 12}, {"pages,word=2be", 5, 17, 20},
        {"columns,pad=2", 3, 9, 6},   {"rows,pad=0,word=2le", 3, 3, 2}, {"pages,bits=3", 4, 7, 12},
        {"rows,rot=90", 3, 17, 9},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DescribedByteCount(described(c.layout), c.width, c.height), c.bytes) << c.layout;
    EXPECT_EQ(DescribedByteCount(described("rows"), 0, 5), 0);
    // The memory size here overflows 64-bit offsets, so the byte count comes out as 0.
    EXPECT_EQ(DescribedByteCount(described("rows,pre=65535"), 1000000000, 1000000000), 0)
        << "a memory past 64-bit offsets is no plan";
}

namespace {

// Encoding a picture over other bytes changes exactly the bits that hold
// its pixels, each pixel has a bit of its own, and the bytes decode back to
// the picture. Decoding and encoding again gives every byte back.
void expectRoundTrip(const LayoutDescription &d, int width, int height)
{
    const LayoutPlan plan(d, width, height);
    ASSERT_TRUE(plan.isValid());
    const QByteArray other = randomBytes(plan.byteCount());
    const BitPicture picture = randomPicture(width, height);
    const QByteArray encoded = BitsToDescribedBytes(other, d, picture);
    ASSERT_EQ(encoded.size(), other.size());
    EXPECT_EQ(DescribedBytesToBits(encoded, d, width, height), picture);
    // Decoding the background and encoding that picture back over it must reproduce every byte,
    // including bits that hold no pixel.
    EXPECT_EQ(BitsToDescribedBytes(other, d, DescribedBytesToBits(other, d, width, height)).toHex(), other.toHex());

    // held collects each pixel's bit as the global index 8 * byte + bit; an insert that fails
    // means two pixels share a bit.
    std::set<std::int64_t> held;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const BitPlace at = plan.bitOf(x, y);
            ASSERT_TRUE(held.insert(8 * at.byte + at.bit).second) << "two pixels on one bit at " << x << ", " << y;
            const bool bit = (std::uint8_t(encoded[qsizetype(at.byte)]) >> at.bit) & 1;
            // The stored bit, flipped when invert is set, must equal the pixel.
            ASSERT_EQ(bit != d.invert, picture.at(x, y)) << x << ", " << y;
        }
    // Every bit outside held must keep the background's value, so encoding touches pixel bits
    // only.
    for (qsizetype k = 0; k < other.size(); ++k)
        for (int b = 0; b < 8; ++b) {
            if (!held.count(8 * k + b)) {
                ASSERT_EQ((std::uint8_t(encoded[k]) >> b) & 1, (std::uint8_t(other[k]) >> b) & 1)
                    << "bit " << b << " of byte " << k << " holds no pixel";
            }
        }
}

} // namespace

TEST(LayoutDescription, EveryPresetRoundTripsOnOddSizes)
{
    for (const LayoutPreset &preset : LayoutPresets())
        for (const auto &size : {std::pair{13, 11}, std::pair{1, 1}, std::pair{37, 5}, std::pair{5, 37}})
            for (const bool invert : {false, true}) {
                SCOPED_TRACE(std::string(preset.name) + " " + std::to_string(size.first) + "x"
                             + std::to_string(size.second) + (invert ? " inverted" : ""));
                LayoutDescription d = described(preset.name);
                d.invert = invert;
                expectRoundTrip(d, size.first, size.second);
            }
}

TEST(LayoutDescription, CombinationsRoundTripOnOddSizes)
{
    const LayoutBase bases[] = {LayoutBase::Pages, LayoutBase::Columns, LayoutBase::Rows};
    const std::pair<int, bool> words[] = {{1, false}, {2, false}, {2, true}, {4, false}, {4, true}};
    const int bitsOf[] = {8, 5, 1};
    const int pads[] = {1, 0, 2, 4};
    const std::pair<int, int> prePost[] = {{0, 0}, {1, 2}};
    struct Turn {
        bool flipX, flipY;
        int rot;
        int fold;
    };
    const Turn turns[] = {{false, false, 0, 1}, {true, false, 90, 1}, {false, true, 180, 2}, {true, true, 270, 2}};
    // The nested loops try 3 * 2 * 5 * 3 * 4 * 2 * 4 = 2880 descriptions.
    for (const LayoutBase base : bases)
        for (const bool msb : {false, true})
            for (const auto &word : words)
                for (const int bits : bitsOf)
                    for (const int pad : pads)
                        for (const auto &pp : prePost)
                            for (const Turn &turn : turns) {
                                LayoutDescription d;
                                d.base = base;
                                d.msb = msb;
                                d.wordBytes = word.first;
                                d.bigEndian = word.second;
                                d.bits = bits;
                                d.pad = pad;
                                d.pre = pp.first;
                                d.post = pp.second;
                                d.flipX = turn.flipX;
                                d.flipY = turn.flipY;
                                d.rot = turn.rot;
                                d.fold = turn.fold;
                                // col and ram are nonzero only in the pad 2 cases, so each pad
                                // value comes with a single memory setting.
                                d.col = pad == 2 ? 3 : 0;
                                d.ram = pad == 2 ? 40 : 0;
                                // invert is tied to the 5-bit width, so half of the bit widths are
                                // tried inverted.
                                d.invert = bits == 5;
                                SCOPED_TRACE(LayoutDescriptionText(d).toStdString());
                                // Each combination must survive a round trip through its canonical
                                // text before its bytes are checked.
                                ASSERT_EQ(ParseLayoutDescription(LayoutDescriptionText(d)).description, d);
                                expectRoundTrip(d, 11, 13);
                            }
}
