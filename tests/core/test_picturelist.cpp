/*
 * These tests cover the picture list kept beside a dump. ParsePictureList and ReadPictureList turn
 * the list's JSON into a PictureListReading. That reading holds a status, the problems found and
 * whatever pictures could still be read. WritePictureList and PictureListJson write a list back
 * without dropping fields they do not know. PictureBook opens a dump, loads the list at
 * PictureListPath, reports each problem once through its told signal, and writes the list after
 * every change unless it holds it for the session only. The local helpers build NamedPicture
 * values and collect told messages, and every file lives in a QTemporaryDir.
 */
#include "document/picturebook.h"
#include "dump/picturelist.h"
#include "support/failingfs.h"
#include "support/fifo.h"
#include "support/files.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Builds a NamedPicture whose layout is stored as the description of the given Layout, Pages when
// none is given. Every other field is left at its default, so no glyph table is set.
NamedPicture picture(const char *name, std::int64_t start, int width, int height, Layout layout = Layout::Pages)
{
    NamedPicture p;
    p.name = QString::fromUtf8(name);
    p.start = start;
    p.width = width;
    p.height = height;
    p.layout = DescriptionOf(layout);
    return p;
}

// The messages a book tells.
QStringList &listenTo(PictureBook &book, QStringList &told)
{
    // The lambda keeps a reference to `told`, so the list has to outlive every signal the book
    // sends. The same list is returned so the call can sit inside an expression.
    QObject::connect(&book, &PictureBook::told, [&told](const QString &m) { told << m; });
    return told;
}

// A list read and written again keeps the fields it understands and also leaves unknown keys in
// the file, at the top level, in an entry and inside "glyphs".
TEST(PictureListFile, RoundTripKeepsEveryFieldItDoesNotKnow)
{
    const QByteArray json = R"({
        "format": "quillbit-pictures", "version": 1, "tool": {"by": "someone"},
        "pictures": [
            {"name": "logo", "start": 43013, "width": 96, "height": 32, "layout": "pages", "inverted": false,
             "note": "boot screen", "colour": [1, 2]},
            {"name": "font 5x8", "start": 4096, "width": 80, "height": 128, "layout": "rows-lsb", "inverted": true,
             "glyphs": {"width": 5, "height": 8, "count": 256, "per_row": 16, "stride": 5, "first_char": 32,
                        "kerning": false}},
            {"name": "späť", "start": 0, "width": 1, "height": 1}
        ]})";
    // The dump size of 65536 is the bound that every start and extent is checked against.
    const PictureListReading first = ParsePictureList(json, 65536);
    ASSERT_EQ(first.status, PictureListReading::Status::Read) << first.problems.join(u'\n').toStdString();
    ASSERT_EQ(first.list.pictures.size(), 3u);
    const NamedPicture &font = first.list.pictures[1];
    // "rows-lsb" together with "inverted": true reads as the RowsLsb description with its ink
    // inverted.
    EXPECT_EQ(font.layout, DescriptionOf(Layout::RowsLsb, true));
    // The entry gives 80 x 128. That is 16 glyphs of 5 a row, and 256 / 16 = 16 rows of 8, so it
    // is a whole sheet and is reduced to one glyph's 5 x 8.
    ASSERT_TRUE(font.glyphs);
    EXPECT_EQ(*font.glyphs, (GlyphTable{5, 8, 256, 16, 5, 32}));
    // The sheet's size of an older list reads as the glyph's.
    EXPECT_EQ(QSize(font.width, font.height), QSize(5, 8));
    // Missing layout and inverted read as the defaults.
    EXPECT_EQ(first.list.pictures[2].layout, LayoutDescription{});

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dump.fls.quillbit"));
    // WritePictureList reports success with an empty string and failure with a message.
    ASSERT_EQ(WritePictureList(path, first.list), QString());
    const PictureListReading second = ReadPictureList(path, 65536);
    ASSERT_EQ(second.status, PictureListReading::Status::Read);
    // Equality after the write and the read means nothing the parser kept was lost on the way to
    // disk.
    EXPECT_EQ(second.list, first.list);

    // The unknown fields are in the file itself, where another tool reads them.
    const QJsonObject root = QJsonDocument::fromJson(contents(path)).object();
    EXPECT_EQ(root.value(QStringLiteral("tool")).toObject().value(QStringLiteral("by")).toString(), QStringLiteral("someone"));
    const QJsonObject logo = root.value(QStringLiteral("pictures"))[0].toObject();
    EXPECT_EQ(logo.value(QStringLiteral("note")).toString(), QStringLiteral("boot screen"));
    EXPECT_EQ(logo.value(QStringLiteral("colour"))[1].toInt(), 2);
    // With toBool(true), a dropped "kerning" would read as true, so only a kept false passes.
    EXPECT_EQ(root.value(QStringLiteral("pictures"))[1][QStringLiteral("glyphs")][QStringLiteral("kerning")].toBool(true), false);
    // The written version stays at 1, the version that was read.
    EXPECT_EQ(root.value(QStringLiteral("version")).toInt(), 1);
}

