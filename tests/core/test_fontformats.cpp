#include "font/bdf.h"
#include "font/fonttable.h"
#include "font/gfx.h"
#include "font/psf.h"
#include "font/u8g2.h"
#include "font/u8x8.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// Failures show glyphs as a person reads them.
void PrintTo(const FontGlyph &g, std::ostream *os)
{
    *os << CodeName(g.code) << " at " << g.left << "," << g.top << " advance " << g.advance << "\n";
    for (int y = 0; y < g.bitmap.height(); ++y) {
        for (int x = 0; x < g.bitmap.width(); ++x)
            *os << (g.bitmap.at(x, y) ? '#' : '.');
        *os << "\n";
    }
}

namespace {

// A glyph drawn as rows of '#' (ink) and '.'.
FontGlyph glyph(char32_t code, int left, int top, int advance, std::initializer_list<const char *> rows)
{
    FontGlyph g;
    g.code = code;
    g.left = left;
    g.top = top;
    g.advance = advance;
    const int h = int(rows.size());
    const int w = h ? int(std::strlen(*rows.begin())) : 0;
    g.bitmap = BitPicture(w, h);
    int y = 0;
    for (const char *row : rows) {
        for (int x = 0; x < w; ++x)
            g.bitmap.set(x, y, row[x] == '#');
        ++y;
    }
    return g;
}

// A small proportional font: glyphs of their own boxes, one below the
// baseline, a space without ink, a code beyond 255 and one beyond 0xFFFF.
Font sampleFont(bool wide = true)
{
    Font f;
    f.name = "sample";
    f.ascent = 6;
    f.descent = 2;
    f.lineHeight = 8;
    f.insert(glyph(' ', 0, 0, 3, {}));
    f.insert(glyph('A', 0, -6, 5, {".##.", "#..#", "####", "#..#", "#..#", "#..#"}));
    f.insert(glyph('g', 0, -4, 4, {".##", "#.#", ".##", "..#", "##."}));
    f.insert(glyph('i', 1, -5, 3, {"#", ".", "#", "#", "#"}));
    f.insert(glyph('~', 0, -3, 5, {".#.#", "#.#."}));
    if (wide) {
        f.insert(glyph(0xE9, 0, -7, 5, {"..#.", ".#..", "####", "#...", "###.", "#...", "####"}));
        f.insert(glyph(0x416, -1, -6, 6, {"#.#.#", ".###.", "..#..", ".###.", "#.#.#", "#.#.#"}));
    }
    return f;
}

// The glyphs as a person sees them: ink at its place against the cursor and
// the advance; the boxes' empty margins do not count.
std::vector<FontGlyph> inkOf(const Font &f, bool withAdvance = true)
{
    std::vector<FontGlyph> out;
    for (const FontGlyph &g : f.glyphs) {
        FontGlyph c = CropToInk(g);
        c.name.clear();
        if (!withAdvance)
            c.advance = 0;
        out.push_back(c);
    }
    return out;
}

// The glyphs moved right: a cell format's cursor sits right of any glyph
// that reaches left of it.
std::vector<FontGlyph> movedRight(std::vector<FontGlyph> glyphs, int by)
{
    for (FontGlyph &g : glyphs)
        if (!g.bitmap.isNull())
            g.left += by;
    return glyphs;
}

std::vector<FontGlyph> exactOf(const Font &f)
{
    std::vector<FontGlyph> out = f.glyphs;
    for (FontGlyph &g : out)
        g.name.clear();
    return out;
}

std::string bytesOf(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += char(v);
    return s;
}

TEST(FontFormats, BdfKeepsPropertiesBoxesAndAdvances)
{
    const std::string text = "STARTFONT 2.1\n"
                             "COMMENT made by hand\n"
                             "FONT -misc-tiny\n"
                             "SIZE 8 75 75\n"
                             "FONTBOUNDINGBOX 5 8 0 -2\n"
                             "STARTPROPERTIES 3\n"
                             "FAMILY_NAME \"Tiny Sans\"\n"
                             "FONT_ASCENT 6\n"
                             "FONT_DESCENT 2\n"
                             "ENDPROPERTIES\n"
                             "CHARS 3\n"
                             "STARTCHAR g\n"
                             "ENCODING 103\n"
                             "SWIDTH 500 0\n"
                             "DWIDTH 4 0\n"
                             "BBX 3 5 0 -2\n"
                             "BITMAP\n"
                             "60\nA0\n60\n20\nC0\n"
                             "ENDCHAR\n"
                             "STARTCHAR unnamed\n"
                             "ENCODING -1\n"
                             "DWIDTH 4 0\n"
                             "BBX 1 1 0 0\n"
                             "BITMAP\n80\n"
                             "ENDCHAR\n"
                             "STARTCHAR wide\n"
                             "ENCODING 1046\n"
                             "DWIDTH 6 0\n"
                             "BBX 9 1 -1 3\n"
                             "BITMAP\nFF80\n"
                             "ENDCHAR\n"
                             "ENDFONT\n";
    const BdfRead read = ReadBdf(text);
    ASSERT_TRUE(read.ok()) << read.failure;
    EXPECT_EQ(read.unencoded, 1);
    const Font &f = read.font;
    EXPECT_EQ(f.name, "-misc-tiny");
    EXPECT_EQ(f.ascent, 6);
    EXPECT_EQ(f.descent, 2);
    ASSERT_EQ(f.properties.size(), 3u);
    EXPECT_EQ(f.properties[0], (std::pair<std::string, std::string>("FAMILY_NAME", "\"Tiny Sans\"")));
    ASSERT_EQ(f.glyphs.size(), 2u);
    const FontGlyph expectG = glyph('g', 0, -3, 4, {".##", "#.#", ".##", "..#", "##."});
    EXPECT_EQ(f.glyphs[0].bitmap, expectG.bitmap);
    EXPECT_EQ(f.glyphs[0].top, -3);
    EXPECT_EQ(f.glyphs[0].advance, 4);
    EXPECT_EQ(f.glyphs[1].code, 0x416u);
    EXPECT_EQ(f.glyphs[1].left, -1);
    EXPECT_EQ(f.glyphs[1].top, -4);
    EXPECT_EQ(f.glyphs[1].bitmap.width(), 9);
    EXPECT_TRUE(f.glyphs[1].bitmap.at(8, 0));

    // Written and read again: the same font, properties in their order.
    const BdfRead again = ReadBdf(WriteBdf(f));
    ASSERT_TRUE(again.ok()) << again.failure;
    EXPECT_EQ(again.font, f);
}

// Every format the font goes to and comes back from: the same glyphs. The
// formats that keep boxes give them back exactly; the cell formats (one
// cell for every glyph, no advances of their own) give the same ink at the
// same place.
TEST(FontFormats, EachFormatGivesBackTheGlyphs)
{
    const Font font = sampleFont();
    const Font narrow = sampleFont(false);
    const Font bdf = ReadBdf(WriteBdf(font)).font;
    ASSERT_EQ(exactOf(bdf), exactOf(font));

    FontBytes gfx = WriteGfxSource(bdf, "sample", FontCStyle::Plain);
    ASSERT_TRUE(gfx.ok()) << gfx.failure;
    FontRead gfxRead = ReadGfxSource(gfx.bytes, "");
    ASSERT_TRUE(gfxRead.ok()) << gfxRead.failure;
    EXPECT_EQ(exactOf(gfxRead.font), exactOf(font));
    EXPECT_EQ(gfxRead.font.lineHeight, 8);
    // Through BDF once more: still the same.
    EXPECT_EQ(exactOf(ReadBdf(WriteBdf(gfxRead.font)).font), exactOf(font));

    const U8g2Bytes u8g2 = WriteU8g2(bdf);
    ASSERT_TRUE(u8g2.ok()) << u8g2.failure;
    const FontRead u8g2Read = ReadU8g2(u8g2.bytes);
    ASSERT_TRUE(u8g2Read.ok()) << u8g2Read.failure;
    EXPECT_EQ(exactOf(u8g2Read.font), exactOf(font));
    EXPECT_EQ(u8g2Read.size, std::int64_t(u8g2.bytes.size()));

    for (int version : {1, 2}) {
        const Font &source = version == 1 ? narrow : font;
        const FontBytes psf = WritePsf(source, version);
        ASSERT_TRUE(psf.ok()) << psf.failure;
        const FontRead psfRead = ReadPsf(psf.bytes);
        ASSERT_TRUE(psfRead.ok()) << psfRead.failure;
        // PSF2 holds U+0416, which reaches a pixel left of the cursor.
        EXPECT_EQ(inkOf(psfRead.font, false), movedRight(inkOf(source, false), version == 2 ? 1 : 0))
            << "PSF" << version;
    }

    const FontBytes u8x8 = WriteU8x8(narrow);
    ASSERT_TRUE(u8x8.ok()) << u8x8.failure;
    const FontRead u8x8Read = ReadU8x8(u8x8.bytes);
    ASSERT_TRUE(u8x8Read.ok()) << u8x8Read.failure;
    // u8x8 has every code from first to last: the ones between come blank.
    Font u8x8Glyphs;
    for (const FontGlyph &g : u8x8Read.font.glyphs)
        if (narrow.find(g.code))
            u8x8Glyphs.insert(g);
    EXPECT_EQ(inkOf(u8x8Glyphs, false), inkOf(narrow, false));

    for (Layout layout : {Layout::Pages, Layout::Rows, Layout::Columns}) {
        GlyphTable table;
        table.width = 6;
        table.height = 9;
        table.firstChar = ' ';
        table.count = '~' - ' ' + 1;
        const LayoutChoice choice{layout, layout == Layout::Rows};
        const std::string old(std::size_t(GlyphTableSpan(table, layout)), '\x5A');
        const FontBytes written = WriteFontTable(old, table, choice, narrow);
        ASSERT_TRUE(written.ok()) << written.failure;
        const FontRead tableRead = ReadFontTable(written.bytes, table, choice);
        ASSERT_TRUE(tableRead.ok()) << tableRead.failure;
        Font kept;
        for (const FontGlyph &g : tableRead.font.glyphs)
            if (narrow.find(g.code))
                kept.insert(g);
        EXPECT_EQ(inkOf(kept, false), inkOf(narrow, false)) << LayoutName(layout).toStdString();
    }
}

// PSF files as the console keeps them: several codes for one slot, code
// sequences, a slot nothing names, a header longer than 32 bytes. Read and
// written unchanged, each is the same byte for byte, compressed too.
TEST(FontFormats, PsfReadAndWrittenIsByteIdentical)
{
    // PSF2: 3 glyphs 10 x 2 (two bytes a row), a header of 36 bytes.
    std::string psf2 = bytesOf({0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0, 36, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,
                                2, 0, 0, 0, 10, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD});
    psf2 += bytesOf({0xFF, 0xC0, 0x80, 0x40}); // slot 0
    psf2 += bytesOf({0, 0, 0, 0});             // slot 1: blank, nameless
    psf2 += bytesOf({0x81, 0x00, 0x7E, 0x00}); // slot 2
    // Slot 0: 'A' and U+0410; slot 1: nothing; slot 2: U+00C5, the
    // sequence A + U+030A, and 'A' again (taken by slot 0).
    psf2 += bytesOf({'A', 0xD0, 0x90, 0xFF, 0xFF, 0xC3, 0x85, 0xFE, 'A', 0xCC, 0x8A, 0xFF});
    // PSF1: 256 glyphs 8 x 2, a table with a sequence (mode 0x06).
    std::string psf1 = bytesOf({0x36, 0x04, 0x06, 2});
    for (int i = 0; i < 256; ++i)
        psf1 += bytesOf({i, 255 - i});
    for (int i = 0; i < 256; ++i) {
        psf1 += bytesOf({i, 0});
        if (i == 0x41)
            psf1 += bytesOf({0xFE, 0xFF, 0x41, 0x00, 0x0A, 0x03});
        psf1 += bytesOf({0xFF, 0xFF});
    }
    for (const std::string &file : {psf2, psf1}) {
        const FontRead read = ReadPsf(file);
        ASSERT_TRUE(read.ok()) << read.failure;
        const FontBytes again = WritePsf(read.font, read.font.console->version);
        ASSERT_TRUE(again.ok()) << again.failure;
        EXPECT_EQ(again.bytes, file);
        const FontRead unzipped = ReadPsf(Gzip(file));
        ASSERT_TRUE(unzipped.ok()) << unzipped.failure;
        EXPECT_EQ(unzipped.font, read.font);
    }
    const Font f = ReadPsf(psf2).font;
    ASSERT_EQ(f.glyphs.size(), 2u); // the blank nameless slot is no glyph
    EXPECT_EQ(f.glyphs[0].code, U'A');
    EXPECT_EQ(f.glyphs[1].code, U'\u00C5');
    EXPECT_EQ(f.glyphs[0].bitmap.width(), 10);
    EXPECT_TRUE(f.glyphs[0].bitmap.at(9, 0));
    EXPECT_FALSE(f.glyphs[0].bitmap.at(2, 1));
    EXPECT_EQ(f.console->entries[2].sequences, (std::vector<std::u32string>{U"A\u030A"}));

    // Bits past a row's width are no pixels: a slot with only those set is
    // blank and stays without a glyph; the bits are written back as they were.
    std::string padded = psf2;
    padded[36 + 4 + 1] = 0x01;
    const FontRead paddedRead = ReadPsf(padded);
    ASSERT_TRUE(paddedRead.ok()) << paddedRead.failure;
    EXPECT_EQ(paddedRead.font.glyphs.size(), 2u);
    EXPECT_EQ(WritePsf(paddedRead.font, 2).bytes, padded);
    padded[36 + 1] = char(padded[36 + 1] | 0x02); // in a slot with a glyph too
    EXPECT_EQ(WritePsf(ReadPsf(padded).font, 2).bytes, padded);

    // An edited glyph is written into its slot; the table stays.
    Font edited = f;
    edited.find(U'A')->bitmap.set(5, 1, true);
    const std::string out = WritePsf(edited, 2).bytes;
    ASSERT_EQ(out.size(), psf2.size());
    EXPECT_EQ(std::uint8_t(out[36 + 2]), 0x80 | 0x04);
    EXPECT_EQ(out.substr(48), psf2.substr(48));
}

// What the device does to find a glyph: the 8-bit part from the header's
// offsets, the Unicode part through its jump table. The record's start, or
// none.
std::optional<std::size_t> deviceLookup(const std::string &font, unsigned code)
{
    auto at = [&](std::size_t i) -> unsigned { return i < font.size() ? std::uint8_t(font[i]) : 0u; };
    auto word = [&](std::size_t i) { return at(i) << 8 | at(i + 1); };
    std::size_t p = 23;
    if (code <= 255) {
        if (code >= 'a')
            p += word(19);
        else if (code >= 'A')
            p += word(17);
        for (;;) {
            if (at(p + 1) == 0)
                return std::nullopt;
            if (at(p) == code)
                return p;
            p += at(p + 1);
        }
    }
    p += word(21);
    std::size_t table = p;
    unsigned e = 0;
    do {
        p += word(table);
        e = word(table + 2);
        table += 4;
    } while (e < code);
    for (;;) {
        const unsigned c = word(p);
        if (c == 0)
            return std::nullopt;
        if (c == code)
            return p;
        p += at(p + 2);
    }
}

TEST(FontFormats, U8g2HeaderJumpTableAndSize)
{
    Font font = sampleFont();
    // Enough Unicode glyphs for several blocks of the jump table.
    for (char32_t c = 0x2500; c < 0x2500 + 230; ++c)
        font.insert(glyph(c, int(c % 3), -3 - int(c % 4), 6, {"#..#", ".##.", "#..#"}));
    const U8g2Bytes written = WriteU8g2(font);
    ASSERT_TRUE(written.ok()) << written.failure;
    const std::string &b = written.bytes;
    // The box covering every glyph's ink: x from -1 to 5, from 7 above the baseline to 1 below.
    EXPECT_EQ(int(std::uint8_t(b[9])), 7);
    EXPECT_EQ(int(std::uint8_t(b[10])), 8);
    EXPECT_EQ(int(std::int8_t(b[11])), -1);
    EXPECT_EQ(int(std::int8_t(b[12])), -1);
    EXPECT_EQ(int(std::int8_t(b[13])), 6);  // 'A' rises 6
    EXPECT_EQ(int(std::int8_t(b[14])), -1); // 'g' goes 1 below
    // The size has no final NUL: the last byte is the end's first zero.
    const FontRead read = ReadU8g2(b);
    ASSERT_TRUE(read.ok()) << read.failure;
    EXPECT_EQ(read.size, std::int64_t(b.size()));
    EXPECT_EQ(b.back(), '\0');
    EXPECT_EQ(exactOf(read.font), exactOf(font));
    // Every glyph is found as the device finds it, and a missing one is not.
    for (const FontGlyph &g : font.glyphs) {
        const auto p = deviceLookup(b, unsigned(g.code));
        ASSERT_TRUE(p) << CodeName(g.code);
        EXPECT_EQ(std::uint8_t(b[*p + (g.code > 255 ? 1 : 0)]), g.code & 0xFF);
    }
    EXPECT_FALSE(deviceLookup(b, 'B'));
    EXPECT_FALSE(deviceLookup(b, 0x2400));
    EXPECT_FALSE(deviceLookup(b, 0x2700));
    // As C source: declared with room for the NUL, read back the same.
    const FontBytes source = WriteU8g2Source(font, "my_font", FontCStyle::Arduino);
    ASSERT_TRUE(source.ok());
    EXPECT_NE(source.bytes.find("my_font[" + std::to_string(b.size() + 1) + "] PROGMEM"), std::string::npos);
    const FontRead fromSource = ReadU8g2Source(source.bytes, "");
    ASSERT_TRUE(fromSource.ok()) << fromSource.failure;
    EXPECT_EQ(exactOf(fromSource.font), exactOf(font));
}

// The field widths are the ones that give the fewest bytes: a glyph of long
// runs is smaller with wide run fields, one of short runs with narrow ones.
TEST(FontFormats, U8g2PicksTheSmallestFieldWidths)
{
    Font longRuns, shortRuns;
    std::vector<std::string> rowsLong(12, std::string(40, '#')), rowsShort;
    rowsLong[5] = std::string(40, '.');
    for (int i = 0; i < 12; ++i)
        rowsShort.push_back(i % 2 ? "#.#.#.#.#." : ".#.#.#.#.#");
    auto fill = [](Font &f, const std::vector<std::string> &rows) {
        FontGlyph g;
        g.code = 'x';
        g.advance = int(rows[0].size());
        g.top = -int(rows.size());
        g.bitmap = BitPicture(int(rows[0].size()), int(rows.size()));
        for (int y = 0; y < int(rows.size()); ++y)
            for (int x = 0; x < int(rows[0].size()); ++x)
                g.bitmap.set(x, y, rows[std::size_t(y)][std::size_t(x)] == '#');
        f.insert(g);
    };
    fill(longRuns, rowsLong);
    fill(shortRuns, rowsShort);
    const U8g2Widths wl = WriteU8g2(longRuns).widths;
    const U8g2Widths ws = WriteU8g2(shortRuns).widths;
    EXPECT_GE(wl.ones, 6);
    EXPECT_EQ(ws.zeros, 1);
    EXPECT_EQ(ws.ones, 1);
}

// A font written into a dump reads back the same; only its bytes change.
TEST(FontFormats, FontsWrittenIntoADumpReadBack)
{
    const Font font = sampleFont(false);
    for (int pointer : {2, 4}) {
        // Lay out: 0x40 structure, 0x60 records, 0x400 bits; loaded at 0x8000.
        std::string dump(0x800, '\x77');
        const std::uint64_t base = 0x8000;
        auto put = [&](std::size_t at, std::uint64_t v, int n) {
            for (int i = 0; i < n; ++i)
                dump[at + std::size_t(i)] = char(v >> (8 * i) & 0xFF);
        };
        const int count = '~' - ' ' + 1;
        put(0x40, base + 0x400, pointer);
        put(0x40 + std::size_t(pointer), base + 0x60, pointer);
        put(0x40 + 2 * std::size_t(pointer), ' ', 2);
        put(0x40 + 2 * std::size_t(pointer) + 2, '~', 2);
        // Blank records with room for 128 bytes of bits (a last glyph 32 x 32).
        for (int i = 0; i < count; ++i)
            put(0x60 + 8 * std::size_t(i), 0, 7);
        put(0x60 + 8 * std::size_t(count - 1), 0 | (32 << 16) | (32u << 24), 4);
        GfxPlace place;
        place.at = 0x40;
        place.base = base;
        place.pointer = pointer;
        const FontPatches patches = WriteGfxDump(dump, place, font);
        ASSERT_TRUE(patches.ok()) << patches.failure;
        std::string written = dump;
        for (const DumpPatch &p : patches.patches)
            written.replace(std::size_t(p.offset), p.bytes.size(), p.bytes);
        const FontRead read = ReadGfxDump(written, place);
        ASSERT_TRUE(read.ok()) << read.failure;
        EXPECT_EQ(exactOf(read.font), exactOf(font));
        // The pad bytes and everything outside the font keep their values.
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(written[0x60 + 8 * std::size_t(i) + 7], '\x77');
        EXPECT_EQ(written.substr(0, 0x40), dump.substr(0, 0x40));
        EXPECT_EQ(written.back(), '\x77');
        // The records and bits found by their offsets give the same glyphs.
        GfxPlace records;
        records.structure = false;
        records.glyphs = 0x60;
        records.bitmaps = 0x400;
        records.first = ' ';
        records.last = '~';
        const FontRead byOffsets = ReadGfxDump(written, records);
        ASSERT_TRUE(byOffsets.ok()) << byOffsets.failure;
        EXPECT_EQ(exactOf(byOffsets.font), exactOf(font));
    }

    // u8g2 and u8x8 in place of an old font of their format.
    std::string dump(0x300, '\x33');
    const std::string u8g2 = WriteU8g2(font).bytes;
    dump.replace(0x10, u8g2.size(), u8g2);
    Font edited = font;
    edited.find('i')->bitmap.set(0, 1, true);
    const FontPatches p = WriteU8g2Dump(dump, 0x10, edited);
    ASSERT_TRUE(p.ok()) << p.failure;
    ASSERT_EQ(p.patches.size(), 1u);
    std::string after = dump;
    after.replace(std::size_t(p.patches[0].offset), p.patches[0].bytes.size(), p.patches[0].bytes);
    EXPECT_EQ(exactOf(ReadU8g2(after.substr(0x10)).font), exactOf(edited));
    EXPECT_EQ(after.substr(0x10 + u8g2.size()), dump.substr(0x10 + u8g2.size()));

    const std::string u8x8 = WriteU8x8(font).bytes;
    std::string dump8(0x400, '\x44');
    dump8.replace(0x20, u8x8.size(), u8x8);
    const FontPatches p8 = WriteU8x8Dump(dump8, 0x20, edited);
    ASSERT_TRUE(p8.ok()) << p8.failure;
    const std::string before8 = dump8;
    dump8.replace(std::size_t(p8.patches[0].offset), p8.patches[0].bytes.size(), p8.patches[0].bytes);
    const Font read8 = ReadU8x8(dump8.substr(0x20)).font;
    EXPECT_EQ(inkOf(read8).size(), std::size_t('~' - ' ' + 1));
    // The edited pixel is in the dump: the 'i' read back has the edited ink, not the old.
    EXPECT_EQ(CropToInk(*read8.find('i')).bitmap, CropToInk(*edited.find('i')).bitmap);
    EXPECT_NE(CropToInk(*read8.find('i')).bitmap, CropToInk(*font.find('i')).bitmap);
    EXPECT_EQ(dump8.substr(0, 0x20), before8.substr(0, 0x20));
    EXPECT_EQ(dump8.substr(0x20 + u8x8.size()), before8.substr(0x20 + u8x8.size()));
}

// A font that needs more room than the old one is refused with both sizes,
// and no change comes out.
TEST(FontFormats, LargerFontInPlaceIsRefused)
{
    const Font font = sampleFont(false);
    std::string dump(0x200, '\0');
    const std::string u8g2 = WriteU8g2(font).bytes;
    dump.replace(0, u8g2.size(), u8g2);
    Font bigger = font;
    bigger.insert(glyph('M', 0, -6, 6, {"#...#", "##.##", "#.#.#", "#...#", "#...#", "#...#"}));
    const FontPatches refused = WriteU8g2Dump(dump, 0, bigger);
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.patches.empty());
    EXPECT_NE(refused.failure.find(std::to_string(u8g2.size())), std::string::npos) << refused.failure;
    EXPECT_NE(refused.failure.find(std::to_string(WriteU8g2(bigger).bytes.size())), std::string::npos);

