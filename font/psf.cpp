/*
 * Reads and writes PSF1 and PSF2 console fonts, inflating or deflating gzip through zlib. ReadPsf
 * inflates gzip input, parses either header into a ConsoleLayout, reads the Unicode table into
 * per-slot codes and sequences, then turns each slot's cell into a full-cell glyph with a code of
 * its own. The layout is then stored in font.console. WritePsf gets its layout from slotsOf, which
 * rebuilds it from font.console or makes one from the glyphs. It then checks PSF1's limits and
 * emits the header, one cell per slot, the table and the kept trailer, in the order ReadPsf parses
 * them.
 */
#include "font/psf.h"

#include "font/u8x8.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <zlib.h>

namespace {

// Compared against the first four bytes read little-endian by le32, and written back the same way
// by put32.
constexpr std::uint32_t Psf2Magic = 0x864AB572;
// Base of the codes the reader invents for slots with no usable code: slot i gets PrivateSlots +
// i; slotsOf keeps such codes out of the table it writes.
constexpr char32_t PrivateSlots = 0xF0000;

// Little-endian; the caller must ensure at + 4 <= b.size(). Each byte goes through uint8_t first
// so a negative char does not sign-extend into the high bits.
std::uint32_t le32(std::string_view b, std::size_t at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8
           | std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// Appends low byte first; put16 below does the same with two bytes, dropping bits above 16.
void put32(std::string &s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += char(v >> (8 * i) & 0xFF);
}

void put16(std::string &s, std::uint32_t v)
{
    s += char(v & 0xFF);
    s += char(v >> 8 & 0xFF);
}

// One UTF-8 code from `b` at `pos`; false for a broken or overlong one.
bool readUtf8(std::string_view b, std::size_t &pos, char32_t &code)
{
    // The caller guarantees pos < b.size().
    const auto c0 = std::uint8_t(b[pos]);
    int more = 0;
    char32_t min = 0;
    // The lead byte fixes how many continuation bytes follow and the smallest code that needs that
    // many.
    if (c0 < 0x80) {
        code = c0;
    } else if ((c0 & 0xE0) == 0xC0) {
        code = c0 & 0x1F, more = 1, min = 0x80;
    } else if ((c0 & 0xF0) == 0xE0) {
        code = c0 & 0x0F, more = 2, min = 0x800;
    } else if ((c0 & 0xF8) == 0xF0) {
        code = c0 & 0x07, more = 3, min = 0x10000;
    } else {
        return false;
    }
    // Bounds are checked before any continuation byte is read.
    if (pos + 1 + more > b.size())
        return false;
    for (int i = 1; i <= more; ++i) {
        const auto c = std::uint8_t(b[pos + i]);
        if ((c & 0xC0) != 0x80)
            return false;
        code = code << 6 | (c & 0x3F);
    }
    // Overlong forms are refused: E0 80 80 decodes to 0, below min 0x800, so false.
    if (more && code < min)
        return false;
    // F4 90 80 80 decodes to 0x110000 and is refused here.
    if (code > 0x10FFFF)
        return false;
    // pos moves only on success, so on failure it still points at the lead byte that ReadPsf
    // reports.
    pos += 1 + more;
    return true;
}

} // namespace

bool IsGzip(std::string_view bytes)
{
    // Only the two gzip signature bytes are checked; the rest is left to Gunzip.
    return bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0x1F && std::uint8_t(bytes[1]) == 0x8B;
}

FontBytes Gunzip(std::string_view bytes)
{
    FontBytes out;
    // The limit is checked after each chunk, so up to one 64 KiB buffer past it is held before the
    // refusal.
    constexpr std::size_t Limit = 64u << 20;
    z_stream z{};
    // Window bits 15 + 32 let zlib detect a gzip or a zlib wrapper by itself.
    if (inflateInit2(&z, 15 + 32) != Z_OK)
        return {{}, "cannot start inflating"};
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    char buffer[65536];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        // Each pass fills the buffer and appends what was produced. The loop ends at the end of
        // the first stream, so any bytes after it are not read.
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            // Z_BUF_ERROR here means inflate could make no progress, so the input ended before the
            // stream did.
            return {{}, rc == Z_BUF_ERROR ? "the compressed data is cut short" : "the compressed data is damaged"};
        }
        out.bytes.append(buffer, sizeof buffer - z.avail_out);
        if (out.bytes.size() > Limit) {
            inflateEnd(&z);
            return {{}, "the compressed file inflates to more than 64 MiB"};
        }
    }
    inflateEnd(&z);
    return out;
}

