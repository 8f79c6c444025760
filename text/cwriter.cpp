#include "text/cwriter.h"

#include "text/carray.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// The keywords of C (up to C23) and of C++ (up to C++20), alternative
// operator spellings included; the ones starting with '_' and a capital are
// left out, since no name here may start with '_'.
constexpr std::array Keywords{
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
    "char", "char8_t", "char16_t", "char32_t", "class", "co_await", "co_return", "co_yield", "compl", "concept",
    "const", "const_cast", "consteval", "constexpr", "constinit", "continue", "decltype", "default", "delete", "do",
    "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend",
    "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr",
    "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast", "requires",
    "restrict", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct", "switch",
    "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "typeof",
    "typeof_unqual", "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor",
    "xor_eq"};

bool isKeyword(QStringView name)
{
    for (const char *k : Keywords)
        if (name == QLatin1String(k))
            return true;
    return false;
}

// Names <stdint.h> and the program-memory header take: types end in _t,
// its macros in _MAX, _MIN or _C; PROGMEM is the attribute itself.
bool isTakenByHeaders(QStringView name)
{
    static const QRegularExpression Taken(QStringLiteral("^(.*_t|[A-Z0-9_]*_(MAX|MIN|C)|PROGMEM)$"));
    return Taken.match(name.toString()).hasMatch();
}

} // namespace

std::optional<CStyle> CStyleNamed(QStringView name)
{
    if (name == QLatin1String("plain"))
        return CStyle::Plain;
    if (name == QLatin1String("arduino"))
        return CStyle::Arduino;
    return std::nullopt;
}

QString CNameProblem(QStringView name)
{
    static const QRegularExpression Identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    if (!Identifier.match(name.toString()).hasMatch())
        return QStringLiteral("\"%1\" is no C name (a letter, then letters, digits and '_')").arg(name);
    if (isKeyword(name))
        return QStringLiteral("\"%1\" is a keyword of C or C++").arg(name);
    if (isTakenByHeaders(name))
        return QStringLiteral("\"%1\" is taken by <stdint.h> or the program-memory header").arg(name);
    return {};
}

QString CArrayName(QStringView baseName)
{
    QString id;
    for (const QChar c : baseName) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (kept)
            id += c;
        else if (!id.endsWith(u'_'))
            id += u'_';
    }
    while (id.startsWith(u'_'))
        id.remove(0, 1);
    while (id.endsWith(u'_'))
        id.chop(1);
    if (id.isEmpty() || id.front().isDigit() || isKeyword(id))
        id.prepend(id.isEmpty() ? QStringLiteral("image") : QStringLiteral("image_"));
    if (isTakenByHeaders(id))
        id += QStringLiteral("_image");
    return id;
}

namespace {

// CArrayLines as bytes, each line after `indent`: the numbers of a large
// array are most of a file, and are written here without a wide string.
// `bytes` starts a line; unless `last`, it ends one too and more follow.
void appendNumbers(QByteArray &out, QByteArrayView bytes, int perLine, QByteArrayView indent, bool last = true)
{
    perLine = std::max(perLine, 1);
    // "0xAB, " for every byte value: six characters copied, none worked out.
    static const std::array<std::array<char, 6>, 256> Numbers = [] {
        static constexpr char Digits[] = "0123456789ABCDEF";
        std::array<std::array<char, 6>, 256> table{};
        for (int b = 0; b < 256; ++b)
            table[std::size_t(b)] = {'0', 'x', Digits[b >> 4], Digits[b & 0xF], ',', ' '};
        return table;
    }();
    const qsizetype count = bytes.size();
    const qsizetype lines = (count + perLine - 1) / perLine;
    const qsizetype start = out.size();
    out.resize(start + 6 * count + lines * (indent.size() + 1));
    char *p = out.data() + start;
    const auto *in = reinterpret_cast<const std::uint8_t *>(bytes.data());
    for (qsizetype first = 0; first < count; first += perLine) {
        // An empty indent may have no data at all, which memcpy must not get.
        if (!indent.isEmpty())
            std::memcpy(p, indent.data(), std::size_t(indent.size()));
        p += indent.size();
        const qsizetype end = std::min<qsizetype>(first + perLine, count);
        for (qsizetype k = first; k < end; ++k) {
            std::memcpy(p, Numbers[in[k]].data(), 6);
            p += 6;
        }
        // The line ends in ",\n", the last one in "\n".
        if (end == count && last) {
            p[-2] = '\n';
            --p;
        } else {
            p[-1] = '\n';
        }
    }
    out.truncate(p - out.constData());
}

} // namespace

