#pragma once
// The named pictures of a dump, kept beside it in DUMP.quillbit (JSON,
// versioned; README "Picture lists"). Reading keeps what it does not know,
// so that a list written back by this version loses nothing a newer tool
// or a person put there; writing replaces the file as a whole.

#include "fileio/fileops.h"
#include "graph/glyphtable.h"
#include "graph/layoutdescription.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

inline constexpr int PictureListVersion = 1;
// The sides a listed picture may have: those of the command line's export.
inline constexpr int MaxListedSide = 4096;

struct NamedPicture {
    QString name;
    std::int64_t start = 0;
    // The picture's size; with `glyphs`, one glyph's (a list that gives the
    // sheet's size, as older ones did, reads as the glyph's).
    int width = 0;
    int height = 0;
    LayoutDescription layout; // stored as its text, ink as "inverted"
    std::optional<GlyphTable> glyphs;
    QJsonObject unknown;       // fields of the entry this version does not read
    QJsonObject glyphsUnknown; // and of its "glyphs" object
    bool operator==(const NamedPicture &) const = default;
};

// Bytes from the picture's start to its end: the picture's own, or those of
// its glyph table when that reaches further.
std::int64_t PictureExtent(const NamedPicture &picture);

// Makes `picture` the glyph table `table` from `start` in the picture's
// layout, as the window lists it: the glyph's size is the picture's (the
// graph loads glyph 0), and a count of 0 (the table runs to the end) becomes
// the whole glyphs up to the dump's end. None when done; otherwise why the
// table cannot be listed, and the picture is left as it was.
std::optional<QString> SetListedGlyphs(NamedPicture &picture, const GlyphTable &table, std::int64_t start,
                                       std::int64_t dumpSize);

struct PictureList {
    std::vector<NamedPicture> pictures;
    QJsonObject unknown; // top-level fields this version does not read
    bool operator==(const PictureList &) const = default;
};

// "firmware.fls" keeps its list in "firmware.fls.quillbit".
QString PictureListPath(const QString &dumpPath);

// Why a name cannot be a picture's (it names a file DIR/NAME.EXT): empty,
// "." or "..", a path separator, a control character, or too long for a
// file name. None when it can.
std::optional<QString> PictureNameProblem(QStringView name);
// Index of the picture of that name, none when there is none.
std::optional<std::size_t> FindPicture(const PictureList &list, QStringView name);

struct PictureListReading {
    enum class Status {
        Missing,  // no list beside the dump: an empty one
        Read,     // every picture read
        Partial,  // the file is read, but some of it could not be: `problems` says what
        Unreadable, // not a list this version can read (or not readable at all): nothing read
    };
    Status status = Status::Missing;
    PictureList list;    // what could be read
    QStringList problems; // one line each, naming the picture where there is one
    // The file must never be written over: it holds what this version did
    // not read.
    bool keep() const { return status == Status::Partial || status == Status::Unreadable; }
};

// Reads the list from its JSON text; dumpSize, when known, refuses pictures
// that reach past the dump's end.
PictureListReading ParsePictureList(const QByteArray &json, std::optional<std::int64_t> dumpSize);
// Reads the list file at `listPath`.
PictureListReading ReadPictureList(const QString &listPath, std::optional<std::int64_t> dumpSize);

QByteArray PictureListJson(const PictureList &list);
// Replaces the list file as a whole (temporary file, flush, rename). The
// system's reason on failure, empty on success.
QString WritePictureList(const QString &listPath, const PictureList &list, const FileSystemOps &fs = RealFileSystem());

// One line of `quillbit list`: name, start, size, layout, glyphs, by tabs.
QString PictureListLine(const NamedPicture &picture);
