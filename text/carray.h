#pragma once
// Bytes as C source and back: what firmware code holds its pictures in.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// "// offset 0x1F0, 64 bytes, 32 x 16, layout pages"
QString CArrayComment(std::int64_t offset, qsizetype byteCount, std::int64_t width, std::int64_t height,
                      const QString &layout);
// The same with what is known only: "// offset 0x154A, 5 bytes" for bytes
// that are no picture, "// 5 bytes" for bytes from nowhere in a file.
struct CArrayPicture {
    std::int64_t width = 0;
    std::int64_t height = 0;
    QString layout;
};
QString CArrayComment(std::optional<std::int64_t> offset, qsizetype byteCount,
                      const std::optional<CArrayPicture> &picture);

// "0x3C, 0x42, ..." sixteen (or perLine) a line, lines ending in a comma
// but the last.
QString CArrayLines(QByteArrayView bytes, int perLine = 16);

// The comment line, then the lines.
QString BytesToCArray(QByteArrayView bytes, const QString &comment);

// A whole declaration, "static const unsigned char name[N] = { ... };",
// after the comment line.
QString CArrayDeclaration(QByteArrayView bytes, const QString &comment, const QString &name);

// A name made a valid C identifier: letters, digits and '_' kept, anything
// else '_', a leading digit or an empty name prefixed with '_'.
QString CIdentifier(QStringView name);

struct CArrayReading {
    bool ok = false;
    QByteArray bytes;
    QString failure; // what was refused and where (line and column from 1)
};

// Reads numbers written 0x3C, 0X3c, 60, 0b00111100 or 074, each may carry
// an integer suffix (0x3Cu, 60UL) and a cast before it ((uint8_t)0x3C),
// separated by commas, blanks, line breaks and braces; C comments are skipped. When the
// text has a '{', only what stands between it and its matching '}' is read.
// A number above 255 or a word that is no number refuses the whole text.
CArrayReading ReadCArray(QStringView text);

// Reads the initializer whose '{' stands at `brace` in `text`, up to its
// matching '}', as ReadCArray does; lines and columns count from the start of
// `text`, so that a refusal names the line of the source file.
CArrayReading ReadCArrayAt(QStringView text, qsizetype brace);
