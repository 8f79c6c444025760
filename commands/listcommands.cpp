#include "commands/listcommands.h"

#include "commands/transfercommands.h"
#include "fileio/filehandle.h"
#include "dump/picturelist.h"
#include "graph/layoutcodec.h"
#include "text/csource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <optional>

namespace {

const QString AllOption = QStringLiteral("--all");
// What an import looks for, in this order: every file the export writes.
const char *const ImportSuffixes[] = {"png", "bmp", "pbm", "xbm", "c", "h"};

int usageError(QTextStream &err, const QString &command, const QString &problem)
{
    err << "quillbit " << command << ": " << problem << '\n' << ListCommandsUsage();
    err.flush();
    return ExitUsage;
}

void skipped(QTextStream &err, const QString &command, const QString &name, const QString &why)
{
    err << "quillbit " << command << ": " << name << ": " << why << "; skipped\n";
    err.flush();
}

// The dump's list as the commands read it; false (after a message) when
// there is none to act on. Problems of single pictures are told, and the
// pictures that could be read are acted on.
bool readList(QTextStream &err, const QString &command, const QString &dump, PictureList &list, bool &partial)
{
    FileHandle file(dump, FileHandle::Mode::ReadExisting);
    if (!file.isOpen()) {
        err << "quillbit " << command << ": " << QDir::toNativeSeparators(dump) << ": " << file.failure() << '\n';
        err.flush();
        return false;
    }
    const FileHandle::Status status = file.status();
    const QString listPath = PictureListPath(dump);
    const PictureListReading reading
        = ReadPictureList(listPath, status.error ? std::nullopt : std::optional<std::int64_t>(status.size));
    const QString shown = QDir::toNativeSeparators(listPath);
    switch (reading.status) {
    case PictureListReading::Status::Missing:
        err << "quillbit " << command << ": " << shown << ": no picture list beside the dump\n";
        err.flush();
        return false;
    case PictureListReading::Status::Unreadable:
        err << "quillbit " << command << ": " << shown << ": " << reading.problems.join(QStringLiteral("; ")) << '\n';
        err.flush();
        return false;
    case PictureListReading::Status::Partial:
    case PictureListReading::Status::Read:
        break;
    }
    for (const QString &problem : reading.problems)
        err << "quillbit " << command << ": " << shown << ": " << problem << '\n';
    err.flush();
    list = reading.list;
    partial = reading.keep();
    return true;
}

// The options before "--" and the other words, in order.
struct Words {
    QStringList files;
    QString output;
    QString format;
    bool all = false;
    bool help = false;
    QString problem;
};

Words readWords(const QStringList &args, bool exporting)
{
    Words w;
    bool ended = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (ended || !arg.startsWith(u'-') || arg == QLatin1String("-")) {
            w.files << arg;
        } else if (arg == QLatin1String("--")) {
            ended = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            w.help = true;
            return w;
        } else if (arg == AllOption) {
            w.all = true;
        } else if (exporting && (arg == QLatin1String("-o") || arg.startsWith(QLatin1String("-o="))
                                 || arg == QLatin1String("--format") || arg.startsWith(QLatin1String("--format=")))) {
            const bool output = arg.startsWith(QLatin1String("-o"));
            const qsizetype equals = arg.indexOf(u'=');
            QString value;
            if (equals >= 0)
                value = arg.mid(equals + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                w.problem = QStringLiteral("%1 needs a value").arg(arg);
            QString &into = output ? w.output : w.format;
            if (w.problem.isEmpty() && !into.isEmpty())
                w.problem = QStringLiteral("%1 is given twice").arg(output ? QStringLiteral("-o") : QStringLiteral("--format"));
            into = value;
        } else {
            w.problem = QStringLiteral("unknown option %1 (with --all)").arg(arg.section(u'=', 0, 0));
        }
        if (!w.problem.isEmpty())
            return w;
    }
    return w;
}

// A command ends on its words alone when they ask for help (the usage on
// `out`) or hold a problem (the problem and the usage on `err`); none when
// it goes on.
std::optional<int> endedByWords(const Words &w, const QString &command, QTextStream &out, QTextStream &err)
{
    if (w.help) {
        out << ListCommandsUsage();
        out.flush();
        return ExitDone;
    }
    if (!w.problem.isEmpty())
        return usageError(err, command, w.problem);
    return std::nullopt;
}

// The glyph table's options, as the single commands take them.
// The character of glyph 0 names glyphs in C output only.
QStringList glyphWords(const GlyphTable &g, bool withFirstChar)
{
    QStringList words{QStringLiteral("--glyph"), QStringLiteral("%1x%2").arg(g.width).arg(g.height),
                      QStringLiteral("--count"), QString::number(g.count), QStringLiteral("--per-row"),
                      QString::number(g.perRow)};
    if (g.stride > 0)
        words << QStringLiteral("--stride") << QString::number(g.stride);
    if (withFirstChar && g.firstChar)
        words << QStringLiteral("--first-char") << QString::number(*g.firstChar);
    return words;
}

// The single export's words for one listed picture: a glyph table as its
// sheet (or C source one glyph a line), any other as its picture.
// A listed layout for --layout; its ink goes as --invert.
QString plainLayoutText(LayoutDescription layout)
{
    layout.invert = false;
    return LayoutDescriptionText(layout);
}

QStringList exportWords(const NamedPicture &p, const QString &dump, const QString &format, const QString &output)
{
    QStringList words{QStringLiteral("--start"), QString::number(p.start)};
    if (p.glyphs)
        words << glyphWords(*p.glyphs, format == QLatin1String("c"));
    else
        words << QStringLiteral("--width") << QString::number(p.width) << QStringLiteral("--height")
              << QString::number(p.height);
    words << QStringLiteral("--layout") << plainLayoutText(p.layout);
    if (p.layout.invert)
        words << QStringLiteral("--invert");
    words << QStringLiteral("--format") << format << QStringLiteral("-o") << output << QStringLiteral("--") << dump;
    return words;
}

// The single import's words for one listed picture: a C source takes its
// bytes as they are, with no layout; a glyph table's sheet goes back glyph
// by glyph.
QStringList importWords(const NamedPicture &p, const QString &file, const QString &dump, bool cSource)
{
    QStringList words{QStringLiteral("--start"), QString::number(p.start)};
    if (!cSource) {
        if (p.glyphs)
            words << glyphWords(*p.glyphs, false);
        words << QStringLiteral("--layout") << plainLayoutText(p.layout);
        if (p.layout.invert)
            words << QStringLiteral("--invert");
    }
    words << QStringLiteral("--") << file << dump;
    return words;
}

// Why the file cannot be this picture's: another size than the list gives
// (it would write bytes beyond the picture's). None when it can, or when
// the single import will say what is wrong with it.
std::optional<QString> sizeProblem(const NamedPicture &p, const QString &file, bool cSource)
{
    if (cSource) {
        QFile source(file);
        if (!source.open(QIODevice::ReadOnly))
            return std::nullopt;
        const CSourcePick pick = PickCArray(QString::fromUtf8(source.readAll()), {});
        if (pick.outcome != CSourcePick::Outcome::Read)
            return std::nullopt;
        const std::int64_t own = DescribedByteCount(p.layout, p.width, p.height);
        // A table's C source holds each glyph with the bytes up to the next.
        const std::int64_t most = p.glyphs ? p.glyphs->count * std::max(p.glyphs->stride,
                                                                        DescribedByteCount(p.layout, p.glyphs->width,
                                                                                        p.glyphs->height))
                                           : own;
        if (p.glyphs ? pick.bytes.size() > most : pick.bytes.size() != own)
            return QStringLiteral("%1 holds %2 bytes, the picture takes %3%4")
                .arg(QDir::toNativeSeparators(file))
                .arg(pick.bytes.size())
                .arg(p.glyphs ? QStringLiteral("at most ") : QString())
                .arg(most);
        return std::nullopt;
    }
    // A glyph sheet is judged by the glyph import, which knows its cells.
    if (p.glyphs)
        return std::nullopt;
    const QSize size = QImageReader(file).size();
    if (size.isValid() && (size.width() != p.width || size.height() != p.height))
        return QStringLiteral("%1 is %2 x %3 pixels, the list says %4 x %5")
            .arg(QDir::toNativeSeparators(file))
            .arg(size.width())
            .arg(size.height())
            .arg(p.width)
            .arg(p.height);
    return std::nullopt;
}

} // namespace

