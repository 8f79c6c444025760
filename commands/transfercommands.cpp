/*
 * Runs the single-picture export and import commands and reads the arguments they share with other
 * commands. On export, readExportRequest reads the words through ReadExportArguments (layout,
 * start, size, output); exportPicture then reads the byte range, and writeOutput streams it either
 * as C source or as packed bits in a picture format. On import, importPicture reads every option,
 * copies standard input to a file if needed and decodes the whole picture before EditDumpRange
 * rewrites the range in place. The two Run functions send --all, glyph and C-source requests
 * elsewhere first. ParseExportArguments and ParseImportArguments read the picture form alone and
 * refuse options that belong to other forms.
 */
#include "commands/transfercommands.h"

#include "commands/commandstreams.h"
#include "commands/convertcommand.h"
#include "commands/dumprange.h"
#include "commands/glyphcommands.h"
#include "commands/listcommands.h"
#include "commands/optiontable.h"

#include "dump/filecopy.h"
#include "graph/bitcodec.h"
#include "graph/layoutcodec.h"
#include "picturefiles/bitpicturefile.h"
#include "text/carray.h"

#include <QFileInfo>
#include <limits>

namespace {

// Ranges are checked as count > MaxOffset - start rather than start + count > MaxOffset, so the
// test itself cannot overflow. For example, start = MaxOffset - 10 with count 11 is refused.
constexpr std::int64_t MaxOffset = std::numeric_limits<std::int64_t>::max();
// A layout with long pre, post or RAM rows can make a small picture's memory
// large; a range beyond this is taken as a mistake rather than read whole.
constexpr std::int64_t MaxLayoutRange = std::int64_t(1) << 28;

// The limit is 2^28 = 268435456 bytes. Up to that the result is empty; above it the message gives
// the width, the height and the byte count.
QString layoutRangeProblem(std::int64_t bytes, std::int64_t width, std::int64_t height)
{
    if (bytes <= MaxLayoutRange)
        return {};
    return QStringLiteral("--layout: a %1 x %2 picture takes %3 bytes in this layout; at most %4 are taken at once")
        .arg(width)
        .arg(height)
        .arg(bytes)
        .arg(MaxLayoutRange);
}
// Standard input beyond this is no picture of at most 4096 x 4096 pixels,
// even written out as text.
constexpr std::int64_t MaxStandardInputBytes = std::int64_t(512) << 20;

// The operands a form needs, or the problem.
QString operandProblem(const QStringList &files, qsizetype wanted, const QString &missing)
{
    // Too few operands gives the caller's own message; too many names the first extra one. For
    // example, with wanted 1 and {"a.bin", "b.bin"} the result is: unexpected argument "b.bin".
    // Empty names are checked only once the count is right.
    if (files.size() < wanted)
        return missing;
    if (files.size() > wanted)
        return QStringLiteral("unexpected argument \"%1\"").arg(files[wanted]);
    for (const QString &file : files)
        if (file.isEmpty())
            return QStringLiteral("a file name is empty");
    return {};
}

// The first problem of several readings, in order; empty when none.
QString firstProblem(std::initializer_list<QString> problems)
{
    // Every argument of the initializer list is evaluated before this runs, so readers that fill a
    // CommandArguments as they go all run, even after an earlier one has failed. Only the order of
    // the list decides which message is reported.
    for (const QString &p : problems)
        if (!p.isEmpty())
            return p;
    return {};
}

// Written in pieces as they are made: a large output is never held whole.
QString writeOutput(const CommandArguments &a, const QByteArray &bytes)
{
    // If opening fails, the reason is returned before any bytes are made or written.
    CommandOutput output(a.output);
    if (QString why = output.open(); !why.isEmpty())
        return why;
    QString failure;
    // The writers receive put. It records the first write failure and returns false from then on,
    // for as long as the writes keep failing.
    auto put = [&](QByteArrayView piece) {
        failure = output.write(piece.data(), piece.size());
        return failure.isEmpty();
    };
    // The comment above the array records the range's start, its byte count, the picture's size
    // and the layout.
    if (a.format == QLatin1String("c")) {
        const QString comment = CArrayComment(a.start, bytes.size(), a.width, a.height, LayoutCommentText(a.layout));
        WriteCSourcePieces(bytes, CExportSourceOptions(a.c, a.output, comment, a.width, a.height), put);
    } else {
        // Packed bits from the dump to the file: no pixel goes through a colour image.
        const BitPicture picture = DescribedBytesToBits(bytes, a.layout, int(a.width), int(a.height));
        // Standard output has no name for the picture's names to come from.
        const QString name = IsStandardStream(a.output) ? QStringLiteral("picture") : QFileInfo(a.output).completeBaseName();
        WriteBitPicture(picture, *BitFormatNamed(a.format, a.plain), name, put);
    }
    // A write failure is reported in preference to whatever finish() would say.
    if (!failure.isEmpty())
        return failure;
    return output.finish();
}

// An export's words read as far as they can be without a file: a picture
// or a glyph table.
struct ExportRequest {
    CommandArguments a;
    GlyphOptions glyphs;
    QString problem;
};

ExportRequest readExportRequest(const OptionValues &values)
{
    // Glyph options are read first because whether they were given decides whether --width and
    // --height are required: sizeRequired is !given.
    ExportRequest r;
    r.glyphs = ReadGlyphOptions(values, true);
    if (!(r.problem = r.glyphs.problem).isEmpty())
        return r;
    r.a = ReadExportArguments(values, !r.glyphs.given);
    if (!(r.problem = r.a.problem).isEmpty())
        return r;
    // The check that the output is not the dump applies only to a picture. A glyph table's checks
    // are left to GlyphExportProblem.
    if (r.glyphs.given)
        r.problem = GlyphExportProblem(r.a, r.glyphs);
    else if (!IsStandardStream(r.a.output) && SameFile(r.a.files[0], r.a.output))
        r.problem = QStringLiteral("the output would replace the dump file");
    return r;
}

int exportPicture(const CommandArguments &a, const CommandReport &report)
{
    const QString &dump = a.files[0];
    // The byte count comes from the layout, so pad, pre, post or RAM rows can make it larger than
    // width × height / 8.
    const DumpRange range = ReadDumpRange(dump, a.start, DescribedByteCount(a.layout, a.width, a.height));
    if (!range.failure.isEmpty())
        return report.fileFault(dump, range.failure);
    if (const QString reason = writeOutput(a, range.bytes); !reason.isEmpty())
        return report.fileFault(StreamLabel(a.output, true), reason);
    return ExitDone;
}

// A picture or a glyph sheet into the dump.
int importPicture(const OptionValues &values, const CommandReport &report, const FileSystemOps &fs)
{
    // All four readings happen before any problem is reported. The first non-empty one in the
    // order array, glyphs, conversion, arguments wins.
    const GlyphOptions glyphs = ReadGlyphOptions(values, false);
    const PictureOptions conversion = ReadPictureOptions(values);
    const CommandArguments a = ReadImportArguments(values);
    // --array is declared for import, so the reader accepts it. With a picture it means nothing,
    // so it is refused here with its purpose named.
    const QString array = values.has(QStringLiteral("--array"))
                              ? QStringLiteral("unknown option --array (it picks an array of a C source)")
                              : QString();
    if (const QString problem = firstProblem({array, glyphs.problem, conversion.problem, a.problem}); !problem.isEmpty())
        return report.usage(problem);
    const QString &dump = a.files[1];
    QString picturePath = a.files[0];
    // Standard input is read to its end into a file of its own: a picture
    // is decoded more than once.
    StandardInputCopy standardInput;
    // The copy is capped at MaxStandardInputBytes, which is 512 MiB. Past that, or on a read
    // error, the failure is reported against standard input.
    if (IsStandardStream(picturePath)) {
        standardInput = CopyStandardInput(MaxStandardInputBytes);
        if (!standardInput.failure.isEmpty())
            return report.fileFault(StreamLabel(picturePath, false), standardInput.failure);
        picturePath = standardInput.path();
    }
    // The label is built from the operand as given, so messages name standard input rather than
    // the temporary copy's path.
    const QString pictureLabel = StreamLabel(a.files[0], false);

    // The whole picture is read and checked before the dump is opened: with
    // conversion options through the general reader and the conversion;
    // without, a one-bit file straight into packed bits, any other by the
    // exact ink rule.
    const BitPictureRead read = conversion.given ? ReadConvertedPicture(picturePath, conversion.options)
                                                 : ReadBitPictureFile(picturePath, int(MaxCommandSide));
    // A null picture is the only sign of failure used here, and read.failure then holds the
    // reason.
    if (read.picture.isNull())
        return report.fileFault(pictureLabel, read.failure);
    const BitPicture &picture = read.picture;
    // A glyph import takes over with the decoded sheet. The layout range and --start checks below
    // are left to RunGlyphImport.
    if (glyphs.given)
        return RunGlyphImport(a, glyphs, picture, pictureLabel, report, fs);
    // On import the byte count comes from the picture's own size, since the import picture form
    // takes no --width or --height.
    const std::int64_t count = DescribedByteCount(a.layout, picture.width(), picture.height());
    if (const QString problem = layoutRangeProblem(count, picture.width(), picture.height()); !problem.isEmpty())
        return report.usage(problem);
    // This repeats, for import, export's guard that start + count stays within the largest file
    // offset.
    if (count > MaxOffset - a.start)
        return report.usage(QStringLiteral("--start: the range passes the largest offset a file can have"));
    // The bits outside the picture are kept: the range is read first.
    const QString reason = EditDumpRange(dump, a.start, count, {}, [&](QByteArray &bytes) {
        // Only the picture's own bits are overwritten. The buffer's size is passed as the bound
        // for the bytes written.
        BitsIntoDescribedBytes(picture, a.layout, reinterpret_cast<std::uint8_t *>(bytes.data()), bytes.size());
    }, fs);
    // EditDumpRange returns a reason, and an empty one means success.
    if (!reason.isEmpty())
        return report.fileFault(dump, reason);
    return ExitDone;
}

} // namespace

