/*
 * Parses comma-separated layout text into a LayoutDescription and writes descriptions back as
 * text. A Reader takes the parts in order: it accepts a base once, each flag and key once, and a
 * preset name only as the first part, and it keeps the first error message. After all parts, the
 * bit order falls back to its base's default and col is checked against ram. Text is written as a
 * preset name when one matches, with invert appended, and otherwise spelled out. Descriptions of
 * the older Layout choices map both ways.
 */
#include "graph/layoutdescription.h"

#include <QStringList>

namespace {

// Each entry is a name, its description text (parsed whenever it is used), and a line for display.
// LayoutDescriptionText compares them in this order, so the first match wins.
const std::vector<LayoutPreset> Presets{
    {"pages", "pages", "vertical bytes in bands of 8 rows, bit 0 on top"},
    {"pages-msb", "pages,msb", "vertical bytes in bands of 8 rows, bit 7 on top"},
    {"rows", "rows", "horizontal bytes, bit 7 leftmost"},
    {"rows-lsb", "rows,lsb", "horizontal bytes, bit 0 leftmost"},
    {"columns", "columns", "vertical bytes down each column, bit 0 on top"},
    {"st7920", "rows,msb,word=2be,fold=2", "ST7920 graphic LCD: 16-bit words, rows 32-63 right of rows 0-31"},
    {"hd44780", "rows,msb,bits=5", "HD44780 character RAM: 5 pixels a byte, bit 4 leftmost"},
    {"t6963-6", "rows,msb,bits=6", "T6963C in 6-dot mode: 6 pixels a byte"},
    {"sharp-memory", "rows,lsb,pre=1,post=1", "Sharp memory LCD: address byte, the line, trailer byte"},
    {"packed", "rows,msb,pad=0", "bit-packed rows: one bit stream, no padding"},
    {"sh1106", "pages,ram=132,col=2", "SH1106: pages in a RAM 132 columns wide, panel at column 2"},
};

struct Reader {
    LayoutDescription d;
    // A preset also sets this, so the parsed preset's msb is not replaced by the base default.
    bool orderSet = false; // msb holds a choice, not yet the base's default
    // One seen flag per key or flag, checked by once. A preset sets none of them, so later parts
    // may still set any of them.
    bool base = false, order = false, word = false, bits = false, pad = false, pre = false, post = false,
         ram = false, col = false, fold = false, flipX = false, flipY = false, rot = false, invert = false;
    QString error;

    bool fail(const QString &part, const QString &why)
    {
        error = QStringLiteral("layout part \"%1\": %2").arg(part, why);
        return false;
    }

    // A flag or key given twice is a mistake rather than a choice.
    bool once(bool &seen, const QString &part)
    {
        if (seen)
            return fail(part, QStringLiteral("given twice"));
        seen = true;
        return true;
    }

    // Accepts only 1 to 9 decimal digits, so toInt cannot overflow. Signs, spaces and an empty
    // value fail, as does any value outside low..high.
    static std::optional<int> number(QStringView text, int low, int high)
    {
        if (text.isEmpty() || text.size() > 9)
            return std::nullopt;
        for (const QChar c : text)
            if (c < u'0' || c > u'9')
                return std::nullopt;
        const int v = text.toInt();
        if (v < low || v > high)
            return std::nullopt;
        return v;
    }

    bool setBase(LayoutBase b, const QString &part)
    {
        if (base)
            return fail(part, QStringLiteral("a second base (pages, columns or rows)"));
        base = true;
        d.base = b;
        return true;
    }

