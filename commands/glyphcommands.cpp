/*
 * Reads the glyph-table options of export and import, checks a table against its start offset and
 * the dump's size, and carries out both commands. ReadGlyphOptions turns the options into a
 * GlyphTable and GlyphExportProblem checks it before any file is opened. RunGlyphExport reads the
 * table's span and writes it either as a one-bit sheet or as C source with one glyph a line.
 * RunGlyphImport takes any size the options leave open from the sheet, then rewrites the whole
 * span in one edit. Both pass fitProblem along with the read, so a table that runs past the dump's
 * end is refused with a count of the glyphs that fit.
 */
#include "commands/glyphcommands.h"

#include "commands/commandstreams.h"
#include "commands/dumprange.h"
#include "dump/filecopy.h"
#include "picturefiles/bitpicturefile.h"
#include "text/carray.h"

#include <QDir>
#include <QFileInfo>
#include <limits>

namespace {

// tableProblem compares a span against MaxOffset minus the start, so start plus span is tested
// without computing a sum that could overflow.
constexpr std::int64_t MaxOffset = std::numeric_limits<std::int64_t>::max();
// A table is read and written in one piece; a stride that spreads it
// further than this is refused rather than read into memory.
constexpr std::int64_t MaxTableSpan = std::int64_t(256) << 20;
// The largest Unicode code point, the top of the range --first-char accepts.
constexpr int MaxCharacter = 0x10FFFF;

QString tableText(const GlyphTable &t)
{
    return QStringLiteral("%1 glyphs of %2 x %3").arg(t.count).arg(t.width).arg(t.height);
}

// The refusal of a table that does not end inside the dump; empty when it does.
QString fitProblem(const GlyphTable &t, const LayoutDescription &layout, std::int64_t start, std::int64_t dumpSize)
{
    // The table is accepted only when all of its count glyphs fit; otherwise the message names how
    // many would.
    const std::int64_t fit = GlyphsThatFit(t, layout, start, dumpSize);
    if (fit >= t.count)
        return {};
    return QStringLiteral("the table of %1 runs past the end of the dump (%2 bytes); from 0x%3 it holds %4 of them")
        .arg(tableText(t))
        .arg(dumpSize)
        .arg(QString::number(start, 16).toUpper())
        .arg(fit);
}

} // namespace

// Without a first character the comment is the decimal index. With one, the code is padded to two
// hex digits: first character 0x40 and index 1 give "0x41 'A'", and code 5 gives "0x05".
QString GlyphLineComment(std::int64_t index, std::optional<int> firstChar)
{
    if (!firstChar)
        return QString::number(index);
    const std::int64_t code = *firstChar + index;
    QString text = QStringLiteral("0x") + QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
    // Only printable ASCII, 0x20 to 0x7E, adds the character. A quote or backslash is escaped so
    // the text reads as a C character literal, as in "0x27 '\''".
    if (code >= 0x20 && code < 0x7F) {
        const char c = char(code);
        text += (c == '\'' || c == '\\') ? QStringLiteral(" '\\%1'").arg(QLatin1Char(c)) : QStringLiteral(" '%1'").arg(QLatin1Char(c));
    }
    return text;
}

GlyphOptions ReadGlyphOptions(const OptionValues &values, bool exporting)
{
    GlyphOptions g;
    g.given = values.has(QStringLiteral("--glyph"));
    for (const char *name : {"--count", "--per-row", "--stride", "--first-char"})
        if (values.has(QLatin1String(name)) && !g.given) {
            g.problem = QStringLiteral("%1 belongs to a glyph table: give --glyph WxH too").arg(QLatin1String(name));
            return g;
        }
    if (!g.given)
        return g;
    // firstChar starts at -1, below the lowest value --first-char accepts, so only a code that was
    // read (0 or more) reaches the table.
    std::int64_t width = 0, height = 0, count = 0, perRow = g.table.perRow, stride = 0, firstChar = -1;
    g.problem = SizeOption(values, QStringLiteral("--glyph"), MaxCommandSide, QStringLiteral("the glyph's"), width, height);
    // Each check runs only while no problem has been found, so the first bad option is the one
    // reported. --count may reach MaxCommandSide squared, and --stride may reach MaxTableSpan.
    if (g.problem.isEmpty())
        g.problem = NumberOption(values, QStringLiteral("--count"), 1, MaxCommandSide * MaxCommandSide, count);
    if (g.problem.isEmpty())
        g.problem = NumberOption(values, QStringLiteral("--per-row"), 1, MaxCommandSide, perRow);
    if (g.problem.isEmpty())
        g.problem = NumberOption(values, QStringLiteral("--stride"), 1, MaxTableSpan, stride);
    if (g.problem.isEmpty())
        g.problem = NumberOption(values, QStringLiteral("--first-char"), 0, MaxCharacter, firstChar);
    if (!g.problem.isEmpty())
        return g;
    g.table.width = int(width);
    g.table.height = int(height);
    g.table.count = count;
    g.table.perRow = int(perRow);
    g.table.stride = stride;
    if (firstChar >= 0)
        g.table.firstChar = int(firstChar);
    g.countGiven = values.has(QStringLiteral("--count"));
    g.perRowGiven = values.has(QStringLiteral("--per-row"));
    // Export needs --count; import may leave it out and take it from the sheet's height.
    if (exporting && !g.countGiven)
        g.problem = QStringLiteral("--count is missing: how many glyphs the table holds");
    return g;
}