std::string Gzip(std::string_view bytes)
{
    z_stream z{};
    // Window bits 15 + 16 give a gzip wrapper rather than a zlib one.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    std::string out;
    char buffer[65536];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        // Z_FINISH is repeated until the stream ends; each pass drains at most one buffer of
        // output.
        rc = deflate(&z, Z_FINISH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    deflateEnd(&z);
    return out;
}

FontRead ReadPsf(std::string_view bytes)
{
    FontRead out;
    // A failure clears the font, so a caller never gets half a font along with the reason.
    auto fail = [&out](std::string why) {
        out.failure = std::move(why);
        out.font = Font();
        return out;
    };
    // Declared outside the if because `bytes` becomes a view into it and must stay valid until the
    // end.
    FontBytes inflated;
    if (IsGzip(bytes)) {
        inflated = Gunzip(bytes);
        if (!inflated.ok())
            return fail(inflated.failure);
        bytes = inflated.bytes;
    }
    ConsoleLayout layout;
    std::size_t glyphsAt = 0, count = 0, charSize = 0;
    // PSF1 header: 36 04, a mode byte, then the rows per glyph. Width is always 8, so a glyph
    // takes one byte per row.
    if (bytes.size() >= 4 && std::uint8_t(bytes[0]) == 0x36 && std::uint8_t(bytes[1]) == 0x04) {
        layout.version = 1;
        layout.flags = std::uint8_t(bytes[2]);
        layout.width = 8;
        layout.height = std::uint8_t(bytes[3]);
        // Either of mode bits 0x02 and 0x04 marks a table; bit 0x01 means 512 glyphs instead of
        // 256.
        layout.table = (layout.flags & 0x06) != 0;
        count = (layout.flags & 0x01) ? 512 : 256;
        charSize = std::size_t(layout.height);
        glyphsAt = 4;
        if (layout.height == 0)
            return fail("the PSF1 header gives glyphs of no rows");
    } else if (bytes.size() >= 4 && le32(bytes, 0) == Psf2Magic) {
        if (bytes.size() < 32)
            return fail("the PSF2 header is cut short: " + std::to_string(bytes.size()) + " of 32 bytes");
        layout.version = 2;
        // PSF2 fields follow the magic at four-byte steps: version, header size, flags, glyph
        // count, bytes per glyph, height, width.
        const std::uint32_t headerSize = le32(bytes, 8);
        layout.flags = le32(bytes, 12);
        layout.table = (layout.flags & 1) != 0;
        const std::uint32_t length = le32(bytes, 16);
        const std::uint32_t size = le32(bytes, 20);
        const std::uint32_t height = le32(bytes, 24), width = le32(bytes, 28);
        if (le32(bytes, 4) != 0)
            return fail("PSF2 version " + std::to_string(le32(bytes, 4)) + " is unknown");
        // The header size must cover the fixed 32 bytes and stay inside the file, so the substr
        // below and glyphsAt are valid.
        if (headerSize < 32 || headerSize > bytes.size())
            return fail("the PSF2 header size " + std::to_string(headerSize) + " lies outside the file's "
                        + std::to_string(bytes.size()) + " bytes");
        if (width == 0 || height == 0 || width > MaxGlyphSide || height > MaxGlyphSide)
            return fail("the PSF2 glyphs are " + std::to_string(width) + " x " + std::to_string(height)
                        + "; sides run from 1 to 4096");
        // Bytes per glyph must equal rows times whole bytes per row: 10 wide by 20 high gives 2 ×
        // 20 = 40.
        if (size != height * ((width + 7) / 8))
            return fail("the PSF2 glyph size " + std::to_string(size) + " does not match " + std::to_string(width)
                        + " x " + std::to_string(height) + " pixels");
        layout.width = int(width);
        layout.height = int(height);
        // Header bytes past the fixed 32 are kept so that WritePsf can write them back unchanged.
        layout.headerExtra = std::string(bytes.substr(32, headerSize - 32));
        count = length;
        charSize = size;
        glyphsAt = headerSize;
    } else {
        return fail("not a PSF font: no PSF1 or PSF2 signature");
    }
    // Division avoids overflowing count * charSize for a huge stored count; charSize is never 0
    // after the checks above. Example: 256 glyphs of 16 bytes at offset 4 need 4100 bytes.
    if (count > (bytes.size() - glyphsAt) / charSize)
        return fail("the file is cut short: " + std::to_string(count) + " glyphs of " + std::to_string(charSize)
                    + " bytes need " + std::to_string(glyphsAt + count * charSize) + " bytes, it has "
                    + std::to_string(bytes.size()));
    // The Unicode table, if any, starts right after the last cell.
    std::size_t pos = glyphsAt + count * charSize;
    layout.entries.resize(count);
    // Each slot's entries run to an end marker. Codes before the first start marker are the slot's
    // single codes; each start marker opens a new sequence that the following codes extend.
    if (layout.table) {
        for (std::size_t i = 0; i < count; ++i) {
            FontSlot &slot = layout.entries[i];
            bool inSequence = false;
            for (;;) {
                char32_t code = 0;
                bool start = false, end = false;
                if (layout.version == 1) {
                    if (pos + 2 > bytes.size())
                        return fail("the Unicode table is cut short at slot " + std::to_string(i));
                    code = char32_t(std::uint8_t(bytes[pos]) | std::uint8_t(bytes[pos + 1]) << 8);
                    pos += 2;
                    // In PSF1, FFFE and FFFF are markers, so those two values never become codes.
                    start = code == 0xFFFE;
                    end = code == 0xFFFF;
                } else {
                    if (pos >= bytes.size())
                        return fail("the Unicode table is cut short at slot " + std::to_string(i));
                    const auto c = std::uint8_t(bytes[pos]);
                    // FE and FF never occur in valid UTF-8, which is what lets PSF2 use them as
                    // markers.
                    if (c == 0xFE || c == 0xFF) {
                        ++pos;
                        start = c == 0xFE;
                        end = c == 0xFF;
                    } else if (!readUtf8(bytes, pos, code)) {
                        return fail("the Unicode table holds broken UTF-8 at byte " + std::to_string(pos));
                    }
                }
                if (end)
                    break;
                if (start) {
                    slot.sequences.emplace_back();
                    inSequence = true;
                } else if (inSequence) {
                    slot.sequences.back() += code;
                } else {
                    slot.codes.push_back(code);
                }
            }
        }
    }
    // Whatever follows the table (or the cells, with no table) is kept so that WritePsf reproduces
    // it.
    layout.trailer = std::string(bytes.substr(pos));

    Font &font = out.font;
    // Height 16 gives descent 4 and ascent 12.
    font.descent = layout.height / 4;
    font.ascent = layout.height - font.descent;
    font.lineHeight = layout.height;
    // Codes already given to earlier slots, so that each code names exactly one glyph.
    std::set<char32_t> taken;
    const std::size_t rowBytes = (std::size_t(layout.width) + 7) / 8;
    for (std::size_t i = 0; i < count; ++i) {
        FontSlot &slot = layout.entries[i];
        const char *cell = bytes.data() + glyphsAt + i * charSize;
        // The picture first: a slot is blank by its pixels, padding bits aside.
        BitPicture picture(layout.width, layout.height);
        bool blank = true;
        for (int y = 0; y < layout.height; ++y) {
            std::memcpy(picture.row(y), cell + std::size_t(y) * rowBytes, rowBytes);
            // Clears padding bits in each row's last byte. For width 10, 10 % 8 = 2 and 0xFF00 >>
            // 2 truncated to a byte is 0xC0, keeping the two real bits.
            if (layout.width % 8)
                picture.row(y)[rowBytes - 1] &= std::uint8_t(0xFF00 >> (layout.width % 8));
            for (std::size_t k = 0; k < rowBytes; ++k)
                blank = blank && picture.row(y)[k] == 0;
        }
        std::optional<char32_t> code;
        // With no table the slot number is the code, 0 to 255 or 511.
        if (!layout.table) {
            code = char32_t(i);
        } else {
            // When several slots list the same code, the first slot keeps it and later ones fall
            // to their next unclaimed code.
            for (char32_t c : slot.codes)
                if (!taken.count(c)) {
                    code = c;
                    break;
                }
            // A blank slot the table names nothing is skipped: it keeps no glyph. Any other slot
            // without a free code gets a private one.
            if (!code && !(blank && slot.codes.empty() && slot.sequences.empty()))
                code = PrivateSlots + char32_t(i);
            if (!code)
                continue;
            // The private code can already be taken if an earlier slot's table listed that very
            // code.
            if (taken.count(*code))
                return fail("slot " + std::to_string(i) + " cannot be given a code of its own");
        }
        taken.insert(*code);
        // Recorded so that slotsOf and WritePsf can find the glyph for this slot again.
        slot.glyph = code;
        FontGlyph glyph;
        glyph.code = *code;
        glyph.bitmap = std::move(picture);
        glyph.left = 0;
        // Top at minus the ascent puts the glyph's first row at the cell's top, so every glyph
        // fills the cell exactly.
        glyph.top = -font.ascent;
        glyph.advance = layout.width;
        font.insert(std::move(glyph));
    }
    // Moved only after the loop, since the loop writes slot.glyph through references into
    // layout.entries.
    font.console = std::move(layout);
    return out;
}

namespace {

// The entries a font is written in: its own when it was read from PSF (glyphs
// gone since are dropped, glyphs new since added), else one a glyph by code.
ConsoleLayout slotsOf(const Font &font, int version)
{
    ConsoleLayout layout;
    // Slots whose glyph has been removed are dropped. Blank nameless slots, which have no glyph,
    // are kept in place. New glyphs are appended in font.glyphs order.
    if (font.console) {
        layout = *font.console;
        std::set<char32_t> placed;
        std::vector<FontSlot> kept;
        for (FontSlot &slot : layout.entries) {
            if (slot.glyph && !font.find(*slot.glyph))
                continue;
            if (slot.glyph)
                placed.insert(*slot.glyph);
            kept.push_back(std::move(slot));
        }
        layout.entries = std::move(kept);
        for (const FontGlyph &g : font.glyphs)
            if (!placed.count(g.code)) {
                FontSlot slot;
                slot.glyph = g.code;
                // A private-use code was invented by the reader, so it is not written into the
                // table.
                if (g.code < PrivateSlots)
                    slot.codes.push_back(g.code);
                layout.entries.push_back(std::move(slot));
            }
        // Flag bits mean different things in the two versions, so they are reset along with PSF2's
        // extra header bytes.
        if (layout.version != version) {
            // Another version's header: only what both define carries over.
            layout.flags = 0;
            layout.headerExtra.clear();
        }
        layout.version = version;
        return layout;
    }
    layout.version = version;
    // A font not read from PSF always gets a table naming each glyph's code, one slot per glyph in
    // font.glyphs order.
    layout.table = true;
    const FontCell cell = CellFor(font, 4, 1, version == 1 ? 8 : 1);
    layout.width = cell.width;
    layout.height = cell.height;
    for (const FontGlyph &g : font.glyphs) {
        FontSlot slot;
        slot.glyph = g.code;
        slot.codes.push_back(g.code);
        layout.entries.push_back(std::move(slot));
    }
    return layout;
}

void putCode(std::string &s, int version, char32_t code)
{
    // WritePsf refuses codes above 0xFFFD for PSF1 before calling this, so the 16-bit value never
    // collides with a marker.
    if (version == 1)
        put16(s, std::uint32_t(code));
    else
        s += Utf8(code);
}

} // namespace

FontBytes WritePsf(const Font &font, int version)
{
    if (version != 1 && version != 2)
        return {{}, "PSF has versions 1 and 2"};
    ConsoleLayout layout = slotsOf(font, version);
    // PSF1 has no width field; every glyph is 8 pixels wide.
    if (version == 1 && layout.width != 8)
        return {{}, "PSF1 holds glyphs 8 pixels wide; this font needs " + std::to_string(layout.width)
                        + ": write PSF2"};
    // PSF1 stores the height in a single byte.
    if (version == 1 && layout.height > 255)
        return {{}, "PSF1 holds glyphs up to 255 rows; this font needs " + std::to_string(layout.height)};
    // Checked before padding, which only ever grows the list to 256 or 512.
    if (version == 1 && layout.entries.size() > 512)
        return {{}, "PSF1 holds up to 512 glyphs; this font has " + std::to_string(layout.entries.size())
                        + ": write PSF2"};
    // The baseline inside the cell: where the reader puts it for a PSF font,
    // else the font's ascent, moved down for glyphs rising above it.
    const FontCell cell = CellFor(font, 4, 1, 1);
    // A font read from PSF has glyph tops at minus its ascent, so y0 comes to 0 and cursor 0 puts
    // each glyph back exactly where it was read.
    const int ascent = font.console ? font.ascent : cell.ascent;
    const int cursor = font.console ? 0 : cell.left;
    if (version == 1) {
        // PSF1 has 256 or 512 entries; the rest are blank and nameless.
        layout.entries.resize(layout.entries.size() <= 256 ? 256 : 512);
    }
    bool sequences = false;
    for (const FontSlot &slot : layout.entries) {
        if (!slot.sequences.empty())
            sequences = true;
        // FFFE and FFFF are PSF1's table markers, so every code and every sequence member must be
        // at most 0xFFFD.
        if (version == 1) {
            for (char32_t c : slot.codes)
                if (c > 0xFFFD)
                    return {{}, CodeName(c) + " does not fit PSF1's Unicode table: write PSF2"};
            for (const std::u32string &q : slot.sequences)
                for (char32_t c : q)
                    if (c > 0xFFFD)
                        return {{}, CodeName(c) + " does not fit PSF1's Unicode table: write PSF2"};
        }
    }
    // Sequences can only be stored in a table, so they force one on.
    if (sequences)
        layout.table = true;

    const std::size_t rowBytes = (std::size_t(layout.width) + 7) / 8;
    const std::size_t charSize = rowBytes * std::size_t(layout.height);
    std::string s;
    if (version == 1) {
        // Either table bit marks a table; the file's own choice is kept.
        std::uint32_t mode = layout.flags & ~std::uint32_t(0x01);
        // With no table both table bits are cleared; bit 0x01 is set only for more than 256
        // entries.
        if (!layout.table)
            mode &= ~std::uint32_t(0x06);
        else if ((mode & 0x06) == 0)
            mode |= sequences ? 0x06 : 0x02;
        if (layout.entries.size() > 256)
            mode |= 0x01;
        s += char(0x36);
        s += char(0x04);
        s += char(mode);
        s += char(layout.height);
    } else {
        put32(s, Psf2Magic);
        put32(s, 0);
        // The header size counts the kept extra bytes. Flag bit 0 follows the table; the other
        // bits come from the file that was read.
        put32(s, std::uint32_t(32 + layout.headerExtra.size()));
        put32(s, (layout.flags & ~1u) | (layout.table ? 1u : 0u));
        put32(s, std::uint32_t(layout.entries.size()));
        put32(s, std::uint32_t(charSize));
        put32(s, std::uint32_t(layout.height));
        put32(s, std::uint32_t(layout.width));
        s += layout.headerExtra;
    }
    for (const FontSlot &slot : layout.entries) {
        // Each slot is one zeroed cell of charSize bytes, with the slot's glyph drawn into it.
        std::string cell(charSize, '\0');
        if (slot.glyph) {
            // The glyph exists: slotsOf dropped slots whose glyph is gone, and padding slots have
            // none.
            const FontGlyph &g = *font.find(*slot.glyph);
            // Example: a font with cell.ascent 12 and a glyph whose top is -10 gives y0 = 2, two
            // rows below the cell top.
            const int x0 = cursor + g.left, y0 = g.top + ascent;
            const int w = g.bitmap.width(), h = g.bitmap.height();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (!g.bitmap.at(x, y))
                        continue;
                    const int cx = x0 + x, cy = y0 + y;
                    // Ink outside the cell refuses the whole write rather than being clipped.
                    if (cx < 0 || cy < 0 || cx >= layout.width || cy >= layout.height)
                        return {{}, "glyph " + CodeName(g.code) + " reaches outside the " + std::to_string(layout.width)
                                        + " x " + std::to_string(layout.height) + " cell"};
                    // Bits run most significant first: cx 10 goes into byte 1 of the row, at bit
                    // 0x80 >> 2 = 0x20.
                    cell[std::size_t(cy) * rowBytes + std::size_t(cx / 8)] |= char(0x80 >> (cx % 8));
                }
        }
        s += cell;
    }
    // Per slot: its codes, then each sequence behind a start marker, then the end marker, in the
    // same layout ReadPsf parses.
    if (layout.table) {
        for (const FontSlot &slot : layout.entries) {
            for (char32_t c : slot.codes)
                putCode(s, version, c);
            for (const std::u32string &q : slot.sequences) {
                if (version == 1)
                    put16(s, 0xFFFE);
                else
                    s += char(0xFE);
                for (char32_t c : q)
                    putCode(s, version, c);
            }
            if (version == 1)
                put16(s, 0xFFFF);
            else
                s += char(0xFF);
        }
    }
    // The kept trailer comes last, so a font read and written unchanged comes out byte for byte
    // the same.
    s += layout.trailer;
    return {s, {}};
}
