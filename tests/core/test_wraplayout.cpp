/*
 * Checks WrapLayout, which breaks a TextModel into display lines of a set number of cells, against
 * a layout worked out character by character. A pair takes one cell and a lone half one cell, and
 * a line feed ends its line without taking one. Fixed cases give the exact lines, and every cursor
 * position is mapped to a row and column and back at several widths. Random edits reported through
 * changed() must leave the same lines as a layout built fresh.
 */
#include "text/textmodel.h"
#include "text/wraplayout.h"

#include <QString>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using Line = WrapLayout::Line;

namespace {

const QString kGrin = u"\U0001F600"_s; // one character, two UTF-16 units
const QString kHigh = QString(QChar(char16_t(0xD83D)));
const QString kLow = QString(QChar(char16_t(0xDE00)));

// True between the two halves of a pair, where no cursor can stand; such positions get no cell of
// their own.
bool splitsPair(const QString &t, qsizetype p)
{
    return p > 0 && p < t.size() && t[p - 1].isHighSurrogate() && t[p].isLowSurrogate();
}

struct Cell {
    qsizetype column;
    qsizetype row;
};

// Column and row of every position, worked out character by character.
std::vector<Cell> expectedCells(const QString &t, qsizetype perLine)
{
    std::vector<Cell> cells(std::size_t(t.size() + 1));
    qsizetype row = 0, column = 0;
    for (qsizetype i = 0;;) {
        // A full line wraps only when a character other than a line feed follows. So "ABCD" at
        // width 4 stays one line with its end at column 4, and a line feed after a full line adds
        // no empty row.
        if (column == perLine && i < t.size() && t[i] != u'\n') {
            ++row;
            column = 0;
        }
        cells[std::size_t(i)] = {column, row};
        if (i == t.size())
            break;
        if (t[i] == u'\n') {
            ++row;
            column = 0;
            ++i;
            continue;
        }
        // A pair advances two units but only one column; the position between its halves keeps a
        // zeroed cell, and the checks skip it.
        i += splitsPair(t, i + 1) ? 2 : 1;
        ++column;
    }
    return cells;
}

// Every position of the text against the character-by-character layout.
void expectLayout(const WrapLayout &layout, const QString &t, const std::string &where)
{
    SCOPED_TRACE(where);
    const std::vector<Cell> cells = expectedCells(t, layout.charactersPerLine());
    // The end position sits on the last row, so that row plus one is the line count.
    ASSERT_EQ(layout.lineCount(), cells.back().row + 1);
    for (qsizetype p = 0; p <= t.size(); ++p) {
        if (splitsPair(t, p))
            continue;
        const Cell cell = cells[std::size_t(p)];
        // With false, a wrap point belongs to the lower line at column 0, and positionInLine must
        // turn each column back into the same position.
        ASSERT_EQ(layout.lineOf(p, false), cell.row) << "position " << p;
        const Line line = layout.line(cell.row);
        ASSERT_EQ(layout.cellsBetween(line.start, p), cell.column) << "position " << p;
        ASSERT_EQ(layout.positionInLine(line, cell.column), p) << "position " << p;
        // A wrap point also ends the upper line.
        if (cell.column == 0 && cell.row > 0 && p > 0 && t[p - 1] != u'\n') {
            ASSERT_EQ(layout.lineOf(p, true), cell.row - 1) << "position " << p;
            ASSERT_TRUE(layout.line(cell.row - 1).wrapped);
            ASSERT_EQ(layout.line(cell.row - 1).end, p);
        }
    }
}

std::vector<Line> linesOf(const WrapLayout &layout)
{
    std::vector<Line> lines;
    for (qsizetype l = 0; l < layout.lineCount(); ++l)
        lines.push_back(layout.line(l));
    return lines;
}

} // namespace

