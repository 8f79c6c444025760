// The font window's rules without a window: glyph names, codes as typed, a
// glyph into the graph's grid and back, the baseline's row, the editor's undo
// steps, the list the grid shows, the "Open" fields and the range a write in
// place puts into the dump.

#include "fontedit/fonteditor.h"
#include "fontedit/fontplace.h"
#include "fontedit/glyphediting.h"
#include "fontedit/glyphlistmodel.h"

#include <QSignalSpy>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

FontGlyph glyph(char32_t code, int left, int top, std::initializer_list<const char *> rows, int advance)
{
    FontGlyph g;
    g.code = code;
    g.bitmap = BitPicture(int(std::strlen(*rows.begin())), int(rows.size()));
    int y = 0;
    for (const char *row : rows) {
        for (int x = 0; row[x]; ++x)
            g.bitmap.set(x, y, row[x] == '#');
        ++y;
    }
    g.left = left;
    g.top = top;
    g.advance = advance;
    return g;
}

Font twoGlyphs()
{
    Font font;
    font.ascent = 5;
    font.descent = 2;
    font.insert(glyph(U'i', 1, -5, {"#", ".", "#", "#", "#"}, 3));
    font.insert(glyph(U'j', -1, -5, {"..#", "...", "..#", "..#", "..#", "#.#", ".#."}, 3));
    return font;
}

TEST(FontEdit, GlyphNames)
{
    const std::vector<std::pair<char32_t, QString>> cases{
        {U'A', QStringLiteral("0x41 A")},       {U' ', QStringLiteral("0x20 space")},
        {0x0A, QStringLiteral("0x0A")},         {0x7F, QStringLiteral("0x7F")},
        {0xA0, QStringLiteral("0xA0 no-break space")}, {0x416, QStringLiteral("0x416 Ж")},
        {0xD800, QStringLiteral("0xD800")},     {0x1F600, QStringLiteral("0x1F600 😀")},
    };
    for (const auto &[code, name] : cases)
        EXPECT_EQ(GlyphCellName(code), name) << unsigned(code);
}

TEST(FontEdit, CodesAsTyped)
{
    const std::vector<std::pair<const char *, std::optional<char32_t>>> cases{
        {"A", U'A'},        {" B ", U'B'},     {"5", U'5'}, // one character is itself, a digit too
        {"65", 65},         {"0x41", 0x41},    {"U+0416", 0x416}, {"Ж", 0x416}, {"0x10FFFF", 0x10FFFF},
        {"", std::nullopt}, {"0x110000", std::nullopt}, {"zz", std::nullopt}, {"0x", std::nullopt}, {"-1", std::nullopt},
    };
    for (const auto &[text, code] : cases) {
        const TypedCode typed = ParseGlyphCode(QString::fromUtf8(text));
        EXPECT_EQ(typed.code, code) << text;
        EXPECT_EQ(typed.problem.isEmpty(), code.has_value()) << text;
    }
}

TEST(FontEdit, GlyphIntoTheGridAndBack)
{
    const Font font = twoGlyphs();
    const FontGlyph &j = *font.find(U'j');
    const GlyphBox box = GlyphEditBox(font, j);
    EXPECT_EQ(box, (GlyphBox{-1, -5, 3, 7}));
    CellGrid grid;
    grid.set(50, 50, true); // an earlier picture's cell
    GlyphIntoGrid(j, box, grid);
    EXPECT_FALSE(grid.at(50, 50));
    EXPECT_EQ(GlyphFromGrid(j, box, grid), j);

    // A pixel drawn, and the box grown by the size fields: the top left stays, the new cells are paper.
    grid.set(0, 0, true);
    FontGlyph edited = GlyphFromGrid(j, box, grid);
    EXPECT_TRUE(edited.bitmap.at(0, 0));
    EXPECT_EQ(edited.left, -1);
    const FontGlyph grown = GlyphFromGrid(j, {-1, -5, 5, 8}, grid);
    EXPECT_EQ(grown.bitmap.width(), 5);
    EXPECT_EQ(grown.bitmap.height(), 8);
    EXPECT_FALSE(grown.bitmap.at(4, 7));
    EXPECT_TRUE(grown.bitmap.at(2, 0));

    // A glyph without pixels is drawn in a box as wide as its advance, the line's height.
    FontGlyph space;
    space.code = U' ';
    space.advance = 4;
    const GlyphBox blank = GlyphEditBox(font, space);
    EXPECT_EQ(blank, (GlyphBox{0, -5, 4, 7}));
    grid.clear();
    EXPECT_EQ(GlyphFromGrid(space, blank, grid), space); // no ink: still without pixels
    grid.set(3, 6, true);
    const FontGlyph inked = GlyphFromGrid(space, blank, grid);
    EXPECT_EQ(inked.bitmap.width(), 4);
    EXPECT_TRUE(inked.bitmap.at(3, 6));
    EXPECT_EQ(inked.top, -5);

    EXPECT_EQ(GlyphBoxProblem({0, 0, 96, 64}, 96, 64), std::nullopt);
    ASSERT_TRUE(GlyphBoxProblem({0, 0, 97, 10}, 96, 64));
    EXPECT_TRUE(GlyphBoxProblem({0, 0, 97, 10}, 96, 64)->contains(QStringLiteral("97 x 10")));
}

