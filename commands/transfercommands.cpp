#include "commands/transfercommands.h"

#include "commands/commandstreams.h"
#include "commands/cimport.h"
#include "commands/glyphcommands.h"
#include "commands/convertcommand.h"

#include "dump/filecopy.h"
#include "fileio/filehandle.h"
#include "graph/bitcodec.h"
#include "graph/layoutcodec.h"
#include "picturefiles/bitpicturefile.h"
#include "text/carray.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <limits>

namespace {

constexpr std::int64_t MaxOffset = std::numeric_limits<std::int64_t>::max();
// A layout with long pre, post or RAM rows can make a small picture's memory
// large; a range beyond this is taken as a mistake rather than read whole.
constexpr std::int64_t MaxLayoutRange = std::int64_t(1) << 28;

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

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

int usageError(QTextStream &err, const QString &command, const QString &problem)
{
    err << "quillbit " << command << ": " << problem << '\n' << CommandLineUsage();
    err.flush();
    return ExitUsage;
}

int printCommandUsage(QTextStream &out, const QString &command)
{
    out << CommandUsageOf(CommandLineUsage(), command);
    out.flush();
    return ExitDone;
}

int fileFault(QTextStream &err, const QString &command, const QString &path, const QString &reason)
{
    err << "quillbit " << command << ": " << shownPath(path) << ": " << reason << '\n';
    err.flush();
    return ExitFileFault;
}

enum class Option { Start, Width, Height, Layout, Invert, Output, Format, Plain };

struct OptionName {
    const char *name;
    Option option;
    bool takesValue;
};

constexpr OptionName OptionNames[] = {
    {"--start", Option::Start, true},   {"--width", Option::Width, true},   {"--height", Option::Height, true},
    {"--layout", Option::Layout, true}, {"--invert", Option::Invert, false}, {"-o", Option::Output, true},
    {"--format", Option::Format, true}, {"--plain", Option::Plain, false},
};

// Reads the options the command knows, in any order, "--name value" or
// "--name=value"; "--" ends them. Positional arguments go to `files`.
CommandArguments parseArguments(const QStringList &args, bool exporting, bool sizeRequired = true)
{
    CommandArguments parsed;
    bool seen[8] = {};
    bool inverted = false;
    bool optionsEnded = false;
    auto fail = [&](const QString &problem) {
        parsed.problem = problem;
        return parsed;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (optionsEnded || !arg.startsWith(u'-') || arg == QLatin1String("-")) {
            parsed.files << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            parsed.help = true;
            return parsed;
        }
        const qsizetype equals = arg.indexOf(u'=');
        const QString name = equals < 0 ? arg : arg.left(equals);
        const OptionName *known = nullptr;
        for (const OptionName &o : OptionNames)
            if (name == QLatin1String(o.name))
                known = &o;
        const bool exportOnly = known && (known->option == Option::Width || known->option == Option::Height
                                          || known->option == Option::Output || known->option == Option::Format
                                          || known->option == Option::Plain);
        if (!known || (exportOnly && !exporting))
            return fail(QStringLiteral("unknown option %1").arg(name));
        if (seen[int(known->option)])
            return fail(QStringLiteral("%1 is given twice").arg(name));
        seen[int(known->option)] = true;

        QString value;
        if (!known->takesValue) {
            if (equals >= 0)
                return fail(QStringLiteral("%1 takes no value").arg(name));
        } else if (equals >= 0) {
            value = arg.mid(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return fail(QStringLiteral("%1 needs a value").arg(name));
        }

        switch (known->option) {
        case Option::Start: {
            // The whole unsigned range is read, so that a start past what a
            // file offset can hold is refused as such, never wrapped.
            const UnsignedCommandNumber number = ParseUnsignedCommandNumber(value);
            if (!number.value)
                return fail(QStringLiteral("%1: %2").arg(name, number.problem));
            if (*number.value > std::uint64_t(MaxOffset))
                return fail(QStringLiteral("%1: %2 is past the largest offset a file can have, %3")
                                .arg(name, value).arg(MaxOffset));
            parsed.start = std::int64_t(*number.value);
            break;
        }
        case Option::Width:
        case Option::Height: {
            const CommandNumber number = ParseCommandNumber(value);
            if (!number.value)
                return fail(QStringLiteral("%1: %2").arg(name, number.problem));
            if (*number.value < 1 || *number.value > MaxCommandSide)
                return fail(QStringLiteral("%1 must be from 1 to %2, not %3").arg(name).arg(MaxCommandSide).arg(value));
            (known->option == Option::Width ? parsed.width : parsed.height) = *number.value;
            break;
        }
        case Option::Layout: {
            const LayoutParse layout = ParseLayoutDescription(value);
            if (!layout.description)
                return fail(QStringLiteral("unknown layout \"%1\" (%2)").arg(value, layout.error));
            parsed.layout = *layout.description;
            break;
        }
        case Option::Invert:
            inverted = true;
            break;
        case Option::Output:
            if (value.isEmpty())
                return fail(QStringLiteral("-o needs a file name"));
            parsed.output = value;
            break;
        case Option::Plain:
            parsed.plain = true;
            break;
        case Option::Format:
            if (!IsOutputFormatName(value))
                return fail(QStringLiteral("unknown format \"%1\" (png, bmp, pbm, xbm, c)").arg(value));
            parsed.format = value;
            break;
        }
    }

    parsed.layout.invert = parsed.layout.invert || inverted;
    parsed.choice = OldLayoutOf(parsed.layout).value_or(LayoutChoice{});

    const qsizetype wanted = exporting ? 1 : 2;
    if (parsed.files.size() < wanted)
        return fail(exporting ? QStringLiteral("the dump file is missing")
                              : (parsed.files.isEmpty() ? QStringLiteral("the picture and the dump file are missing")
                                                        : QStringLiteral("the dump file is missing")));
    if (parsed.files.size() > wanted)
        return fail(QStringLiteral("unexpected argument \"%1\"").arg(parsed.files[wanted]));
    for (const QString &file : parsed.files)
        if (file.isEmpty())
            return fail(QStringLiteral("a file name is empty"));
    if (!seen[int(Option::Start)])
        return fail(QStringLiteral("--start is missing"));
    if (exporting) {
        if (sizeRequired && !seen[int(Option::Width)])
            return fail(QStringLiteral("--width is missing"));
        if (sizeRequired && !seen[int(Option::Height)])
            return fail(QStringLiteral("--height is missing"));
        if (!seen[int(Option::Output)])
            return fail(QStringLiteral("-o is missing"));
        if (parsed.format.isEmpty() && IsStandardStream(parsed.output))
            return fail(QStringLiteral("-o - needs --format png, bmp, pbm, xbm or c: standard output has no name to tell it"));
        if (parsed.format.isEmpty())
            parsed.format = OutputFormatOfName(parsed.output);
        if (parsed.format.isEmpty())
            return fail(QStringLiteral("the output must end in .bmp, .png, .pbm, .xbm, .c or .h, or --format must name one: %1")
                            .arg(parsed.output));
        if (parsed.plain && parsed.format != QLatin1String("pbm"))
            return fail(QStringLiteral("--plain is for a PBM output, not %1").arg(parsed.format));
        if (const QString problem = layoutRangeProblem(DescribedByteCount(parsed.layout, parsed.width, parsed.height),
                                                       parsed.width, parsed.height);
            !problem.isEmpty())
            return fail(problem);
        if (DescribedByteCount(parsed.layout, parsed.width, parsed.height) > MaxOffset - parsed.start)
            return fail(QStringLiteral("--start: the range passes the largest offset a file can have"));
    }
    return parsed;
}

// Written in pieces as they are made: a large output is never held whole.
QString writeOutput(const CommandArguments &a, const CExportOptions &c, const QByteArray &bytes)
{
    CommandOutput output(a.output);
    if (QString why = output.open(); !why.isEmpty())
        return why;
    QString failure;
    auto put = [&](QByteArrayView piece) {
        failure = output.write(piece.data(), piece.size());
        return failure.isEmpty();
    };
    if (a.format == QLatin1String("c")) {
        const QString comment = CArrayComment(a.start, bytes.size(), a.width, a.height, LayoutCommentText(a.layout));
        WriteCSourcePieces(bytes, CExportSourceOptions(c, a.output, comment, a.width, a.height), put);
    } else {
        // Packed bits from the dump to the file: no pixel goes through a colour image.
        const BitPicture picture = DescribedBytesToBits(bytes, a.layout, int(a.width), int(a.height));
        // Standard output has no name for the picture's names to come from.
        const QString name = IsStandardStream(a.output) ? QStringLiteral("picture") : QFileInfo(a.output).completeBaseName();
        WriteBitPicture(picture, *BitFormatNamed(a.format, a.plain), name, put);
    }
    if (!failure.isEmpty())
        return failure;
    return output.finish();
}

} // namespace

QString OutputFormatOfName(const QString &output)
{
    const QString suffix = QFileInfo(output).suffix().toLower();
    if (suffix == QLatin1String("h"))
        return QStringLiteral("c");
    return IsOutputFormatName(suffix) ? suffix : QString();
}

bool IsOutputFormatName(const QString &name)
{
    for (const char *s : {"bmp", "png", "pbm", "xbm", "c"})
        if (name == QLatin1String(s))
            return true;
    return false;
}

QString CommandLineUsage()
{
    return QStringLiteral(
        "Commands for scripts:\n"
        "  quillbit export DUMP --start N --width W --height H [--layout L] [--invert] [--format F] [--plain] -o OUT\n"
        "  quillbit import PICTURE DUMP --start N [--layout L] [--invert]\n"
        "  quillbit import SOURCE.c|.h DUMP --start N [--array NAME]\n"
        "  quillbit export DUMP --start N --glyph WxH --count C [--per-row K] [--stride S]\n"
        "      [--first-char F] [--layout L] [--invert] [--plain] -o OUT\n"
        "  quillbit import SHEET DUMP --start N --glyph WxH [--count C] [--per-row K]\n"
        "      [--stride S] [--layout L] [--invert]\n"
        "  quillbit convert PICTURE -o OUT [--threshold P] [--dither D] [--fit WxH]\n"
        "      [--width W] [--height H] [--layout L] [--invert] [--format F]\n"
        "\n"
        "Numbers are decimal, or hexadecimal after 0x. W and H are 1 to 4096.\n"
        "Layouts: pages (the default), pages-msb, rows, rows-lsb, columns, or a\n"
        "description: a base (pages, columns, rows) and comma-separated parts\n"
        "(lsb, msb, word=2le|2be|4le|4be, bits=N, pad=0|1|2|4, pre=N, post=N,\n"
        "ram=W, col=K, fold=2, flipx, flipy, rot=90|180|270, invert), or a preset:\n"
        "st7920, hd44780, t6963-6, sharp-memory, packed, sh1106.\n"
        "--invert: ink is a 0 bit.\n"
        "export writes OUT as .bmp, .png, .pbm or .xbm (black ink on white, one\n"
        "bit a pixel; --plain writes a PBM as digits) or as .c or .h (a C\n"
        "array); --format png|bmp|pbm|xbm|c names the format\n"
        "whatever OUT's name. \"-o -\" writes to standard output and needs\n"
        "--format; a device or a FIFO as OUT is written in place.\n"
        "import takes W and H from the picture (\"-\" reads standard input) and\n"
        "writes its bytes at N, keeping every bit outside the picture.\n"
        "C output: --c-style plain (unsigned char, the default) or arduino\n"
        "(uint8_t in program memory), --name NAME (else made from OUT's name),\n"
        "--per-line N numbers a line (16). A C source import writes the numbers\n"
        "of one array as they are at N; --array NAME picks it among several.\n"
        "Glyph tables: C glyphs of W x H pixels, glyph i at N + i x S (S: the\n"
        "glyph's own bytes unless --stride). export draws them K cells a row (16)\n"
        "with no gap, or writes C source one glyph a line, commented with its\n"
        "index or, after --first-char F, its character. import writes each cell\n"
        "of SHEET back as a glyph, K and C taken from SHEET's size unless given,\n"
        "and keeps every other byte. A table past the dump's end is refused.\n"
                "Pictures to one bit (import and convert): --threshold P takes pixels\n"
        "darker than P percent (0-100, 50 by default) as ink; --dither none,\n"
        "floyd-steinberg, atkinson, bayer4 or bayer8; --fit WxH scales the picture\n"
        "smoothly into W x H keeping its aspect. Without them an import takes only\n"
        "opaque black as ink. convert writes the one-bit picture or C array of a\n"
        "picture without a dump; --width or --height scales it to that side.\n"
        "\"quillbit export --help\", \"quillbit import --help\" and \"quillbit convert --help\"\nprint one command's usage.\n"
        "Exit status: 0 done, 1 a file could not be read or written, 2 wrong usage.\n");
}

CommandNumber ParseCommandNumber(QStringView text)
{
    const UnsignedCommandNumber number = ParseUnsignedCommandNumber(text);
    if (!number.value)
        return {std::nullopt, number.problem};
    if (*number.value > std::uint64_t(MaxOffset))
        return {std::nullopt, QStringLiteral("too large for 64 bits: %1").arg(text)};
    return {std::int64_t(*number.value), {}};
}

CommandArguments ParseExportArguments(const QStringList &args, bool sizeRequired)
{
    return parseArguments(args, true, sizeRequired);
}

CommandArguments ParseImportArguments(const QStringList &args)
{
    return parseArguments(args, false);
}

int RunExportCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString command = QStringLiteral("export");
    QStringList rest = args;
    const CExportOptions c = TakeCExportOptions(rest);
    if (!c.problem.isEmpty())
        return usageError(err, command, c.problem);
    const GlyphOptions glyphs = TakeGlyphOptions(rest, true);
    const CommandArguments a = ParseExportArguments(rest, !glyphs.given);
    if (a.help)
        return printCommandUsage(out, command);
    if (!glyphs.problem.isEmpty())
        return usageError(err, command, glyphs.problem);
    if (!a.problem.isEmpty())
        return usageError(err, command, a.problem);
    if (glyphs.given)
        return RunGlyphExport(a, c, glyphs, err);
    if (const QString problem = CExportProblem(c, a.output, a.format == QLatin1String("c")); !problem.isEmpty())
        return usageError(err, command, problem);