QString WriteCSource(QByteArrayView bytes, const CSourceOptions &o)
{
    return QString::fromUtf8(WriteCSourceUtf8(bytes, o));
}

QByteArray WriteCSourceUtf8(QByteArrayView bytes, const CSourceOptions &o)
{
    QByteArray s;
    s.reserve(6 * bytes.size() + 5 * (bytes.size() / std::max(o.perLine, 1) + 1) + 512);
    WriteCSourcePieces(bytes, o, [&](QByteArrayView piece) {
        s.append(piece);
        return true;
    });
    return s;
}

bool WriteCSourcePieces(QByteArrayView bytes, const CSourceOptions &o, const std::function<bool(QByteArrayView)> &put)
{
    QByteArray s = o.comment.toUtf8() + '\n';
    const int perLine = std::max(o.perLine, 1);
    // Whole lines of numbers a piece, some 64 KiB of text.
    const qsizetype slice = qsizetype(perLine) * std::max(1, 10000 / perLine);
    auto putNumbers = [&](QByteArrayView indent) {
        for (qsizetype first = 0; first < bytes.size(); first += slice) {
            const qsizetype n = std::min(slice, bytes.size() - first);
            appendNumbers(s, bytes.sliced(first, n), perLine, indent, first + n == bytes.size());
            if (!put(s))
                return false;
            s.clear();
        }
        return true;
    };
    if (o.form == CForm::Numbers)
        return putNumbers({}) && (s.isEmpty() || put(s));

    const QByteArray macro = o.name.toUpper().toUtf8();
    const QByteArray name = o.name.toUtf8();
    if (o.header)
        s += "#ifndef " + macro + "_H\n#define " + macro + "_H\n";
    s += '\n';
    if (o.style == CStyle::Arduino)
        s += "#include <stdint.h>\n"
             "#if defined(__AVR__)\n"
             "#include <avr/pgmspace.h>\n"
             "#endif\n"
             "#ifndef PROGMEM\n"
             "#define PROGMEM\n"
             "#endif\n"
             "\n";
    s += "#define " + macro + "_WIDTH " + QByteArray::number(o.width) + "\n#define " + macro + "_HEIGHT "
         + QByteArray::number(o.height) + "\n";
    for (const auto &[suffix, value] : o.defines)
        s += "#define " + macro + '_' + suffix.toUtf8() + ' ' + QByteArray::number(value) + '\n';
    s += '\n';
    s += (o.style == CStyle::Arduino ? "static const uint8_t " : "static const unsigned char ") + name + '['
         + QByteArray::number(bytes.size()) + (o.style == CStyle::Arduino ? "] PROGMEM = {\n" : "] = {\n");
    if (o.lines.isEmpty()) {
        if (!putNumbers("    "))
            return false;
    } else {
        // One line of its own for each, its comment after the numbers.
        qsizetype at = 0;
        for (const CSourceLine &line : o.lines) {
            const qsizetype count = std::clamp<qsizetype>(line.count, 0, bytes.size() - at);
            if (count > 0) {
                appendNumbers(s, bytes.sliced(at, count), int(count), "    ");
                s.chop(1); // its line break: the comment comes first
            }
            at += count;
            if (at < bytes.size())
                s += ',';
            s += " /* " + line.comment.toUtf8() + " */\n";
            if (s.size() >= 65536) {
                if (!put(s))
                    return false;
                s.clear();
            }
        }
    }
    s += "};\n";
    if (o.header)
        s += "\n#endif /* " + macro + "_H */\n";
    return put(s);
}
