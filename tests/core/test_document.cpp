#include "document/document.h"

#include "dump/dumpfile.h"
#include "support/files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Sets the cells of a column band so that a step stores `cells` cells.
void paint(CellGrid &grid, int cells, bool on)
{
    for (int i = 0; i < cells; ++i)
        grid.set(i % CellGrid::Size, i / CellGrid::Size, on);
}

TEST(Document, GraphStepsAreNamedUndoCommandsThatFollowTheHistory)
{
    Document doc;
    HistoryStack *stack = doc.graphUndo();
    int recorded = 0;
    std::vector<std::vector<GridHistory::Cell>> restored;
    QObject::connect(&doc, &Document::graphStepRecorded, [&](bool) { ++recorded; });
    QObject::connect(&doc, &Document::cellsRestored, [&](const std::vector<GridHistory::Cell> &c) { restored.push_back(c); });

    doc.graphStep(QStringLiteral("stroke"), [](CellGrid &g) { g.set(1, 1, true); });
    doc.graphStep(QStringLiteral("flip"), [](CellGrid &g) { g.set(2, 2, true); });
    doc.graphStep(QStringLiteral("nothing"), [](CellGrid &) {}); // no change, no step
    EXPECT_EQ(stack->count(), 2);
    EXPECT_EQ(doc.graphHistory().steps(), 2u);
    EXPECT_EQ(stack->undoText(), QStringLiteral("flip"));
    EXPECT_EQ(recorded, 2);
    EXPECT_TRUE(doc.unsaved().graph());

    stack->undo();
    EXPECT_FALSE(doc.grid().at(2, 2));
    EXPECT_TRUE(doc.grid().at(1, 1));
    EXPECT_EQ(stack->undoText(), QStringLiteral("stroke"));
    EXPECT_EQ(stack->redoText(), QStringLiteral("flip"));
    ASSERT_EQ(restored.size(), 1u);
    ASSERT_EQ(restored[0].size(), 1u);
    EXPECT_EQ(restored[0][0].x, 2);

    stack->redo();
    EXPECT_TRUE(doc.grid().at(2, 2));
    EXPECT_EQ(doc.graphHistory().position(), 2u);

    // A new step after an undo drops what could be redone, in both.
    stack->undo();
    doc.graphStep(QStringLiteral("cell"), [](CellGrid &g) { g.set(3, 3, true); });
    EXPECT_FALSE(stack->canRedo());
    EXPECT_FALSE(doc.graphHistory().canRedo());
    EXPECT_EQ(stack->count(), 2);
}

TEST(Document, AStepBegunInsideAnotherBelongsToItAndARebuildIsNotAnEdit)
{
    Document doc;
    EXPECT_TRUE(doc.beginGraphStep(QStringLiteral("stroke")));
    doc.grid().set(0, 0, true);
    EXPECT_FALSE(doc.beginGraphStep(QStringLiteral("rebuild")));
    doc.grid().set(0, 1, true);
    doc.endGraphStep();
    EXPECT_EQ(doc.graphUndo()->count(), 1);
    EXPECT_EQ(doc.graphUndo()->undoText(), QStringLiteral("stroke"));

    doc.graphCarried();
    doc.beginGraphStep(QStringLiteral("rebuild from the buffer"));
    doc.grid().set(5, 5, true);
    doc.endGraphStep(false);
    EXPECT_EQ(doc.graphUndo()->count(), 2);
    EXPECT_FALSE(doc.unsaved().graph()) << "the buffer, not the graph, was the editor";
}

