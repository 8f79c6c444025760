/*
 * Converts a picture, given as a file or as standard input, to one bit and writes it either as a
 * one-bit picture file or as C source. ReadPictureOptions gathers --threshold, --dither and --fit.
 * RunConvertCommand runs inside RunDeclared's callback. It checks the remaining options in a fixed
 * order and turns a lone --width or --height into a fit box. Standard input is copied to a file
 * first, because both readers take a path. The picture goes through ReadConvertedPicture when any
 * conversion option is present, and through the exact one-bit reader otherwise. The bits are then
 * encoded by the chosen format and written to the output.
 */
#include "commands/convertcommand.h"

#include "commands/cimport.h"
#include "commands/commandstreams.h"
#include "commands/optiontable.h"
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
#include <cerrno>
#include <cstring>

// Only the first problem is kept, with --threshold checked before --fit. The options are filled in
// even when a problem is found, but the caller stops on any problem. percent starts at the
// options' own threshold, so that value is what is stored back when nothing replaces it.
PictureOptions ReadPictureOptions(const OptionValues &values)
{
    PictureOptions taken;
    const QString threshold = QStringLiteral("--threshold"), dither = QStringLiteral("--dither"), fit = QStringLiteral("--fit");
    // given records only that a flag is present, not that its value is valid; a bad value is
    // reported through problem instead.
    taken.given = values.has(threshold) || values.has(dither) || values.has(fit);
    std::int64_t percent = taken.options.threshold, width = 0, height = 0;
    taken.problem = NumberOption(values, threshold, 0, 100, percent, QStringLiteral("a percentage"));
    // --fit is checked only when --threshold read cleanly, so at most one message comes back.
    if (taken.problem.isEmpty())
        taken.problem = SizeOption(values, fit, MaxCommandSide, QStringLiteral("the box's"), width, height);
    taken.options.threshold = int(percent);
    // The reader took only the names of the table, which are all read.
    taken.options.dithering = DitheringNamed(values.value(dither)).value_or(Dithering::None);
    // The box sides are copied only when --fit is present; otherwise the zeros read into width and
    // height are never used.
    if (values.has(fit)) {
        taken.options.fit = true;
        taken.options.fitWidth = int(width);
        taken.options.fitHeight = int(height);
    }
    return taken;
}

