/*
 * Opens fonts either from files or from a place inside a dump, describes them, converts them to
 * other font files, and writes them into dumps. OpenFontSource reads the whole file and picks a
 * reader: from --format-in, otherwise from the file's extension or first bytes. openSource
 * surrounds it with option reading (readPlace for the place in a dump, readRender for rendered
 * fonts) and reports through CommandReport. RunFontConvert filters the glyphs, then EncodeFontFile
 * chooses the output by its extension. RunFontImport has FontIntoDump produce patches and writes
 * them through EditDumpRange as one span.
 */
#include "commands/fontcommands.h"

#include "cli/commandreport.h"
#include "cli/optionreader.h"
#include "commands/optiontable.h"
#include "commands/dumprange.h"
#include "dump/dumpfile.h"
#include "font/bdf.h"
#include "font/fonttable.h"
#include "font/psf.h"
#include "font/u8g2.h"
#include "font/u8x8.h"
#include "bitfiles/bitfiles.h"
#include "fontrender/codelist.h"
#include "picturefiles/bitpicturefile.h"
#include "text/cwriter.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <algorithm>

namespace {

// The view does not own its bytes, so it is valid only while the QByteArray it points into is
// alive and unchanged.
std::string_view view(const QByteArray &bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }
QString q(const std::string &s) { return QString::fromStdString(s); }

struct FileBytes {
    QByteArray bytes;
    QString failure;
};

// Files are read whole, so any size is read into memory.
FileBytes readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, file.errorString()};
    // Fonts and the dumps they sit in are read whole; a device or pipe too.
    QByteArray bytes = file.readAll();
    // readAll signals no error itself, so the device's error state is checked afterwards; partial
    // data is never returned as success.
    if (file.error() != QFileDevice::NoError)
        return {{}, file.errorString()};
    return {bytes, {}};
}

// The match ignores case, so "FONT.BDF" counts as ".bdf".
bool endsWith(const QString &path, const char *suffix) { return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive); }

// On failure only failure is set, and format and font stay empty. The comma expression assigns the
// failure and then returns o.
OpenedFont fromRead(const FontRead &read, const QString &format)
{
    OpenedFont o;
    if (!read.ok())
        return o.failure = q(read.failure), o;
    o.font = read.font;
    o.format = format;
    o.size = read.size;
    return o;
}

// A .h or .c file: a GFXfont if it declares one, else a font in a C string
// (u8x8 by its name, u8g2 otherwise).
OpenedFont openCSource(const QByteArray &text, const QString &array)
{
    // The GFX reader runs first.
    const FontRead gfx = ReadGfxSource(view(text), array.toStdString());
    if (gfx.ok())
        return fromRead(gfx, QStringLiteral("gfx"));
    // rfind with position 0 is a starts-with test. Any GFX failure other than one beginning "no
    // GFXfont" is returned as it is, so a malformed GFX declaration is not retried as a string
    // font.
    if (gfx.failure.rfind("no GFXfont", 0) != 0)
        return fromRead(gfx, QStringLiteral("gfx"));
    const CStringArray strings = ReadCStringArray(view(text), array.toStdString());
    if (!strings.failure.empty())
        return {{}, {}, 0, q(strings.failure) + QStringLiteral(" (and no GFXfont)")};
    // The choice between u8x8 and u8g2 depends only on whether the array's name begins with
    // "u8x8".
    const bool u8x8 = QString::fromStdString(strings.name).startsWith(QLatin1String("u8x8"));
    FontRead read = u8x8 ? ReadU8x8(strings.bytes) : ReadU8g2(strings.bytes);
    // The array's name becomes the font's name only when the read succeeded.
    if (read.ok())
        read.font.name = strings.name;
    return fromRead(read, u8x8 ? QStringLiteral("u8x8") : QStringLiteral("u8g2"));
}

// A TrueType, OpenType or PCF font, rendered through FreeType.
OpenedFont openRendered(const QByteArray &bytes, const FontSourceOptions &o)
{
    std::string error;
    const QString name = QFileInfo(o.path).fileName();
    const auto rendering = RenderFontFile(bytes.toStdString(), o.path.toStdString(), o.render, error);
    if (!rendering) {
        // The renderer names the file; here the caller does.
        const std::string prefix = name.toStdString() + ": ";
        // Strips a leading "name: " from the renderer's error, so "a.ttf: bad table" becomes "bad
        // table" and the caller's label is not doubled.
        if (error.rfind(prefix, 0) == 0)
            error.erase(0, prefix.size());
        return {{}, {}, 0, q(error)};
    }
    // A rendering with no glyph at all is a failure that lists every requested code that was
    // missing.
    if (rendering->font.glyphs.empty())
        return {{}, {}, 0, q("has no glyph for any of the characters asked for: " + CodeListText(rendering->missing))};
    OpenedFont opened;
    opened.font = rendering->font;
    opened.format = q(rendering->format);
    // When only some codes are missing, the font is still returned and the note carries the
    // message for openSource to print.
    opened.note = q(MissingCharactersMessage(name.toStdString(), rendering->missing));
    return opened;
}

} // namespace