TEST(FontEdit, BaselineRow)
{
    // box top, height: the row whose top edge is the baseline
    const std::vector<std::tuple<int, int, std::optional<int>>> cases{
        {-7, 7, 7}, {-5, 7, 5}, {0, 3, 0}, {1, 3, std::nullopt}, {-8, 7, std::nullopt},
    };
    for (const auto &[top, height, row] : cases)
        EXPECT_EQ(BaselineRow({0, top, 3, height}), row) << top << ' ' << height;
}

TEST(FontEdit, EditorStepsMergeUndoAndFollowTheGraph)
{
    FontEditor editor;
    editor.setFont(twoGlyphs());
    QSignalSpy changed(&editor, &FontEditor::changed);
    QUndoStack *undo = editor.undoStack();

    FontGlyph i = *editor.glyph(U'i');
    EXPECT_FALSE(editor.editGlyph(i, QStringLiteral("nothing")));
    FontGlyph missing = i;
    missing.code = U'x';
    EXPECT_FALSE(editor.editGlyph(missing, QStringLiteral("no such glyph")));
    EXPECT_EQ(undo->count(), 0);

    // The advance typed as "1", "12": one step; another glyph's: a step of its own.
    i.advance = 1;
    editor.editGlyph(i, QStringLiteral("advance"), FontEditor::AdvanceMerge);
    i.advance = 12;
    editor.editGlyph(i, QStringLiteral("advance"), FontEditor::AdvanceMerge);
    EXPECT_EQ(undo->count(), 1);
    FontGlyph j = *editor.glyph(U'j');
    j.advance = 9;
    editor.editGlyph(j, QStringLiteral("advance"), FontEditor::AdvanceMerge);
    EXPECT_EQ(undo->count(), 2);
    undo->undo();
    undo->undo();
    EXPECT_EQ(editor.font(), twoGlyphs());
    ASSERT_GE(changed.size(), 4);
    EXPECT_EQ(changed.last().at(0).value<char32_t>(), U'i');

    // Add and remove, each a step.
    FontGlyph k = NewGlyph(editor.font(), U'k');
    EXPECT_EQ(k.advance, 3);
    EXPECT_TRUE(editor.addGlyph(k));
    EXPECT_FALSE(editor.addGlyph(k));
    EXPECT_TRUE(editor.removeGlyph(U'i'));
    EXPECT_FALSE(editor.removeGlyph(U'i'));
    EXPECT_EQ(editor.font().glyphs.size(), 2u);
    undo->undo();
    undo->undo();
    EXPECT_EQ(editor.font(), twoGlyphs());

    // The graph's undo takes the font's step only when it gives what the step had before.
    FontGlyph inked = *editor.glyph(U'i');
    inked.bitmap.set(0, 1, true);
    editor.editGlyph(inked, QStringLiteral("edit"));
    EXPECT_FALSE(editor.undoIfItGives(inked));
    EXPECT_TRUE(editor.undoIfItGives(*twoGlyphs().find(U'i')));
    EXPECT_FALSE(editor.redoIfItGives(*twoGlyphs().find(U'i')));
    EXPECT_TRUE(editor.redoIfItGives(inked));
    EXPECT_EQ(*editor.glyph(U'i'), inked);

    // A new font forgets the steps.
    editor.setFont(Font());
    EXPECT_EQ(undo->count(), 0);
}