// Each row is one fault in a list file. A fault in the whole file gives Unreadable with no
// pictures. A fault in one entry gives Partial and keeps the entries that are sound.
TEST(PictureListFile, EveryBadFileIsReportedAndKept)
{
    using Status = PictureListReading::Status;
    // `head` leaves the pictures array open, and each row appends its entries and the closing
    // "]}".
    const QByteArray head = R"({"format": "quillbit-pictures", "version": 1, "pictures": [)";
    const QByteArray good = R"({"name": "ok", "start": 0, "width": 8, "height": 8})";
    struct Row {
        const char *name;
        QByteArray json;
        Status status;
        const char *problem; // a part of the one problem
        std::size_t pictures; // read besides
    };
    // Every row is parsed against a 64-byte dump. "far" starts at 1000, and 200 glyphs cannot fit
    // in 64 bytes, so both reach past the end. A newer version still reads the good entry, but as
    // Partial.
    const Row rows[] = {
        {"not JSON", "{\"format\": ", Status::Unreadable, "not JSON", 0},
        {"empty file", "", Status::Unreadable, "not JSON", 0},
        {"an array", "[]", Status::Unreadable, "not an object", 0},
        {"another format", R"({"format": "tiles", "version": 1, "pictures": []})", Status::Unreadable, "\"format\"", 0},
        {"no version", R"({"format": "quillbit-pictures", "pictures": []})", Status::Unreadable, "\"version\"", 0},
        {"version zero", R"({"format": "quillbit-pictures", "version": 0, "pictures": []})", Status::Unreadable, "\"version\"", 0},
        {"no pictures", R"({"format": "quillbit-pictures", "version": 1})", Status::Unreadable, "\"pictures\"", 0},
        {"a newer version", R"({"format": "quillbit-pictures", "version": 2, "pictures": [)" + good + "]}",
         Status::Partial, "newer version of the list (2", 1},
        {"past the end of the dump", head + good + R"(, {"name": "far", "start": 1000, "width": 8, "height": 8}]})",
         Status::Partial, "picture 2 \"far\": reaches past the end", 1},
        {"glyphs past the end", head + good + R"(, {"name": "font", "start": 0, "width": 8, "height": 8,
          "glyphs": {"width": 8, "height": 8, "count": 200}}]})", Status::Partial, "\"font\": reaches past the end", 1},
        {"a slash", head + good + R"(, {"name": "a/b", "start": 0, "width": 8, "height": 8}]})", Status::Partial, "path separator", 1},
        {"a backslash", head + good + R"(, {"name": "a\\b", "start": 0, "width": 8, "height": 8}]})", Status::Partial, "path separator", 1},
        {"dot dot", head + good + R"(, {"name": "..", "start": 0, "width": 8, "height": 8}]})", Status::Partial, "folder", 1},
        {"empty name", head + good + R"(, {"name": "", "start": 0, "width": 8, "height": 8}]})", Status::Partial, "empty", 1},
        {"a control character", head + good + R"(, {"name": "a\tb", "start": 0, "width": 8, "height": 8}]})", Status::Partial, "U+0009", 1},
        {"a taken name", head + good + "," + good + "]}", Status::Partial, "picture 2 \"ok\": the name is taken", 1},
        {"no name", head + good + R"(, {"start": 0, "width": 8, "height": 8}]})", Status::Partial, "picture 2: \"name\"", 1},
        {"a width of 0", head + R"({"name": "w", "start": 0, "width": 0, "height": 8}]})", Status::Partial, "\"width\"", 0},
        {"a fractional start", head + R"({"name": "s", "start": 1.5, "width": 8, "height": 8}]})", Status::Partial, "\"start\"", 0},
        {"a negative start", head + R"({"name": "s", "start": -1, "width": 8, "height": 8}]})", Status::Partial, "\"start\"", 0},
        {"start as text", head + R"({"name": "s", "start": "0", "width": 8, "height": 8}]})", Status::Partial, "\"start\"", 0},
        {"an unknown layout", head + R"({"name": "l", "start": 0, "width": 8, "height": 8, "layout": "tiles"}]})", Status::Partial, "\"layout\"", 0},
        {"a description that cannot be read", head + R"({"name": "l", "start": 0, "width": 8, "height": 8, "layout": "rows,word=3le"}]})", Status::Partial, "\"word=3le\"", 0},
        {"inverted as text", head + R"({"name": "i", "start": 0, "width": 8, "height": 8, "inverted": "no"}]})", Status::Partial, "\"inverted\"", 0},
        {"a table's size neither a glyph's nor a sheet's", head + good + R"(, {"name": "g", "start": 0, "width": 10, "height": 8,
          "glyphs": {"width": 4, "height": 8, "count": 1}}]})", Status::Partial, "\"g\": 10 x 8 is neither the glyph's size, 4 x 8, nor a sheet of whole glyphs", 1},
        {"glyphs without count", head + R"({"name": "g", "start": 0, "width": 8, "height": 8, "glyphs": {"width": 5, "height": 8}}]})", Status::Partial, "glyphs: \"count\"", 0},
        {"an entry not an object", head + R"(7]})", Status::Partial, "picture 1: not an object", 0},
    };
    QTemporaryDir dir;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The bound of 64 matches the 64-byte dump stored for the book below, so both paths judge
        // the entries alike.
        const PictureListReading reading = ParsePictureList(row.json, 64);
        EXPECT_EQ(reading.status, row.status);
        // keep() is expected for every row, whether Unreadable or Partial. The book part below
        // checks the matching effect: the file is left byte for byte.
        EXPECT_TRUE(reading.keep());
        // Exactly one problem per row, so a bad entry raises no further problems for the entries
        // after it.
        ASSERT_EQ(reading.problems.size(), 1) << reading.problems.join(u'\n').toStdString();
        EXPECT_TRUE(reading.problems[0].contains(QString::fromUtf8(row.problem))) << reading.problems[0].toStdString();
        EXPECT_EQ(reading.list.pictures.size(), row.pictures);

        // The window's list: told once, shows what could be read, and an
        // edit never writes over the file.
        store(dir.filePath(QStringLiteral("dump.fls")), QByteArray(64, '\0'));
        // The list file's name is the dump's name with ".quillbit" added. The same folder is
        // reused, and both files are rewritten for each row.
        store(dir.filePath(QStringLiteral("dump.fls.quillbit")), row.json);
        PictureBook book;
        QStringList told;
        listenTo(book, told);
        // Opening the dump loads the list beside it, and that is when the single problem is told.
        book.open(dir.filePath(QStringLiteral("dump.fls")));
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(QString::fromUtf8(row.problem)));
        EXPECT_EQ(book.pictures().size(), row.pictures);
        // A list with any problem is held for the session only, so later edits leave the file as
        // it was.
        EXPECT_TRUE(book.sessionOnly());
        // add returns nullopt on success, and it still succeeds in memory while the book is
        // session-only.
        EXPECT_EQ(book.add(picture("new", 0, 8, 8)), std::nullopt);
        EXPECT_EQ(book.pictures().back().name, QStringLiteral("new"));
        // The add tells nothing more: the problem is told once on opening and not again with each
        // edit.
        EXPECT_EQ(told.size(), 1);
        EXPECT_EQ(contents(dir.filePath(QStringLiteral("dump.fls.quillbit"))), row.json);
    }
}

