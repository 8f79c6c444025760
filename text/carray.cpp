#include "text/carray.h"

#include <QStringList>
#include <algorithm>
#include <optional>

namespace {

// Reads and refuses as it goes; tracks line and column for the messages.
class Scanner {
public:
    explicit Scanner(QStringView text) : text_(text) {}
    // Moves to `to`, counting the lines and columns passed.
    void skipTo(qsizetype to)
    {
        while (pos_ < to && !atEnd())
            advance();
    }

    bool atEnd() const { return pos_ >= text_.size(); }
    char16_t peek(qsizetype ahead = 0) const
    {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead].unicode() : u'\0';
    }
    void advance()
    {
        if (text_[pos_] == u'\n') {
            ++line_;
            column_ = 1;
        } else if (!(text_[pos_].isLowSurrogate() && pos_ > 0 && text_[pos_ - 1].isHighSurrogate())) {
            ++column_; // a surrogate pair is one character
        }
        ++pos_;
    }
    qsizetype position() const { return pos_; }
    qsizetype line() const { return line_; }
    qsizetype column() const { return column_; }
    QStringView slice(qsizetype from) const { return text_.sliced(from, pos_ - from); }

    // Skips a comment starting here; false when the text ends inside one.
    bool skipComment()
    {
        if (peek() == u'/' && peek(1) == u'/') {
            while (!atEnd() && peek() != u'\n')
                advance();
            return true;
        }
        advance();
        advance();
        while (!atEnd()) {
            if (peek() == u'*' && peek(1) == u'/') {
                advance();
                advance();
                return true;
            }
            advance();
        }
        return false;
    }
    bool atComment() const { return peek() == u'/' && (peek(1) == u'/' || peek(1) == u'*'); }

private:
    QStringView text_;
    qsizetype pos_ = 0;
    qsizetype line_ = 1;
    qsizetype column_ = 1;
};

bool isSeparator(char16_t c)
{
    return c == u',' || c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'{' || c == u'}' || c == u'\f'
           || c == u'\v';
}

int digitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return 99;
}

// The value of one word, capped just above a byte so that long words cannot
// overflow; none for a word that is no number.
std::optional<int> wordValue(QStringView word)
{
    // An integer suffix (u, l, ll and their pairs, either case) changes the
    // type, not the value; hex digits hold no u or l, so it cannot be a digit.
    qsizetype suffix = 0;
    while (suffix < 3 && suffix < word.size() - 1) {
        const char16_t c = word[word.size() - 1 - suffix].unicode();
        if (c != u'u' && c != u'U' && c != u'l' && c != u'L')
            break;
        ++suffix;
    }
    if (suffix > 0) {
        const QString tail = word.last(suffix).toString().toLower();
        static const QStringList Suffixes{"u", "l", "ul", "lu", "ll", "ull", "llu"};
        if (!Suffixes.contains(tail))
            return std::nullopt;
        word.chop(suffix);
    }
    int base = 10;
    qsizetype from = 0;
    if (word.size() >= 2 && word[0] == u'0' && (word[1] == u'x' || word[1] == u'X')) {
        base = 16;
        from = 2;
    } else if (word.size() >= 2 && word[0] == u'0' && (word[1] == u'b' || word[1] == u'B')) {
        base = 2;
        from = 2;
    } else if (word.size() >= 2 && word[0] == u'0') {
        base = 8;
        from = 1;
    }
    if (from == word.size())
        return std::nullopt; // "0x" or "0b" without digits
    int value = 0;
    for (qsizetype i = from; i < word.size(); ++i) {
        const int d = digitValue(word[i].unicode());
        if (d >= base)
            return std::nullopt;
        value = std::min(value * base + d, 256);
    }
    return value;
}

CArrayReading refused(const QString &why)
{
    return {false, {}, why};
}

} // namespace

QString CArrayComment(std::int64_t offset, qsizetype byteCount, std::int64_t width, std::int64_t height,
                      const QString &layout)
{
    return CArrayComment(offset, byteCount, CArrayPicture{width, height, layout});
}

QString CArrayComment(std::optional<std::int64_t> offset, qsizetype byteCount,
                      const std::optional<CArrayPicture> &picture)
{
    QString comment = QStringLiteral("//");
    if (offset) {
        // A start before the file (which nothing can load) still shows as typed.
        const QString sign = *offset < 0 ? QStringLiteral("-") : QString();
        const qulonglong magnitude = *offset < 0 ? 0 - qulonglong(*offset) : qulonglong(*offset);
        comment += QStringLiteral(" offset %1,").arg(sign + QStringLiteral("0x") + QString::number(magnitude, 16).toUpper());
    }
    comment += QStringLiteral(" %1 bytes").arg(byteCount);
    if (picture)
        comment += QStringLiteral(", %1 x %2, layout %3").arg(picture->width).arg(picture->height).arg(picture->layout);
    return comment;
}