TEST(FontEdit, GlyphListFollowsTheEditor)
{
    FontEditor editor;
    GlyphListModel model(&editor);
    EXPECT_EQ(model.rowCount(), 0);
    editor.setFont(twoGlyphs());
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).toString(), QStringLiteral("0x6A j"));
    EXPECT_EQ(model.data(model.index(1), Qt::AccessibleTextRole).toString(), QStringLiteral("0x6A j"));
    // Every cell is the shared cell: 1 left of the cursor for j, 5 up and 2 down, zoomed to 24 pixels at least.
    const QImage picture = model.data(model.index(0), Qt::DecorationRole).value<QImage>();
    EXPECT_EQ(picture.size(), model.cellSize());
    EXPECT_EQ(model.cellSize(), QSize(4 * 4, 7 * 4));
    EXPECT_EQ(model.rowOf(U'j'), 1);
    EXPECT_EQ(model.rowOf(U'k'), std::nullopt);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    FontGlyph i = *editor.glyph(U'i');
    i.bitmap.set(0, 1, true);
    editor.editGlyph(i, QStringLiteral("edit"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
    editor.addGlyph(NewGlyph(editor.font(), U'a'));
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(model.rowCount(), 3);
    editor.removeGlyph(U'j');
    EXPECT_EQ(model.rowCount(), 2);
}

TEST(FontEdit, OpenFieldsRead)
{
    FontPlaceFields u8g2;
    u8g2.path = QStringLiteral("fw.bin");
    u8g2.format = QStringLiteral("u8g2");
    u8g2.offset = QStringLiteral("0x40");
    FontPlaceRead read = ReadFontPlace(u8g2);
    EXPECT_TRUE(read.problem.isEmpty()) << read.problem.toStdString();
    EXPECT_EQ(read.options.at, 64);
    EXPECT_EQ(read.options.formatIn, QStringLiteral("u8g2"));

    FontPlaceFields records = u8g2;
    records.format = QStringLiteral("gfx");
    records.gfxRecords = true;
    records.glyphs = QStringLiteral("0x100");
    records.bitmaps = QStringLiteral("16");
    records.first = QStringLiteral("32");
    records.last = QStringLiteral("126");
    read = ReadFontPlace(records);
    EXPECT_TRUE(read.problem.isEmpty()) << read.problem.toStdString();
    EXPECT_FALSE(read.options.gfx.structure);
    EXPECT_EQ(read.options.gfx.glyphs, 256);
    EXPECT_EQ(read.options.gfx.last, 126);

    FontPlaceFields structure = u8g2;
    structure.format = QStringLiteral("gfx");
    structure.base = QStringLiteral("0x8000");
    structure.pointer = QStringLiteral("2");
    read = ReadFontPlace(structure);
    EXPECT_TRUE(read.options.gfx.structure);
    EXPECT_EQ(read.options.gfx.base, 0x8000u);
    EXPECT_EQ(read.options.gfx.pointer, 2);

    FontPlaceFields table = u8g2;
    table.format = QStringLiteral("table");
    table.glyphWidth = QStringLiteral("5");
    table.glyphHeight = QStringLiteral("8");
    table.count = QStringLiteral("96");
    table.firstChar = QStringLiteral("0x20");
    read = ReadFontPlace(table);
    EXPECT_TRUE(read.problem.isEmpty()) << read.problem.toStdString();
    EXPECT_EQ(read.options.table.count, 96);
    EXPECT_EQ(read.options.table.firstChar, 32);

    // Each refusal names the field.
    const auto refused = [](FontPlaceFields f, const char *field) {
        const FontPlaceRead r = ReadFontPlace(f);
        EXPECT_TRUE(r.problem.contains(QLatin1String(field))) << field << ": " << r.problem.toStdString();
    };
    FontPlaceFields f = u8g2;
    f.offset = QStringLiteral("x");
    refused(f, "Offset");
    f = records;
    f.last = QStringLiteral("31");
    refused(f, "Last");
    f = structure;
    f.pointer = QStringLiteral("3");
    refused(f, "Pointer size");
    f = table;
    f.count.clear();
    refused(f, "Count");
    f = u8g2;
    f.path.clear();
    refused(f, "file");
    // A table in a described layout (none of the five) is not read as a font.
    f = table;
    f.choice.reset();
    refused(f, "five layouts");
}

TEST(FontEdit, PatchesAsOneRange)
{
    const QByteArray dump("0123456789");
    const PatchedRange range = PatchRange(dump, {{2, "ab"}, {6, "c"}});
    EXPECT_EQ(range.start, 2);
    EXPECT_EQ(range.bytes, QByteArray("ab45c"));
    EXPECT_TRUE(PatchRange(dump, {}).bytes.isEmpty());
}

} // namespace