    bool part(const QString &raw, bool first)
    {
        // Trimmed and lowercased, so " MSB " matches; raw is kept for the error messages.
        const QString p = raw.trimmed().toLower();
        if (p.isEmpty())
            return fail(raw, QStringLiteral("an empty part"));
        if (p == u"pages")
            return setBase(LayoutBase::Pages, raw);
        if (p == u"columns")
            return setBase(LayoutBase::Columns, raw);
        if (p == u"rows")
            return setBase(LayoutBase::Rows, raw);
        for (const LayoutPreset &preset : Presets)
            if (p == QLatin1String(preset.name)) {
                if (!first)
                    return fail(raw, QStringLiteral("a named layout can only stand first"));
                // Later parts change the preset's: "sharp-memory,pre=2".
                d = *ParseLayoutDescription(QString::fromLatin1(preset.description)).description;
                base = true;
                orderSet = true;
                return true;
            }
        if (p == u"lsb" || p == u"msb") {
            if (order)
                return fail(raw, QStringLiteral("a second bit order (lsb or msb)"));
            order = orderSet = true;
            d.msb = p == u"msb";
            return true;
        }
        if (p == u"flipx")
            return once(flipX, raw) && (d.flipX = true);
        if (p == u"flipy")
            return once(flipY, raw) && (d.flipY = true);
        if (p == u"invert")
            return once(invert, raw) && (d.invert = true);
        const qsizetype eq = p.indexOf(u'=');
        if (eq < 0)
            return fail(raw, QStringLiteral("unknown; a base (pages, columns, rows), a named layout, lsb, msb, "
                                            "word=, bits=, pad=, pre=, post=, ram=, col=, fold=2, flipx, flipy, "
                                            "rot= or invert"));
        // The split is at the first '='. An empty value fails every key's check, and the key alone
        // decides which branch runs.
        const QStringView key = QStringView(p).left(eq);
        const QStringView value = QStringView(p).mid(eq + 1);
        if (key == u"word") {
            if (!once(word, raw))
                return false;
            if (value == u"2le" || value == u"2be" || value == u"4le" || value == u"4be") {
                // The size is taken from the first character, the byte order from the suffix.
                d.wordBytes = value[0] == u'2' ? 2 : 4;
                d.bigEndian = value.endsWith(u"be");
                return true;
            }
            return fail(raw, QStringLiteral("a word is 2le, 2be, 4le or 4be"));
        }
        if (key == u"bits") {
            if (!once(bits, raw))
                return false;
            const std::optional<int> v = number(value, 1, 8);
            return v ? (d.bits = *v, true) : fail(raw, QStringLiteral("bits is a number from 1 to 8"));
        }
        if (key == u"pad") {
            if (!once(pad, raw))
                return false;
            const std::optional<int> v = number(value, 0, 4);
            // 3 is in range for number but is refused here.
            if (!v || *v == 3)
                return fail(raw, QStringLiteral("pad is 0, 1, 2 or 4"));
            d.pad = *v;
            return true;
        }
        if (key == u"pre" || key == u"post" || key == u"ram" || key == u"col") {
            // A reference to the seen flag for the key, so once checks the right one.
            bool &seen = key == u"pre" ? pre : key == u"post" ? post : key == u"ram" ? ram : col;
            if (!once(seen, raw))
                return false;
            // ram must be at least 1; pre, post and col may be 0.
            const int low = key == u"ram" ? 1 : 0;
            const std::optional<int> v = number(value, low, MaxLayoutNumber);
            if (!v)
                return fail(raw, QStringLiteral("%1 is a number from %2 to %3").arg(key).arg(low).arg(MaxLayoutNumber));
            (key == u"pre" ? d.pre : key == u"post" ? d.post : key == u"ram" ? d.ram : d.col) = *v;
            return true;
        }
        if (key == u"fold") {
            if (!once(fold, raw))
                return false;
            // An explicit fold=1 is accepted and still counts as the fold part.
            const std::optional<int> v = number(value, 1, 2);
            return v ? (d.fold = *v, true) : fail(raw, QStringLiteral("fold is 2 (or 1 for none)"));
        }
        if (key == u"rot") {
            if (!once(rot, raw))
                return false;
            const std::optional<int> v = number(value, 0, 270);
            // Multiples of 90 from 0 to 270 pass, including 0.
            if (!v || *v % 90 != 0)
                return fail(raw, QStringLiteral("rot is 90, 180 or 270"));
            d.rot = *v;
            return true;
        }
        return fail(raw, QStringLiteral("unknown key; word=, bits=, pad=, pre=, post=, ram=, col=, fold= or rot="));
    }
};

bool defaultMsb(LayoutBase base)
{
    // Rows default to msb; pages and columns default to lsb.
    return base == LayoutBase::Rows;
}

// The parts of a description, no preset name, in the grammar's order.
QString spelledOut(const LayoutDescription &d)
{
    QStringList parts;
    parts << (d.base == LayoutBase::Pages ? QStringLiteral("pages")
              : d.base == LayoutBase::Columns ? QStringLiteral("columns")
                                              : QStringLiteral("rows"));
    // Each part is written only when it differs from what the parser falls back to, so pages with
    // msb comes out as "pages,msb".
    if (d.msb != defaultMsb(d.base))
        parts << (d.msb ? QStringLiteral("msb") : QStringLiteral("lsb"));
    if (d.wordBytes > 1)
        parts << QStringLiteral("word=%1%2").arg(d.wordBytes).arg(d.bigEndian ? u"be" : u"le");
    if (d.bits != 8)
        parts << QStringLiteral("bits=%1").arg(d.bits);
    // pad=1 is left out, and any other pad, 0 included, is written.
    if (d.pad != 1)
        parts << QStringLiteral("pad=%1").arg(d.pad);
    if (d.pre)
        parts << QStringLiteral("pre=%1").arg(d.pre);
    if (d.post)
        parts << QStringLiteral("post=%1").arg(d.post);
    if (d.ram)
        parts << QStringLiteral("ram=%1").arg(d.ram);
    if (d.col)
        parts << QStringLiteral("col=%1").arg(d.col);
    if (d.fold != 1)
        parts << QStringLiteral("fold=%1").arg(d.fold);
    if (d.flipX)
        parts << QStringLiteral("flipx");
    if (d.flipY)
        parts << QStringLiteral("flipy");
    if (d.rot)
        parts << QStringLiteral("rot=%1").arg(d.rot);
    if (d.invert)
        parts << QStringLiteral("invert");
    return parts.join(u',');
}

} // namespace