TEST(Document, TheStackKeepsOnlyTheStepsTheHistoryKeeps)
{
    Document doc;
    // Each step stores 5000 cells of two bytes; the default limit of 8 MiB
    // is far off, so lower it through many large steps instead: count the
    // steps the history keeps and compare.
    for (int i = 0; i < 1200; ++i)
        doc.graphStep(QStringLiteral("invert %1").arg(i), [i](CellGrid &g) { paint(g, 5000, i % 2 == 0); });
    const std::size_t kept = doc.graphHistory().steps();
    ASSERT_LT(kept, 1200u) << "the history dropped its oldest steps";
    EXPECT_EQ(std::size_t(doc.graphUndo()->count()), kept);
    EXPECT_EQ(doc.graphUndo()->undoText(), QStringLiteral("invert 1199"));
    EXPECT_EQ(doc.graphUndo()->command(0)->text(), QStringLiteral("invert %1").arg(1200 - kept));
    // Every step left can be undone, and no more.
    for (std::size_t i = 0; i < kept; ++i)
        doc.graphUndo()->undo();
    EXPECT_FALSE(doc.graphUndo()->canUndo());
    EXPECT_FALSE(doc.graphHistory().canUndo());
}

TEST(Document, RangeMovesAreCheckedBeforeTheFieldsHearOfThem)
{
    Document doc;
    std::vector<int> written;
    int changed = 0;
    QObject::connect(&doc, &Document::offsetFieldsChanged, [&](int fields) { written.push_back(fields); });
    QObject::connect(&doc, &Document::rangeChanged, [&] { ++changed; });

    doc.setFixedField(2);
    doc.setFixedField(2);
    EXPECT_EQ(changed, 1) << "only a change is told";

    EXPECT_FALSE(doc.moveRange(0x100, 32));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], 0b111) << "Length, Start and End are written";
    EXPECT_EQ(doc.range().start, 0x100);
    EXPECT_EQ(doc.range().length, 32);
    EXPECT_EQ(doc.offsetField(1).value, 0x120);

    // Eight hexadecimal digits from 8 on read as negative numbers.
    const std::optional<QString> refusal = doc.moveRange(0x80000000LL, std::nullopt);
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->contains(QStringLiteral("80000000"))) << refusal->toStdString();
    EXPECT_EQ(written.size(), 1u) << "a refusal changes nothing";
    EXPECT_EQ(doc.range().start, 0x100);

    doc.rereadOffsetFields({doc.offsetField(0), doc.offsetField(1), doc.offsetField(2)}, false);
    EXPECT_FALSE(doc.moveRange(0x80000000LL, std::nullopt)) << "decimal fields reach it";
    EXPECT_EQ(doc.range().start, 0x80000000LL);
}

// The offset fields' rule, held by the document: a field typed into, the
// fixed one, and the one that follows, with the fields' own writing.
TEST(Document, TheFieldThatIsNeitherTypedNorFixedFollows)
{
    using F = OffsetFieldValue;
    const F notWhole{12, false}; // "12a" in a decimal field
    struct Row {
        const char *name;
        bool hex;
        int fixed;
        std::array<F, 3> before;
        int edited;
        F typed;
        int written;                 // the fields the document gives a value
        std::array<double, 3> after; // Start, End, Length
    };
    const Row rows[] = {
        {"Length fixed: End = Start + Length", true, 2, {F{0}, F{0}, F{0x10}}, 0, F{0x100}, 0b010, {0x100, 0x110, 0x10}},
        {"End fixed: Length = End - Start", true, 1, {F{0}, F{0x100}, F{0}}, 0, F{0x20}, 0b100, {0x20, 0x100, 0xE0}},
        {"a negative length as 32 bits", true, 1, {F{0}, F{0x100}, F{0}}, 0, F{0x120}, 0b100, {0x120, 0x100, -0x20}},
        {"Start fixed: Length moves End", true, 0, {F{0x40}, F{0}, F{0}}, 2, F{8}, 0b010, {0x40, 0x48, 8}},
        {"End fixed: Length moves Start", true, 1, {F{0}, F{0x50}, F{0}}, 2, F{0x10}, 0b001, {0x40, 0x50, 0x10}},
        {"the fixed field itself: nothing follows", true, 2, {F{1}, F{2}, F{1}}, 2, F{5}, 0, {1, 2, 5}},
        {"hexadecimal past 32 bits: End keeps its value", true, 2, {F{0}, F{7}, F{1}}, 0, F{0x7FFFFFFF}, 0,
         {0x7FFFFFFF, 7, 1}},
        {"decimal sum from a Start that is no number", false, 2, {F{0}, F{9}, F{16}}, 0, notWhole, 0, {12, 9, 16}},
        {"decimal: an emptied Length adds as 0", false, 0, {F{100}, F{116}, F{16}}, 2, F{0, false}, 0b010,
         {100, 100, 0}},
        {"decimal: whole numbers past 32 bits", false, 2, {F{0}, F{0}, F{16}}, 0, F{3e9}, 0b010, {3e9, 3e9 + 16, 16}},
    };
    for (const Row &row : rows) {
        Document doc;
        doc.rereadOffsetFields(row.before, row.hex);
        doc.setFixedField(row.fixed);
        std::vector<int> written;
        QObject::connect(&doc, &Document::offsetFieldsChanged, [&](int fields) { written.push_back(fields); });
        doc.editOffsetField(row.edited, row.typed);
        EXPECT_EQ(written.empty() ? 0 : written.front(), row.written) << row.name;
        EXPECT_LE(written.size(), 1u) << row.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(doc.offsetField(i).value, row.after[std::size_t(i)]) << row.name << ", field " << i;
        EXPECT_EQ(doc.range().start, RoundedStart(row.after[0])) << row.name;
        EXPECT_EQ(doc.range().length, RoundedLength(row.after[2])) << row.name;
    }

    // Written by the program under the busy mark: the value counts, no rule.
    Document doc;
    doc.setFixedField(2);
    doc.rereadOffsetFields({F{0}, F{0x10}, F{0x10}}, true);
    doc.editOffsetField(0, F{0x30}, false);
    EXPECT_EQ(doc.offsetField(1).value, 0x10);
    EXPECT_EQ(doc.range().start, 0x30);
}