OpenedFont OpenFontSource(const FontSourceOptions &o)
{
    const FileBytes file = readWhole(o.path);
    if (!file.failure.isEmpty())
        return {{}, {}, 0, file.failure};
    const QByteArray &bytes = file.bytes;
    if (!o.formatIn.isEmpty()) {
        // A font where it sits in a dump.
        if (o.at < 0 || o.at >= bytes.size())
            return {{}, {}, 0,
                    QStringLiteral("offset %1 lies outside the dump (%2 bytes)").arg(o.at).arg(bytes.size())};
        // Every reader except GFX reads from the offset to the dump's end.
        const std::string_view from = view(bytes).substr(std::size_t(o.at));
        if (o.formatIn == QLatin1String("gfx")) {
            // The GFX reader gets the whole dump with the offset placed in GfxPlace, not a slice
            // from it.
            GfxPlace place = o.gfx;
            place.at = o.at;
            return fromRead(ReadGfxDump(view(bytes), place), o.formatIn);
        }
        if (o.formatIn == QLatin1String("u8g2"))
            return fromRead(ReadU8g2(from), o.formatIn);
        if (o.formatIn == QLatin1String("u8x8"))
            return fromRead(ReadU8x8(from), o.formatIn);
        if (o.formatIn == QLatin1String("table"))
            return fromRead(ReadFontTable(from, o.table, o.choice), o.formatIn);
        return {{}, {}, 0, QStringLiteral("unknown font format \"%1\" (gfx, u8g2, u8x8, table)").arg(o.formatIn)};
    }
    // Font files: by extension first, then by their first bytes.
    const std::string_view head = view(bytes);
    // Rendered font files are recognised first, before any of the extension or first-byte tests
    // below.
    if (IsRenderedFontFile(o.path.toStdString(), head))
        return openRendered(bytes, o);
    if (endsWith(o.path, ".bdf") || head.substr(0, 9) == "STARTFONT")
        return fromRead(ReadBdf(head), QStringLiteral("bdf"));
    // A PSF font is recognised by one of its four extensions, by a gzip header, or by either of
    // two fixed leading byte signatures.
    if (endsWith(o.path, ".psf") || endsWith(o.path, ".psf.gz") || endsWith(o.path, ".psfu")
        || endsWith(o.path, ".psfu.gz") || IsGzip(head) || head.substr(0, 2) == "\x36\x04"
        || head.substr(0, 4) == "\x72\xB5\x4A\x86") {
        const FontRead read = ReadPsf(head);
        // The version is read only after a successful read; a failed read is labelled "psf2".
        return fromRead(read, read.ok() && read.font.console->version == 1 ? QStringLiteral("psf1")
                                                                           : QStringLiteral("psf2"));
    }
    // C sources are recognised only by extension, since their text has no fixed leading bytes.
    if (endsWith(o.path, ".h") || endsWith(o.path, ".c") || endsWith(o.path, ".hpp") || endsWith(o.path, ".cpp"))
        return openCSource(bytes, o.array);
    return {{}, {}, 0,
            QStringLiteral("not a font file this program reads (.bdf, .psf, .psf.gz, .h, .c); "
                           "for a font in a dump give --format-in")};
}

// Both ends of a range are inclusive, and every range is scanned in turn, so overlapping ranges
// are harmless.
bool CodeRanges::contains(char32_t code) const
{
    for (const auto &[a, b] : ranges)
        if (code >= a && code <= b)
            return true;
    return false;
}