// A layout is kept as its description's text; the five old names read and
// are written as before, ink apart in "inverted".
TEST(PictureListFile, LayoutsAreStoredAsTheirDescriptions)
{
    // The entries cover a named described layout with inverted ink, a mixed-case name with a
    // parameter, an old name, "invert" both in the description and in "inverted", and a glyph
    // table with stride 0.
    const QByteArray json = R"({"format": "quillbit-pictures", "version": 1, "pictures": [
        {"name": "lcd", "start": 0, "width": 128, "height": 64, "layout": "st7920", "inverted": true},
        {"name": "sharp", "start": 0, "width": 16, "height": 4, "layout": "Sharp-Memory, pre=2"},
        {"name": "old", "start": 0, "width": 8, "height": 8, "layout": "pages-msb", "inverted": true},
        {"name": "ink twice", "start": 0, "width": 8, "height": 8, "layout": "rows,invert", "inverted": false},
        {"name": "cgram", "start": 100, "width": 5, "height": 8, "layout": "hd44780",
         "glyphs": {"width": 5, "height": 8, "count": 8, "per_row": 8, "stride": 0}}
    ]})";
    // 4096 bytes leaves room for every entry, so each one reads in full.
    const PictureListReading first = ParsePictureList(json, 4096);
    ASSERT_EQ(first.status, PictureListReading::Status::Read) << first.problems.join(u'\n').toStdString();
    ASSERT_EQ(first.list.pictures.size(), 5u);
    // The description is dereferenced directly, which assumes "st7920" parses.
    LayoutDescription st7920 = *ParseLayoutDescription(u"st7920").description;
    st7920.invert = true;
    EXPECT_EQ(first.list.pictures[0].layout, st7920);
    // "Sharp-Memory, pre=2" reads as the same description as "rows,lsb,pre=2,post=1".
    EXPECT_EQ(first.list.pictures[1].layout, *ParseLayoutDescription(u"rows,lsb,pre=2,post=1").description);
    EXPECT_EQ(first.list.pictures[2].layout, DescriptionOf(Layout::PagesMsb, true));
    // "invert" in the description holds even though "inverted" is false. The false flag does not
    // clear it.
    EXPECT_EQ(first.list.pictures[3].layout, DescriptionOf(Layout::Rows, true));
    // The extent counts the described bytes: a row of sharp-memory is two
    // bytes of pixels and three around them.
    EXPECT_EQ(PictureExtent(first.list.pictures[1]), 4 * (2 + 2 + 1));
    // A glyph table in a described layout: eight glyphs of a byte a row.
    EXPECT_EQ(first.list.pictures[4].layout, *ParseLayoutDescription(u"hd44780").description);
    EXPECT_EQ(PictureExtent(first.list.pictures[4]), 8 * 8);

    // What is written is parsed again as JSON to see how each entry stored its layout.
    const QJsonArray written = QJsonDocument::fromJson(PictureListJson(first.list)).object().value("pictures").toArray();
    ASSERT_EQ(written.size(), 5);
    // A described layout keeps its text with the invert taken out into "inverted". Both
    // "rows,invert" and "pages-msb" with ink inverted are written as their plain name plus
    // "inverted": true.
    const char *layouts[] = {"st7920", "rows,lsb,pre=2,post=1", "pages-msb", "rows", "hd44780"};
    const bool inverted[] = {true, false, true, true, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(written[i].toObject().value("layout").toString(), QString::fromLatin1(layouts[i])) << i;
        EXPECT_EQ(written[i].toObject().value("inverted").toBool(), inverted[i]) << i;
    }
    // Parsing the written JSON gives back an equal list, so the split between "layout" and
    // "inverted" loses nothing.
    const PictureListReading second = ParsePictureList(PictureListJson(first.list), 4096);
    EXPECT_EQ(second.list, first.list);
    // `quillbit list` names them as C output's comment does.
    EXPECT_EQ(PictureListLine(first.list.pictures[0]).section(u'\t', 3, 3), "st7920,invert");
    EXPECT_EQ(PictureListLine(first.list.pictures[2]).section(u'\t', 3, 3), "pages-msb, inverted");
}

