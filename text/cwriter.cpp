#include "text/cwriter.h"

#include "text/carray.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>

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

QString WriteCSource(QByteArrayView bytes, const CSourceOptions &o)
{
    if (o.form == CForm::Numbers)
        return o.comment + u'\n' + CArrayLines(bytes, o.perLine);

    const QString macro = o.name.toUpper();
    QString s = o.comment + u'\n';
    if (o.header)
        s += QStringLiteral("#ifndef %1_H\n#define %1_H\n").arg(macro);
    s += u'\n';
    if (o.style == CStyle::Arduino)
        s += QStringLiteral("#include <stdint.h>\n"
                            "#if defined(__AVR__)\n"
                            "#include <avr/pgmspace.h>\n"
                            "#endif\n"
                            "#ifndef PROGMEM\n"
                            "#define PROGMEM\n"
                            "#endif\n"
                            "\n");
    s += QStringLiteral("#define %1_WIDTH %2\n#define %1_HEIGHT %3\n").arg(macro).arg(o.width).arg(o.height);
    for (const auto &[suffix, value] : o.defines)
        s += QStringLiteral("#define %1_%2 %3\n").arg(macro, suffix).arg(value);
    s += u'\n';
    s += (o.style == CStyle::Arduino ? QStringLiteral("static const uint8_t %1[%2] PROGMEM = {\n")
                                     : QStringLiteral("static const unsigned char %1[%2] = {\n"))
             .arg(o.name)
             .arg(bytes.size());
    if (o.lines.isEmpty()) {
        QString lines = CArrayLines(bytes, o.perLine);
        lines.replace(QStringLiteral("\n0x"), QStringLiteral("\n    0x"));
        s += (bytes.isEmpty() ? QString() : QStringLiteral("    ") + lines);
    } else {
        qsizetype at = 0;
        for (const CSourceLine &line : o.lines) {
            const qsizetype count = std::clamp<qsizetype>(line.count, 0, bytes.size() - at);
            QString numbers = CArrayLines(bytes.sliced(at, count), int(std::max<qsizetype>(count, 1)));
            numbers.chop(1); // its line break: the comment comes first
            at += count;
            if (at < bytes.size())
                numbers += u',';
            s += QStringLiteral("    ") + numbers + QStringLiteral(" /* ") + line.comment + QStringLiteral(" */\n");
        }
    }
    s += QStringLiteral("};\n");
    if (o.header)
        s += QStringLiteral("\n#endif /* %1_H */\n").arg(macro);
    return s;
}
