/*
 * Turns the font-source form's text fields into FontSourceOptions, names a source for display,
 * lists save types and merges dump patches. ReadFontPlace checks the fields in a fixed order and
 * stops at the first problem, storing its message in the result. Options read before that problem
 * stay filled. FontSaveTypes is the single table behind FontSaveFilter. PatchRange joins several
 * patches into one span of the dump.
 */
#include "fontedit/fontplace.h"

#include "commands/transfercommands.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// A field's number within [low, high]; the problem names the field.
QString number(const QString &text, const char *field, std::int64_t low, std::int64_t high, std::int64_t &into)
{
    // An empty result means success. A failed parse or an out-of-range value gives a message such
    // as: Count needs a number from 1 to 1048576, not "0".
    const CommandNumber n = ParseCommandNumber(text.trimmed());
    if (!n.value || *n.value < low || *n.value > high)
        return QStringLiteral("%1 needs a number from %2 to %3, not \"%4\"")
            .arg(QLatin1String(field))
            .arg(low)
            .arg(high)
            .arg(text.trimmed());
    into = *n.value;
    return {};
}

QString hex(std::int64_t value)
{
    // Gives upper-case hex with a 0x prefix: 416 becomes 0x1A0.
    return QStringLiteral("0x") + QString::number(value, 16).toUpper();
}

} // namespace

FontPlaceRead ReadFontPlace(const FontPlaceFields &f)
{
    FontPlaceRead out;
    FontSourceOptions &o = out.options;
    o.path = f.path;
    o.formatIn = f.format;
    // This and the later returns use the comma operator: the problem is set first, then `out` is
    // returned.
    if (f.path.isEmpty())
        return out.problem = QStringLiteral("Choose a file first."), out;
    // With no format, only the path and the empty format are kept. No problem is set and no offset
    // is read.
    if (f.format.isEmpty())
        return out;
    QString &p = out.problem;
    std::int64_t v = 0;
    // The offset is read before the format is looked at, so a bad offset is reported even when the
    // format is unknown.
    if (!(p = number(f.offset, "Offset", 0, INT64_MAX, o.at)).isEmpty())
        return out;
    o.atGiven = true;
    // A table needs a layout chosen in the View menu before any of its own fields are read.
    if (f.format == QLatin1String("table") && !f.choice)
        return p = QStringLiteral("A glyph table is read as a font in one of the five layouts of the View menu only; "
                                  "choose one there."),
               out;
    if (f.format == QLatin1String("gfx")) {
        // structure is set exactly when the records option is off. In that case Base and Pointer
        // size are read instead of the record fields.
        o.gfx.structure = !f.gfxRecords;
        if (f.gfxRecords) {
            if (!(p = number(f.glyphs, "Glyph records", 0, INT64_MAX, o.gfx.glyphs)).isEmpty()
                || !(p = number(f.bitmaps, "Bitmaps", 0, INT64_MAX, o.gfx.bitmaps)).isEmpty())
                return out;
            // First and Last are read through v and narrowed to int. Both lie in 0..0xFFFF, so the
            // narrowing loses nothing.
            if (!(p = number(f.first, "First", 0, 0xFFFF, v)).isEmpty())
                return out;
            o.gfx.first = int(v);
            if (!(p = number(f.last, "Last", 0, 0xFFFF, v)).isEmpty())
                return out;
            o.gfx.last = int(v);
            if (o.gfx.last < o.gfx.first)
                return p = QStringLiteral("Last (%1) comes before First (%2).").arg(o.gfx.last).arg(o.gfx.first), out;
            // A blank Y advance leaves o.gfx.yAdvance as it was.
            if (!f.yAdvance.trimmed().isEmpty()) {
                if (!(p = number(f.yAdvance, "Y advance", 0, 255, v)).isEmpty())
                    return out;
                o.gfx.yAdvance = int(v);
            }
        } else {
            std::int64_t base = 0;
            // A blank Base counts as 0.
            if (!(p = number(f.base.trimmed().isEmpty() ? QStringLiteral("0") : f.base, "Base", 0, INT64_MAX, base)).isEmpty())
                return out;
            o.gfx.base = std::uint64_t(base);
            // The text is compared as typed, without trimming: only exactly "2" or "4" passes.
            if (f.pointer != QLatin1String("2") && f.pointer != QLatin1String("4"))
                return p = QStringLiteral("Pointer size is 2 or 4 bytes, not \"%1\"").arg(f.pointer), out;
            o.gfx.pointer = f.pointer.toInt();
        }
    } else if (f.format == QLatin1String("table")) {
        if (!(p = number(f.glyphWidth, "Glyph width", 1, MaxGlyphSide, v)).isEmpty())
            return out;
        o.table.width = int(v);
        if (!(p = number(f.glyphHeight, "Glyph height", 1, MaxGlyphSide, v)).isEmpty())
            return out;
        o.table.height = int(v);
        // Count is capped at 1 << 20, which is 1048576 glyphs.
        if (!(p = number(f.count, "Count", 1, 1 << 20, o.table.count)).isEmpty())
            return out;
        // Stride and First character are optional. Blank ones leave their options untouched.
        if (!f.stride.trimmed().isEmpty() && !(p = number(f.stride, "Stride", 0, INT64_MAX, o.table.stride)).isEmpty())
            return out;
        if (!f.firstChar.trimmed().isEmpty()) {
            if (!(p = number(f.firstChar, "First character", 0, 0x10FFFF, v)).isEmpty())
                return out;
            o.table.firstChar = int(v);
        }
        o.choice = f.choice.value_or(LayoutChoice{});
    } else if (f.format != QLatin1String("u8g2") && f.format != QLatin1String("u8x8")) {
        return p = QStringLiteral("unknown font format \"%1\" (gfx, u8g2, u8x8, table)").arg(f.format), out;
    }
    return out;
}

