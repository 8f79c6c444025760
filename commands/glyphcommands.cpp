#include "commands/glyphcommands.h"

#include "commands/commandstreams.h"
#include "dump/filecopy.h"
#include "fileio/filehandle.h"
#include "picturefiles/bitpicturefile.h"
#include "text/carray.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <limits>

namespace {

constexpr std::int64_t MaxOffset = std::numeric_limits<std::int64_t>::max();
// A table is read and written in one piece; a stride that spreads it
// further than this is refused rather than read into memory.
constexpr std::int64_t MaxTableSpan = std::int64_t(256) << 20;
constexpr int MaxCharacter = 0x10FFFF;

int usageError(QTextStream &err, const QString &command, const QString &problem)
{
    err << "quillbit " << command << ": " << problem << '\n' << CommandLineUsage();
    err.flush();
    return ExitUsage;
}

int fileFault(QTextStream &err, const QString &command, const QString &path, const QString &reason)
{
    err << "quillbit " << command << ": " << QDir::toNativeSeparators(path) << ": " << reason << '\n';
    err.flush();
    return ExitFileFault;
}

// The options that take the next word as their value among the commands'
// own, so that such a value is never taken for a glyph option.
bool takesValue(const QString &word)
{
    for (const char *name : {"--start", "--width", "--height", "--layout", "-o", "--format"})
        if (word == QLatin1String(name))
            return true;
    return false;
}

QString numberProblem(const QString &name, const QString &value, std::int64_t low, std::int64_t high,
                      std::int64_t &into)
{
    const CommandNumber number = ParseCommandNumber(value);
    if (!number.value || *number.value < low || *number.value > high)
        return QStringLiteral("%1 must be from %2 to %3, not %4").arg(name).arg(low).arg(high).arg(value);
    into = *number.value;
    return {};
}

QString tableText(const GlyphTable &t)
{
    return QStringLiteral("%1 glyphs of %2 x %3").arg(t.count).arg(t.width).arg(t.height);
}

// The refusal of a table that does not end inside the dump; empty when it does.
QString fitProblem(const GlyphTable &t, const LayoutDescription &layout, std::int64_t start, std::int64_t dumpSize)
{
    const std::int64_t fit = GlyphsThatFit(t, layout, start, dumpSize);
    if (fit >= t.count)
        return {};
    return QStringLiteral("the table of %1 runs past the end of the dump (%2 bytes); from 0x%3 it holds %4 of them")
        .arg(tableText(t))
        .arg(dumpSize)
        .arg(QString::number(start, 16).toUpper())
        .arg(fit);
}

// The table's span, read whole.
struct TableRead {
    QByteArray bytes;
    QString failure;
};

} // namespace

QString GlyphLineComment(std::int64_t index, std::optional<int> firstChar)
{
    if (!firstChar)
        return QString::number(index);
    const std::int64_t code = *firstChar + index;
    QString text = QStringLiteral("0x") + QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
    if (code >= 0x20 && code < 0x7F) {
        const char c = char(code);
        text += (c == '\'' || c == '\\') ? QStringLiteral(" '\\%1'").arg(QLatin1Char(c)) : QStringLiteral(" '%1'").arg(QLatin1Char(c));
    }
    return text;
}