// With no bound on the dump size, a path with nothing at it reads as Missing. A folder at that
// path reads as Unreadable and is kept.
TEST(PictureListFile, ReadingTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("l.quillbit"));
    EXPECT_EQ(ReadPictureList(path, std::nullopt).status, PictureListReading::Status::Missing);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("l.quillbit")));
    const PictureListReading folder = ReadPictureList(path, std::nullopt);
    EXPECT_EQ(folder.status, PictureListReading::Status::Unreadable);
    EXPECT_TRUE(folder.keep());
}

// A FIFO or a device where the list belongs is refused as it is, without
// reading: a FIFO that nobody writes would hold the start of the window. The
// window's list tells which file and why, lasts the session, and never
// writes into it.
TEST(PictureListFile, AFifoOrDeviceInTheListsPlaceIsRefusedWithoutWaiting)
{
    // Each row makes a special file at the list's path. `kind` is the file type, from stat's mode
    // bits, that must still be there at the end.
    struct Row {
        const char *name;
        std::function<std::string(const QString &)> make; // empty when made, otherwise why not
        const char *problem;
        mode_t kind;
    };
    const Row rows[] = {
        {"a FIFO nobody writes",
         [](const QString &path) {
             // Creates a FIFO readable and writable by the owner only. A failure is returned as
             // strerror's text so the row can be skipped.
             return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? std::string() : std::strerror(errno);
         },
         "it is a FIFO (named pipe), not a file", S_IFIFO},
        {"a null device", makeNullDevice, "it is a device, not a file", S_IFCHR},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString dump = dir.filePath(QStringLiteral("dump.fls"));
        // The special file goes exactly where the book looks for the dump's list.
        const QString list = PictureListPath(dump);
        store(dump, QByteArray(64, '\0'));
        // Only the device's row can be refused by the system; it comes last.
        if (const std::string why = row.make(list); !why.empty())
            GTEST_SKIP() << row.name << ": " << why;
        // The reading carries exactly the one problem text, which shows the file was judged by its
        // kind and not by its contents.
        const PictureListReading reading = ReadPictureList(list, 64);
        EXPECT_EQ(reading.status, PictureListReading::Status::Unreadable);
        EXPECT_EQ(reading.problems, QStringList{QString::fromUtf8(row.problem)});

        PictureBook book;
        QStringList told;
        listenTo(book, told);
        book.open(dump);
        ASSERT_EQ(told.size(), 1);
        // The told message names the list's path as well as the reason.
        EXPECT_TRUE(told[0].contains(list)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QString::fromUtf8(row.problem))) << told[0].toStdString();
        EXPECT_TRUE(book.sessionOnly());
        // A writer would wait here for a reader, or fail: neither happens.
        EXPECT_EQ(book.add(picture("new", 0, 8, 8)), std::nullopt);
        EXPECT_EQ(told.size(), 1);
        // The FIFO or device is still there, of the same kind, so the book never replaced it with
        // a regular file.
        EXPECT_EQ(kindAt(list), row.kind);
    }
}