QString FontPlaceText(const FontSourceOptions &o, const QString &format)
{
    const QString file = QFileInfo(o.path).fileName();
    // A source without a format shows only the file name, followed by `format` in parentheses when
    // one is given.
    if (o.formatIn.isEmpty())
        return format.isEmpty() ? file : QStringLiteral("%1 (%2)").arg(file, format);
    if (o.formatIn == QLatin1String("gfx") && !o.gfx.structure)
        return QStringLiteral("gfx with records at %1, bitmaps at %2 in %3").arg(hex(o.gfx.glyphs), hex(o.gfx.bitmaps), file);
    // Otherwise the text names the format and the offset, such as "u8g2 at 0x1A0 in font.bin".
    return QStringLiteral("%1 at %2 in %3").arg(o.formatIn, hex(o.at), file);
}

const std::vector<FontSaveType> &FontSaveTypes()
{
    // The list is built once. The four C-source types share the extension h and are told apart by
    // their third field, the format. That field is empty for BDF, PSF and PNG.
    static const std::vector<FontSaveType> types{
        {QStringLiteral("BDF font"), QStringLiteral("bdf"), {}},
        {QStringLiteral("PSF console font"), QStringLiteral("psf"), {}},
        {QStringLiteral("GFX font as C source"), QStringLiteral("h"), QStringLiteral("gfx")},
        {QStringLiteral("u8g2 font as C source"), QStringLiteral("h"), QStringLiteral("u8g2")},
        {QStringLiteral("u8x8 font as C source"), QStringLiteral("h"), QStringLiteral("u8x8")},
        {QStringLiteral("Glyph table as C source"), QStringLiteral("h"), QStringLiteral("table")},
        {QStringLiteral("Sheet of the glyphs (PNG)"), QStringLiteral("png"), {}},
    };
    return types;
}

QString FontSaveFilter()
{
    QStringList parts;
    for (const FontSaveType &t : FontSaveTypes())
        parts << t.name << QStringLiteral("*.") + t.extension;
    return parts.join(u'|');
}

PatchedRange PatchRange(const QByteArray &dump, const std::vector<DumpPatch> &patches)
{
    // from starts high so that any patch lowers it. With no patches, or only empty ones, from ends
    // at or above to, and an empty range is returned.
    std::int64_t from = INT64_MAX, to = 0;
    for (const DumpPatch &p : patches) {
        from = std::min(from, p.offset);
        to = std::max(to, p.offset + std::int64_t(p.bytes.size()));
    }
    if (from >= to)
        return {};
    // The span runs from the lowest patch start to the highest patch end. Patches at 10 (4 bytes)
    // and 20 (2 bytes) give 12 bytes starting at 10, and the gap between them keeps the dump's
    // bytes.
    QByteArray range = dump.mid(from, to - from);
    // Patches are written in list order, so a later patch wins where two overlap.
    for (const DumpPatch &p : patches)
        range.replace(p.offset - from, qsizetype(p.bytes.size()), p.bytes.data(), qsizetype(p.bytes.size()));
    return {from, range};
}