// The lambda's return value is the exit status: a usage error, a file fault, or ExitDone.
int RunConvertCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    return RunDeclared(CommandNamed(QStringLiteral("convert")), args, out, err,
                       [&](const OptionValues &values, const CommandReport &report) {
        PictureOptions picture = ReadPictureOptions(values);
        if (!picture.problem.isEmpty())
            return report.usage(picture.problem);
        std::int64_t width = 0, height = 0;
        CommandArguments a;
        const QStringList &files = values.operands;
        // Every entry in the list is evaluated before the loop runs, so both ReadLayoutOptions and
        // ReadOutputOptions fill `a` even when an earlier entry has a problem. Only the first
        // non-empty problem is reported. A missing operand defaults to "-" in the empty-name test,
        // so a missing picture is not also reported as an empty name.
        for (const QString &problem :
             {ReadLayoutOptions(values, a), NumberOption(values, QStringLiteral("--width"), 1, MaxCommandSide, width),
              NumberOption(values, QStringLiteral("--height"), 1, MaxCommandSide, height),
              files.isEmpty() ? QStringLiteral("the picture is missing") : QString(),
              files.size() > 1 ? QStringLiteral("unexpected argument \"%1\"").arg(files.value(1)) : QString(),
              files.value(0, QStringLiteral("-")).isEmpty() ? QStringLiteral("a file name is empty") : QString(),
              ReadOutputOptions(values, a)})
            if (!problem.isEmpty())
                return report.usage(problem);
        // Both --fit and --width/--height set the target size, so they are refused together before
        // either is applied.
        if ((width || height) && picture.options.fit)
            return report.usage(QStringLiteral("--fit and --width/--height both give the size: use one"));
        // The message builds a ready --fit WxH from the two sides given, for example --fit 64x32.
        if (width && height)
            return report.usage(QStringLiteral("--width and --height together would not keep the picture's aspect: give one "
                                               "(the other follows it), or --fit %1x%2 to scale into that box")
                                    .arg(width)
                                    .arg(height));
        // The missing side becomes MaxCommandSide, so only the given side limits the box. For
        // example, --width 64 on a 200 x 100 picture gives a box of 64 x MaxCommandSide, and
        // scaling into it yields 64 x 32.
        if (width || height) {
            // One side given: the other follows the picture's aspect.
            picture.given = true;
            picture.options.fit = true;
            picture.options.fitWidth = width ? int(width) : int(MaxCommandSide);
            picture.options.fitHeight = height ? int(height) : int(MaxCommandSide);
        }

        QString picturePath = files[0];
        const QString pictureLabel = StreamLabel(files[0], false);
        StandardInputCopy standardInput;
        // standardInput is declared outside this branch so that the copied file outlives the read
        // below. The copy is capped at 512 << 20 bytes, which is 536870912.
        if (IsStandardStream(picturePath)) {
            standardInput = CopyStandardInput(std::int64_t(512) << 20);
            if (!standardInput.failure.isEmpty())
                return report.fileFault(pictureLabel, standardInput.failure);
            picturePath = standardInput.path();
        }
        // Without conversion options only opaque black is ink, and a one-bit
        // file is read straight into packed bits.
        const BitPictureRead read = picture.given ? ReadConvertedPicture(picturePath, picture.options)
                                                  : ReadBitPictureFile(picturePath, int(MaxCommandSide));
        // A null picture is the only failure signal; read.failure holds its reason.
        if (read.picture.isNull())
            return report.fileFault(pictureLabel, read.failure);
        const BitPicture &bits = read.picture;

        QByteArray encoded;
        // The byte buffer starts as zeros of the length the layout needs for these sides, and
        // BitsToDescribedBytes lays the bits into it. The comment line names the input file, or
        // "standard input".
        if (a.format == QLatin1String("c")) {
            const QByteArray bytes = BitsToDescribedBytes(
                QByteArray(qsizetype(DescribedByteCount(a.layout, bits.width(), bits.height())), '\0'), a.layout, bits);
            const QString comment = QStringLiteral("// %1, %2 bytes, %3 x %4, layout %5")
                                        .arg(IsStandardStream(files[0]) ? QStringLiteral("standard input") : QFileInfo(files[0]).fileName())
                                        .arg(bytes.size())
                                        .arg(bits.width())
                                        .arg(bits.height())
                                        .arg(LayoutCommentText(a.layout));
            encoded = CExportSource(bytes, a.c, a.output, comment, bits.width(), bits.height());
        } else {
            // The name given to the encoder comes from the output file's base name, and is
            // "picture" when writing to standard output.
            const QString name = IsStandardStream(a.output) ? QStringLiteral("picture") : QFileInfo(a.output).completeBaseName();
            encoded = EncodeBitPicture(bits, *BitFormatNamed(a.format, a.plain), name);
        }
        // The output is written only after encoding has succeeded. A failure is labelled with the
        // output's stream label.
        if (const QString why = WriteCommandOutput(a.output, encoded); !why.isEmpty())
            return report.fileFault(StreamLabel(a.output, true), why);
        return ExitDone;
    });
}

// A directory is refused with the system's EISDIR text, and an unopenable file with the open
// error, before any decoder runs.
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
    // The header size is checked only when the picture will be kept at its own size. QImageReader
    // reports an unknown size as -1 x -1; qAbs turns that into 1, so it passes here, and the check
    // after decoding catches it.
    if (!options.fit) {
        const QSize declared = QImageReader(path).size();
        if (qAbs(qint64(declared.width())) > MaxCommandSide || qAbs(qint64(declared.height())) > MaxCommandSide)
            return {{}, tooLarge};
    }
    // When fitting, the limit passed to LoadPicture is 1 << 30. Otherwise it is one more than
    // MaxCommandSide.
    const PictureLoad load = LoadPicture(path, options.fit ? (1 << 30) : int(MaxCommandSide) + 1);
    if (load.picture.isNull())
        return {{}, load.failure};
    // This check repeats the header check on the decoded sides, covering pictures whose header
    // gave no size.
    if (!options.fit && (load.picture.width() > MaxCommandSide || load.picture.height() > MaxCommandSide))
        return {{}, tooLarge};
    // The threshold, dither and fit are all applied by ConvertPicture; a successful result carries
    // an empty failure.
    return {ConvertPicture(load.picture, options), {}};
}