LayoutParse ParseLayoutDescription(QStringView text)
{
    Reader r;
    // Empty text gives one empty part, and a trailing comma gives an empty last part; both fail as
    // an empty part.
    const QStringList parts = text.toString().split(u',');
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (!r.part(parts[i], i == 0))
            return {std::nullopt, r.error};
    if (!r.base)
        return {std::nullopt, QStringLiteral("layout \"%1\": no base (pages, columns or rows)").arg(text)};
    // Applied only after all parts, so "msb,rows" and "rows,msb" give the same order.
    if (!r.orderSet)
        r.d.msb = defaultMsb(r.d.base);
    // With ram set, col must lie inside it; ram 0 leaves col unchecked here.
    if (r.d.ram > 0 && r.d.col >= r.d.ram)
        return {std::nullopt,
                QStringLiteral("layout part \"col=%1\": lies outside ram=%2").arg(r.d.col).arg(r.d.ram)};
    return {r.d, QString()};
}

QString LayoutDescriptionText(const LayoutDescription &description)
{
    LayoutDescription plain = description;
    // invert is cleared before comparing, so an inverted preset still matches and gets ",invert"
    // appended.
    plain.invert = false;
    for (const LayoutPreset &preset : Presets)
        if (ParseLayoutDescription(QString::fromLatin1(preset.description)).description == plain)
            return QLatin1String(preset.name) + (description.invert ? QStringLiteral(",invert") : QString());
    return spelledOut(description);
}

QString LayoutCommentText(const LayoutDescription &description)
{
    // Descriptions that match an older layout are named in that layout's own text.
    if (const std::optional<LayoutChoice> old = OldLayoutOf(description))
        return LayoutChoiceText(*old);
    return LayoutDescriptionText(description);
}

const std::vector<LayoutPreset> &LayoutPresets()
{
    return Presets;
}

LayoutDescription DescriptionOf(Layout layout, bool inverted)
{
    // Starts from the default LayoutDescription. Pages keeps it as it is, and the other cases set
    // only base and msb.
    LayoutDescription d;
    switch (layout) {
    case Layout::Pages:
        break;
    case Layout::PagesMsb:
        d.msb = true;
        break;
    case Layout::Rows:
        d.base = LayoutBase::Rows;
        d.msb = true;
        break;
    case Layout::RowsLsb:
        d.base = LayoutBase::Rows;
        break;
    case Layout::Columns:
        d.base = LayoutBase::Columns;
        break;
    }
    // invert is the only field set from outside the switch.
    d.invert = inverted;
    return d;
}

LayoutDescription DescriptionOf(const LayoutChoice &choice)
{
    return DescriptionOf(choice.layout, choice.inverted);
}

std::optional<LayoutChoice> OldLayoutOf(const LayoutDescription &description)
{
    // The whole description must be equal, so any extra setting such as pre=1 finds no older
    // layout. E.g. "rows,invert" matches Layout::Rows inverted.
    for (const Layout layout : AllLayouts)
        if (DescriptionOf(layout, description.invert) == description)
            return LayoutChoice{layout, description.invert};
    return std::nullopt;
}