    const QString &dump = a.files[0];
    if (!IsStandardStream(a.output) && SameFile(dump, a.output))
        return usageError(err, command, QStringLiteral("the output would replace the dump file"));
    FileHandle file(dump, FileHandle::Mode::ReadExisting);
    if (!file.isOpen())
        return fileFault(err, command, dump, file.failure());
    QByteArray bytes(qsizetype(DescribedByteCount(a.layout, a.width, a.height)), Qt::Uninitialized);
    const FileHandle::Read read = file.readAt(a.start, bytes.size(), bytes.data());
    const QString closeFailure = file.close();
    if (read.error)
        return fileFault(err, command, dump, SystemErrorText(read.error));
    if (!closeFailure.isEmpty())
        return fileFault(err, command, dump, closeFailure);

    const QString reason = writeOutput(a, c, bytes);
    if (!reason.isEmpty())
        return fileFault(err, command, StreamLabel(a.output, true), reason);
    return ExitDone;
}

int RunImportCommand(const QStringList &args, QTextStream &out, QTextStream &err, const FileSystemOps &fs)
{
    const QString command = QStringLiteral("import");
    QStringList rest = args;
    const GlyphOptions glyphs = TakeGlyphOptions(rest, false);
    const PictureOptions conversion = TakePictureOptions(rest);
    const CommandArguments a = ParseImportArguments(rest);
    // Help before anything else: a C source must not be written by it.
    if (a.help)
        return printCommandUsage(out, command);
    if (const std::optional<int> code = RunCImportCommand(args, err, fs))
        return *code;
    if (!glyphs.problem.isEmpty())
        return usageError(err, command, glyphs.problem);
    if (!conversion.problem.isEmpty())
        return usageError(err, command, conversion.problem);
    if (!a.problem.isEmpty())
        return usageError(err, command, a.problem);
    const QString &dump = a.files[1];
    QString picturePath = a.files[0];
    // Standard input is read to its end into a file of its own: a picture
    // is decoded more than once.
    StandardInputCopy standardInput;
    if (IsStandardStream(picturePath)) {
        standardInput = CopyStandardInput(MaxStandardInputBytes);
        if (!standardInput.failure.isEmpty())
            return fileFault(err, command, StreamLabel(picturePath, false), standardInput.failure);
        picturePath = standardInput.path();
    }
    const QString pictureLabel = StreamLabel(a.files[0], false);

    // The whole picture is read and checked before the dump is opened: with
    // conversion options through the general reader and the conversion;
    // without, a one-bit file straight into packed bits, any other by the
    // exact ink rule.
    const BitPictureRead read = conversion.given ? ReadConvertedPicture(picturePath, conversion.options)
                                                 : ReadBitPictureFile(picturePath, int(MaxCommandSide));
    if (read.picture.isNull())
        return fileFault(err, command, pictureLabel, read.failure);
    const BitPicture &picture = read.picture;
    if (glyphs.given)
        return RunGlyphImport(a, glyphs, picture, pictureLabel, err, fs);
    const std::int64_t count = DescribedByteCount(a.layout, picture.width(), picture.height());
    if (const QString problem = layoutRangeProblem(count, picture.width(), picture.height()); !problem.isEmpty())
        return usageError(err, command, problem);
    if (count > MaxOffset - a.start)
        return usageError(err, command, QStringLiteral("--start: the range passes the largest offset a file can have"));

    FileHandle file(dump, FileHandle::Mode::WriteExisting, fs);
    if (!file.isOpen())
        return fileFault(err, command, dump, file.failure());
    // The bits outside the picture are kept: the range is read first.
    QByteArray old(qsizetype(count), Qt::Uninitialized);
    const FileHandle::Read held = file.readAt(a.start, count, old.data());
    QString reason = held.error ? SystemErrorText(held.error) : QString();
    if (reason.isEmpty()) {
        // Flushed to the disk before success; a failed write or flush puts
        // the old bytes and size back, so the dump is left as it was.
        BitsIntoDescribedBytes(picture, a.layout, reinterpret_cast<std::uint8_t *>(old.data()), old.size());
        reason = file.writeAt(a.start, old.constData(), old.size());
    }
    const QString closeFailure = file.close();
    if (reason.isEmpty())
        reason = closeFailure;
    if (!reason.isEmpty())
        return fileFault(err, command, dump, reason);
    return ExitDone;
}
