/*
 * Checks TextModel, a text store edited by UTF-16 position, against what a plain QString does.
 * Edits go through edit() with a merge kind and the cursor, and the tests follow how undo groups
 * them, what the history keeps and drops, and how takeUndo hands a change back. Other tests hold
 * characters() to CharacterCount and follow the one-byte storage that isWide() reports. A seeded
 * random run repeats thousands of replacements on a QString and on the model, and compares every
 * reading after each one.
 */
#include "text/buffertext.h"
#include "text/textmodel.h"

#include <QString>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;
using Merge = TextModel::Merge;

namespace {

const QString kGrin = u"\U0001F600"_s; // one character, two UTF-16 units
// A lone high half; kHigh followed by kLow gives the same two units as kGrin, which the
// pair-completing undo case relies on.
const QString kHigh = QString(QChar(char16_t(0xD83D)));
const QString kLow = QString(QChar(char16_t(0xDE00)));

// One edit as the box makes it: the cursor stands where the last edit left it
// unless the step says otherwise.
struct EditStep {
    // The first UTF-16 unit the edit touches; removed counts the units that go from there.
    qsizetype position;
    qsizetype removed;
    QString inserted;
    Merge merge;
    qsizetype cursor = -1; // -1: where the last edit left it
};

} // namespace

