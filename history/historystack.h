#pragma once
// An undo stack whose commands stand for the steps of a history that keeps
// its own data: the grid's packed cells, the text's edits. The stack names
// the steps and tells what can be undone or redone; the history holds what
// they change, with its own merging and limits, and the stack follows it.

#include <QUndoStack>

#include <cstddef>
#include <functional>

class HistoryStack : public QUndoStack {
    Q_OBJECT
public:
    // `apply(true)` undoes the history's last step, `apply(false)` redoes the
    // step last undone.
    explicit HistoryStack(std::function<void(bool undo)> apply, QObject *parent = nullptr);

    // The history recorded a new step (dropping what could be redone).
    void recorded(const QString &name);
    // The history dropped its oldest steps: the newest `kept` remain.
    void keepNewest(std::size_t kept);

private:
    friend class HistoryStep;
    std::function<void(bool)> apply_;
};
