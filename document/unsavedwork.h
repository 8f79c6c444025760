#pragma once
// What the window holds that no file has received yet, and what closing the
// window asks about it. Window-free: the window reports its events here and
// shows the question it is given.

#include <QString>
#include <optional>
#include <vector>

class UnsavedWork {
public:
    // The buffer's text changed, by typing or by "<".
    void bufferEdited() { buffer_ = true; }
    // "L", "S" or "Set": the buffer holds what a file holds, or is tied to a
    // file anew.
    void bufferSaved() { buffer_ = false; }
    // A cell of the graph changed by an edit (the mouse, later features).
    void graphEdited() { graph_ = true; }
    // "<" or the graph's "S" carried the cells somewhere, or the grid was
    // rebuilt from the buffer so that the edits are gone anyway.
    void graphCarried() { graph_ = false; }
    // The user chose to lose both.
    void discard() { buffer_ = graph_ = false; }

    bool buffer() const { return buffer_; }
    bool graph() const { return graph_; }
    bool any() const { return buffer_ || graph_; }

private:
    bool buffer_ = false;
    bool graph_ = false;
};

enum class CloseAnswer { WriteBuffer, Discard, Cancel };

struct CloseQuestion {
    QString title;
    QString text;
    std::vector<CloseAnswer> answers; // in the order shown
    CloseAnswer preferred;            // the default, taken by Enter
};

// The question to ask before closing; none when nothing would be lost.
// Writing the buffer is offered only when the buffer holds unsaved text: it
// carries nothing of the graph.
std::optional<CloseQuestion> CloseQuestionFor(const UnsavedWork &work);

// Whether the window may close once the answer has been acted on. For
// WriteBuffer the work after the write ("S") decides: it closes only when
// the write succeeded.
bool MayCloseAfter(CloseAnswer answer, const UnsavedWork &after);