bool AsksForAllPictures(const QStringList &args)
{
    for (const QString &arg : args) {
        if (arg == QLatin1String("--"))
            return false;
        if (arg == AllOption)
            return true;
    }
    return false;
}

QString ListCommandsUsage()
{
    return QStringLiteral("Picture lists (DUMP.quillbit, kept beside the dump):\n"
                          "  quillbit list DUMP\n"
                          "  quillbit export DUMP --all -o DIR [--format png|bmp|pbm|xbm|c]\n"
                          "  quillbit import --all DIR DUMP\n"
                          "list prints a line per picture: name, start, size, layout, glyphs.\n"
                          "export --all writes every picture as DIR/NAME.EXT (png by default);\n"
                          "import --all writes back every DIR/NAME.EXT there is, each as the single\n"
                          "import does. A picture that cannot be taken is skipped with a message.\n");
}

int RunListCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString command = QStringLiteral("list");
    Words w = readWords(args, false);
    if (w.all)
        w.problem = QStringLiteral("unknown option --all");
    if (const std::optional<int> code = endedByWords(w, command, out, err))
        return *code;
    if (w.files.size() != 1)
        return usageError(err, command, w.files.isEmpty() ? QStringLiteral("the dump file is missing")
                                                          : QStringLiteral("unexpected argument \"%1\"").arg(w.files[1]));
    PictureList list;
    bool partial = false;
    if (!readList(err, command, w.files[0], list, partial))
        return ExitFileFault;
    for (const NamedPicture &p : list.pictures)
        out << PictureListLine(p) << '\n';
    out.flush();
    return partial ? ExitFileFault : ExitDone;
}

int RunExportAllCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString command = QStringLiteral("export");
    Words w = readWords(args, true);
    if (const std::optional<int> code = endedByWords(w, command, out, err))
        return *code;
    if (w.files.size() != 1)
        return usageError(err, command, w.files.isEmpty() ? QStringLiteral("the dump file is missing")
                                                          : QStringLiteral("unexpected argument \"%1\"").arg(w.files[1]));
    if (w.output.isEmpty())
        return usageError(err, command, QStringLiteral("-o DIR is missing"));
    if (w.format.isEmpty())
        w.format = QStringLiteral("png");
    if (!IsOutputFormatName(w.format))
        return usageError(err, command, QStringLiteral("unknown format \"%1\" (png, bmp, pbm, xbm, c)").arg(w.format));

    const QString &dump = w.files[0];
    PictureList list;
    bool partial = false;
    if (!readList(err, command, dump, list, partial))
        return ExitFileFault;
    // The folder is made when missing, as a build script expects.
    if (!QDir().mkpath(w.output)) {
        err << "quillbit " << command << ": " << QDir::toNativeSeparators(w.output) << ": cannot make the folder\n";
        err.flush();
        return ExitFileFault;
    }
    int code = partial ? ExitFileFault : ExitDone;
    for (const NamedPicture &p : list.pictures) {
        const QString file = QDir(w.output).filePath(p.name + u'.' + w.format);
        const int one = RunExportCommand(exportWords(p, dump, w.format, file), out, err);
        if (one != ExitDone)
            code = ExitFileFault;
    }
    return code;
}

int RunImportAllCommand(const QStringList &args, QTextStream &out, QTextStream &err, const FileSystemOps &fs)
{
    const QString command = QStringLiteral("import");
    const Words w = readWords(args, false);
    if (const std::optional<int> code = endedByWords(w, command, out, err))
        return *code;
    if (w.files.size() != 2)
        return usageError(err, command, w.files.size() < 2 ? QStringLiteral("import --all needs DIR and DUMP")
                                                            : QStringLiteral("unexpected argument \"%1\"").arg(w.files[2]));
    const QString &folder = w.files[0];
    const QString &dump = w.files[1];
    if (!QFileInfo(folder).isDir()) {
        err << "quillbit " << command << ": " << QDir::toNativeSeparators(folder) << ": not a folder\n";
        err.flush();
        return ExitFileFault;
    }
    PictureList list;
    bool partial = false;
    if (!readList(err, command, dump, list, partial))
        return ExitFileFault;
    int code = partial ? ExitFileFault : ExitDone;
    for (const NamedPicture &p : list.pictures) {
        QStringList found;
        for (const char *suffix : ImportSuffixes) {
            const QString file = QDir(folder).filePath(p.name + u'.' + QLatin1String(suffix));
            if (QFileInfo::exists(file))
                found << file;
        }
        if (found.isEmpty())
            continue; // not exported, or not wanted back: left as it is
        if (found.size() > 1) {
            skipped(err, command, p.name, QStringLiteral("more than one file could be it: %1").arg(found.join(QStringLiteral(", "))));
            code = ExitFileFault;
            continue;
        }
        const bool cSource = found[0].endsWith(QLatin1String(".c")) || found[0].endsWith(QLatin1String(".h"));
        if (const std::optional<QString> why = sizeProblem(p, found[0], cSource)) {
            skipped(err, command, p.name, *why);
            code = ExitFileFault;
            continue;
        }
        if (RunImportCommand(importWords(p, found[0], dump, cSource), out, err, fs) != ExitDone)
            code = ExitFileFault;
    }
    return code;
}
