/*
 * Reads, checks and writes the JSON list of named pictures kept beside a dump at PictureListPath.
 * ReadPictureList looks at the file's kind and size, reads it whole and hands the bytes to
 * ParsePictureList. That checks the top fields and then reads each entry with readEntry and
 * readGlyphs, skipping a wrong entry with a problem line instead of refusing the whole list.
 * Fields it does not know are kept in unknown objects that PictureListJson writes back under the
 * known ones, so extra fields from a newer list survive a load and save. PictureExtent and
 * SetListedGlyphs keep entries within the dump.
 */
#include "dump/picturelist.h"

#include "fileio/filehandle.h"
#include "graph/layoutcodec.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <algorithm>
#include <limits>

namespace {

// The "format" value must equal this for a list to be read, and it is written on every save.
const QString FormatName = QStringLiteral("quillbit-pictures");
// A list of many thousand pictures is a few megabytes; more is no list.
constexpr qint64 MaxListBytes = qint64(64) << 20;
// A file name takes 255 bytes on common file systems; room is left for ".EXT".
constexpr qsizetype MaxNameBytes = 200;

// The known fields, removed from what is kept as unknown.
const char *const EntryFields[] = {"name", "start", "width", "height", "layout", "inverted", "glyphs"};
// A field that is read or written but missing here would stay in the unknown objects and be
// written back even after the entry stops setting it.
const char *const GlyphFields[] = {"width", "height", "count", "per_row", "stride", "first_char"};
const char *const TopFields[] = {"format", "version", "pictures"};

// The object is taken by value, so the caller's copy keeps every field.
template <std::size_t N> QJsonObject without(QJsonObject object, const char *const (&fields)[N])
{
    for (const char *field : fields)
        object.remove(QLatin1String(field));
    return object;
}

// A whole number of JSON from lo to hi; none for anything else.
std::optional<std::int64_t> wholeNumber(const QJsonValue &value, std::int64_t lo, std::int64_t hi)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger gives None for a number that is not a whole 64-bit value, so 2.5 is refused and
    // 3.0 gives 3; every lo used here is at least 0, so the sentinel never hides a wanted value.
    constexpr qint64 None = std::numeric_limits<qint64>::min();
    const qint64 n = value.toInteger(None);
    if (n == None || n < lo || n > hi)
        return std::nullopt;
    return n;
}

// Reads one field into `into`; the problem when it is there and wrong, or
// missing and required.
struct FieldReader {
    // Only the first problem is kept, so the message names the first wrong field in the order the
    // calls are made.
    const QJsonObject &object;
    QString problem;

    bool number(const char *field, std::int64_t lo, std::int64_t hi, std::int64_t &into, bool required = true)
    {
        const QJsonValue value = object.value(QLatin1String(field));
        if (value.isUndefined()) {
            if (required && problem.isEmpty())
                problem = QStringLiteral("\"%1\" is missing").arg(QLatin1String(field));
            // A missing optional field leaves into at its default and counts as read.
            return !required;
        }
        const std::optional<std::int64_t> n = wholeNumber(value, lo, hi);
        if (!n) {
            if (problem.isEmpty())
                problem = QStringLiteral("\"%1\" must be a whole number from %2 to %3").arg(QLatin1String(field)).arg(lo).arg(hi);
            return false;
        }
        into = *n;
        return true;
    }
};

// The glyph table of an entry; the problem when it cannot be read.
std::optional<GlyphTable> readGlyphs(const QJsonObject &object, QString &problem)
{
    FieldReader r{object, {}};
    // The defaults stand for absent optional fields: 16 a row, stride 0, and firstChar -1, which
    // the range check never allows, marking "none".
    std::int64_t width = 0, height = 0, count = 0, perRow = 16, stride = 0, firstChar = -1;
    r.number("width", 1, MaxListedSide, width);
    r.number("height", 1, MaxListedSide, height);
    r.number("count", 1, std::int64_t(1) << 32, count);
    r.number("per_row", 1, MaxListedSide, perRow, false);
    r.number("stride", 0, std::int64_t(1) << 32, stride, false);
    r.number("first_char", 0, 0x10FFFF, firstChar, false);
    // Every field is read before this check, so the problem is the first wrong one of all six.
    if (!r.problem.isEmpty()) {
        problem = QStringLiteral("glyphs: ") + r.problem;
        return std::nullopt;
    }
    GlyphTable table;
    table.width = int(width);
    table.height = int(height);
    table.count = count;
    table.perRow = int(perRow);
    table.stride = stride;
    // firstChar stays unset when the list has no "first_char".
    if (firstChar >= 0)
        table.firstChar = int(firstChar);
    return table;
}