    // GFX: the old records' bits take 2 bytes; a glyph of 40 pixels needs 5.
    std::string gfx(0x40, '\0');
    gfx[0] = 0; // record of ' ': offset 0, 2 x 8 pixels
    gfx[2] = 2;
    gfx[3] = 8;
    gfx[4] = 3;
    GfxPlace place;
    place.structure = false;
    place.glyphs = 0;
    place.bitmaps = 0x20;
    place.first = place.last = ' ';
    Font wide;
    wide.insert(glyph(' ', 0, -8, 3, {"#####", "#####", "#####", "#####", "#####", "#####", "#####", "#####"}));
    const FontPatches gfxRefused = WriteGfxDump(gfx, place, wide);
    EXPECT_FALSE(gfxRefused.ok());
    EXPECT_NE(gfxRefused.failure.find("need 5 bytes"), std::string::npos) << gfxRefused.failure;
    EXPECT_NE(gfxRefused.failure.find("take 2"), std::string::npos) << gfxRefused.failure;
}

// Broken input of every reader: refused with a reason, never a half font.
TEST(FontFormats, BrokenFontsAreRefused)
{
    const std::string u8g2 = WriteU8g2(sampleFont()).bytes;
    const std::string psf = WritePsf(sampleFont(), 2).bytes;
    std::string glyphTooLarge = u8g2;
    glyphTooLarge[23 + 1] = 3; // the space's record claims 3 bytes: too few for its bits
    std::string gfxRecords(16, '\0');
    gfxRecords[0] = char(0xF0); // bits at offset 0xF0 of a dump of 16 bytes
    gfxRecords[2] = 4;
    gfxRecords[3] = 4;
    GfxPlace pastEnd;
    pastEnd.structure = false;
    pastEnd.glyphs = 0;
    pastEnd.bitmaps = 8;
    pastEnd.first = pastEnd.last = 'a';
    GfxPlace pointerOutside;
    pointerOutside.at = 0;
    pointerOutside.base = 0x1000;
    pointerOutside.pointer = 2;
    const std::string gfxStruct = bytesOf({0x00, 0x20, 0x00, 0x10, 0x20, 0, 0x20, 0, 8, 0});

    const struct {
        const char *what;
        std::function<FontRead()> read;
        const char *reason;
    } cases[] = {
        {"u8g2 truncated header", [&] { return ReadU8g2(u8g2.substr(0, 20)); }, "cut short"},
        {"u8g2 truncated glyphs", [&] { return ReadU8g2(u8g2.substr(0, 60)); }, "past the font's end"},
        {"u8g2 glyph larger than its record", [&] { return ReadU8g2(glyphTooLarge); }, "more bits than"},
        {"u8g2 Unicode part cut", [&] { return ReadU8g2(u8g2.substr(0, u8g2.size() - 5)); }, "U+0416"},
        {"psf truncated", [&] { return ReadPsf(psf.substr(0, 40)); }, "cut short"},
        {"psf broken table", [&] { return ReadPsf(psf.substr(0, psf.size() - 1)); }, "Unicode table"},
        {"psf.gz cut", [&] { return ReadPsf(Gzip(psf).substr(0, 30)); }, "compressed"},
        {"gfx bits past the end", [&] { return ReadGfxDump(gfxRecords, pastEnd); }, "which has 8"},
        {"gfx records past the end",
         [&] {
             GfxPlace p = pastEnd;
             p.glyphs = 12;
             return ReadGfxDump(gfxRecords, p);
         },
         "run past the dump's end"},
        {"gfx pointer outside", [&] { return ReadGfxDump(gfxStruct, pointerOutside); }, "lies outside the dump"},
        {"gfx source records short",
         [&] {
             return ReadGfxSource("const uint8_t b[] = {0};\nconst GFXglyph g[] = {{0, 1, 1, 1, 0, 0}};\n"
                                  "const GFXfont f = {(uint8_t *)b, (GFXglyph *)g, 0x20, 0x21, 8};\n",
                                  "");
         },
         "need 12"},
        {"bdf without ENDCHAR", [&] { return FontRead(ReadBdf("STARTFONT 2.1\nSTARTCHAR a\nENCODING 97\nBBX 1 1 0 0\nBITMAP\n80\nENDFONT\n")); },
         "ENDCHAR"},
        {"bdf short bitmap", [&] { return FontRead(ReadBdf("STARTFONT 2.1\nSTARTCHAR a\nENCODING 97\nBBX 1 3 0 0\nBITMAP\n80\nENDCHAR\nENDFONT\n")); },
         "1 bitmap rows of 3"},
        {"bdf box beyond any glyph",
         [&] { return FontRead(ReadBdf("STARTFONT 2.1\nFONTBOUNDINGBOX 8 9223372036854775807 0 9223372036854775807\nENDFONT\n")); },
         "FONTBOUNDINGBOX needs numbers between"},
        {"bdf ascent beyond any glyph",
         [&] {
             return FontRead(ReadBdf("STARTFONT 2.1\nSTARTPROPERTIES 1\nFONT_ASCENT 3000000000\nENDPROPERTIES\nENDFONT\n"));
         },
         "FONT_ASCENT needs a number between"},
        {"u8x8 cut", [&] { return ReadU8x8(bytesOf({0x20, 0x21, 1, 1, 0, 0, 0})); }, "cut short"},
    };
    for (const auto &c : cases) {
        const FontRead r = c.read();
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_NE(r.failure.find(c.reason), std::string::npos) << c.what << ": " << r.failure;
        EXPECT_TRUE(r.font.glyphs.empty()) << c.what;
    }
}

