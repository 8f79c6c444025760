/*
 * Builds the dump map's six glyph table spin boxes from one table of field descriptions. The
 * constructor walks `Fields` to create, label and place each box, two to a grid line. Each change
 * emits `edited` with a small function that writes only that field into whatever table the
 * receiver holds. `showTable` reads a table into the boxes through each row's `get` without
 * emitting anything, and `table()` builds a table back through each row's `put`.
 */
#include "app/glyphbar.h"

#include "widgets/accessiblefactory.h"

#include "map/glyphmap.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <climits>

namespace {

// One row per spin box. `member` is a pointer to member, so one loop can create and later reach
// whichever GlyphBar field the row names. When `special` is set, the box shows that text at its
// lowest value.
struct Field {
    QSpinBox *GlyphBar::*member;
    const char *name;
    const char *label;
    const char *spoken;
    const char *description;
    int lo, hi, value;
    const char *special; // the text for the lowest value, or none
    void (*put)(GlyphTable &, int);
    std::int64_t (*get)(const GlyphTable &);
};

// Rows are laid out in this order. Each `put`/`get` pair is a round trip: for the first character,
// -1 becomes no character, and no character reads back as -1 (shown as "none"); stride 0 shows
// "own" and count 0 shows "to the end".
const Field Fields[] = {
    {&GlyphBar::widthField, "MapGlyphWidth", "Glyph w&idth:", "Glyph width", "Pixels across one glyph", 1,
     GlyphMapGeometry::MaxSide, 8, nullptr, [](GlyphTable &t, int v) { t.width = v; },
     [](const GlyphTable &t) -> std::int64_t { return t.width; }},
    {&GlyphBar::heightField, "MapGlyphHeight", "Glyph h&eight:", "Glyph height", "Pixels down one glyph", 1,
     GlyphMapGeometry::MaxSide, 8, nullptr, [](GlyphTable &t, int v) { t.height = v; },
     [](const GlyphTable &t) -> std::int64_t { return t.height; }},
    {&GlyphBar::perRowField, "MapGlyphsPerRow", "Per &row:", "Glyphs per row", "Glyphs side by side in a row", 1,
     GlyphMapGeometry::MaxPerRow, 16, nullptr, [](GlyphTable &t, int v) { t.perRow = v; },
     [](const GlyphTable &t) -> std::int64_t { return t.perRow; }},
    {&GlyphBar::strideField, "MapGlyphStride", "&Stride:", "Stride",
     "Bytes from one glyph's start to the next; \"own\": the glyph's own bytes", 0, 1 << 24, 0, "own",
     [](GlyphTable &t, int v) { t.stride = v; }, [](const GlyphTable &t) { return t.stride; }},
    {&GlyphBar::countField, "MapGlyphCount", "Cou&nt:", "Count",
     "Glyphs in the table, as the list of pictures keeps it; \"to the end\": as many as the file holds", 0, INT_MAX, 0,
     "to the end", [](GlyphTable &t, int v) { t.count = v; }, [](const GlyphTable &t) { return t.count; }},
    {&GlyphBar::firstCharField, "MapFirstChar", "First c&haracter:", "First character",
     "The character of the first glyph, for a font (32 for one that starts at space); \"none\" when it is none", -1,
     0x10FFFF, -1, "none",
     [](GlyphTable &t, int v) { t.firstChar = v >= 0 ? std::optional<int>(v) : std::nullopt; },
     [](const GlyphTable &t) -> std::int64_t { return t.firstChar.value_or(-1); }},
};

} // namespace

GlyphBar::GlyphBar(QWidget *parent) : QWidget(parent)
{
    // A screen reader meets the six fields as one named group, as it meets a
    // frame's controls.
    setAccessibleRole(staticMetaObject.className(), QAccessible::Grouping);
    setObjectName(QStringLiteral("MapGlyphBar"));
    setAccessibleName(QStringLiteral("Glyph table fields"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    constexpr int PerLine = 2;
    int k = 0;
    for (const Field &f : Fields) {
        auto *field = new QSpinBox(this);
        this->*f.member = field;
        field->setRange(f.lo, f.hi);
        field->setValue(f.value);
        if (f.special)
            field->setSpecialValueText(QString::fromLatin1(f.special));
        field->setObjectName(QLatin1String(f.name));
        field->setAccessibleName(QString::fromLatin1(f.spoken));
        field->setAccessibleDescription(QString::fromLatin1(f.description));
        field->setToolTip(field->accessibleDescription());
        auto *label = new QLabel(QString::fromLatin1(f.label), this);
        label->setBuddy(field);
        grid->addWidget(label, k / PerLine, 2 * (k % PerLine), Qt::AlignRight);
        grid->addWidget(field, k / PerLine, 2 * (k % PerLine) + 1);
        // The emitted function carries both the new value and the row's setter, so a receiver
        // applies just this one field to its own table.
        const auto put = f.put;
        connect(field, &QSpinBox::valueChanged, this, [this, put](int v) {
            emit edited([put, v](GlyphTable &t) { put(t, v); });
        });
        ++k;
    }
    // Column 4, right of both label/box pairs, takes the spare width so the fields stay packed at
    // the left.
    grid->setColumnStretch(2 * PerLine, 1);
}

void GlyphBar::showTable(const GlyphTable &table)
{
    for (const Field &f : Fields) {
        QSpinBox *field = this->*f.member;
        // The blocker keeps `setValue` from emitting `edited`. The clamp keeps a 64-bit table
        // value inside the box's range before it is narrowed to int: a stride of 1 << 25 shows as
        // 1 << 24.
        const QSignalBlocker quiet(field);
        field->setValue(int(std::clamp<std::int64_t>(f.get(table), field->minimum(), field->maximum())));
    }
}

GlyphTable GlyphBar::table() const
{
    // Starts from a default table, so any table member the six rows do not cover keeps its default
    // value.
    GlyphTable t;
    for (const Field &f : Fields)
        f.put(t, (this->*f.member)->value());
    return t;
}