// One entry of "pictures"; the problem when it cannot be read.
std::optional<NamedPicture> readEntry(const QJsonValue &value, QString &problem)
{
    if (!value.isObject()) {
        problem = QStringLiteral("not an object");
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    NamedPicture picture;
    const QJsonValue name = object.value(QLatin1String("name"));
    if (!name.isString()) {
        problem = QStringLiteral("\"name\" is missing or not text");
        return std::nullopt;
    }
    picture.name = name.toString();
    // A listed name obeys the same rule as a new name, so no entry can hold a name that could not
    // be a file name.
    if (const std::optional<QString> why = PictureNameProblem(picture.name)) {
        problem = *why;
        return std::nullopt;
    }
    FieldReader r{object, {}};
    std::int64_t width = 0, height = 0;
    // JSON numbers are exact up to 2^53; no dump reaches further.
    r.number("start", 0, std::int64_t(1) << 53, picture.start);
    r.number("width", 1, MaxListedSide, width);
    r.number("height", 1, MaxListedSide, height);
    if (!r.problem.isEmpty()) {
        problem = r.problem;
        return std::nullopt;
    }
    picture.width = int(width);
    picture.height = int(height);
    // A layout description; the five old names read as they always did.
    const QJsonValue layout = object.value(QLatin1String("layout"));
    if (!layout.isUndefined()) {
        if (!layout.isString()) {
            problem = QStringLiteral("\"layout\" must be a layout's description, such as pages or st7920");
            return std::nullopt;
        }
        const LayoutParse parse = ParseLayoutDescription(layout.toString());
        if (!parse.description) {
            problem = QStringLiteral("\"layout\": ") + parse.error;
            return std::nullopt;
        }
        picture.layout = *parse.description;
    }
    const QJsonValue inverted = object.value(QLatin1String("inverted"));
    if (!inverted.isUndefined()) {
        if (!inverted.isBool()) {
            problem = QStringLiteral("\"inverted\" must be true or false");
            return std::nullopt;
        }
        // Either source can invert: a layout whose description already inverts stays inverted even
        // with "inverted": false.
        picture.layout.invert = picture.layout.invert || inverted.toBool();
    }
    const QJsonValue glyphs = object.value(QLatin1String("glyphs"));
    if (!glyphs.isUndefined()) {
        if (!glyphs.isObject()) {
            problem = QStringLiteral("\"glyphs\" must be an object");
            return std::nullopt;
        }
        // readGlyphs writes its problem into the same string, prefixed with "glyphs: ".
        picture.glyphs = readGlyphs(glyphs.toObject(), problem);
        if (!picture.glyphs)
            return std::nullopt;
        // The glyph object's own unknown fields are kept apart, to be written back inside
        // "glyphs".
        picture.glyphsUnknown = without(glyphs.toObject(), GlyphFields);
        // A table's width and height are one glyph's, as the window lists
        // it. Older lists gave the sheet's: whole glyph cells across and
        // down, which one glyph's size is only when the sheet is one cell.
        // Either reads as the glyph's; any other size is neither.
        const GlyphTable &g = *picture.glyphs;
        if (picture.width % g.width != 0 || picture.height % g.height != 0) {
            problem = QStringLiteral("%1 x %2 is neither the glyph's size, %3 x %4, nor a sheet of whole glyphs")
                          .arg(picture.width)
                          .arg(picture.height)
                          .arg(g.width)
                          .arg(g.height);
            return std::nullopt;
        }
        // With 8 x 8 glyphs, 128 x 64 passes and becomes 8 x 8, while 12 x 8 was refused above
        // because 12 % 8 is 4.
        picture.width = g.width;
        picture.height = g.height;
    }
    // Every entry field outside EntryFields is kept to be written back.
    picture.unknown = without(object, EntryFields);
    return picture;
}

PictureListReading unreadable(const QString &problem)
{
    PictureListReading reading;
    reading.status = PictureListReading::Status::Unreadable;
    reading.problems << problem;
    return reading;
}

// "picture 3 "logo"" as a message names an entry; control characters
// show as a replacement mark.
QString entryLabel(const QJsonValue &entry, qsizetype index)
{
    // A non-object entry gives an empty object here, so it is labelled by number alone.
    const QJsonValue name = entry.toObject().value(QLatin1String("name"));
    if (!name.isString())
        return QStringLiteral("picture %1").arg(index + 1);
    QString shown = name.toString();
    for (QChar &c : shown)
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    return QStringLiteral("picture %1 \"%2\"").arg(index + 1).arg(shown);
}

QString hexOf(std::int64_t v)
{
    // For example, 255 shows as 0xFF.
    return QStringLiteral("0x") + QString::number(v, 16).toUpper();
}

} // namespace