QString OutputFormatOfName(const QString &output)
{
    // The suffix after the last dot is lower-cased, so "Out.PNG" gives png and "a.h" gives c. A
    // suffix outside OutputFormatNames gives an empty string.
    const QString suffix = QFileInfo(output).suffix().toLower();
    if (suffix == QLatin1String("h"))
        return QStringLiteral("c");
    return IsOutputFormatName(suffix) ? suffix : QString();
}

bool IsOutputFormatName(const QString &name)
{
    return OutputFormatNames().contains(name);
}

QString ReadLayoutOptions(const OptionValues &values, CommandArguments &into)
{
    // Without --layout, into.layout keeps whatever value it already held.
    if (values.has(QStringLiteral("--layout"))) {
        const QString text = values.value(QStringLiteral("--layout"));
        const LayoutParse parse = ParseLayoutDescription(text);
        if (!parse.description)
            return QStringLiteral("unknown layout \"%1\" (%2)").arg(text, parse.error);
        into.layout = *parse.description;
    }
    // The flag is OR-ed in, so a description that already contains invert stays inverted without
    // --invert, and --invert cannot turn it off.
    into.layout.invert = into.layout.invert || values.has(QStringLiteral("--invert"));
    // A description matching none of the old layouts leaves choice at a default-constructed
    // LayoutChoice.
    into.choice = OldLayoutOf(into.layout).value_or(LayoutChoice{});
    return {};
}