// Each size given in the entry is either one 5 x 8 glyph or a sheet whose width and height are
// whole multiples of 5 and 8. That holds for 80 x 8, 5 x 16 and 400 x 800, even though 400 is
// wider than per_row glyphs.
TEST(PictureListFile, ATablesSizeIsOneGlyphsWhetherTheListGivesTheGlyphOrAnOlderSheet)
{
    const struct {
        int width, height; // as the entry gives them
    } rows[] = {{5, 8}, {80, 128}, {5, 16}, {80, 8}, {400, 800}};
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
        // %1 and %2 take the row's width and height through QString::arg.
        const QByteArray json = QStringLiteral(R"({"format": "quillbit-pictures", "version": 1, "pictures": [
            {"name": "font", "start": 0, "width": %1, "height": %2, "layout": "columns",
             "glyphs": {"width": 5, "height": 8, "count": 256, "per_row": 16}}]})")
                                    .arg(row.width)
                                    .arg(row.height)
                                    .toUtf8();
        // At 5 bytes a glyph in columns, 256 glyphs take 1280 bytes, within the 4096-byte dump.
        const PictureListReading reading = ParsePictureList(json, 4096);
        ASSERT_EQ(reading.status, PictureListReading::Status::Read) << reading.problems.join(u'\n').toStdString();
        const NamedPicture &font = reading.list.pictures[0];
        EXPECT_EQ(QSize(font.width, font.height), QSize(5, 8));
        // Written back with the one meaning.
        const QJsonObject entry = QJsonDocument::fromJson(PictureListJson(reading.list)).object()[QStringLiteral("pictures")][0].toObject();
        EXPECT_EQ(entry[QStringLiteral("width")].toInt(), 5);
        EXPECT_EQ(entry[QStringLiteral("height")].toInt(), 8);
    }
}

