/*
 * Builds the question asked before the window closes from the two unsaved flags of UnsavedWork,
 * and decides whether closing may go on once the answer has been carried out. CloseQuestionFor
 * picks its text from which flags are set. MayCloseAfter must be given the work as it stands after
 * the answer was acted on.
 */
#include "document/unsavedwork.h"

std::optional<CloseQuestion> CloseQuestionFor(const UnsavedWork &work)
{
    if (!work.any())
        return std::nullopt;
    const QString buffer = QStringLiteral("The buffer holds text that has not been written to the dump file.");
    const QString graph =
        QStringLiteral("The graph holds edited cells that neither \"<\" nor the graph's \"S\" has carried anywhere.");
    CloseQuestion question;
    question.title = QStringLiteral("Close Quillbit");
    // The only write offered carries just the buffer, so with both set the text warns that the
    // graph's edits go whatever is chosen.
    if (work.buffer() && work.graph()) {
        question.text = buffer + QLatin1Char('\n') + graph
                        + QStringLiteral("\n\nWrite the buffer to the dump file before closing? "
                                         "The graph's edits are lost unless you cancel.");
    } else if (work.buffer()) {
        question.text = buffer + QStringLiteral("\n\nWrite it to the dump file before closing?");
    } else {
        question.text = graph + QStringLiteral("\n\nClose and lose them?");
    }
    if (work.buffer()) {
        question.answers = {CloseAnswer::WriteBuffer, CloseAnswer::Discard, CloseAnswer::Cancel};
        question.preferred = CloseAnswer::WriteBuffer;
    } else {
        question.answers = {CloseAnswer::Discard, CloseAnswer::Cancel};
        // With only graph edits there is nothing to write, so Enter cancels rather than losing
        // them.
        question.preferred = CloseAnswer::Cancel;
    }
    return question;
}

bool MayCloseAfter(CloseAnswer answer, const UnsavedWork &after)
{
    switch (answer) {
    case CloseAnswer::WriteBuffer:
        // A failed write leaves buffer() set and keeps the window open; graph() is not checked,
        // since the question already said those edits are lost.
        return !after.buffer();
    case CloseAnswer::Discard:
        return true;
    case CloseAnswer::Cancel:
        return false;
    }
    // Reached only with a value outside the enum, which keeps the window open.
    return false;
}