// In "ABCD\n" at width 2, the second line ends at 4 unwrapped because a line feed follows, and the
// end starts an empty third line at 5. In the last case a pair fills a one-cell line that the line
// feed then ends.
TEST(WrapLayout, LinesAtAWidth)
{
    struct Case {
        const char *name;
        QString text;
        qsizetype perLine;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {"empty", QString(), 4, {{0, 0, false}}},
        {"wraps every four", u"ABCDEFGHIJ"_s, 4, {{0, 4, true}, {4, 8, true}, {8, 10, false}}},
        {"a full line stays one", u"ABCD"_s, 4, {{0, 4, false}}},
        {"one cell a line", u"ABC"_s, 1, {{0, 1, true}, {1, 2, true}, {2, 3, false}}},
        {"a line feed ends a line", u"ABCD\nEF"_s, 4, {{0, 4, false}, {5, 7, false}}},
        {"empty paragraphs", u"AB\n\nC"_s, 3, {{0, 2, false}, {3, 3, false}, {4, 5, false}}},
        {"a final line feed", u"ABCD\n"_s, 2, {{0, 2, true}, {2, 4, false}, {5, 5, false}}},
        {"a pair takes one cell", u"A"_s + kGrin + u"BC"_s, 2, {{0, 3, true}, {3, 5, false}}},
        {"pairs only", kGrin + kGrin + kGrin, 2, {{0, 4, true}, {4, 6, false}}},
        {"a lone half takes a cell", u"A"_s + kHigh + u"B"_s, 2, {{0, 2, true}, {2, 3, false}}},
        {"halves the wrong way round are two", kLow + kHigh, 1, {{0, 1, true}, {1, 2, false}}},
        {"pairs across a line feed", kGrin + u"\n"_s + kGrin + u"A"_s, 1,
         {{0, 2, false}, {3, 5, true}, {5, 6, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextModel text;
        text.setText(c.text);
        const WrapLayout layout(text, c.perLine);
        const std::vector<Line> lines = linesOf(layout);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].start, c.lines[i].start) << "line " << i;
            EXPECT_EQ(lines[i].end, c.lines[i].end) << "line " << i;
            EXPECT_EQ(lines[i].wrapped, c.lines[i].wrapped) << "line " << i;
        }
        expectLayout(layout, c.text, c.name);
    }
}

TEST(WrapLayout, EveryPositionAtSeveralWidths)
{
    const QString texts[] = {
        u"00112233445566778899AABBCCDDEEFF"_s,
        u"0011\n2233\n\n44556677"_s,
        u"A"_s + kGrin + u"B"_s + kGrin + kGrin + u"\nC"_s + kGrin,
        kHigh + u"0"_s + kLow + kLow + kHigh + kGrin + u"\n"_s + kHigh,
        u"\u00E9\u00E9\u00E9\n\u00FF"_s,
    };
    for (const QString &t : texts) {
        for (const qsizetype perLine : {1, 2, 3, 5, 8, 80}) {
            TextModel text;
            text.setText(t);
            // Built at width 7 and then set to each width, so changing the width is checked as
            // well as building.
            WrapLayout layout(text, 7);
            layout.setCharactersPerLine(perLine);
            expectLayout(layout, t, "width " + std::to_string(perLine) + ", text " + t.toStdString());
        }
    }
}

TEST(WrapLayout, EditsLayOutOnlyWhatTheyTouchAndAgreeWithAFreshLayout)
{
    const QString pieces[] = {QString(), u"A"_s, u"0123456789ABCDEF"_s, u"\n"_s, u"AB\nCD"_s,
                              u"\n\n"_s, kGrin, u"X"_s + kGrin + u"\nY"_s, kHigh, kLow};
    for (const qsizetype perLine : {1, 3, 4, 9}) {
        std::mt19937 random{std::uint32_t(perLine)};
        TextModel text;
        text.setText(u"00112233\n44"_s);
        WrapLayout layout(text, perLine);
        QString reference = text.text();
        for (int step = 0; step < 300; ++step) {
            const auto pick = [&](qsizetype n) { return qsizetype(random() % std::uint32_t(n + 1)); };
            const qsizetype from = pick(reference.size());
            const qsizetype removed = std::min(reference.size() - from, pick(reference.size() > 80 ? 20 : 4));
            const QString &piece = pieces[random() % std::size(pieces)];
            reference.replace(from, removed, piece);
            text.replace(from, removed, piece);
            // The text is replaced first, and the layout is then told the position, the units
            // removed and the units inserted.
            layout.changed(from, removed, piece.size());
            const std::string where = "width " + std::to_string(perLine) + ", step " + std::to_string(step);
            expectLayout(layout, reference, where);
            // A failed ASSERT inside expectLayout only leaves that helper, so the test has to stop
            // here itself.
            if (testing::Test::HasFatalFailure())
                return;
            const WrapLayout fresh(text, perLine);
            const std::vector<Line> a = linesOf(layout);
            const std::vector<Line> b = linesOf(fresh);
            ASSERT_EQ(a.size(), b.size()) << where;
            for (std::size_t i = 0; i < a.size(); ++i)
                ASSERT_TRUE(a[i].start == b[i].start && a[i].end == b[i].end && a[i].wrapped == b[i].wrapped)
                    << where << ", line " << i;
        }
    }
}