std::int64_t PictureExtent(const NamedPicture &picture)
{
    // The last glyph starts at (count - 1) * step, so 96 glyphs of 8 bytes with stride 0 reach 95
    // * 8 + 8 = 768 bytes, and with stride 16 reach 1528; the larger of that and the picture's own
    // size counts.
    const std::int64_t own = DescribedByteCount(picture.layout, picture.width, picture.height);
    if (!picture.glyphs)
        return own;
    const GlyphTable &g = *picture.glyphs;
    const std::int64_t glyph = DescribedByteCount(picture.layout, g.width, g.height);
    const std::int64_t step = g.stride > 0 ? g.stride : glyph;
    // Counts and strides are below 2^33 and glyphs below 2^21 bytes: no overflow.
    return std::max(own, (g.count - 1) * step + glyph);
}

std::optional<QString> SetListedGlyphs(NamedPicture &picture, const GlyphTable &table, std::int64_t start,
                                       std::int64_t dumpSize)
{
    // These limits match what readGlyphs accepts, so a table set here can be read back from the
    // list.
    if (table.width > MaxListedSide || table.height > MaxListedSide || table.perRow > MaxListedSide)
        return QStringLiteral("a listed glyph table has glyphs of at most %1 x %1 pixels and at most %1 a row")
            .arg(MaxListedSide);
    GlyphTable t = table;
    const std::int64_t fit = GlyphsThatFit(t, picture.layout, start, dumpSize);
    // A count of zero or less asks for as many glyphs as fit.
    if (t.count <= 0)
        t.count = fit;
    // Still no glyph when even one does not fit.
    if (t.count <= 0)
        return QStringLiteral("no whole glyph of %1 x %2 lies between 0x%3 and the end of the dump")
            .arg(t.width)
            .arg(t.height)
            .arg(QString::number(start, 16).toUpper());
    // A count that was given is refused when more glyphs are asked for than fit, rather than cut
    // down.
    if (t.count > fit)
        return QStringLiteral("the table of %1 glyphs runs past the end of the dump; from 0x%2 it holds %3 of them")
            .arg(t.count)
            .arg(QString::number(start, 16).toUpper())
            .arg(fit);
    // What the list file reads back (readGlyphs).
    if (t.count > (std::int64_t(1) << 32) || t.stride > (std::int64_t(1) << 32))
        return QStringLiteral("a listed glyph table holds at most %1 glyphs, at most %1 bytes apart; give Count")
            .arg(std::int64_t(1) << 32);
    // The picture is changed only after every check passed, so a refusal leaves it as it was.
    picture.start = start;
    picture.width = t.width;
    picture.height = t.height;
    picture.glyphs = t;
    return std::nullopt;
}

QString PictureListPath(const QString &dumpPath)
{
    // The list sits beside the dump under the dump's own name plus this suffix.
    return dumpPath + QStringLiteral(".quillbit");
}