// Items are comma-separated, each a single code or first-last. For example, "32-126, 0xB0" gives
// (32,126) and (0xB0,0xB0). The first bad item stops parsing, with its problem set.
CodeRanges ParseCodeRanges(const QString &text)
{
    CodeRanges out;
    for (const QString &item : text.split(u',')) {
        const QStringList ends = item.trimmed().split(u'-');
        // More than one dash, an empty item such as the one after a trailing comma, and a leading
        // dash are all refused. For example, "-5" splits into "" and "5".
        if (ends.size() > 2 || ends[0].isEmpty()) {
            out.problem = QStringLiteral("\"%1\" is no code or range of codes (32-126, 0xB0)").arg(item);
            return out;
        }
        char32_t values[2] = {0, 0};
        for (qsizetype k = 0; k < ends.size(); ++k) {
            const CommandNumber n = ParseCommandNumber(ends[k].trimmed());
            // A code that fails to parse, or that is above 0x10FFFF, the highest Unicode code
            // point, is refused.
            if (!n.value || *n.value > 0x10FFFF) {
                out.problem = QStringLiteral("\"%1\" is no code (0 to 0x10FFFF)").arg(ends[k].trimmed());
                return out;
            }
            values[k] = char32_t(*n.value);
        }
        if (ends.size() == 1)
            values[1] = values[0];
        // A reversed range such as "126-32" is refused, not swapped.
        if (values[1] < values[0]) {
            out.problem = QStringLiteral("the range \"%1\" ends before it starts").arg(item.trimmed());
            return out;
        }
        out.ranges.emplace_back(values[0], values[1]);
    }
    return out;
}

