#include "history/historystack.h"

#include <QStringList>
#include <QUndoCommand>

// One step of the history. Pushing a command runs its redo(); the history
// has made the change already, so the first run does nothing.
class HistoryStep : public QUndoCommand {
public:
    HistoryStep(HistoryStack *stack, const QString &name) : QUndoCommand(name), stack_(stack) {}
    void undo() override { stack_->apply_(true); }
    void redo() override
    {
        if (made_)
            stack_->apply_(false);
        made_ = true;
    }

private:
    HistoryStack *stack_;
    bool made_ = false;
};

HistoryStack::HistoryStack(std::function<void(bool)> apply, QObject *parent) : QUndoStack(parent), apply_(std::move(apply))
{
}

void HistoryStack::recorded(const QString &name)
{
    push(new HistoryStep(this, name));
}

void HistoryStack::keepNewest(std::size_t kept)
{
    // A stack cannot drop its bottom commands: it is built anew from the
    // names of the steps that stay. Histories drop only right after a new
    // step, when nothing can be redone.
    if (std::size_t(count()) <= kept)
        return;
    QStringList names;
    for (int i = count() - int(kept); i < count(); ++i)
        names.append(command(i)->text());
    clear();
    for (const QString &name : names)
        recorded(name);
}