// GFX C source: several fonts need a name; switched-off parts are passed
// over as the compiler does; what is written compiles as C99 and as C++17
// with the library's two struct definitions before it.
TEST(FontFormats, GfxSourceReadsChoosesAndCompiles)
{
    const std::string two = "#define EXTRA 0\n"
                            "const uint8_t aBitmaps[] PROGMEM = {0xE0,\n#if EXTRA\n0x11, 0x22,\n#endif\n};\n"
                            "const GFXglyph aGlyphs[] PROGMEM = {{0, 1, 3, 2, 0, -3}};\n"
                            "const GFXfont a PROGMEM = {(uint8_t *)aBitmaps, (GFXglyph *)aGlyphs, 0x21, 0x21, 4};\n"
                            "const GFXfont b PROGMEM = {(uint8_t *)aBitmaps, (GFXglyph *)aGlyphs, 0x41, 0x41, 5};\n";
    const FontRead several = ReadGfxSource(two, "");
    EXPECT_FALSE(several.ok());
    EXPECT_NE(several.failure.find("a, b"), std::string::npos) << several.failure;
    const FontRead b = ReadGfxSource(two, "b");
    ASSERT_TRUE(b.ok()) << b.failure;
    ASSERT_EQ(b.font.glyphs.size(), 1u);
    EXPECT_EQ(b.font.glyphs[0].code, U'A');
    EXPECT_EQ(b.font.lineHeight, 5);
    EXPECT_EQ(b.font.glyphs[0].bitmap.height(), 3);
    EXPECT_FALSE(ReadGfxSource(two, "c").ok());
    // Conditions nested past any header's depth read as false, without
    // running the stack out.
    for (const char *opener : {"(", "!", "-"}) {
        std::string deep = two;
        std::string condition;
        for (int i = 0; i < 200000; ++i)
            condition += opener;
        deep.replace(deep.find("EXTRA\n0x11"), 5, condition + "1");
        const FontRead nested = ReadGfxSource(deep, "b");
        ASSERT_TRUE(nested.ok()) << opener << ": " << nested.failure;
        EXPECT_EQ(nested.font.glyphs[0].bitmap, b.font.glyphs[0].bitmap) << opener;
    }

    const QString gcc = QStandardPaths::findExecutable(QStringLiteral("gcc"));
    const QString gxx = QStandardPaths::findExecutable(QStringLiteral("g++"));
    if (gcc.isEmpty() || gxx.isEmpty())
        GTEST_SKIP() << "no gcc and g++ to compile with";
    QTemporaryDir dir;
    const std::string structs = "#include <stdint.h>\n"
                                "typedef struct { uint16_t bitmapOffset; uint8_t width, height, xAdvance;"
                                " int8_t xOffset, yOffset; } GFXglyph;\n"
                                "typedef struct { uint8_t *bitmap; GFXglyph *glyph; uint16_t first, last;"
                                " uint8_t yAdvance; } GFXfont;\n";
    for (FontCStyle style : {FontCStyle::Plain, FontCStyle::Arduino}) {
        const FontBytes source = WriteGfxSource(sampleFont(), "sample", style);
        ASSERT_TRUE(source.ok()) << source.failure;
        EXPECT_EQ(source.bytes.find("PROGMEM") != std::string::npos, style == FontCStyle::Arduino);
        QFile file(dir.filePath(QStringLiteral("font.c")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(structs + source.bytes + "\nconst GFXfont *use = &sample;\n"));
        file.close();
        for (const QStringList &command :
             {QStringList{gcc, QStringLiteral("-std=c99"), QStringLiteral("-pedantic-errors")},
              QStringList{gxx, QStringLiteral("-std=c++17"), QStringLiteral("-pedantic-errors"), QStringLiteral("-x"),
                          QStringLiteral("c++")}}) {
            QProcess p;
            p.start(command[0], command.mid(1) + QStringList{QStringLiteral("-c"), file.fileName(), QStringLiteral("-o"),
                                                             dir.filePath(QStringLiteral("font.o"))});
            ASSERT_TRUE(p.waitForFinished(60000));
            EXPECT_EQ(p.exitCode(), 0) << command[0].toStdString() << ": " << p.readAllStandardError().toStdString();
        }
        const FontRead back = ReadGfxSource(source.bytes, "");
        ASSERT_TRUE(back.ok()) << back.failure;
        EXPECT_EQ(exactOf(back.font), exactOf(sampleFont()));
    }
}

} // namespace