GlyphOptions TakeGlyphOptions(QStringList &args, bool exporting)
{
    GlyphOptions g;
    QStringList names{"--glyph", "--count", "--per-row", "--stride"};
    if (exporting)
        names << "--first-char";
    QList<bool> seen(names.size(), false);
    QStringList values(names.size());
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString word = args[i];
        if (word == QLatin1String("--"))
            break;
        if (takesValue(word)) {
            ++i;
            continue;
        }
        const QString name = word.section(u'=', 0, 0);
        const qsizetype k = names.indexOf(name);
        if (k < 0)
            continue;
        if (seen[k]) {
            g.problem = QStringLiteral("%1 is given twice").arg(name);
            return g;
        }
        seen[k] = true;
        if (word.contains(u'=')) {
            values[k] = word.section(u'=', 1);
            args.removeAt(i--);
        } else if (i + 1 < args.size()) {
            values[k] = args[i + 1];
            args.remove(i, 2);
            --i;
        } else {
            g.problem = QStringLiteral("%1 needs a value").arg(name);
            return g;
        }
    }
    g.given = seen[0];
    for (qsizetype k = 1; k < names.size(); ++k)
        if (seen[k] && !g.given) {
            g.problem = QStringLiteral("%1 belongs to a glyph table: give --glyph WxH too").arg(names[k]);
            return g;
        }
    if (!g.given)
        return g;

    static const QRegularExpression Size(QStringLiteral("^\\s*(\\w+)\\s*[xX]\\s*(\\w+)\\s*$"));
    const QRegularExpressionMatch size = Size.match(values[0]);
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (!size.hasMatch()) {
        g.problem = QStringLiteral("--glyph takes WIDTHxHEIGHT, such as 8x8, not %1").arg(values[0]);
        return g;
    }
    if ((g.problem = numberProblem(QStringLiteral("the glyph's width"), size.captured(1), 1, MaxCommandSide, width)).isEmpty())
        g.problem = numberProblem(QStringLiteral("the glyph's height"), size.captured(2), 1, MaxCommandSide, height);
    if (!g.problem.isEmpty())
        return g;
    g.table.width = int(width);
    g.table.height = int(height);
    g.table.count = 0;
    g.countGiven = seen[1];
    g.perRowGiven = seen[2];
    std::int64_t n = 0;
    if (seen[1]) {
        if (!(g.problem = numberProblem(QStringLiteral("--count"), values[1], 1, MaxCommandSide * MaxCommandSide, n)).isEmpty())
            return g;
        g.table.count = n;
    }
    if (seen[2]) {
        if (!(g.problem = numberProblem(QStringLiteral("--per-row"), values[2], 1, MaxCommandSide, n)).isEmpty())
            return g;
        g.table.perRow = int(n);
    }
    if (seen[3]) {
        if (!(g.problem = numberProblem(QStringLiteral("--stride"), values[3], 1, MaxTableSpan, n)).isEmpty())
            return g;
        g.table.stride = n;
    }
    if (exporting && seen[4]) {
        if (!(g.problem = numberProblem(QStringLiteral("--first-char"), values[4], 0, MaxCharacter, n)).isEmpty())
            return g;
        g.table.firstChar = int(n);
    }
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
    if (t.stride > 0 && t.stride < bytes)
        return QStringLiteral("--stride %1 is less than a glyph's %2 bytes in %3: glyphs would overlap")
            .arg(t.stride)
            .arg(bytes)
            .arg(LayoutDescriptionText(upright));
    const std::int64_t span = GlyphTableSpan(t, layout);
    if (span > MaxTableSpan)
        return QStringLiteral("the table spans %1 bytes; at most %2 are taken at once").arg(span).arg(MaxTableSpan);
    if (span > MaxOffset - start)
        return QStringLiteral("--start: the table passes the largest offset a file can have");
    return {};
}

TableRead readTable(FileHandle &file, std::int64_t start, std::int64_t span)
{
    TableRead r;
    r.bytes = QByteArray(qsizetype(span), Qt::Uninitialized);
    const FileHandle::Read read = file.readAt(start, span, r.bytes.data());
    if (read.error)
        r.failure = SystemErrorText(read.error);
    return r;
}

QByteArray cSource(const QByteArray &bytes, const CommandArguments &a, const CExportOptions &c, const GlyphTable &t)
{
    CSourceOptions o;
    o.style = c.style;
    QString comment = CArrayComment(a.start, bytes.size(), t.width, t.height, LayoutCommentText(a.layout));
    comment += QStringLiteral(", %1 glyphs, stride %2").arg(t.count).arg(GlyphStride(t, a.layout));
    if (t.firstChar)
        comment += QStringLiteral(", first character 0x%1").arg(QString::number(*t.firstChar, 16).toUpper());
    o.comment = comment;
    // Standard output has no file name to make the array's name from.
    const QString base = IsStandardStream(a.output) ? QStringLiteral("font") : QFileInfo(a.output).completeBaseName();
    o.name = c.name.isEmpty() ? CArrayName(base) : c.name;
    o.header = QFileInfo(a.output).suffix().toLower() == QLatin1String("h");
    o.width = t.width;
    o.height = t.height;
    o.defines = {{QStringLiteral("COUNT"), t.count}, {QStringLiteral("STRIDE"), GlyphStride(t, a.layout)}};
    if (t.firstChar)
        o.defines.append({QStringLiteral("FIRST_CHAR"), *t.firstChar});
    // One glyph a line, with the bytes up to the next glyph, so that the
    // array is the dump's range as it is and reads back the same.
    const std::int64_t stride = GlyphStride(t, a.layout);
    for (std::int64_t i = 0; i < t.count; ++i)
        o.lines.append({qsizetype(i + 1 < t.count ? stride : GlyphBytes(t, a.layout)), GlyphLineComment(i, t.firstChar)});
    return WriteCSource(bytes, o).toUtf8();
}

} // namespace