std::optional<QString> PictureNameProblem(QStringView name)
{
    if (name.isEmpty())
        return QStringLiteral("a name cannot be empty");
    // These two names would name a folder if used as a file name.
    if (name == u"." || name == u"..")
        return QStringLiteral("\"%1\" cannot be a name: it names a folder").arg(name);
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\')
            return QStringLiteral("\"%1\" cannot be a name: it holds a path separator (%2)").arg(name).arg(c);
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("a name cannot hold a control character (U+%1)")
                .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
    }
    // Counted in UTF-8 bytes: 100 two-byte characters make 200 and pass, and 101 make 202 and
    // fail.
    if (name.toUtf8().size() > MaxNameBytes)
        return QStringLiteral("a name can have at most %1 bytes as UTF-8, to be a file name").arg(MaxNameBytes);
    return std::nullopt;
}

std::optional<std::size_t> FindPicture(const PictureList &list, QStringView name)
{
    // The first exact, case-sensitive match wins.
    for (std::size_t i = 0; i < list.pictures.size(); ++i)
        if (list.pictures[i].name == name)
            return i;
    return std::nullopt;
}

PictureListReading ParsePictureList(const QByteArray &json, std::optional<std::int64_t> dumpSize)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // fromJson gives a null document on a parse error, with the byte offset in error.
    if (document.isNull())
        return unreadable(QStringLiteral("not JSON: %1 at byte %2").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        return unreadable(QStringLiteral("not a picture list: the JSON is not an object"));
    const QJsonObject root = document.object();
    // A missing or non-text "format" reads as an empty string and fails here.
    if (root.value(QLatin1String("format")).toString() != FormatName)
        return unreadable(QStringLiteral("not a picture list: \"format\" is not \"%1\"").arg(FormatName));
    // A version above PictureListVersion is still read, with a warning below.
    const std::optional<std::int64_t> version
        = wholeNumber(root.value(QLatin1String("version")), 1, std::numeric_limits<int>::max());
    if (!version)
        return unreadable(QStringLiteral("\"version\" is missing or not a whole number from 1 on"));
    const QJsonValue pictures = root.value(QLatin1String("pictures"));
    if (!pictures.isArray())
        return unreadable(QStringLiteral("\"pictures\" is missing or not a list"));

    PictureListReading reading;
    reading.status = PictureListReading::Status::Read;
    if (*version > PictureListVersion)
        reading.problems << QStringLiteral("written by a newer version of the list (%1; this one reads %2): only the "
                                           "fields this version knows are shown")
                                .arg(*version)
                                .arg(PictureListVersion);
    const QJsonArray entries = pictures.toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QString problem;
        std::optional<NamedPicture> picture = readEntry(entries[i], problem);
        // A duplicate name keeps the earlier entry. The room left is dumpSize minus the start, or
        // 0 when the start is past the end: with a dump of 1000 bytes, start 900 and extent 200,
        // only 100 are left, so the entry is skipped.
        if (picture && FindPicture(reading.list, picture->name))
            problem = QStringLiteral("the name is taken by an earlier picture");
        else if (picture && dumpSize && PictureExtent(*picture) > *dumpSize - std::min(picture->start, *dumpSize))
            problem = QStringLiteral("reaches past the end of the dump (%1 bytes from %2; the dump has %3)")
                          .arg(PictureExtent(*picture))
                          .arg(hexOf(picture->start))
                          .arg(*dumpSize);
        // One bad entry does not stop the rest from being read.
        if (!problem.isEmpty()) {
            reading.problems << QStringLiteral("%1: %2; skipped").arg(entryLabel(entries[i], i), problem);
            continue;
        }
        reading.list.pictures.push_back(std::move(*picture));
    }
    // Top-level fields outside TopFields are kept to be written back.
    reading.list.unknown = without(root, TopFields);
    // Any problem, the newer-version note included, makes the reading Partial.
    if (!reading.problems.isEmpty())
        reading.status = PictureListReading::Status::Partial;
    return reading;
}

