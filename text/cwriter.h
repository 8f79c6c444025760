#pragma once
// Bytes as C source, one writer for every form: the numbers after a comment
// line (what "Copy as C array" puts on the clipboard), and a whole file that
// compiles as C99 and as C++ (what `export -o NAME.c|.h` writes).

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <optional>

enum class CStyle {
    Plain,   // static const unsigned char NAME[N]
    Arduino, // <stdint.h>, static const uint8_t NAME[N] PROGMEM, PROGMEM empty where the compiler has none
};
// "plain" or "arduino"; none for anything else.
std::optional<CStyle> CStyleNamed(QStringView name);

enum class CForm {
    Numbers, // the comment line, then the numbers
    File,    // comment, include guard (header), includes, defines, declaration
};

// A line of numbers of its own, ended by a comment (a glyph of a font).
struct CSourceLine {
    qsizetype count = 0; // numbers on the line
    QString comment;     // written as "/* comment */" after them
};

struct CSourceOptions {
    CForm form = CForm::File;
    CStyle style = CStyle::Plain;
    QString comment;      // the first line, CArrayComment's
    QString name;         // the array; a name CNameProblem accepts
    int perLine = 16;     // numbers a line
    bool header = false;  // an include guard NAME_H around it
    std::int64_t width = 0;  // NAME_WIDTH
    std::int64_t height = 0; // NAME_HEIGHT
    // More macros after NAME_HEIGHT: NAME_<suffix> value.
    QList<QPair<QString, std::int64_t>> defines;
    // When not empty, the numbers stand in these lines instead of perLine a
    // line; their counts add up to the bytes.
    QList<CSourceLine> lines;
};

// The source text. A file's macros are the name in upper case followed by
// _WIDTH, _HEIGHT and _H (the guard). A file needs at least one byte: C has
// no empty arrays.
QString WriteCSource(QByteArrayView bytes, const CSourceOptions &options);
// The same text as UTF-8 bytes, as a file holds it: a large array's numbers
// are written as bytes, with no wide string between.
QByteArray WriteCSourceUtf8(QByteArrayView bytes, const CSourceOptions &options);
// The same bytes handed to `put` in pieces of some 64 KiB, so that a large
// file is never held whole; false stops it, and is returned.
bool WriteCSourcePieces(QByteArrayView bytes, const CSourceOptions &options,
                        const std::function<bool(QByteArrayView)> &put);

// Why `name` cannot name the array (no C identifier, a keyword of C or C++,
// or a name the headers included by the arduino style take); empty when it can.
QString CNameProblem(QStringView name);

// An array name made from a file's base name: every run of characters that
// C does not take in a name becomes one '_', '_' at either end goes; a name
// that is empty, starts with a digit or is a keyword gets "image_" before it,
// one the headers take "_image" after it: "my-logo" -> "my_logo",
// "3d" -> "image_3d", "default" -> "image_default", "font_t" -> "font_t_image".
QString CArrayName(QStringView baseName);