QString ReadOutputOptions(const OptionValues &values, CommandArguments &into)
{
    // The checks run in order: -o is present, it is not empty, standard output has an explicit
    // --format, the format is known, --plain goes only with pbm, and the C options are valid. For
    // example, "-o pic.h" resolves to format c.
    if (!values.has(QStringLiteral("-o")))
        return QStringLiteral("-o is missing");
    into.output = values.value(QStringLiteral("-o"));
    if (into.output.isEmpty())
        return QStringLiteral("-o needs a file name");
    into.format = values.value(QStringLiteral("--format"));
    if (into.format.isEmpty() && IsStandardStream(into.output))
        return QStringLiteral("-o - needs --format png, bmp, pbm, xbm or c: standard output has no name to tell it");
    if (into.format.isEmpty())
        into.format = OutputFormatOfName(into.output);
    if (into.format.isEmpty())
        return QStringLiteral("the output must end in .bmp, .png, .pbm, .xbm, .c or .h, or --format must name one: %1")
            .arg(into.output);
    into.plain = values.has(QStringLiteral("--plain"));
    if (into.plain && into.format != QLatin1String("pbm"))
        return QStringLiteral("--plain is for a PBM output, not %1").arg(into.format);
    into.c = ReadCExportOptions(values);
    if (!into.c.problem.isEmpty())
        return into.c.problem;
    // The C options are checked against the output name whether or not the format is c. The flag
    // tells CExportProblem which case applies.
    return CExportProblem(into.c, into.output, into.format == QLatin1String("c"));
}