PictureListReading ReadPictureList(const QString &listPath, std::optional<std::int64_t> dumpSize)
{
    const QFileInfo info(listPath);
    // A missing file gives an empty reading, while a dangling link goes on to the open below.
    if (!info.exists() && !info.isSymLink())
        return {};
    if (info.isDir())
        return unreadable(QStringLiteral("it is a folder"));
    // Opened without waiting and looked at before reading: a FIFO put there
    // would hold the start of the window until something wrote into it.
    const FileHandle file(listPath, FileHandle::Mode::Peek);
    if (!file.isOpen())
        return unreadable(file.failure());
    const FileHandle::Status status = file.status();
    const mode_t kind = status.info.st_mode & S_IFMT;
    if (kind == S_IFIFO)
        return unreadable(QStringLiteral("it is a FIFO (named pipe), not a file"));
    if (kind == S_IFCHR || kind == S_IFBLK)
        return unreadable(QStringLiteral("it is a device, not a file"));
    if (status.error)
        return unreadable(SystemErrorText(status.error));
    if (kind != S_IFREG)
        return unreadable(QStringLiteral("it is not a regular file"));
    // The size is capped before the buffer is allocated from it.
    if (status.size > MaxListBytes)
        return unreadable(QStringLiteral("larger than %1 MiB: no picture list").arg(MaxListBytes >> 20));
    QByteArray json(qsizetype(status.size), Qt::Uninitialized);
    const FileHandle::Read read = file.readAt(0, status.size, json.data());
    if (read.error)
        return unreadable(SystemErrorText(read.error));
    // Only the bytes the file actually held are parsed.
    json.truncate(qsizetype(read.held));
    return ParsePictureList(json, dumpSize);
}

QByteArray PictureListJson(const PictureList &list)
{
    QJsonArray entries;
    for (const NamedPicture &p : list.pictures) {
        // Starting from the unknown fields lets each known field overwrite any field of the same
        // name.
        QJsonObject entry = p.unknown;
        entry.insert(QStringLiteral("name"), p.name);
        entry.insert(QStringLiteral("start"), qint64(p.start));
        entry.insert(QStringLiteral("width"), p.width);
        entry.insert(QStringLiteral("height"), p.height);
        // Ink stays in "inverted", as the old names had it: a list of the
        // five old layouts reads as before in any version.
        LayoutDescription plain = p.layout;
        plain.invert = false;
        entry.insert(QStringLiteral("layout"), LayoutDescriptionText(plain));
        entry.insert(QStringLiteral("inverted"), p.layout.invert);
        if (p.glyphs) {
            QJsonObject glyphs = p.glyphsUnknown;
            glyphs.insert(QStringLiteral("width"), p.glyphs->width);
            glyphs.insert(QStringLiteral("height"), p.glyphs->height);
            // Count and stride are written as 64-bit numbers, since they may pass the range of
            // int.
            glyphs.insert(QStringLiteral("count"), qint64(p.glyphs->count));
            glyphs.insert(QStringLiteral("per_row"), p.glyphs->perRow);
            glyphs.insert(QStringLiteral("stride"), qint64(p.glyphs->stride));
            // first_char is written only when set, matching the optional field readGlyphs reads.
            if (p.glyphs->firstChar)
                glyphs.insert(QStringLiteral("first_char"), *p.glyphs->firstChar);
            entry.insert(QStringLiteral("glyphs"), glyphs);
        }
        entries.append(entry);
    }
    QJsonObject root = list.unknown;
    root.insert(QStringLiteral("format"), FormatName);
    // The version written is always this one, even for a list read from a newer version.
    root.insert(QStringLiteral("version"), PictureListVersion);
    root.insert(QStringLiteral("pictures"), entries);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QString WritePictureList(const QString &listPath, const PictureList &list, const FileSystemOps &fs)
{
    // Returns what ReplaceFileContents reports.
    return ReplaceFileContents(listPath, PictureListJson(list), fs);
}

QString PictureListLine(const NamedPicture &p)
{
    // "-" fills the column when there is no glyph table.
    QString glyphs = QStringLiteral("-");
    if (p.glyphs) {
        const GlyphTable &g = *p.glyphs;
        glyphs = QStringLiteral("glyphs %1 x %2, %3 of them, %4 a row, stride %5")
                     .arg(g.width)
                     .arg(g.height)
                     .arg(g.count)
                     .arg(g.perRow)
                     .arg(g.stride);
        if (g.firstChar)
            glyphs += QStringLiteral(", first character %1").arg(*g.firstChar);
    }
    // The columns are tab-separated: name, hex start, size, layout, then glyphs.
    return QStringLiteral("%1\t%2\t%3 x %4\t%5\t%6")
        .arg(p.name, hexOf(p.start))
        .arg(p.width)
        .arg(p.height)
        .arg(LayoutCommentText(p.layout), glyphs);
}
