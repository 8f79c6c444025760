#include "commands/convertcommand.h"

#include "commands/cimport.h"
#include "commands/commandstreams.h"
#include "commands/transfercommands.h"
#include "fileio/filehandle.h"
#include "graph/bitcodec.h"
#include "graph/layoutcodec.h"
#include "picturefiles/bitmapfile.h"
#include "picturefiles/bitpicturefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

namespace {

const QString Command = QStringLiteral("convert");

int usageError(QTextStream &err, const QString &problem)
{
    err << "quillbit convert: " << problem << '\n' << CommandLineUsage();
    err.flush();
    return ExitUsage;
}

int fileFault(QTextStream &err, const QString &label, const QString &reason)
{
    err << "quillbit convert: " << QDir::toNativeSeparators(label) << ": " << reason << '\n';
    err.flush();
    return ExitFileFault;
}

// "--name value" or "--name=value" at args[i]; advances i past the value.
// None when args[i] is not the option.
std::optional<QString> optionValue(const QStringList &args, qsizetype &i, const char *name, QString &problem)
{
    const QString &arg = args[i];
    const QLatin1String n(name);
    if (arg == n) {
        if (i + 1 >= args.size()) {
            problem = QStringLiteral("%1 needs a value").arg(n);
            return QString();
        }
        return args[++i];
    }
    if (arg.startsWith(n + u'='))
        return arg.mid(n.size() + 1);
    return std::nullopt;
}

std::optional<int> sideValue(const QString &text)
{
    const CommandNumber number = ParseCommandNumber(text);
    if (!number.value || *number.value < 1 || *number.value > MaxCommandSide)
        return std::nullopt;
    return int(*number.value);
}

} // namespace

PictureOptions TakePictureOptions(QStringList &args)
{
    PictureOptions taken;
    bool seen[3] = {};
    QStringList rest;
    qsizetype i = 0;
    for (; i < args.size() && taken.problem.isEmpty(); ++i) {
        if (args[i] == QLatin1String("--"))
            break;
        const char *names[] = {"--threshold", "--dither", "--fit"};
        int which = -1;
        std::optional<QString> value;
        for (int k = 0; k < 3 && !value; ++k)
            if ((value = optionValue(args, i, names[k], taken.problem)))
                which = k;
        if (which < 0) {
            rest << args[i];
            continue;
        }
        if (!taken.problem.isEmpty())
            break;
        if (seen[which]) {
            taken.problem = QStringLiteral("%1 is given twice").arg(QLatin1String(names[which]));
            break;
        }
        seen[which] = true;
        taken.given = true;
        switch (which) {
        case 0: {
            const CommandNumber number = ParseCommandNumber(*value);
            if (!number.value || *number.value > 100)
                taken.problem = QStringLiteral("--threshold must be a percentage from 0 to 100, not %1").arg(*value);
            else
                taken.options.threshold = int(*number.value);
            break;
        }
        case 1:
            if (const std::optional<Dithering> d = DitheringNamed(*value))
                taken.options.dithering = *d;
            else
                taken.problem = QStringLiteral("unknown dithering \"%1\" (none, floyd-steinberg, atkinson, bayer4, bayer8)").arg(*value);
            break;
        case 2: {
            const QStringList sides = value->split(u'x');
            const std::optional<int> w = sides.size() == 2 ? sideValue(sides[0]) : std::nullopt;
            const std::optional<int> h = sides.size() == 2 ? sideValue(sides[1]) : std::nullopt;
            if (!w || !h) {
                taken.problem = QStringLiteral("--fit takes WIDTHxHEIGHT, each 1 to %1, not %2").arg(MaxCommandSide).arg(*value);
                break;
            }
            taken.options.fit = true;
            taken.options.fitWidth = *w;
            taken.options.fitHeight = *h;
            break;
        }
        }
    }
    for (; i < args.size(); ++i)
        rest << args[i];
    args = rest;
    return taken;
}

int RunConvertCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QStringList rest = args;
    const CExportOptions c = TakeCExportOptions(rest);
    if (!c.problem.isEmpty())
        return usageError(err, c.problem);
    PictureOptions picture = TakePictureOptions(rest);
    if (!picture.problem.isEmpty())
        return usageError(err, picture.problem);

    QStringList files;
    QString output, format;
    std::optional<int> width, height;
    LayoutDescription layout;
    bool inverted = false;
    bool optionsEnded = false, seenOutput = false, seenFormat = false, seenLayout = false;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QString &arg = rest[i];
        if (optionsEnded || !arg.startsWith(u'-') || arg == QLatin1String("-")) {
            files << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            out << CommandUsageOf(CommandLineUsage(), Command);
            out.flush();
            return ExitDone;
        }
        QString problem;
        if (std::optional<QString> v = optionValue(rest, i, "-o", problem)) {
            if (!problem.isEmpty())
                return usageError(err, problem);
            if (seenOutput)
                return usageError(err, QStringLiteral("-o is given twice"));
            if (v->isEmpty())
                return usageError(err, QStringLiteral("-o needs a file name"));
            seenOutput = true;
            output = *v;
        } else if (std::optional<QString> v = optionValue(rest, i, "--format", problem)) {
            if (!problem.isEmpty())
                return usageError(err, problem);
            if (seenFormat)
                return usageError(err, QStringLiteral("--format is given twice"));
            seenFormat = true;
            format = *v;
            // An empty --format leaves the format to the output's name.
            if (!format.isEmpty() && !IsOutputFormatName(format))
                return usageError(err, QStringLiteral("unknown format \"%1\" (png, bmp, pbm, xbm, c)").arg(format));
        } else if (std::optional<QString> v = optionValue(rest, i, "--layout", problem)) {
            if (!problem.isEmpty())
                return usageError(err, problem);
            if (seenLayout)
                return usageError(err, QStringLiteral("--layout is given twice"));
            seenLayout = true;
            const LayoutParse parse = ParseLayoutDescription(*v);
            if (!parse.description)
                return usageError(err, QStringLiteral("unknown layout \"%1\" (%2)").arg(*v, parse.error));
            layout = *parse.description;
        } else if (arg == QLatin1String("--invert")) {
            if (inverted)
                return usageError(err, QStringLiteral("--invert is given twice"));
            inverted = true;
        } else {
            const bool isWidth = arg.startsWith(QLatin1String("--width"));
            std::optional<QString> v = optionValue(rest, i, isWidth ? "--width" : "--height", problem);
            if (!v)
                return usageError(err, QStringLiteral("unknown option %1").arg(arg.section(u'=', 0, 0)));
            if (!problem.isEmpty())
                return usageError(err, problem);
            std::optional<int> &side = isWidth ? width : height;
            const char *name = isWidth ? "--width" : "--height";
            if (side)
                return usageError(err, QStringLiteral("%1 is given twice").arg(QLatin1String(name)));
            side = sideValue(*v);
            if (!side)
                return usageError(err, QStringLiteral("%1 must be from 1 to %2, not %3").arg(QLatin1String(name)).arg(MaxCommandSide).arg(*v));
        }
    }
    if (files.isEmpty())
        return usageError(err, QStringLiteral("the picture is missing"));
    if (files.size() > 1)
        return usageError(err, QStringLiteral("unexpected argument \"%1\"").arg(files[1]));
    if (files[0].isEmpty())
        return usageError(err, QStringLiteral("a file name is empty"));
    if (!seenOutput)
        return usageError(err, QStringLiteral("-o is missing"));
    if (format.isEmpty() && IsStandardStream(output))
        return usageError(err, QStringLiteral("-o - needs --format png, bmp, pbm, xbm or c: standard output has no name to tell it"));
    if (format.isEmpty())
        format = OutputFormatOfName(output);
    if (format.isEmpty())
        return usageError(err, QStringLiteral("the output must end in .bmp, .png, .pbm, .xbm, .c or .h, or --format must name one: %1").arg(output));
    if (const QString problem = CExportProblem(c, output, format == QLatin1String("c")); !problem.isEmpty())
        return usageError(err, problem);
    if ((width || height) && picture.options.fit)
        return usageError(err, QStringLiteral("--fit and --width/--height both give the size: use one"));
    if (width || height) {
        // One side given: the other follows the picture's aspect.
        picture.given = true;
        picture.options.fit = true;
        picture.options.fitWidth = width.value_or(int(MaxCommandSide));
        picture.options.fitHeight = height.value_or(int(MaxCommandSide));
    }

    QString picturePath = files[0];
    const QString pictureLabel = StreamLabel(files[0], false);
    StandardInputCopy standardInput;
    if (IsStandardStream(picturePath)) {
        standardInput = CopyStandardInput(std::int64_t(512) << 20);
        if (!standardInput.failure.isEmpty())
            return fileFault(err, pictureLabel, standardInput.failure);
        picturePath = standardInput.path();
    }
    // Without conversion options only opaque black is ink, and a one-bit
    // file is read straight into packed bits.
    const BitPictureRead read = picture.given ? ReadConvertedPicture(picturePath, picture.options)
                                              : ReadBitPictureFile(picturePath, int(MaxCommandSide));
    if (read.picture.isNull())
        return fileFault(err, pictureLabel, read.failure);
    const BitPicture &bits = read.picture;

    QByteArray encoded;
    if (format == QLatin1String("c")) {
        layout.invert = layout.invert || inverted;
        const QByteArray bytes = BitsToDescribedBytes(
            QByteArray(qsizetype(DescribedByteCount(layout, bits.width(), bits.height())), '\0'), layout, bits);
        const QString comment = QStringLiteral("// %1, %2 bytes, %3 x %4, layout %5")
                                    .arg(IsStandardStream(files[0]) ? QStringLiteral("standard input") : QFileInfo(files[0]).fileName())
                                    .arg(bytes.size())
                                    .arg(bits.width())
                                    .arg(bits.height())
                                    .arg(LayoutCommentText(layout));
        encoded = CExportSource(bytes, c, output, comment, bits.width(), bits.height());
    } else {
        const QString name = IsStandardStream(output) ? QStringLiteral("picture") : QFileInfo(output).completeBaseName();
        encoded = EncodeBitPicture(bits, *BitFormatNamed(format), name);
    }
    if (const QString why = WriteCommandOutput(output, encoded); !why.isEmpty())
        return fileFault(err, StreamLabel(output, true), why);
    return ExitDone;
}

BitPictureRead ReadConvertedPicture(const QString &path, const ConvertOptions &options)
{
    if (QFileInfo(path).isDir())
        return {{}, SystemErrorText(EISDIR)};
    if (QFile probe(path); !probe.open(QIODevice::ReadOnly))
        return {{}, probe.errorString()};
    // A picture that is scaled may come in any size the reader takes; one
    // that is kept must fit the command line's largest picture, and a header
    // that already claims more is refused before decoding allocates for it.
    const QString tooLarge = QStringLiteral("the picture is larger than %1 x %1 pixels: --fit scales it").arg(MaxCommandSide);
    if (!options.fit) {
        const QSize declared = QImageReader(path).size();
        if (qAbs(qint64(declared.width())) > MaxCommandSide || qAbs(qint64(declared.height())) > MaxCommandSide)
            return {{}, tooLarge};
    }
    const PictureLoad load = LoadPicture(path, options.fit ? (1 << 30) : int(MaxCommandSide) + 1);
    if (load.picture.isNull())
        return {{}, load.failure};
    if (!options.fit && (load.picture.width() > MaxCommandSide || load.picture.height() > MaxCommandSide))
        return {{}, tooLarge};
    return {ConvertPicture(load.picture, options), {}};
}
