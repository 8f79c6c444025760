#include "commands/listcommands.h"

#include "commands/optiontable.h"
#include "commands/transfercommands.h"
#include "dump/picturelist.h"
#include "fileio/filehandle.h"
#include "graph/layoutcodec.h"
#include "text/csource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <optional>

namespace {

// What an import looks for, in this order: every file the export writes.
const char *const ImportSuffixes[] = {"png", "bmp", "pbm", "xbm", "c", "h"};

void skipped(const CommandReport &report, const QString &name, const QString &why)
{
    report.note(QStringLiteral("%1: %2; skipped").arg(name, why));
}

// The dump's list as the commands read it; false (after a message) when
// there is none to act on. Problems of single pictures are told, and the
// pictures that could be read are acted on.
bool readList(const CommandReport &report, const QString &dump, PictureList &list, bool &partial)
{
    FileHandle file(dump, FileHandle::Mode::ReadExisting);
    if (!file.isOpen()) {
        report.fileFault(dump, file.failure());
        return false;
    }
    const FileHandle::Status status = file.status();
    const QString listPath = PictureListPath(dump);
    const PictureListReading reading
        = ReadPictureList(listPath, status.error ? std::nullopt : std::optional<std::int64_t>(status.size));
    switch (reading.status) {
    case PictureListReading::Status::Missing:
        report.fileFault(listPath, QStringLiteral("no picture list beside the dump"));
        return false;
    case PictureListReading::Status::Unreadable:
        report.fileFault(listPath, reading.problems.join(QStringLiteral("; ")));
        return false;
    case PictureListReading::Status::Partial:
    case PictureListReading::Status::Read:
        break;
    }
    for (const QString &problem : reading.problems)
        report.fileFault(listPath, problem);
    list = reading.list;
    partial = reading.keep();
    return true;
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

int RunListCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    return RunDeclared(CommandNamed(QStringLiteral("list")), args, out, err,
                       [&](const OptionValues &values, const CommandReport &report) {
        const QStringList &files = values.operands;
        if (files.size() != 1)
            return report.usage(files.isEmpty() ? QStringLiteral("the dump file is missing")
                                                : QStringLiteral("unexpected argument \"%1\"").arg(files[1]));
        PictureList list;
        bool partial = false;
        if (!readList(report, files[0], list, partial))
            return ExitFileFault;
        int code = partial ? ExitFileFault : ExitDone;
        for (const NamedPicture &p : list.pictures) {
            out << PictureListLine(p);
            // As export --all writes it by default, here to standard output so
            // that no file name is judged: what it refuses before reading the dump.
            if (const QString problem = ExportUsageProblem(exportWords(p, files[0], QStringLiteral("png"), QStringLiteral("-")));
                !problem.isEmpty()) {
                out << "\texport --all refuses it: " << problem;
                code = ExitFileFault;
            }
            out << '\n';
        }
        out.flush();
        return code;
    });
}

int RunExportAllCommand(const OptionValues &values, const CommandReport &report)
{
    if (const QString other = values.outside(*report.command().form(QStringLiteral("all"))); !other.isEmpty())
        return report.usage(QStringLiteral("unknown option %1 (with --all)").arg(other));
    const QStringList &files = values.operands;
    if (files.size() != 1)
        return report.usage(files.isEmpty() ? QStringLiteral("the dump file is missing")
                                            : QStringLiteral("unexpected argument \"%1\"").arg(files[1]));
    const QString output = values.value(QStringLiteral("-o"));
    if (output.isEmpty())
        return report.usage(QStringLiteral("-o DIR is missing"));
    const QString format = values.has(QStringLiteral("--format")) ? values.value(QStringLiteral("--format")) : QStringLiteral("png");

    const QString &dump = files[0];
    PictureList list;
    bool partial = false;
    if (!readList(report, dump, list, partial))
        return ExitFileFault;
    // The folder is made when missing, as a build script expects.
    if (!QDir().mkpath(output))
        return report.fileFault(output, QStringLiteral("cannot make the folder"));
    int code = partial ? ExitFileFault : ExitDone;
    for (const NamedPicture &p : list.pictures) {
        const QStringList words = exportWords(p, dump, format, QDir(output).filePath(p.name + u'.' + format));
        // What the single export would refuse is told as the picture's, not
        // as a usage error of words the user never typed.
        if (const QString problem = ExportUsageProblem(words); !problem.isEmpty()) {
            skipped(report, p.name, problem);
            code = ExitFileFault;
        } else if (RunExportCommand(words, report.out(), report.err()) != ExitDone) {
            code = ExitFileFault;
        }
    }
    return code;
}

int RunImportAllCommand(const OptionValues &values, const CommandReport &report, const FileSystemOps &fs)
{
    if (const QString other = values.outside(*report.command().form(QStringLiteral("all"))); !other.isEmpty())
        return report.usage(QStringLiteral("unknown option %1 (with --all)").arg(other));
    const QStringList &files = values.operands;
    if (files.size() != 2)
        return report.usage(files.size() < 2 ? QStringLiteral("import --all needs DIR and DUMP")
                                             : QStringLiteral("unexpected argument \"%1\"").arg(files[2]));
    const QString &folder = files[0];
    const QString &dump = files[1];
    if (!QFileInfo(folder).isDir())
        return report.fileFault(folder, QStringLiteral("not a folder"));
    PictureList list;
    bool partial = false;
    if (!readList(report, dump, list, partial))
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
            skipped(report, p.name, QStringLiteral("more than one file could be it: %1").arg(found.join(QStringLiteral(", "))));
            code = ExitFileFault;
            continue;
        }
        const bool cSource = found[0].endsWith(QLatin1String(".c")) || found[0].endsWith(QLatin1String(".h"));
        if (const std::optional<QString> why = sizeProblem(p, found[0], cSource)) {
            skipped(report, p.name, *why);
            code = ExitFileFault;
            continue;
        }
        if (RunImportCommand(importWords(p, found[0], dump, cSource), report.out(), report.err(), fs) != ExitDone)
            code = ExitFileFault;
    }
    return code;
}