// Each case replays its steps on a fresh model and checks the result, then undoes once for each
// entry of undone, so undone's length is the number of undo steps the edits collapse into. After
// that no undo may remain, and redoing everything must give the changed text back.
TEST(TextModel, UndoMergesTypingAndDeletingAtOneSpot)
{
    struct Case {
        const char *name;
        QString start;
        std::vector<EditStep> steps;
        QString changed;
        std::vector<QString> undone; // the text after each undo, in order
    };
    // Typing then backspace: from "00", A at 2 gives "00A" with the cursor at 3, the backspace
    // removes unit 2, and the two kinds do not join, so undo passes through "00A" before reaching
    // "00".
    const Case cases[] = {
        {"typing a run is one step", u"0011"_s, {{2, 0, u"A"_s, Merge::Typing, 2}, {3, 0, u"B"_s, Merge::Typing}}, u"00AB11"_s,
         {u"0011"_s}},
        {"typing elsewhere starts a step",
         u"0011"_s,
         {{2, 0, u"A"_s, Merge::Typing, 2}, {0, 0, u"B"_s, Merge::Typing, 0}},
         u"B00A11"_s,
         {u"00A11"_s, u"0011"_s}},
        {"backspaces in a row are one step",
         u"0011"_s,
         {{1, 1, QString(), Merge::Backspace, 2}, {0, 1, QString(), Merge::Backspace}},
         u"11"_s,
         {u"0011"_s}},
        {"deletes in a row are one step",
         u"0011"_s,
         {{2, 1, QString(), Merge::Delete, 2}, {2, 1, QString(), Merge::Delete}},
         u"00"_s,
         {u"0011"_s}},
        {"typing then backspace are two steps",
         u"00"_s,
         {{2, 0, u"A"_s, Merge::Typing, 2}, {2, 1, QString(), Merge::Backspace}},
         u"00"_s,
         {u"00A"_s, u"00"_s}},
        {"typing over a selection starts a step",
         u"0011"_s,
         {{2, 0, u"A"_s, Merge::Typing, 2}, {3, 1, u"B"_s, Merge::Typing}},
         u"00AB1"_s,
         {u"00A11"_s, u"0011"_s}},
        {"a paste never joins", u"00"_s, {{2, 0, u"A"_s, Merge::None, 2}, {3, 0, u"B"_s, Merge::None}}, u"00AB"_s,
         {u"00A"_s, u"00"_s}},
        // The cursor passes the pair the half completed; the run's end is
        // before its low half, so the next key starts a step.
        {"a typed half completing a pair",
         u"X"_s + kLow,
         {{1, 0, u"A"_s, Merge::Typing, 1}, {2, 0, kHigh, Merge::Typing}, {4, 0, u"B"_s, Merge::Typing}},
         u"XA"_s + kGrin + u"B"_s,
         {u"XA"_s + kGrin, u"X"_s + kLow}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextModel model;
        model.setText(c.start);
        qsizetype cursor = 0;
        for (const EditStep &step : c.steps) {
            if (step.cursor >= 0)
                cursor = step.cursor;
            // edit() gets the cursor as it stood before this edit; cases set it explicitly where
            // it must differ from the previous edit's end.
            ASSERT_TRUE(model.edit(step.position, step.removed, step.inserted, step.merge, cursor));
            // The cursor lands just past the inserted text and is moved past a low half it would
            // split. In the pair case the high half goes in at 2, so the cursor would be 3, inside
            // the pair; it becomes 4, and B typed at 4 starts its own step.
            cursor = step.position + step.inserted.size();
            if (model.splitsPair(cursor))
                ++cursor;
        }
        EXPECT_EQ(model.text(), c.changed);
        for (const QString &undone : c.undone) {
            ASSERT_TRUE(model.undo());
            EXPECT_EQ(model.text(), undone);
        }
        EXPECT_FALSE(model.isUndoAvailable());
        EXPECT_TRUE(model.isRedoAvailable());
        while (model.redo()) {
        }
        EXPECT_EQ(model.text(), c.changed);
    }
}

TEST(TextModel, HistoryRules)
{
    TextModel model;
    model.setText(u"00"_s);
    // A change that changes nothing records nothing.
    EXPECT_FALSE(model.edit(0, 1, u"0"_s, Merge::Typing, 0));
    EXPECT_FALSE(model.isUndoAvailable());

    // A click between two keystrokes closes the step.
    EXPECT_TRUE(model.edit(2, 0, u"1"_s, Merge::Typing, 2));
    // Without this, the "2" typed at 3 with the cursor at 3 would join the "1" run, and the undo
    // below would go back to "00" instead of "001".
    model.closeUndoStep();
    EXPECT_TRUE(model.edit(3, 0, u"2"_s, Merge::Typing, 3));
    EXPECT_TRUE(model.undo());
    EXPECT_EQ(model.text(), u"001"_s);

    // A new change drops what could be redone.
    EXPECT_TRUE(model.edit(3, 0, u"3"_s, Merge::Typing, 3));
    EXPECT_FALSE(model.isRedoAvailable());
    EXPECT_FALSE(model.redo());

    // The change to make comes back for the caller to make.
    const std::optional<TextModel::Change> change = model.takeUndo();
    ASSERT_TRUE(change);
    EXPECT_EQ(change->position, 3);
    EXPECT_EQ(change->removed, 1);
    EXPECT_EQ(change->inserted, QString());

    // setText forgets the history.
    model.setText(u"AA"_s);
    EXPECT_FALSE(model.isUndoAvailable());
    EXPECT_FALSE(model.isRedoAvailable());
}

// A high-then-low pair counts as one and every unpaired half as one, while size() stays the UTF-16
// length. In "high high low" the first high has no low after it and counts alone, and the next two
// form a pair: 2.
TEST(TextModel, CountsCharactersAsTheBufferDoes)
{
    struct Case {
        const char *name;
        QString text;
        qsizetype characters;
    } const cases[] = {
        {"empty", QString(), 0},
        {"ASCII", u"00112233"_s, 8},
        {"Latin-1", u"\u00E9\u00FF"_s, 2},
        {"a pair", kGrin, 1},
        {"pairs and digits", u"0"_s + kGrin + u"1"_s + kGrin, 4},
        {"lone high", kHigh + u"0"_s, 2},
        {"lone low", u"0"_s + kLow, 2},
        {"low before high", kLow + kHigh, 2},
        {"high high low", kHigh + kHigh + kLow, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextModel model;
        model.setText(c.text);
        EXPECT_EQ(model.characters(), c.characters);
        EXPECT_EQ(model.characters(), CharacterCount(c.text));
        EXPECT_EQ(model.size(), c.text.size());
    }
}

// Edits can make or break pairs at their edges, so the count is checked against hand-worked
// totals. Removing the low half at 2 of "0" plus a pair leaves "0" and a lone high, 2 characters;
// a pair put into "0011" adds one character for two units, giving 5.
TEST(TextModel, EditsJoinAndPartPairsInTheCount)
{
    struct Case {
        const char *name;
        QString start;
        qsizetype position;
        qsizetype removed;
        QString inserted;
        qsizetype characters;
    } const cases[] = {
        {"a high before a low joins", kLow, 0, 0, kHigh, 1},
        {"a low after a high joins", kHigh, 1, 0, kLow, 1},
        {"removing between halves joins", kHigh + u"A"_s + kLow, 1, 1, QString(), 1},
        {"inserting between halves parts", kGrin, 1, 0, u"A"_s, 3},
        {"removing a half parts", u"0"_s + kGrin, 2, 1, QString(), 2},
        {"replacing a pair", kGrin + kGrin, 0, 2, u"AB"_s, 3},
        {"a wide character into Latin-1", u"0011"_s, 2, 0, kGrin, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextModel model;
        model.setText(c.start);
        model.replace(c.position, c.removed, c.inserted);
        QString expected = c.start;
        expected.replace(c.position, c.removed, c.inserted);
        EXPECT_EQ(model.text(), expected);
        EXPECT_EQ(model.characters(), c.characters);
    }
}

// isWide() stays false while every unit is at most 0xFF, turns true once U+20AC arrives, and
// setText with narrow text makes the model narrow again.
TEST(TextModel, StoresOneBytePerCharacterUntilAWiderOneComes)
{
    TextModel model;
    model.setText(u"00AAFF\u00E9"_s);
    EXPECT_FALSE(model.isWide());
    model.replace(0, 0, u"\u00FF"_s);
    EXPECT_FALSE(model.isWide());
    model.replace(3, 0, u"\u20AC"_s);
    EXPECT_TRUE(model.isWide());
    EXPECT_EQ(model.text(), u"\u00FF00\u20ACAAFF\u00E9"_s);
    model.setText(u"12"_s);
    EXPECT_FALSE(model.isWide());

    Latin1Text built(4);
    std::copy_n("CAFE", 4, built.data());
    model.setText(std::move(built));
    EXPECT_EQ(model.text(), u"CAFE"_s);
    EXPECT_EQ(model.characters(), 4);

    // Handed over and back, shortened on the way: the line feeds are
    // counted again, not taken over.
    model.setText(u"0\n1\n2\n"_s);
    // After truncating to "0\n1" and handing the storage back, only the line feed at 1 remains, so
    // none is found from 2 on.
    std::optional<Latin1Text> taken = model.takeLatin1();
    ASSERT_TRUE(taken);
    taken->truncate(3);
    model.setText(std::move(*taken));
    EXPECT_EQ(model.text(), u"0\n1"_s);
    EXPECT_EQ(model.lineFeeds(), 1);
    EXPECT_EQ(model.indexOf(u'\n', 2), -1);
}

TEST(TextModel, RandomEditsMatchAQString)
{
    // Edits anywhere move the gap around; a QString does the same edits.
    const std::vector<QString> pieces = {QString(), u"A"_s, u"0123456789ABCDEF"_s, u"\n"_s, u"\u00E9"_s, kGrin, kHigh,
                                         kLow, QString(5000, u'7')};
    for (const bool startWide : {false, true}) {
        std::mt19937 random(startWide ? 11 : 5);
        QString reference = startWide ? u"\u20AC0011"_s : u"0011"_s;
        TextModel model;
        model.setText(reference);
        for (int step = 0; step < 2000; ++step) {
            // Gives 0 through n inclusive, since the remainder is taken modulo n + 1.
            const auto pick = [&](qsizetype n) { return qsizetype(random() % std::uint32_t(n + 1)); };
            const qsizetype from = pick(reference.size());
            // Removal never runs past the end; past 20000 units up to 6000 units may go per step,
            // so long texts can also shrink by large amounts.
            const qsizetype removed = std::min(reference.size() - from, pick(reference.size() > 20000 ? 6000 : 8));
            const QString &piece = pieces[random() % pieces.size()];
            reference.replace(from, removed, piece);
            model.replace(from, removed, piece);
            ASSERT_EQ(model.size(), reference.size()) << step;
            ASSERT_EQ(model.characters(), CharacterCount(reference)) << step;
            ASSERT_EQ(model.lineFeeds(), reference.count(u'\n')) << step;
            // at stays inside the text so at() is in range; the mid below may reach past the end
            // and must clip as QString::mid does.
            const qsizetype at = reference.isEmpty() ? 0 : pick(reference.size() - 1);
            if (!reference.isEmpty()) {
                ASSERT_EQ(model.at(at), reference.at(at)) << step;
            }
            const qsizetype length = pick(64);
            ASSERT_EQ(model.mid(at, length), reference.mid(at, length)) << step;
            ASSERT_EQ(model.indexOf(u'\n', at), reference.indexOf(u'\n', at)) << step;
            model.visit(at, std::min(length, reference.size() - at), [&](auto view) {
                ASSERT_EQ(view.toString(), reference.mid(at, view.size())) << step;
            });
        }
        EXPECT_TRUE(model == reference);
        EXPECT_EQ(model.text(), reference);
    }
}