namespace {

// The usage problem of a table at a start in a layout; empty when none.
QString tableProblem(const GlyphTable &t, const LayoutDescription &layout, std::int64_t start)
{
    const std::int64_t bytes = GlyphBytes(t, layout);
    LayoutDescription upright = layout; // named without "invert", which changes no byte count
    upright.invert = false;
    // A given stride must cover a whole glyph: with 8-byte glyphs, --stride 6 would make each
    // glyph share 2 bytes with the next. A stride of 0 is not checked here.
    if (t.stride > 0 && t.stride < bytes)
        return QStringLiteral("--stride %1 is less than a glyph's %2 bytes in %3: glyphs would overlap")
            .arg(t.stride)
            .arg(bytes)
            .arg(LayoutDescriptionText(upright));
    const std::int64_t span = GlyphTableSpan(t, layout);
    // The span is refused over MaxTableSpan because it is read into memory in one piece.
    if (span > MaxTableSpan)
        return QStringLiteral("the table spans %1 bytes; at most %2 are taken at once").arg(span).arg(MaxTableSpan);
    if (span > MaxOffset - start)
        return QStringLiteral("--start: the table passes the largest offset a file can have");
    return {};
}

QByteArray cSource(const QByteArray &bytes, const CommandArguments &a, const GlyphTable &t)
{
    CSourceOptions o;
    o.style = a.c.style;
    QString comment = CArrayComment(a.start, bytes.size(), t.width, t.height, LayoutCommentText(a.layout));
    comment += QStringLiteral(", %1 glyphs, stride %2").arg(t.count).arg(GlyphStride(t, a.layout));
    if (t.firstChar)
        comment += QStringLiteral(", first character 0x%1").arg(QString::number(*t.firstChar, 16).toUpper());
    o.comment = comment;
    // Standard output has no file name to make the array's name from.
    const QString base = IsStandardStream(a.output) ? QStringLiteral("font") : QFileInfo(a.output).completeBaseName();
    o.name = a.c.name.isEmpty() ? CArrayName(base) : a.c.name;
    // A .h output is written as a header; any other suffix is not.
    o.header = QFileInfo(a.output).suffix().toLower() == QLatin1String("h");
    o.width = t.width;
    o.height = t.height;
    o.defines = {{QStringLiteral("COUNT"), t.count}, {QStringLiteral("STRIDE"), GlyphStride(t, a.layout)}};
    if (t.firstChar)
        o.defines.append({QStringLiteral("FIRST_CHAR"), *t.firstChar});
    // One glyph a line, with the bytes up to the next glyph, so that the
    // array is the dump's range as it is and reads back the same.
    const std::int64_t stride = GlyphStride(t, a.layout);
    // Every line but the last holds a full stride, so the bytes between glyphs are kept. The last
    // line holds only one glyph's bytes. With count 3, stride 10 and 8-byte glyphs, the lines hold
    // 10, 10 and 8 bytes.
    for (std::int64_t i = 0; i < t.count; ++i)
        o.lines.append({qsizetype(i + 1 < t.count ? stride : GlyphBytes(t, a.layout)), GlyphLineComment(i, t.firstChar)});
    return WriteCSource(bytes, o).toUtf8();
}

} // namespace

QString GlyphExportProblem(const CommandArguments &a, const GlyphOptions &glyphs)
{
    const GlyphTable &t = glyphs.table;
    const bool cOutput = a.format == QLatin1String("c");
    // The checks run in order and the first problem found is returned.
    if (a.width || a.height)
        return QStringLiteral("--width and --height do not go with --glyph: the glyph's size is given there");
    if (t.firstChar && !cOutput)
        return QStringLiteral("--first-char names the glyphs of a .c or .h output, not %1").arg(a.output);
    if (const QString problem = tableProblem(t, a.layout, a.start); !problem.isEmpty())
        return problem;
    // Only picture outputs are bounded by MaxCommandSide on the sheet's sides, since C output
    // draws no sheet.
    if (!cOutput && (GlyphSheetWidth(t) > MaxCommandSide || GlyphSheetHeight(t) > MaxCommandSide))
        return QStringLiteral("the sheet of %1, %2 a row, would be %3 x %4 pixels; at most %5 x %5 (choose --per-row)")
            .arg(tableText(t))
            .arg(t.perRow)
            .arg(GlyphSheetWidth(t))
            .arg(GlyphSheetHeight(t))
            .arg(MaxCommandSide);
    // The dump is files[0], so writing the output onto it is refused.
    if (!IsStandardStream(a.output) && SameFile(a.files[0], a.output))
        return QStringLiteral("the output would replace the dump file");
    return {};
}

