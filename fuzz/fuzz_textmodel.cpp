// The text model and the wrap layout under any sequence of edits, undos and
// redos:
// - the model holds what a QString given the same changes holds, in either
//   storage (one byte a character until a wider one comes, then two);
// - its character and line feed counts, followed edit by edit, are those
//   of the text;
// - the incrementally updated layout equals a layout made afresh;
// - undoing every step gives the first text back, redoing them the furthest
//   one the history reaches.
//
// Input: byte 0 the first text's choice and the characters per line, then
// three bytes an operation (kind and piece, position, removed units).
#include "fuzzcheck.h"
#include "text/buffertext.h"
#include "text/textmodel.h"
#include "text/wraplayout.h"

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

const QString Pieces[] = {QString(), u"A"_s, u"0F"_s, u"\n"_s, u"AB\nCD"_s, u"\u00E9"_s, u"\U0001F600"_s,
                          QString(QChar(char16_t(0xD83D))), QString(QChar(char16_t(0xDE00))), u"\u20AC"_s,
                          u"0123456789abcdefABCDEF0123456789abcdef"_s, u"\n\n"_s};

void checkLayout(const WrapLayout &layout, const TextModel &model)
{
    const WrapLayout fresh(model, layout.charactersPerLine());
    FUZZ_CHECK(layout.lineCount() == fresh.lineCount());
    for (qsizetype l = 0; l < fresh.lineCount(); ++l) {
        const WrapLayout::Line a = layout.line(l);
        const WrapLayout::Line b = fresh.line(l);
        FUZZ_CHECK(a.start == b.start && a.end == b.end && a.wrapped == b.wrapped);
    }
    for (qsizetype p = 0; p <= model.size(); ++p)
        FUZZ_CHECK(layout.lineOf(p, false) == fresh.lineOf(p, false) && layout.lineOf(p, true) == fresh.lineOf(p, true));
}

void checkModel(const TextModel &model, const QString &reference)
{
    FUZZ_CHECK(model.size() == reference.size());
    FUZZ_CHECK(model == reference);
    FUZZ_CHECK(model.text() == reference);
    FUZZ_CHECK(model.characters() == CharacterCount(reference));
    FUZZ_CHECK(model.isWide() || QString::fromLatin1(reference.toLatin1()) == reference);
    for (qsizetype i = 0; i < reference.size(); ++i)
        FUZZ_CHECK(model.at(i) == reference.at(i));
    FUZZ_CHECK(model.indexOf(u'\n') == reference.indexOf(u'\n'));
    FUZZ_CHECK(model.lineFeeds() == reference.count(u'\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QString first = (data[0] & 1) ? u"00\u20AC11\n22"_s : u"0011\n22"_s;
    TextModel model;
    model.setText(first);
    WrapLayout layout(model, 1 + (data[0] >> 1) % 7);
    QString reference = first;
    qsizetype cursor = 0;

    const auto apply = [&](qsizetype position, qsizetype removed, const QString &inserted) {
        model.replace(position, removed, inserted);
        layout.changed(position, removed, inserted.size());
    };
    // At most 64 operations: every one is checked against a fresh layout.
    size = std::min<std::size_t>(size, 1 + 3 * 64);
    for (std::size_t i = 1; i + 2 < size; i += 3) {
        const std::uint8_t kind = data[i] % 8;
        const QString &piece = Pieces[(data[i] / 8) % std::size(Pieces)];
        const qsizetype position = qsizetype(data[i + 1]) % (reference.size() + 1);
        const qsizetype removed = std::min<qsizetype>(data[i + 2] % 6, reference.size() - position);
        if (kind < 4) {
            // Merge kinds as the box uses them, with the cursor where the
            // last edit left it or at the change.
            const auto merge = TextModel::Merge(kind);
            if (data[i + 2] & 0x80)
                cursor = position;
            if (model.record(position, removed, piece, merge, cursor)) {
                apply(position, removed, piece);
                reference.replace(position, removed, piece);
            }
            cursor = position + piece.size();
            if (model.splitsPair(cursor))
                ++cursor;
        } else if (kind < 6) {
            const std::optional<TextModel::Change> change = kind == 4 ? model.takeUndo() : model.takeRedo();
            if (change) {
                apply(change->position, change->removed, change->inserted);
                reference.replace(change->position, change->removed, change->inserted);
            }
        } else if (kind == 6) {
            model.closeUndoStep();
        } else {
            // A range of the text as stored, with the gap moved out of it.
            const qsizetype length = std::min<qsizetype>(data[i + 2], reference.size() - position);
            model.visit(position, length, [&](auto view) { FUZZ_CHECK(view.toString() == reference.mid(position, length)); });
        }
        checkModel(model, reference);
        checkLayout(layout, model);
    }

    // Steps undone along the way are redone first: from the furthest text,
    // undoing everything gives the first one, redoing everything that again.
    while (model.redo()) {
    }
    const QString furthest = model.text();
    FUZZ_CHECK(model.characters() == CharacterCount(furthest));
    while (model.undo()) {
    }
    FUZZ_CHECK(model.text() == first);
    FUZZ_CHECK(model.characters() == CharacterCount(first));
    while (model.redo()) {
    }
    FUZZ_CHECK(model.text() == furthest);
    return 0;
}