// SetListedGlyphs either places a glyph table at a start inside the dump or refuses with a reason
// and leaves the picture untouched.
TEST(PictureListFile, AGlyphTableIsListedFromItsStartWithItsCount)
{
    // 5 x 8 in columns: 5 bytes a glyph; 6 apart with a header byte.
    GlyphTable font;
    font.width = 5;
    font.height = 8;
    font.stride = 6;
    font.perRow = 12;
    font.firstChar = 32;
    struct Case {
        const char *name;
        std::int64_t count, start, dumpSize;
        std::optional<std::int64_t> listed; // none: refused
        const char *problem;
    };
    // Count 0 means "as many whole glyphs as fit". In the second case the eighth glyph starts at
    // 10 + 42 = 52 and needs 5 bytes up to 57, but the dump ends at 56, so only 7 fit. A dump of
    // 57 holds 8. From 100, 4 bytes cannot hold one glyph of 5.
    const Case cases[] = {
        {"count kept", 96, 0x41, 0x41 + 95 * 6 + 5, 96, ""},
        {"to the end: whole glyphs only", 0, 10, 10 + 6 * 7 + 4, 7, ""},
        {"to the end, exactly", 0, 10, 10 + 6 * 7 + 5, 8, ""},
        {"past the end", 9, 10, 10 + 6 * 7 + 5, std::nullopt, "from 0xA it holds 8 of them"},
        {"no glyph fits", 0, 100, 104, std::nullopt, "no whole glyph of 5 x 8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NamedPicture p = picture("font", 0, 16, 16, Layout::Columns);
        const NamedPicture before = p;
        // Only the count differs between the cases, and the other table fields come from `font`
        // unchanged.
        GlyphTable t = font;
        t.count = c.count;
        const std::optional<QString> why = SetListedGlyphs(p, t, c.start, c.dumpSize);
        if (!c.listed) {
            ASSERT_TRUE(why);
            EXPECT_TRUE(why->contains(QLatin1String(c.problem))) << why->toStdString();
            // A refused table leaves every field of the picture as it was.
            EXPECT_EQ(p, before);
            continue;
        }
        ASSERT_FALSE(why) << why->toStdString();
        EXPECT_EQ(p.start, c.start);
        // A listed table sets the picture's size to one glyph, not to the 16 x 16 it had.
        EXPECT_EQ(p.width, 5);
        EXPECT_EQ(p.height, 8);
        ASSERT_TRUE(p.glyphs);
        GlyphTable expected = font;
        expected.count = *c.listed;
        EXPECT_EQ(*p.glyphs, expected);
        // What is listed is read back from the list file as it is.
        PictureList list;
        list.pictures.push_back(p);
        // Read back with the same dump size, so a table that ends exactly at the dump's end still
        // reads as Read.
        const PictureListReading reading = ParsePictureList(PictureListJson(list), c.dumpSize);
        EXPECT_EQ(reading.status, PictureListReading::Status::Read) << reading.problems.join(u'\n').toStdString();
        EXPECT_EQ(reading.list, list);
    }
}

TEST(PictureListFile, SafeNames)
{
    // A leading dash, dots other than "." and "..", non-ASCII letters and spaces at the ends are
    // all accepted as they stand.
    for (const char *ok : {"logo", "font 5x8", "-o", "a.b", "...", "ünïcødé", " spaced "})
        EXPECT_EQ(PictureNameProblem(QString::fromUtf8(ok)), std::nullopt) << ok;
    // Refused: an empty name, "." and "..", either slash, a newline, DEL, the C1 control U+0085
    // and a name of 201 characters.
    const QString bad[] = {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                           QStringLiteral("/abs"), QStringLiteral("a\\b"), QStringLiteral("a\nb"),
                           QStringLiteral("del\x7f"), QString(QChar(0x85)), QString(201, u'x')};
    for (const QString &name : bad)
        EXPECT_NE(PictureNameProblem(name), std::nullopt) << name.toStdString();
    // 200 characters is still accepted, so 201 is the first length refused.
    EXPECT_EQ(PictureNameProblem(QString(200, u'x')), std::nullopt);
}

class PictureBookTest : public ::testing::Test {
protected:
    // Each test starts with a 1024-byte dump of zeros that has no list beside it yet.
    void SetUp() override
    {
        dump = dir.filePath(QStringLiteral("fw.fls"));
        store(dump, QByteArray(1024, '\0'));
        book.open(dump);
    }
    // Reads the list freshly from disk with the fixture's dump size, independent of the book's
    // memory.
    PictureList onDisk() const { return ReadPictureList(PictureListPath(dump), 1024).list; }
    std::vector<QString> names() const
    {
        std::vector<QString> n;
        for (const NamedPicture &p : book.pictures())
            n.push_back(p.name);
        return n;
    }
    QTemporaryDir dir;
    QString dump;
    PictureBook book;
};

TEST_F(PictureBookTest, EveryChangeIsWrittenAtOnce)
{
    // No list file exists until the first change.
    EXPECT_FALSE(QFileInfo::exists(PictureListPath(dump)));
    ASSERT_EQ(book.add(picture("logo", 0xA0, 96, 32)), std::nullopt);
    ASSERT_EQ(book.add(picture("icon", 0x10, 16, 16, Layout::Rows)), std::nullopt);
    ASSERT_EQ(book.add(picture("font", 0x200, 8, 8)), std::nullopt);
    EXPECT_EQ(onDisk(), book.list());

    // Refused: nothing changes, on disk or in the list.
    EXPECT_NE(book.add(picture("logo", 0, 8, 8)), std::nullopt);
    EXPECT_NE(book.add(picture("../up", 0, 8, 8)), std::nullopt);
    EXPECT_NE(book.rename(1, QStringLiteral("logo")), std::nullopt);
    EXPECT_NE(book.rename(1, QStringLiteral("a/b")), std::nullopt);
    EXPECT_FALSE(book.move(0, 3));

    ASSERT_EQ(book.rename(1, QStringLiteral("icon 16")), std::nullopt);
    // Moves "font" from the end to the front, and the others shift down one place.
    ASSERT_TRUE(book.move(2, 0));
    EXPECT_EQ(names(), (std::vector<QString>{"font", "logo", "icon 16"}));
    // Index 1 is now "logo".
    book.remove(1);
    EXPECT_EQ(names(), (std::vector<QString>{"font", "icon 16"}));
    EXPECT_EQ(onDisk(), book.list());
    EXPECT_FALSE(book.sessionOnly());

    // The list comes back with the dump.
    PictureBook again;
    again.open(dump);
    EXPECT_EQ(again.list(), book.list());
}

TEST_F(PictureBookTest, AFolderThatRefusesTheListKeepsItForTheSession)
{
    // The refusing file system has to outlive its use by the book, which only holds a pointer to
    // it.
    const RefusingFolder refusing;
    book.useFileSystem(&refusing);
    QStringList told;
    listenTo(book, told);
    ASSERT_EQ(book.add(picture("logo", 0, 8, 8)), std::nullopt);
    ASSERT_EQ(book.add(picture("icon", 8, 8, 8)), std::nullopt);
    book.remove(0);
    // Three refused writes produce a single message carrying the system's text for EACCES.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(systemText(EACCES))) << told[0].toStdString();
    EXPECT_TRUE(book.sessionOnly());
    EXPECT_EQ(names(), (std::vector<QString>{"icon"}));
    // Hidden files are listed too, so no list or leftover file was made by the writes.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("fw.fls")});
}

TEST_F(PictureBookTest, ACopyOfTheDumpTakesTheList)
{
    ASSERT_EQ(book.add(picture("logo", 0, 8, 8)), std::nullopt);
    const QString copy = dir.filePath(QStringLiteral("copy.fls"));
    // copyBeside returns an empty string when the list is written beside the copy.
    ASSERT_EQ(book.copyBeside(copy), QString());
    EXPECT_EQ(contents(PictureListPath(copy)), contents(PictureListPath(dump)));

    // A list this session holds only is written beside the copy.
    const RefusingFolder refusing;
    PictureBook sessionOnly;
    sessionOnly.open(dir.filePath(QStringLiteral("other.fls")));
    sessionOnly.useFileSystem(&refusing);
    ASSERT_EQ(sessionOnly.add(picture("icon", 0, 8, 8)), std::nullopt);
    // With the refusing folder taken off, copyBeside writes the session's list beside the copy,
    // replacing the one written above.
    sessionOnly.useFileSystem(nullptr);
    ASSERT_EQ(sessionOnly.copyBeside(copy), QString());
    EXPECT_EQ(ReadPictureList(PictureListPath(copy), std::nullopt).list, sessionOnly.list());
}

} // namespace