CommandArguments ReadExportArguments(const OptionValues &values, bool sizeRequired)
{
    CommandArguments a;
    a.files = values.operands;
    const auto fail = [&a](const QString &problem) {
        a.problem = problem;
        return a;
    };
    // All five readings run, filling a as they go, and the first problem in this order is
    // reported.
    if (const QString problem
        = firstProblem({ReadLayoutOptions(values, a), OffsetOption(values, QStringLiteral("--start"), a.start),
                        NumberOption(values, QStringLiteral("--width"), 1, MaxCommandSide, a.width),
                        NumberOption(values, QStringLiteral("--height"), 1, MaxCommandSide, a.height),
                        operandProblem(a.files, 1, QStringLiteral("the dump file is missing"))});
        !problem.isEmpty())
        return fail(problem);
    // Presence is checked apart from the value readers above, since only has() tells a missing
    // option apart from one that was read.
    if (!values.has(QStringLiteral("--start")))
        return fail(QStringLiteral("--start is missing"));
    // The glyph export passes false here, because its size comes from --glyph.
    if (sizeRequired && !values.has(QStringLiteral("--width")))
        return fail(QStringLiteral("--width is missing"));
    if (sizeRequired && !values.has(QStringLiteral("--height")))
        return fail(QStringLiteral("--height is missing"));
    if (const QString problem = ReadOutputOptions(values, a); !problem.isEmpty())
        return fail(problem);
    // The byte count is checked only after the layout and the size have both been read without a
    // problem.
    if (const QString problem = layoutRangeProblem(DescribedByteCount(a.layout, a.width, a.height), a.width, a.height);
        !problem.isEmpty())
        return fail(problem);
    if (DescribedByteCount(a.layout, a.width, a.height) > MaxOffset - a.start)
        return fail(QStringLiteral("--start: the range passes the largest offset a file can have"));
    return a;
}

CommandArguments ReadImportArguments(const OptionValues &values)
{
    CommandArguments a;
    a.files = values.operands;
    // The message for too few operands depends on whether any operand was given: none, or only the
    // picture.
    a.problem = firstProblem({ReadLayoutOptions(values, a), OffsetOption(values, QStringLiteral("--start"), a.start),
                              operandProblem(a.files, 2,
                                             a.files.isEmpty() ? QStringLiteral("the picture and the dump file are missing")
                                                               : QStringLiteral("the dump file is missing"))});
    // Another problem takes precedence over a missing --start.
    if (a.problem.isEmpty() && !values.has(QStringLiteral("--start")))
        a.problem = QStringLiteral("--start is missing");
    return a;
}

namespace {

// The words of one command read for the form `formId` alone.
CommandArguments parseForm(const QString &command, const QString &formId, const QStringList &args)
{
    // The command must be declared, or CommandNamed aborts.
    const CommandDecl &decl = CommandNamed(command);
    const OptionValues values = ReadOptions(decl, args);
    CommandArguments a;
    a.help = values.help;
    a.problem = values.problem;
    if (a.help || !a.problem.isEmpty())
        return a;
    // Any option declared for the command but outside this form is refused. For example, --glyph
    // passed to ParseExportArguments is reported as "unknown option --glyph (with a picture)".
    if (const QString other = values.outside(*decl.form(formId)); !other.isEmpty()) {
        a.problem = QStringLiteral("unknown option %1 (with a picture)").arg(other);
        return a;
    }
    // Any command name other than "export" is read as an import.
    return command == QLatin1String("export") ? ReadExportArguments(values, true) : ReadImportArguments(values);
}

} // namespace

// Here the size is always required, since this reads the picture form alone.
CommandArguments ParseExportArguments(const QStringList &args)
{
    return parseForm(QStringLiteral("export"), QStringLiteral("picture"), args);
}

// This reads the picture form alone, with the picture and the dump as its two operands.
CommandArguments ParseImportArguments(const QStringList &args)
{
    return parseForm(QStringLiteral("import"), QStringLiteral("picture"), args);
}

// Runs the same readings as the export command but opens no file. A reader failure comes first,
// then the request's own problem.
QString ExportUsageProblem(const QStringList &args)
{
    const OptionValues values = ReadOptions(CommandNamed(QStringLiteral("export")), args);
    if (!values.problem.isEmpty())
        return values.problem;
    return readExportRequest(values).problem;
}

int RunExportCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    return RunDeclared(CommandNamed(QStringLiteral("export")), args, out, err,
                       [&](const OptionValues &values, const CommandReport &report) {
        // --all is checked before any other reading, so the single-picture checks never apply to
        // it.
        if (values.has(QStringLiteral("--all")))
            return RunExportAllCommand(values, report);
        const ExportRequest r = readExportRequest(values);
        if (!r.problem.isEmpty())
            return report.usage(r.problem);
        // A glyph request runs the glyph export, and every other request exports one picture.
        return r.glyphs.given ? RunGlyphExport(r.a, r.glyphs, report) : exportPicture(r.a, report);
    });
}

int RunImportCommand(const QStringList &args, QTextStream &out, QTextStream &err, const FileSystemOps &fs)
{
    return RunDeclared(CommandNamed(QStringLiteral("import")), args, out, err,
                       [&](const OptionValues &values, const CommandReport &report) {
        if (values.has(QStringLiteral("--all")))
            return RunImportAllCommand(values, report, fs);
        // The path of the first operand alone decides a C-source import; every other path is taken
        // as a picture.
        if (!values.operands.isEmpty() && IsCSourcePath(values.operands[0]))
            return RunCImport(values, report, fs);
        return importPicture(values, report, fs);
    });
}