// Runs of glyphs whose codes rise by one from each entry to the next are merged. For example,
// codes 0x20, 0x21, 0x22 and 0x41 give "0x20-0x22, 0x41". Only neighbouring entries are compared,
// so the result follows the glyphs' stored order.
QString CodeRangesText(const Font &font)
{
    QStringList parts;
    // The lambda pads to at least two digits and uppercases them, then restores the lower-case
    // "0x". For example, 5 becomes "0x05" and 0xb0 becomes "0xB0".
    auto hex = [](char32_t c) { return QStringLiteral("0x%1").arg(unsigned(c), 2, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("0X"), QLatin1String("0x")); };
    for (std::size_t i = 0; i < font.glyphs.size();) {
        std::size_t j = i;
        while (j + 1 < font.glyphs.size() && font.glyphs[j + 1].code == font.glyphs[j].code + 1)
            ++j;
        parts << (i == j ? hex(font.glyphs[i].code) : hex(font.glyphs[i].code) + u'-' + hex(font.glyphs[j].code));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// The size line appears only when the reader reported a positive size.
QString FontInfoText(const OpenedFont &o)
{
    const FontBox box = FontBoundingBox(o.font);
    QString s;
    s += QStringLiteral("format: %1\n").arg(o.format);
    if (!o.font.name.empty())
        s += QStringLiteral("name: %1\n").arg(q(o.font.name));
    s += QStringLiteral("glyphs: %1\n").arg(o.font.glyphs.size());
    s += QStringLiteral("codes: %1\n").arg(o.font.glyphs.empty() ? QStringLiteral("none") : CodeRangesText(o.font));
    s += QStringLiteral("box: %1 x %2, left %3, top %4\n").arg(box.width).arg(box.height).arg(box.left).arg(box.top);
    s += QStringLiteral("ascent: %1, descent: %2\n").arg(o.font.ascent).arg(o.font.descent);
    s += QStringLiteral("line height: %1\n").arg(o.font.lineHeight);
    if (o.size > 0)
        s += QStringLiteral("size: %1 bytes\n").arg(o.size);
    return s;
}

// Lays the glyphs out sixteen to a row in cells one pixel larger than the font's cell, with one
// extra pixel at the right and bottom edges. For example, 20 glyphs in an 8 x 10 cell make 2 rows
// and a sheet of 16*9+1 = 145 by 2*11+1 = 23 pixels.
BitPicture FontSheet(const Font &font)
{
    if (font.glyphs.empty())
        return {};
    const FontCell cell = CellFor(font, 4, 1, 1);
    const int perRow = 16;
    const int count = int(font.glyphs.size());
    const int rows = (count + perRow - 1) / perRow;
    const int cw = cell.width + 1, ch = cell.height + 1;
    BitPicture sheet(std::min(count, perRow) * cw + 1, rows * ch + 1);
    for (int i = 0; i < count; ++i) {
        const FontGlyph &g = font.glyphs[std::size_t(i)];
        // The glyph's own offset is added to the cell's left and ascent, so glyphs of different
        // sizes share a baseline within their cells.
        const int x0 = 1 + (i % perRow) * cw + cell.left + g.left;
        const int y0 = 1 + (i / perRow) * ch + cell.ascent + g.top;
        for (int y = 0; y < g.bitmap.height(); ++y)
            for (int x = 0; x < g.bitmap.width(); ++x)
                if (g.bitmap.at(x, y))
                    sheet.set(x0 + x, y0 + y, true);
    }
    return sheet;
}

namespace {

// An explicit --name is used as it is; otherwise the name is built from the output's base name
// through CArrayName.
std::string cName(const QString &given, const QString &outPath)
{
    return (given.isEmpty() ? CArrayName(QFileInfo(outPath).completeBaseName()) : given).toStdString();
}

// The table a font fills: the glyph size given, else the font's cell; one
// glyph a code from the first to the last.
GlyphTable tableFor(const Font &font, GlyphTable table)
{
    // A missing or non-positive glyph size falls back to the font's cell.
    if (table.width < 1 || table.height < 1) {
        const FontCell cell = CellFor(font, 8, 1, 1);
        table.width = cell.width;
        table.height = cell.height;
    }
    // The table spans from the first glyph's code to the last one's, so gaps in the codes still
    // take slots. For example, codes 0x20 to 0x7E give a first character of 32 and a count of 95.
    if (!font.glyphs.empty()) {
        table.firstChar = int(font.glyphs.front().code);
        table.count = std::int64_t(font.glyphs.back().code - font.glyphs.front().code) + 1;
    }
    return table;
}

} // namespace

// The output format is chosen by the output's extension, and for .h/.c also by o.format.
// "x.psf.gz" does not end in ".psf", so the order of these tests makes no difference.
FontBytes EncodeFontFile(const Font &font, const QString &outPath, const FontOutputOptions &o)
{
    if (endsWith(outPath, ".bdf"))
        return {WriteBdf(font), {}};
    if (endsWith(outPath, ".psf"))
        return WritePsf(font, o.psf1 ? 1 : 2);
    if (endsWith(outPath, ".psf.gz")) {
        FontBytes psf = WritePsf(font, o.psf1 ? 1 : 2);
        if (psf.ok())
            psf.bytes = Gzip(psf.bytes);
        return psf;
    }
    // A picture output is a sheet of the glyphs; an empty font has no sheet and is refused.
    if (endsWith(outPath, ".png") || endsWith(outPath, ".pbm")) {
        const BitPicture sheet = FontSheet(font);
        if (sheet.isNull())
            return {{}, "the font has no glyph to draw"};
        const QByteArray bytes =
            EncodeBitPicture(sheet, endsWith(outPath, ".png") ? BitFormat::Png : BitFormat::Pbm, u"font");
        return {bytes.toStdString(), {}};
    }
    if (endsWith(outPath, ".h") || endsWith(outPath, ".c")) {
        const std::string name = cName(o.name, outPath);
        if (o.format == QLatin1String("gfx"))
            return WriteGfxSource(font, name, o.style);
        if (o.format == QLatin1String("u8g2"))
            return WriteU8g2Source(font, name, o.style);
        if (o.format == QLatin1String("u8x8")) {
            // u8x8 bytes are encoded first and then wrapped as a C string array, with a comment
            // giving the glyph count.
            const FontBytes bytes = WriteU8x8(font);
            if (!bytes.ok())
                return bytes;
            return {WriteCStringArray(bytes.bytes, name, o.style,
                                      "  u8x8 font: " + std::to_string(font.glyphs.size()) + " glyphs\n"),
                    {}};
        }
        if (o.format == QLatin1String("table")) {
            if (font.glyphs.empty())
                return {{}, "the font has no glyph"};
            const GlyphTable table = tableFor(font, o.table);
            // The table is written over a zero buffer of the table's full span, so unused slots
            // stay zero.
            const std::string zeros(std::size_t(GlyphTableSpan(table, o.choice.layout)), '\0');
            const FontBytes bytes = WriteFontTable(zeros, table, o.choice, font);
            if (!bytes.ok())
                return bytes;
            CSourceOptions c;
            c.style = o.style == FontCStyle::Arduino ? CStyle::Arduino : CStyle::Plain;
            c.name = QString::fromStdString(name);
            c.header = endsWith(outPath, ".h");
            c.width = table.width;
            c.height = table.height;
            c.comment = QStringLiteral("// %1 glyphs of %2 x %3, layout %4, first character 0x%5")
                            .arg(table.count)
                            .arg(table.width)
                            .arg(table.height)
                            .arg(LayoutChoiceText(o.choice))
                            .arg(QString::number(*table.firstChar, 16).toUpper());
            // FIRST_CHAR and COUNT are emitted as defines alongside the array.
            c.defines.append({QStringLiteral("FIRST_CHAR"), *table.firstChar});
            c.defines.append({QStringLiteral("COUNT"), table.count});
            const std::int64_t per = GlyphStride(table, o.choice.layout);
            // Each glyph gets a line of `per` bytes, labelled with its code's name, from firstChar
            // up to firstChar + count - 1.
            for (std::int64_t i = 0; i < table.count; ++i)
                c.lines.append({qsizetype(per), CodeName(char32_t(*table.firstChar + i)).c_str()});
            return {WriteCSourceUtf8(QByteArrayView(bytes.bytes.data(), qsizetype(bytes.bytes.size())), c)
                        .toStdString(),
                    {}};
        }
        return {{}, "unknown font format \"" + o.format.toStdString() + "\" (gfx, u8g2, u8x8, table)"};
    }
    return {{}, "the output's name asks for no font file (.bdf, .psf, .psf.gz, .png, .pbm, .h, .c)"};
}

// Produces patches against the dump without changing it. The caller writes them, which is how a
// failed encoding leaves the dump untouched.
FontPatches FontIntoDump(std::string_view dump, const QString &format, const FontSourceOptions &place,
                         const Font &font)
{
    if (format == QLatin1String("gfx")) {
        GfxPlace p = place.gfx;
        p.at = place.at;
        return WriteGfxDump(dump, p, font);
    }
    if (format == QLatin1String("u8g2"))
        return WriteU8g2Dump(dump, place.at, font);
    if (format == QLatin1String("u8x8"))
        return WriteU8x8Dump(dump, place.at, font);
    if (format == QLatin1String("table")) {
        // Here at may equal the dump's size, unlike when opening a font.
        if (place.at < 0 || place.at > std::int64_t(dump.size()))
            return {{}, "offset " + std::to_string(place.at) + " lies outside the dump"};
        const FontBytes bytes = WriteFontTable(dump.substr(std::size_t(place.at)), place.table, place.choice, font);
        if (!bytes.ok())
            return {{}, bytes.failure};
        const std::int64_t span = GlyphTableSpan(place.table, place.choice.layout);
        // A single patch is made at the offset, cut to the table's span.
        return {{{place.at, bytes.bytes.substr(0, std::size_t(span))}}, {}};
    }
    return {{}, "unknown font format \"" + format.toStdString() + "\" (gfx, u8g2, u8x8, table)"};
}

namespace {

// A number option within [low, high]; the problem, empty when read.
QString number(const OptionValues &w, const char *name, std::int64_t low, std::int64_t high, std::int64_t &into)
{
    if (!w.has(QLatin1String(name)))
        return {};
    const CommandNumber n = ParseCommandNumber(w.value(name));
    if (!n.value || *n.value < low || *n.value > high)
        return QStringLiteral("%1 needs a number from %2 to %3, not \"%4\"").arg(QLatin1String(name)).arg(low).arg(high)
            .arg(w.value(name));
    into = *n.value;
    return {};
}

const QStringList DumpFormats{QStringLiteral("gfx"), QStringLiteral("u8g2"), QStringLiteral("u8x8"),
                              QStringLiteral("table")};

// The place of a font in a dump, from the options; `format` the dump's format.
QString readPlace(const OptionValues &w, const QString &format, FontSourceOptions &o)
{
    QString p;
    // --at is read as a number, from 0 upward.
    if (!(p = number(w, "--at", 0, INT64_MAX, o.at)).isEmpty())
        return p;
    o.atGiven = w.has("--at");
    o.array = w.value("--array");
    // The options fall into three groups: GFX records, the GFX structure, and glyph table. The
    // checks below allow each group only with its own format, and do not allow records and
    // structure together.
    const bool records = w.has("--glyphs") || w.has("--bitmaps") || w.has("--first") || w.has("--last");
    const bool structure = w.has("--base") || w.has("--pointer");
    const bool table = w.has("--glyph") || w.has("--count") || w.has("--stride") || w.has("--first-char");
    if ((records || structure) && format != QLatin1String("gfx"))
        return QStringLiteral("--base, --pointer, --glyphs, --bitmaps, --first and --last are for a GFX font in a dump");
    if (w.has("--y-advance") && !records)
        return QStringLiteral("--y-advance belongs to --glyphs and --bitmaps");
    if (table && format != QLatin1String("table"))
        return QStringLiteral("--glyph, --count, --stride and --first-char are for a glyph table");
    if (records && structure)
        return QStringLiteral("give either --base (the GFXfont structure at --at) or --glyphs and --bitmaps, not both");
    if (format == QLatin1String("gfx")) {
        GfxPlace &g = o.gfx;
        // A GFX font is read through its structure unless record options were given.
        g.structure = !records;
        if (records) {
            for (const char *needed : {"--glyphs", "--bitmaps", "--first", "--last"})
                if (!w.has(needed))
                    return QStringLiteral("a GFX font by its records needs --glyphs, --bitmaps, --first and --last");
            std::int64_t first = 0, last = 0, y = 0;
            if (!(p = number(w, "--glyphs", 0, INT64_MAX, g.glyphs)).isEmpty()
                || !(p = number(w, "--bitmaps", 0, INT64_MAX, g.bitmaps)).isEmpty()
                || !(p = number(w, "--first", 0, 0xFFFF, first)).isEmpty()
                || !(p = number(w, "--last", 0, 0xFFFF, last)).isEmpty()
                || !(p = number(w, "--y-advance", 0, 255, y)).isEmpty())
                return p;
            g.first = int(first);
            g.last = int(last);
            g.yAdvance = int(y);
        } else {
            // The pointer size defaults to 4. The range check allows 2 to 4, and 3 is refused
            // below, so only 2 or 4 pass.
            std::int64_t base = 0, pointer = 4;
            if (!(p = number(w, "--base", 0, INT64_MAX, base)).isEmpty()
                || !(p = number(w, "--pointer", 2, 4, pointer)).isEmpty())
                return p;
            if (pointer == 3)
                return QStringLiteral("--pointer is 2 or 4");
            g.base = std::uint64_t(base);
            g.pointer = int(pointer);
        }
    }
    // The layout and inversion are read for a table, or whenever either option is present.
    // inverted is set from --invert's presence each time, so --layout alone sets it false.
    if (format == QLatin1String("table") || w.has("--layout") || w.has("--invert")) {
        if (w.has("--layout")) {
            const auto layout = LayoutNamed(w.value("--layout"));
            if (!layout)
                return QStringLiteral("unknown layout \"%1\" (pages, pages-msb, rows, rows-lsb, columns)")
                    .arg(w.value("--layout"));
            o.choice.layout = *layout;
        }
        o.choice.inverted = w.has("--invert");
    }
    if (format == QLatin1String("table") && table) {
        const QStringList sides = w.value("--glyph").split(u'x');
        std::int64_t count = 0, stride = 0, firstChar = -1;
        // Both flags stay false unless --glyph splits into exactly two parts, so "8" or "8x8x8"
        // reach the error. For example, "8x16" gives a width of 8 and a height of 16.
        bool okW = false, okH = false;
        if (sides.size() == 2) {
            o.table.width = sides[0].toInt(&okW);
            o.table.height = sides[1].toInt(&okH);
        }
        if (!okW || !okH || o.table.width < 1 || o.table.height < 1 || o.table.width > MaxGlyphSide
            || o.table.height > MaxGlyphSide)
            return QStringLiteral("--glyph needs the glyph's sides as WxH (1 to 4096), not \"%1\"").arg(w.value("--glyph"));
        if (!(p = number(w, "--count", 1, 1 << 20, count)).isEmpty()
            || !(p = number(w, "--stride", 0, INT64_MAX, stride)).isEmpty()
            || !(p = number(w, "--first-char", 0, 0x10FFFF, firstChar)).isEmpty())
            return p;
        o.table.count = count;
        o.table.stride = stride;
        // firstChar starts at -1, so the table's first character is set only when --first-char is
        // given.
        if (firstChar >= 0)
            o.table.firstChar = int(firstChar);
    }
    return {};
}

// The rendering options of a TrueType, OpenType or PCF source; the problem,
// empty when read.
QString readRender(const OptionValues &w, FontSourceOptions &o)
{
    // Rendering options are refused for a font in a dump. They are also refused when the file
    // opens and its first four bytes do not mark it as rendered; an unopenable file skips this
    // test and fails later when OpenFontSource opens it.
    const bool given = w.has("--size") || w.has("--dpi") || w.has("--hinting") || w.has("--threshold") ||
                       w.has("--monospace");
    if (given) {
        QFile file(o.path);
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
        if (!o.formatIn.isEmpty() || (file.isOpen() && !IsRenderedFontFile(o.path.toStdString(), view(head))))
            return QStringLiteral("--size, --dpi, --hinting, --threshold and --monospace are for a TrueType, "
                                  "OpenType or PCF font file");
    }
    FontRenderRequest &r = o.render;
    std::string error;
    if (w.has("--size")) {
        r.size = ParseFontSize(w.value("--size").toStdString(), error);
        if (!r.size)
            return QStringLiteral("--size: ") + q(error);
    }
    if (w.has("--dpi")) {
        // --dpi is accepted only after a --size given in points.
        if (!r.size || !r.size->points)
            return QStringLiteral("--dpi is for a size in points (--size 9pt)");
        std::int64_t dpi = 0;
        const QString p = number(w, "--dpi", 1, 10000, dpi);
        if (!p.isEmpty())
            return p;
        r.options.dpi = double(dpi);
    }
    if (w.has("--hinting")) {
        const auto hinting = ParseFontHinting(w.value("--hinting").toStdString());
        if (!hinting)
            return QStringLiteral("unknown hinting \"%1\" (none, light, full; font, the default, for the font's own)")
                .arg(w.value("--hinting"));
        r.options.hinting = *hinting;
    }
    // When --threshold is absent, 0 is stored as the threshold.
    std::int64_t threshold = 0;
    const QString p = number(w, "--threshold", 1, 100, threshold);
    if (!p.isEmpty())
        return p + QStringLiteral(" (percent of a pixel covered)");
    r.options.threshold = int(threshold);
    r.options.monospace = w.has("--monospace");
    if (w.has("--range") && w.has("--chars"))
        return QStringLiteral("give either --range or --chars");
    if (w.has("--range")) {
        const CodeRanges ranges = ParseCodeRanges(w.value("--range"));
        if (!ranges.problem.isEmpty())
            return ranges.problem;
        // Codes are appended in the order the ranges are given. The c >= first test also ends the
        // loop if c wraps around.
        for (const auto &[first, last] : ranges.ranges)
            for (char32_t c = first; c <= last && c >= first; ++c)
                r.codes.push_back(c);
    }
    if (w.has("--chars")) {
        const auto codes = CodesOfText(w.value("--chars").toStdString(), error);
        if (!codes)
            return QStringLiteral("--chars: ") + q(error);
        // --chars replaces the code list; it cannot be combined with --range, which was refused
        // above.
        r.codes = *codes;
    }
    return {};
}

// The source's options read and the font opened; the exit status when either failed.
std::optional<int> openSource(const CommandReport &report, const OptionValues &w, FontSourceOptions &o,
                              OpenedFont &opened)
{
    // Exactly one operand, the source, is accepted.
    if (w.operands.size() != 1)
        return report.usage(QStringLiteral("give one SOURCE"));
    o.path = w.operands.value(0);
    o.formatIn = w.value("--format-in");
    const QString problem = readPlace(w, o.formatIn, o);
    if (!problem.isEmpty())
        return report.usage(problem);
    // --at is meaningful only for a font in a dump, so it requires --format-in.
    if (o.formatIn.isEmpty() && o.atGiven)
        return report.usage(QStringLiteral("--at reads a font in a dump: give its format with --format-in"));
    // A table source needs a count of at least one, and readPlace sets one only from --count.
    if (o.formatIn == QLatin1String("table") && o.table.count < 1)
        return report.usage(QStringLiteral("a glyph table needs --glyph WxH and --count C"));
    const QString renderProblem = readRender(w, o);
    if (!renderProblem.isEmpty())
        return report.usage(renderProblem);
    opened = OpenFontSource(o);
    if (!opened.ok())
        return report.fileFault(o.path, opened.failure);
    // The characters a rendered font lacks are skipped and said once.
    if (!opened.note.isEmpty())
        report.note(opened.note);
    return std::nullopt;
}

} // namespace

int RunFontInfo(const QStringList &args, QTextStream &out, QTextStream &err)
{
    return RunDeclared(CommandNamed(QStringLiteral("font info")), args, out, err,
                       [&](const OptionValues &w, const CommandReport &report) {
        FontSourceOptions o;
        OpenedFont opened;
        if (const auto status = openSource(report, w, o, opened))
            return *status;
        out << FontInfoText(opened);
        out.flush();
        return ExitDone;
    });
}

int RunFontConvert(const QStringList &args, QTextStream &out, QTextStream &err, const FileSystemOps &fs)
{
    return RunDeclared(CommandNamed(QStringLiteral("font convert")), args, out, err,
                       [&](const OptionValues &w, const CommandReport &report) {
        // -o is required, and its extension decides the output's format.
        const QString output = w.value("-o");
        if (output.isEmpty())
            return report.usage(QStringLiteral("give the output with -o OUT"));
        FontOutputOptions oo;
        if (w.has("--format"))
            oo.format = w.value("--format");
        // The C-only options are refused for other outputs before the source is opened, so a usage
        // error costs no file reading.
        const bool cOutput = endsWith(output, ".h") || endsWith(output, ".c");
        if ((w.has("--format") || w.has("--name") || w.has("--c-style")) && !cOutput)
            return report.usage(QStringLiteral("--format, --name and --c-style are for a .h or .c output"));
        if (w.has("--psf1") && !(endsWith(output, ".psf") || endsWith(output, ".psf.gz")))
            return report.usage(QStringLiteral("--psf1 is for a .psf output"));
        // The reader took only the styles of the table.
        if (w.has("--c-style"))
            oo.style = CStyleNamed(w.value("--c-style")) == CStyle::Arduino ? FontCStyle::Arduino : FontCStyle::Plain;
        if (w.has("--name")) {
            oo.name = w.value("--name");
            const QString problem = CNameProblem(oo.name);
            if (!problem.isEmpty())
                return report.usage(problem);
        }
        oo.psf1 = w.has("--psf1");
        CodeRanges range;
        if (w.has("--range")) {
            range = ParseCodeRanges(w.value("--range"));
            if (!range.problem.isEmpty())
                return report.usage(range.problem);
        }
        FontSourceOptions o;
        OpenedFont opened;
        if (const auto status = openSource(report, w, o, opened))
            return *status;
        Font font = opened.font;
        // The filter uses --chars with binary_search over o.render.codes, or otherwise --range's
        // parsed ranges. Glyphs outside the selection are dropped.
        if (w.has("--range") || w.has("--chars")) {
            const std::vector<char32_t> &chars = o.render.codes;
            std::erase_if(font.glyphs, [&](const FontGlyph &g) {
                return w.has("--chars") ? !std::binary_search(chars.begin(), chars.end(), g.code) : !range.contains(g.code);
            });
            // The console data is dropped so that the filtered set is written as a font of its
            // own.
            if (font.console)
                font.console.reset(); // a selection is a font of its own, not the file's slots
        }
        // A table output takes its layout and inversion from the same options readPlace read.
        if (oo.format == QLatin1String("table"))
            oo.choice = o.choice;
        const FontBytes bytes = EncodeFontFile(font, output, oo);
        if (!bytes.ok())
            return report.fileFault(output, q(bytes.failure));
        // The file's contents are replaced only after encoding has fully succeeded.
        const QString failure =
            ReplaceFileContents(output, QByteArrayView(bytes.bytes.data(), qsizetype(bytes.bytes.size())), fs);
        if (!failure.isEmpty())
            return report.fileFault(output, failure);
        return ExitDone;
    });
}

int RunFontImport(const QStringList &args, QTextStream &out, QTextStream &err, const FileSystemOps &fs)
{
    return RunDeclared(CommandNamed(QStringLiteral("font import")), args, out, err,
                       [&](const OptionValues &w, const CommandReport &report) {
        // Exactly two operands are accepted: the source font and the dump.
        if (w.operands.size() != 2)
            return report.usage(QStringLiteral("give SOURCE and DUMP"));
        const QString format = w.value("--format");
        if (!DumpFormats.contains(format))
            return report.usage(QStringLiteral("give the dump's font format with --format gfx|u8g2|u8x8|table"));
        // --at is required here; readPlace would otherwise leave the offset at its default.
        if (!w.has("--at"))
            return report.usage(QStringLiteral("give the font's offset in the dump with --at N"));
        FontSourceOptions place;
        const QString problem = readPlace(w, format, place);
        if (!problem.isEmpty())
            return report.usage(problem);
        if (format == QLatin1String("table") && place.table.count < 1)
            return report.usage(QStringLiteral("a glyph table needs --glyph WxH and --count C"));
        // The source gets its own options with an empty --format-in, so it is always opened as a
        // file and readRender's dump test does not refuse it. Only the array name is shared with
        // the place options.
        FontSourceOptions source;
        source.path = w.operands[0];
        source.array = place.array;
        if (const QString renderProblem = readRender(w, source); !renderProblem.isEmpty())
            return report.usage(renderProblem);
        const OpenedFont opened = OpenFontSource(source);
        if (!opened.ok())
            return report.fileFault(source.path, opened.failure);
        const QString dumpPath = w.operands[1];
        const FileBytes dump = readWhole(dumpPath);
        if (!dump.failure.isEmpty())
            return report.fileFault(dumpPath, dump.failure);
        const FontPatches patches = FontIntoDump(view(dump.bytes), format, place, opened.font);
        if (!patches.ok())
            return report.fileFault(dumpPath, q(patches.failure));
        // One range from the first change to the last; the bytes between keep
        // their values, so one write puts all of them or none.
        std::int64_t from = INT64_MAX, to = 0;
        for (const DumpPatch &p : patches.patches) {
            from = std::min(from, p.offset);
            to = std::max(to, p.offset + std::int64_t(p.bytes.size()));
        }
        // No patches, or only empty ones, leave the dump unopened and count as done.
        if (from >= to)
            return ExitDone;
        // The range is read fresh and each patch is placed at its offset minus from; no size check
        // is passed.
        const QString reason = EditDumpRange(dumpPath, from, to - from, {}, [&](QByteArray &range) {
            for (const DumpPatch &p : patches.patches)
                range.replace(p.offset - from, qsizetype(p.bytes.size()), p.bytes.data(), qsizetype(p.bytes.size()));
        }, fs);
        if (!reason.isEmpty())
            return report.fileFault(dumpPath, reason);
        return ExitDone;
    });
}