TEST(Document, StepsMoveStartAndEndByTheLengthAndMovesKeepTheFixedField)
{
    Document doc;
    doc.setFixedField(2);
    doc.rereadOffsetFields({OffsetFieldValue{0x10}, OffsetFieldValue{0x20}, OffsetFieldValue{0x10}}, true);
    doc.stepRange(false);
    EXPECT_EQ(doc.offsetField(0).value, 0x20);
    EXPECT_EQ(doc.offsetField(1).value, 0x30);
    doc.stepRange(true);
    doc.stepRange(true);
    EXPECT_EQ(doc.offsetField(0).value, 0);
    doc.stepRange(true); // before the file: FFFFFFF0, which a load refuses
    EXPECT_EQ(doc.offsetField(0).value, -16);
    EXPECT_EQ(doc.offsetField(1).value, 0);

    // A move without a length: Start as typed, the rule does the rest.
    doc.setFixedField(1);
    EXPECT_FALSE(doc.moveRange(0x8, std::nullopt));
    EXPECT_EQ(doc.offsetField(2).value, -8) << "End fixed at 0: Length = End - Start";
    doc.setFixedField(2);
    EXPECT_FALSE(doc.moveRange(0x100, std::nullopt));
    EXPECT_EQ(doc.offsetField(1).value, 0x100 - 8);
}

