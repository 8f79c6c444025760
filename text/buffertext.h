#pragma once
// The buffer text: two hexadecimal characters per byte, read pair by pair by
// position alone. A "character" is one Unicode code point as the text box
// holds it, so a character outside the BMP takes one position like any other.

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <cstdint>

class Latin1Text;
class TextModel;

// Value of a pair (one or two characters): hexadecimal digits from the first
// remaining character on, after dropping blanks, tabs and line feeds. 0..255.
std::uint8_t PairValue(QStringView pair);

// "001FA0FF" for the bytes 00 1F A0 FF.
QString BytesToBufferText(QByteArrayView bytes);
// The same text one byte per character, as a text model stores it.
Latin1Text BytesToLatin1BufferText(QByteArrayView bytes);
// Writes the 2 x bytes.size() digits to out.
void WriteBufferText(QByteArrayView bytes, char *out);
// The count bytes at room + count become their 2 x count digits at room, in
// place: a load reads the bytes into the upper half of the text's own room.
void ExpandToBufferText(char *room, qsizetype count);
// The count bytes at data become their 2 x count digits at data, in place.
void ExpandBytesToBufferText(char *data, qsizetype count);

// ceil(L / 2) bytes for a text of L characters; never fails. Plain hex is
// read many characters at a time, everything else by the exact rules.
QByteArray BufferTextToBytes(QStringView text);
QByteArray BufferTextToBytes(QLatin1StringView text);
QByteArray BufferTextToBytes(const TextModel &text);
// The same into out, which has room for ceil(text.size() / 2) bytes; returns
// the bytes read. A large conversion may leave anything in the room past
// them (a second thread reads ahead). A Latin-1 text may be read into its own
// memory.
qsizetype BufferTextToBytes(QStringView text, char *out);
qsizetype BufferTextToBytes(QLatin1StringView text, char *out);

// How a large conversion into memory already in use runs. An output of
// StreamedFromBytes or more is written past the caches (it would not stay in
// them anyway), and from SplitFromBytes on a second thread converts the input
// from `split` on while this one does the part before it; not when the
// output overlaps the input. Fresh memory is written the usual way: the
// system hands out its pages zeroed through the cache, where the usual
// stores find them. The functions above that write into memory of the
// caller's plan by size; the variants below take a plan, so that tests and
// fuzzing reach every path with small texts.
// Both from the size of a core's own cache here on: an output that fits
// stays there for the next reader, and a smaller conversion takes less time
// than starting a thread would save.
constexpr qsizetype StreamedFromBytes = qsizetype(4) << 20;
constexpr qsizetype SplitFromBytes = qsizetype(4) << 20;
struct ConversionPlan {
    bool streamed = false;
    qsizetype split = 0; // input bytes, or units (rounded down to even); 0: one thread
};
ConversionPlan PlanConversion(qsizetype input, qsizetype outputBytes);
void WriteBufferText(QByteArrayView bytes, char *out, const ConversionPlan &plan);
qsizetype BufferTextToBytes(QStringView text, char *out, const ConversionPlan &plan);
qsizetype BufferTextToBytes(QLatin1StringView text, char *out, const ConversionPlan &plan);

// Number of characters (code points) of a text, as the buffer counts them.
qsizetype CharacterCount(QStringView text);

// Walks a text pair by pair, by code point. Lets callers stop early without
// converting the whole text.
class PairReader {
public:
    explicit PairReader(QStringView text) : wide_(text.utf16()), size_(text.size()) {}
    explicit PairReader(QLatin1StringView text) : narrow_(text.data()), size_(text.size()) {}
    // False at the end of the text; otherwise the next pair's byte in value.
    bool next(std::uint8_t &value);
    // Position (in UTF-16 units) of the next unread character.
    qsizetype position() const { return pos_; }

private:
    const char16_t *wide_ = nullptr;
    const char *narrow_ = nullptr;
    qsizetype size_ = 0;
    qsizetype pos_ = 0;
};
