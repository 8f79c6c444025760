#pragma once
// The buffer text: two hexadecimal characters per byte, read pair by pair by
// position alone. A "character" is one Unicode code point as the text box
// holds it, so a character outside the BMP takes one position like any other.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>

// Value of a pair (one or two characters): hexadecimal digits from the first
// remaining character on, after dropping blanks, tabs and line feeds. 0..255.
std::uint8_t PairValue(QStringView pair);

// "001FA0FF" for the bytes 00 1F A0 FF.
QString BytesToBufferText(QByteArrayView bytes);

// ceil(L / 2) bytes for a text of L characters; never fails.
QByteArray BufferTextToBytes(QStringView text);

// Number of characters (code points) of a text, as the buffer counts them.
qsizetype CharacterCount(QStringView text);

// Walks a text pair by pair, by code point. Lets callers stop early without
// converting the whole text.
class PairReader {
public:
    explicit PairReader(QStringView text) : text_(text) {}
    // False at the end of the text; otherwise the next pair's byte in value.
    bool next(std::uint8_t &value);
    // Position (in UTF-16 units) of the next unread character.
    qsizetype position() const { return pos_; }

private:
    QStringView text_;
    qsizetype pos_ = 0;
};