// "L", "S" and "<" are the document's: the bytes, where they came from, and
// whether the graph shows them.
TEST(Document, LoadSaveAndEncodeMoveTheBytesAndKnowWhereTheyCameFrom)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("dump.fls"));
    store(path, QByteArray::fromHex("001FA0FF8001"));
    Document doc;
    QStringList failures;
    int loaded = 0;
    QObject::connect(&doc, &Document::transferFailed, [&](const QString &why) { failures << why; });
    QObject::connect(&doc, &Document::bufferLoaded, [&] { ++loaded; });
    doc.setDumpPath(path);
    doc.setGraphSizeTexts({QStringLiteral("2"), QStringLiteral("8"), QStringLiteral("2")});
    EXPECT_FALSE(doc.bufferOrigin());

    ASSERT_FALSE(doc.moveRange(2, 2));
    ASSERT_TRUE(doc.load());
    EXPECT_EQ(doc.bufferText().text(), QStringLiteral("A0FF"));
    EXPECT_EQ(doc.bufferOrigin(), (BufferOrigin{2, 2}));
    EXPECT_EQ(loaded, 1);
    EXPECT_FALSE(doc.graphHoldsBuffer()) << "as \"L\" leaves it";
    EXPECT_FALSE(doc.unsaved().buffer());

    // Loaded to be looked at: the graph shows the bytes, one undo step away.
    doc.grid().set(0, 0, true);
    ASSERT_TRUE(doc.load(Document::LoadShows::InGraph));
    EXPECT_TRUE(doc.graphHoldsBuffer());
    EXPECT_FALSE(doc.grid().at(0, 0)) << "A0 has no bit 0";
    EXPECT_TRUE(doc.grid().at(0, 5) && doc.grid().at(0, 7));
    for (int y = 0; y < 8; ++y)
        EXPECT_TRUE(doc.grid().at(1, y)) << y;
    EXPECT_EQ(doc.graphUndo()->undoText(), QStringLiteral("load into the graph"));
    doc.graphUndo()->undo();
    EXPECT_TRUE(doc.grid().at(0, 0));
    EXPECT_FALSE(doc.grid().at(1, 0));

    // "<": the grid's cells into the buffer; the graph then holds its bytes.
    doc.graphStep(QStringLiteral("stroke"), [](CellGrid &g) { g.set(1, 0, true); });
    EXPECT_FALSE(doc.graphHoldsBuffer());
    const EncodingPlan plan = doc.encodingPlan();
    EXPECT_FALSE(plan.askFirst);
    doc.encodeGraph(plan.bytes);
    EXPECT_EQ(doc.bufferText().text(), QStringLiteral("0101"));
    EXPECT_TRUE(doc.graphHoldsBuffer());
    EXPECT_FALSE(doc.unsaved().graph());

    // "S" at another Start: the bytes now come from there.
    ASSERT_FALSE(doc.moveRange(4, std::nullopt));
    ASSERT_TRUE(doc.save());
    EXPECT_EQ(contents(path), QByteArray::fromHex("001FA0FF0101"));
    EXPECT_EQ(doc.bufferOrigin(), (BufferOrigin{4, 2}));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();

    // A load that fails tells why and changes neither the bytes nor their origin.
    doc.setDumpPath(dir.filePath(QStringLiteral("missing/dump.fls")));
    EXPECT_FALSE(doc.load());
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(doc.bufferText().text(), QStringLiteral("0101"));
    EXPECT_EQ(doc.bufferOrigin(), (BufferOrigin{4, 2}));
    EXPECT_EQ(loaded, 2);
}

TEST(Document, GlyphTableIsToldOnceAChangeAndHeldToWhatTheMapDraws)
{
    Document doc;
    int changed = 0;
    QObject::connect(&doc, &Document::glyphTableChanged, [&] { ++changed; });
    EXPECT_FALSE(doc.glyphTable());

    GlyphTable font;
    font.width = 5;
    font.height = 8;
    font.stride = 6;
    font.firstChar = 32;
    doc.setGlyphTable(font, 0x41);
    doc.setGlyphTable(font, 0x41);
    EXPECT_EQ(changed, 1) << "only a change is told";
    EXPECT_EQ(doc.glyphTable(), std::optional<GlyphTable>(font));
    EXPECT_EQ(doc.glyphStart(), 0x41);
    doc.setGlyphTable(font, 0x42); // the start alone is a change
    EXPECT_EQ(changed, 2);

    GlyphTable bad;
    bad.width = 0;
    bad.height = -3;
    bad.perRow = 0;
    bad.count = -1;
    bad.stride = -5;
    doc.setGlyphTable(bad, -7);
    ASSERT_TRUE(doc.glyphTable());
    EXPECT_EQ(doc.glyphTable()->width, 1);
    EXPECT_EQ(doc.glyphTable()->height, 1);
    EXPECT_EQ(doc.glyphTable()->perRow, 1);
    EXPECT_EQ(doc.glyphTable()->count, 0);
    EXPECT_EQ(doc.glyphTable()->stride, 0);
    EXPECT_EQ(doc.glyphStart(), 0);

    doc.setGlyphTable(std::nullopt, 0);
    EXPECT_FALSE(doc.glyphTable());
    EXPECT_EQ(changed, 4);
}

} // namespace