int RunGlyphExport(const CommandArguments &a, const CExportOptions &c, const GlyphOptions &glyphs, QTextStream &err)
{
    const QString command = QStringLiteral("export");
    const GlyphTable &t = glyphs.table;
    const bool cOutput = a.format == QLatin1String("c");
    if (a.width || a.height)
        return usageError(err, command, QStringLiteral("--width and --height do not go with --glyph: the glyph's size is given there"));
    if (const QString problem = CExportProblem(c, a.output, cOutput); !problem.isEmpty())
        return usageError(err, command, problem);
    if (t.firstChar && !cOutput)
        return usageError(err, command, QStringLiteral("--first-char names the glyphs of a .c or .h output, not %1").arg(a.output));
    if (const QString problem = tableProblem(t, a.layout, a.start); !problem.isEmpty())
        return usageError(err, command, problem);
    if (!cOutput && (GlyphSheetWidth(t) > MaxCommandSide || GlyphSheetHeight(t) > MaxCommandSide))
        return usageError(err, command,
                          QStringLiteral("the sheet of %1, %2 a row, would be %3 x %4 pixels; at most %5 x %5 (choose --per-row)")
                              .arg(tableText(t))
                              .arg(t.perRow)
                              .arg(GlyphSheetWidth(t))
                              .arg(GlyphSheetHeight(t))
                              .arg(MaxCommandSide));

    const QString &dump = a.files[0];
    if (!IsStandardStream(a.output) && SameFile(dump, a.output))
        return usageError(err, command, QStringLiteral("the output would replace the dump file"));
    FileHandle file(dump, FileHandle::Mode::ReadExisting);
    if (!file.isOpen())
        return fileFault(err, command, dump, file.failure());
    const FileHandle::Status status = file.status();
    if (status.error)
        return fileFault(err, command, dump, SystemErrorText(status.error));
    if (const QString problem = fitProblem(t, a.layout, a.start, status.size); !problem.isEmpty())
        return fileFault(err, command, dump, problem);
    const TableRead read = readTable(file, a.start, GlyphTableSpan(t, a.layout));
    const QString closeFailure = file.close();
    if (!read.failure.isEmpty())
        return fileFault(err, command, dump, read.failure);
    if (!closeFailure.isEmpty())
        return fileFault(err, command, dump, closeFailure);

    QByteArray encoded;
    if (cOutput) {
        encoded = cSource(read.bytes, a, c, t);
    } else {
        const QString name = IsStandardStream(a.output) ? QStringLiteral("font") : QFileInfo(a.output).completeBaseName();
        // Packed bits from the dump to the file through the one-bit writers,
        // as the single export writes its picture: the same pixels give the
        // same bytes.
        const BitPicture sheet = GlyphTableToBits(read.bytes, t, a.layout);
        if (sheet.isNull())
            return fileFault(err, command, StreamLabel(a.output, true), QStringLiteral("There is no picture to save"));
        encoded = EncodeBitPicture(sheet, *BitFormatNamed(a.format, a.plain), name);
    }
    if (const QString reason = WriteCommandOutput(a.output, encoded); !reason.isEmpty())
        return fileFault(err, command, StreamLabel(a.output, true), reason);
    return ExitDone;
}

int RunGlyphImport(const CommandArguments &a, const GlyphOptions &glyphs, const BitPicture &sheet,
                   const QString &sheetLabel, QTextStream &err, const FileSystemOps &fs)
{
    const QString command = QStringLiteral("import");
    GlyphTable t = glyphs.table;
    // What the options leave open, the sheet tells: its cells a row and rows.
    if (!glyphs.perRowGiven) {
        if (sheet.width() % t.width != 0)
            return fileFault(err, command, sheetLabel,
                             QStringLiteral("the picture is %1 pixels wide, no whole number of %2-pixel glyphs")
                                 .arg(sheet.width())
                                 .arg(t.width));
        t.perRow = sheet.width() / t.width;
    }
    if (!glyphs.countGiven) {
        if (sheet.height() % t.height != 0)
            return fileFault(err, command, sheetLabel,
                             QStringLiteral("the picture is %1 pixels tall, no whole number of %2-pixel glyphs")
                                 .arg(sheet.height())
                                 .arg(t.height));
        t.count = std::int64_t(t.perRow) * (sheet.height() / t.height);
    }
    if (sheet.width() != GlyphSheetWidth(t) || sheet.height() != GlyphSheetHeight(t))
        return fileFault(err, command, sheetLabel,
                         QStringLiteral("the picture is %1 x %2 pixels; the sheet of %3, %4 a row, is %5 x %6")
                             .arg(sheet.width())
                             .arg(sheet.height())
                             .arg(tableText(t))
                             .arg(t.perRow)
                             .arg(GlyphSheetWidth(t))
                             .arg(GlyphSheetHeight(t)));
    if (const QString problem = tableProblem(t, a.layout, a.start); !problem.isEmpty())
        return usageError(err, command, problem);

    const QString &dump = a.files[1];
    FileHandle file(dump, FileHandle::Mode::WriteExisting, fs);
    if (!file.isOpen())
        return fileFault(err, command, dump, file.failure());
    const FileHandle::Status status = file.status();
    QString reason = status.error ? SystemErrorText(status.error) : fitProblem(t, a.layout, a.start, status.size);
    if (reason.isEmpty()) {
        // The whole span is read and written as one range: the bytes between
        // glyphs go back as they were, and a failed write or flush puts
        // every byte back.
        const TableRead read = readTable(file, a.start, GlyphTableSpan(t, a.layout));
        reason = read.failure;
        if (reason.isEmpty()) {
            const QByteArray bytes = PictureToGlyphTable(read.bytes, t, a.layout, sheet);
            reason = file.writeAt(a.start, bytes.constData(), bytes.size());
        }
    }
    const QString closeFailure = file.close();
    if (reason.isEmpty())
        reason = closeFailure;
    if (!reason.isEmpty())
        return fileFault(err, command, dump, reason);
    return ExitDone;
}
