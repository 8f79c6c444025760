#pragma once
// Where a text's visual lines start when every character takes one cell and
// a line holds a given number of cells: the buffer box's layout without the
// box. A '\n' ends a line (and takes no cell); a surrogate pair is two units
// in one cell; a lone surrogate is one unit in one cell. Only the paragraphs
// an edit touches are laid out anew, so the cost of an edit does not grow
// with the text.

#include <QtGlobal>
#include <memory>
#include <vector>

class TextModel;

class WrapLayout {
public:
    struct Line {
        qsizetype start = 0;
        qsizetype end = 0; // without the '\n'
        bool wrapped = false; // the paragraph goes on on the next line
    };

    // Lays out the text as it is now; follows it through changed().
    explicit WrapLayout(const TextModel &text, qsizetype charactersPerLine = 1);
    ~WrapLayout();

    qsizetype charactersPerLine() const { return perLine_; }
    // At least 1.
    void setCharactersPerLine(qsizetype perLine);

    // The whole text anew (after TextModel::setText).
    void rebuild();
    // After TextModel::replace(position, removed, inserted units).
    void changed(qsizetype position, qsizetype removed, qsizetype inserted);

    qsizetype lineCount() const { return lineCount_; }
    // Line l, clamped to the lines there are.
    Line line(qsizetype l) const;
    // The line a position is on. A position where a paragraph wraps is the
    // start of the lower line, or with atLineEnd the end of the upper one.
    qsizetype lineOf(qsizetype position, bool atLineEnd) const;
    // Cells the characters in [from, to) take.
    qsizetype cellsBetween(qsizetype from, qsizetype to) const;
    // The position `cells` cells into the line, at most its end.
    qsizetype positionInLine(const Line &line, qsizetype cells) const;

private:
    // A run of text up to a '\n' (or the end). Its visual lines start every
    // perLine_ cells; a surrogate pair is two units in one cell, so where the
    // paragraph has any, their offsets are listed.
    struct Paragraph {
        qsizetype start = 0;
        qsizetype firstLine = 0;
        std::unique_ptr<std::vector<qsizetype>> pairs;
    };
    using Offsets = std::vector<qsizetype>;

    void relayoutLines();
    void findPairs(qsizetype from, qsizetype to, qsizetype base, Offsets &out) const;
    qsizetype paragraphEnd(std::size_t k) const;
    qsizetype paragraphLines(std::size_t k) const;
    qsizetype countLines(const Paragraph &paragraph, qsizetype end) const;
    qsizetype lineStartOffset(const Paragraph &paragraph, qsizetype line) const;
    std::size_t paragraphAt(qsizetype position) const;
    bool pairAt(qsizetype i, qsizetype end) const;

    const TextModel &text_;
    std::vector<Paragraph> paragraphs_;
    qsizetype lineCount_ = 1;
    qsizetype perLine_ = 1;
};
