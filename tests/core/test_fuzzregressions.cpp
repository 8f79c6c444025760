// Inputs on which a fuzz target (fuzz/) once stopped, kept as fixed cases.
#include "text/buffertext.h"
#include "text/numbers.h"
#include "text/textmodel.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(FuzzFindings, ByteOrderMarkTakesItsPositionLikeAnyCharacter)
{
    // U+FEFF, which text decoders drop at the start of a text, is a character
    // of the buffer text like any other: it is no digit and shifts no pair.
    struct Case {
        const char *name;
        QString text;
        QByteArray bytes;
    } const cases[] = {
        {"mark first", u"\uFEFFb"_s, QByteArray::fromHex("00")},
        {"mark second", u"b\uFEFF"_s, QByteArray::fromHex("0B")},
        {"mark before further pairs", u"\uFEFFb1F"_s, QByteArray::fromHex("001F")},
        {"mark alone at the end", u"1F\uFEFF"_s, QByteArray::fromHex("1F00")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CharacterCount(c.text), c.text.size());
        EXPECT_EQ(BufferTextToBytes(c.text).toHex(), c.bytes.toHex());
        EXPECT_EQ(TextValue(u"&H"_s + c.text.left(2)), static_cast<std::uint8_t>(c.bytes[0]));
    }
}

TEST(FuzzFindings, ABlockWithSurrogatePairsEndsWithTheText)
{
    // 32 units that hold surrogate pairs hold fewer than 32 characters: the
    // reading of such a block by the exact rules once went on past the end
    // of the text and wrote bytes that were not there.
    const QString emoji = u"\U0001F600"_s;
    struct Case {
        const char *name;
        QString text;
        QByteArray bytes;
    } const cases[] = {
        {"two pairs at the end", u"0123456789ABCDEF0123456789AB"_s + emoji + emoji,
         QByteArray::fromHex("0123456789ABCDEF0123456789AB00")},
        {"a pair first, a lone digit last", emoji + u"0123456789ABCDEF0123456789ABCD"_s,
         QByteArray::fromHex("00123456789ABCDEF0123456789ABC0D")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BufferTextToBytes(c.text).toHex(), c.bytes.toHex());
    }
}

TEST(FuzzFindings, AnEditThatInsertsNeverJoinsARunOfDeletions)
{
    // The box deletes with Backspace and Delete, but the model takes any
    // edit: one that inserts under a deleting kind once joined the run and
    // dropped its inserted text from the history.
    for (const TextModel::Merge kind : {TextModel::Merge::Backspace, TextModel::Merge::Delete}) {
        TextModel model;
        model.setText(u"0011"_s);
        ASSERT_TRUE(model.edit(3, 1, QString(), kind, 3));
        ASSERT_TRUE(model.edit(3, 0, u"A"_s, kind, 3));
        EXPECT_EQ(model.text(), u"001A"_s);
        ASSERT_TRUE(model.undo());
        EXPECT_EQ(model.text(), u"001"_s);
        ASSERT_TRUE(model.undo());
        EXPECT_EQ(model.text(), u"0011"_s);
    }
}