int RunGlyphExport(const CommandArguments &a, const GlyphOptions &glyphs, const CommandReport &report)
{
    const GlyphTable &t = glyphs.table;
    const QString &dump = a.files[0];
    // Only the table's span from the start is read. fitProblem gets the dump's size, so a table
    // past the end is refused instead of read short.
    const DumpRange read = ReadDumpRange(dump, a.start, GlyphTableSpan(t, a.layout), [&](std::int64_t size) {
        return fitProblem(t, a.layout, a.start, size);
    });
    if (!read.failure.isEmpty())
        return report.fileFault(dump, read.failure);

    QByteArray encoded;
    if (a.format == QLatin1String("c")) {
        encoded = cSource(read.bytes, a, t);
    } else {
        const QString name = IsStandardStream(a.output) ? QStringLiteral("font") : QFileInfo(a.output).completeBaseName();
        // Packed bits from the dump to the file through the one-bit writers,
        // as the single export writes its picture: the same pixels give the
        // same bytes.
        const BitPicture sheet = GlyphTableToBits(read.bytes, t, a.layout);
        if (sheet.isNull())
            return report.fileFault(StreamLabel(a.output, true), QStringLiteral("There is no picture to save"));
        encoded = EncodeBitPicture(sheet, *BitFormatNamed(a.format, a.plain), name);
    }
    if (const QString reason = WriteCommandOutput(a.output, encoded); !reason.isEmpty())
        return report.fileFault(StreamLabel(a.output, true), reason);
    return ExitDone;
}

int RunGlyphImport(const CommandArguments &a, const GlyphOptions &glyphs, const BitPicture &sheet,
                   const QString &sheetLabel, const CommandReport &report, const FileSystemOps &fs)
{
    GlyphTable t = glyphs.table;
    // What the options leave open, the sheet tells: its cells a row and rows.
    if (!glyphs.perRowGiven) {
        if (sheet.width() % t.width != 0)
            return report.fileFault(sheetLabel, QStringLiteral("the picture is %1 pixels wide, no whole number of %2-pixel glyphs")
                                                    .arg(sheet.width())
                                                    .arg(t.width));
        t.perRow = sheet.width() / t.width;
    }
    if (!glyphs.countGiven) {
        if (sheet.height() % t.height != 0)
            return report.fileFault(sheetLabel, QStringLiteral("the picture is %1 pixels tall, no whole number of %2-pixel glyphs")
                                                    .arg(sheet.height())
                                                    .arg(t.height));
        // The count is a row's glyphs times the sheet's rows, so a 128 x 48 sheet of 8 x 8 glyphs
        // gives 16 x 6 = 96. A --per-row given on the command line is used here as given.
        t.count = std::int64_t(t.perRow) * (sheet.height() / t.height);
    }
    // After the open values are filled in, the sheet must match the table's sheet exactly; a
    // mismatch is reported against the sheet file.
    if (sheet.width() != GlyphSheetWidth(t) || sheet.height() != GlyphSheetHeight(t))
        return report.fileFault(sheetLabel, QStringLiteral("the picture is %1 x %2 pixels; the sheet of %3, %4 a row, is %5 x %6")
                                                .arg(sheet.width())
                                                .arg(sheet.height())
                                                .arg(tableText(t))
                                                .arg(t.perRow)
                                                .arg(GlyphSheetWidth(t))
                                                .arg(GlyphSheetHeight(t)));
    // The span is checked only now, once the count it depends on is known.
    if (const QString problem = tableProblem(t, a.layout, a.start); !problem.isEmpty())
        return report.usage(problem);

    // The whole span is read and written as one range: the bytes between
    // glyphs go back as they were.
    const QString &dump = a.files[1];
    const QString reason = EditDumpRange(
        dump, a.start, GlyphTableSpan(t, a.layout),
        [&](std::int64_t size) { return fitProblem(t, a.layout, a.start, size); },
        [&](QByteArray &bytes) { bytes = PictureToGlyphTable(bytes, t, a.layout, sheet); }, fs);
    if (!reason.isEmpty())
        return report.fileFault(dump, reason);
    return ExitDone;
}
