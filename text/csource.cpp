/*
 * Finds the arrays of C source text and reads one of them. tokenize turns the text into words,
 * quoted literals and single punctuation marks, each with its line, and drops comments and
 * preprocessor lines. FindCArrays scans those tokens for '=' followed by '{'. It walks back over
 * attributes and brackets to the array's name, and records the name's line, the text position of
 * the '{' and whether a matching '}' exists. PickCArray chooses one record by name, or the only
 * one, and hands its brace position to ReadCArrayAt, so the numbers are read from the original
 * text and not from the tokens.
 */
#include "text/csource.h"

#include "text/carray.h"

namespace {

// A span of the original text: from and size index the text, and line is where the token starts,
// counted from 1.
struct Token {
    enum class Kind { Word, Punct, Text };
    Kind kind;
    qsizetype from;
    qsizetype size;
    qsizetype line;
    // Left as '\0' for Word and Text tokens, so punct() of those never equals any punctuation the
    // callers compare against.
    char16_t ch = u'\0'; // the character of a Punct
    char16_t punct() const { return ch; }
};

bool isWordChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Only the first character is checked, because a Word token holds nothing but letters, digits and
// '_'. So "12" is refused and "_x" is kept.
bool isIdentifier(QStringView text)
{
    return !text.isEmpty() && !(text[0] >= u'0' && text[0] <= u'9');
}

// Words, string and character literals and single punctuation; comments and
// preprocessor lines dropped.
struct Tokens {
    QList<Token> list;
    QString failure;
};

Tokens tokenize(QStringView text)
{
    Tokens out;
    qsizetype i = 0;
    qsizetype line = 1;
    bool lineStart = true; // only blanks so far on this line
    const qsizetype n = text.size();
    // Reads '\0' past the end, so lookaheads such as at(i + 1) on the last character need no
    // bounds check of their own.
    auto at = [&](qsizetype k) { return k < n ? text[k].unicode() : u'\0'; };
    // Skips a comment at i; false when it does not end.
    auto skipComment = [&]() {
        const qsizetype startLine = line;
        // A line comment stops on its '\n' without taking it, so the main loop still counts that
        // line. A block comment counts the line breaks it spans itself.
        if (at(i + 1) == u'/') {
            while (i < n && at(i) != u'\n')
                ++i;
            return true;
        }
        for (i += 2; i < n; ++i) {
            if (at(i) == u'*' && at(i + 1) == u'/') {
                i += 2;
                return true;
            }
            if (at(i) == u'\n')
                ++line;
        }
        out.failure = QStringLiteral("the comment at line %1 is not closed").arg(startLine);
        return false;
    };
    while (i < n) {
        const char16_t c = at(i);
        if (c == u'\n') {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v') {
            ++i;
            continue;
        }
        if (c == u'/' && (at(i + 1) == u'/' || at(i + 1) == u'*')) {
            if (!skipComment())
                return out;
            continue;
        }
        // lineStart is cleared only when a token starts. So a '#' after blanks or a comment on the
        // same line still opens a directive, while a '#' after a token becomes punctuation.
        if (c == u'#' && lineStart) {
            // A directive runs to the end of its line; a backslash carries it on.
            while (i < n && at(i) != u'\n') {
                // The '\n' that ends the directive is left to the main loop. A comment inside is
                // skipped whole, so a block comment spanning lines carries the directive on to
                // where it closes.
                if (at(i) == u'\\' && (at(i + 1) == u'\n' || (at(i + 1) == u'\r' && at(i + 2) == u'\n'))) {
                    i += at(i + 1) == u'\r' ? 3 : 2;
                    ++line;
                } else if (at(i) == u'/' && (at(i + 1) == u'/' || at(i + 1) == u'*')) {
                    if (!skipComment())
                        return out;
                } else {
                    ++i;
                }
            }
            continue;
        }
        lineStart = false;
        if (c == u'"' || c == u'\'') {
            const qsizetype from = i;
            const qsizetype startLine = line;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // literal. An unescaped line break does end the scan, and is then reported as
            // unclosed.
            for (++i; i < n && at(i) != c && at(i) != u'\n'; ++i)
                if (at(i) == u'\\')
                    ++i;
            if (i >= n || at(i) != c) {
                out.failure = QStringLiteral("the %1 at line %2 is not closed")
                                  .arg(c == u'"' ? QStringLiteral("string") : QStringLiteral("character"))
                                  .arg(startLine);
                return out;
            }
            ++i;
            out.list.append({Token::Kind::Text, from, i - from, startLine});
            continue;
        }
        if (isWordChar(c)) {
            const qsizetype from = i;
            while (i < n && isWordChar(at(i)))
                ++i;
            out.list.append({Token::Kind::Word, from, i - from, line});
            continue;
        }
        // Every other character is a Punct token of its own, so "::" becomes two ':' tokens.
        out.list.append({Token::Kind::Punct, i, 1, line, c});
        ++i;
    }
    return out;
}

// The index of the token that opens (going back) the bracket closed at `k`,
// or -1.
qsizetype openerBefore(const QList<Token> &t, qsizetype k, char16_t open, char16_t close)
{
    // k starts on the closer, so depth becomes 1 at once, and the opener that brings it back to 0
    // is returned. For "[a[1]]" closed at its last index, the inner pair raises and lowers depth,
    // and the outer '[' is returned.
    int depth = 0;
    for (; k >= 0; --k) {
        if (t[k].punct() == close)
            ++depth;
        else if (t[k].punct() == open && --depth == 0)
            return k;
    }
    return -1;
}

} // namespace