QString CArrayLines(QByteArrayView bytes, int perLine)
{
    perLine = std::max(perLine, 1);
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    QString out;
    out.reserve(bytes.size() * 6 + bytes.size() / 16 + 1);
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        const auto b = std::uint8_t(bytes[k]);
        out += u"0x";
        out += QChar(Digits[b >> 4]);
        out += QChar(Digits[b & 0xF]);
        if (k + 1 == bytes.size())
            out += u'\n';
        else
            out += (k % perLine == perLine - 1) ? QStringLiteral(",\n") : QStringLiteral(", ");
    }
    return out;
}

QString BytesToCArray(QByteArrayView bytes, const QString &comment)
{
    return comment + u'\n' + CArrayLines(bytes);
}

QString CArrayDeclaration(QByteArrayView bytes, const QString &comment, const QString &name)
{
    QString lines = CArrayLines(bytes);
    lines.replace(QStringLiteral("\n0x"), QStringLiteral("\n    0x"));
    return comment + QStringLiteral("\nstatic const unsigned char %1[%2] = {\n").arg(name).arg(bytes.size())
           + (bytes.isEmpty() ? QString() : QStringLiteral("    ") + lines) + QStringLiteral("};\n");
}

QString CIdentifier(QStringView name)
{
    QString id;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
        id += kept ? c : QChar(u'_');
    }
    if (id.isEmpty() || id.front().isDigit())
        id.prepend(u'_');
    return id;
}

namespace {

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// A cast before a number, "(uint8_t)" or "(unsigned char) ": type words
// between parentheses. Skips it and the blanks after it; false, where it
// stands, when the parentheses hold anything else or do not close.
bool skipCast(Scanner &scan)
{
    Scanner probe = scan;
    probe.advance(); // '('
    bool words = false;
    while (!probe.atEnd() && probe.peek() != u')') {
        const char16_t c = probe.peek();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (letter)
            words = true;
        else if (!(isBlank(c) || (digit && words)))
            return false;
        probe.advance();
    }
    if (probe.atEnd() || !words)
        return false;
    probe.advance(); // ')'
    while (isBlank(probe.peek()))
        probe.advance();
    scan = probe;
    return true;
}

// Skips the comment the scanner stands at; a refusal naming where it starts
// when it is not closed.
std::optional<CArrayReading> skipComment(Scanner &scan)
{
    const qsizetype line = scan.line();
    const qsizetype column = scan.column();
    if (scan.skipComment())
        return std::nullopt;
    return refused(QStringLiteral("The comment at line %1, column %2 is not closed").arg(line).arg(column));
}

// The numbers from where `scan` stands; with `braced`, just after a '{',
// up to its matching '}'.
CArrayReading readNumbers(Scanner scan, bool braced)
{
    CArrayReading reading;
    int depth = braced ? 1 : 0;
    while (!scan.atEnd()) {
        const char16_t c = scan.peek();
        if (scan.atComment()) {
            if (std::optional<CArrayReading> unclosed = skipComment(scan))
                return *unclosed;
            continue;
        }
        if (isSeparator(c)) {
            if (c == u'{')
                ++depth;
            scan.advance();
            // The brace that closes the first one ends the array; a ';' or
            // more code may follow.
            if (c == u'}' && braced && --depth == 0)
                break;
            continue;
        }
        const qsizetype line = scan.line();
        const qsizetype column = scan.column();
        const qsizetype wordStart = scan.position();
        const bool cast = c == u'(' && skipCast(scan);
        const qsizetype from = scan.position();
        while (!scan.atEnd() && !isSeparator(scan.peek()) && !scan.atComment())
            scan.advance();
        const QStringView word = scan.slice(cast ? wordStart : from);
        const std::optional<int> value = cast && from == scan.position() ? std::nullopt : wordValue(scan.slice(from));
        const QString shown = word.size() > 40 ? word.first(40).toString() + QStringLiteral("...") : word.toString();
        if (!value)
            return refused(
                QStringLiteral("\"%1\" at line %2, column %3 is not a number").arg(shown).arg(line).arg(column));
        if (*value > 255)
            return refused(
                QStringLiteral("\"%1\" at line %2, column %3 is above 255").arg(shown).arg(line).arg(column));
        reading.bytes.append(char(*value));
    }
    reading.ok = true;
    return reading;
}

} // namespace

CArrayReading ReadCArray(QStringView text)
{
    // Where the numbers start: after the first '{' outside comments, if any.
    Scanner scan(text);
    bool braced = false;
    while (!scan.atEnd()) {
        if (scan.atComment()) {
            if (std::optional<CArrayReading> unclosed = skipComment(scan))
                return *unclosed;
            continue;
        }
        if (scan.peek() == u'{') {
            braced = true;
            scan.advance();
            break;
        }
        scan.advance();
    }
    if (!braced)
        scan = Scanner(text);
    return readNumbers(scan, braced);
}

CArrayReading ReadCArrayAt(QStringView text, qsizetype brace)
{
    Scanner scan(text);
    scan.skipTo(brace + 1);
    return readNumbers(scan, true);
}