CSourceArrays FindCArrays(QStringView text)
{
    CSourceArrays found;
    const Tokens tokens = tokenize(text);
    if (!tokens.failure.isEmpty()) {
        found.failure = tokens.failure;
        return found;
    }
    const QList<Token> &t = tokens.list;
    auto word = [&](qsizetype k) { return text.sliced(t[k].from, t[k].size); };
    for (qsizetype i = 0; i + 1 < t.size(); ++i) {
        if (t[i].punct() != u'=' || t[i + 1].punct() != u'{')
            continue;
        // Back from '=': attributes (words and parenthesized groups), then
        // one or more "[...]", then the name.
        qsizetype k = i - 1;
        // For "const uint8_t logo[2][8] PROGMEM = {", going back from '=' passes PROGMEM and stops
        // on ']'. Both bracket pairs are then stepped over, and k lands on logo. A group such as
        // __attribute__((aligned(4))) jumps to its outer '(' and then past the word before it.
        while (k >= 0 && (t[k].kind == Token::Kind::Word || t[k].punct() == u')')) {
            if (t[k].punct() == u')')
                k = openerBefore(t, k, u'(', u')');
            if (k < 0)
                break;
            --k;
        }
        // Without a ']' before the attributes, the '=' belongs to no array, as in "int x = {1}",
        // and is passed over.
        if (k < 0 || t[k].punct() != u']')
            continue;
        while (k >= 0 && t[k].punct() == u']') {
            k = openerBefore(t, k, u'[', u']');
            if (k >= 0)
                --k;
        }
        if (k < 0 || t[k].kind != Token::Kind::Word || !isIdentifier(word(k)))
            continue;
        CSourceArray array{word(k).toString(), t[k].line, t[i + 1].from, false};
        // Its matching '}'; the search for the next array goes on after it.
        int depth = 0;
        // j starts on the '{' itself, so depth is 1 after it. An initializer that never closes
        // runs j up to t.size().
        qsizetype j = i + 1;
        for (; j < t.size(); ++j) {
            if (t[j].punct() == u'{')
                ++depth;
            else if (t[j].punct() == u'}' && --depth == 0)
                break;
        }
        array.closed = j < t.size();
        found.arrays.append(array);
        // Going on after the closing '}' keeps "= {" pairs nested inside an initializer from being
        // taken as arrays of their own. When the initializer is unclosed, the scan ends here.
        i = j;
    }
    return found;
}

CSourcePick PickCArray(QStringView text, const QString &wanted)
{
    // outcome starts as Refused, so each early return that sets failure needs no outcome of its
    // own.
    CSourcePick pick;
    const CSourceArrays found = FindCArrays(text);
    if (!found.failure.isEmpty()) {
        pick.failure = found.failure;
        return pick;
    }
    // The names are gathered before any choice is made, so that Several and NoSuchName can list
    // them.
    for (const CSourceArray &a : found.arrays)
        pick.names << a.name;
    if (found.arrays.isEmpty()) {
        pick.failure = QStringLiteral("no array with an initializer \"NAME[] = { ... }\" found");
        return pick;
    }
    const CSourceArray *chosen = nullptr;
    if (wanted.isEmpty()) {
        if (found.arrays.size() > 1) {
            pick.outcome = CSourcePick::Outcome::Several;
            return pick;
        }
        chosen = &found.arrays.front();
    } else {
        // Duplicate names are refused only when they match the wanted name. A repeated name
        // elsewhere in the source passes.
        for (const CSourceArray &a : found.arrays) {
            if (a.name != wanted)
                continue;
            if (chosen) {
                pick.failure = QStringLiteral("the array %1 is declared twice, at lines %2 and %3")
                                   .arg(wanted)
                                   .arg(chosen->line)
                                   .arg(a.line);
                return pick;
            }
            chosen = &a;
        }
        if (!chosen) {
            pick.outcome = CSourcePick::Outcome::NoSuchName;
            return pick;
        }
    }
    // Set before the remaining checks, so a refusal still names the array it concerns.
    pick.name = chosen->name;
    if (!chosen->closed) {
        pick.failure = QStringLiteral("the array %1 at line %2 has no closing '}'").arg(chosen->name).arg(chosen->line);
        return pick;
    }
    // brace indexes the whole text, so the lines and columns in a refusal are those of the source
    // file.
    const CArrayReading reading = ReadCArrayAt(text, chosen->brace);
    if (!reading.ok) {
        pick.failure = QStringLiteral("the array %1: %2").arg(chosen->name, reading.failure);
        return pick;
    }
    pick.outcome = CSourcePick::Outcome::Read;
    pick.bytes = reading.bytes;
    return pick;
}
