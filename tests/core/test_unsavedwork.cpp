/*
 * Tests UnsavedWork, which keeps separate flags for unsaved buffer text and unsaved graph edits,
 * and the close prompt built from it. CloseQuestionFor turns the flags into a question with its
 * answers and a preferred one. MayCloseAfter decides from the answer, and from the flags as they
 * stand after the answer was acted on, whether the window closes.
 */
#include "document/unsavedwork.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using A = CloseAnswer;

// Sets the chosen flags only through the two edit events.
UnsavedWork workWith(bool buffer, bool graph)
{
    UnsavedWork work;
    if (buffer)
        work.bufferEdited();
    if (graph)
        work.graphEdited();
    return work;
}

// Each row plays its events on fresh work: bufferSaved clears only the buffer flag, graphCarried
// only the graph flag, and discard clears both. An edit after a discard sets its flag again, and
// any() is the or of the two flags.
TEST(UnsavedWork, EventsSetAndClearTheirOwnPartOnly)
{
    struct Row {
        const char *name;
        std::function<void(UnsavedWork &)> events;
        bool buffer;
        bool graph;
    };
    const Row rows[] = {
        {"start-up", [](UnsavedWork &) {}, false, false},
        {"typed", [](UnsavedWork &w) { w.bufferEdited(); }, true, false},
        {"typed, then saved", [](UnsavedWork &w) { w.bufferEdited(); w.bufferSaved(); }, false, false},
        {"saved, then typed", [](UnsavedWork &w) { w.bufferSaved(); w.bufferEdited(); }, true, false},
        {"graph edited", [](UnsavedWork &w) { w.graphEdited(); }, false, true},
        {"buffer saved leaves graph edits", [](UnsavedWork &w) { w.graphEdited(); w.bufferSaved(); }, false, true},
        {"graph carried leaves buffer text", [](UnsavedWork &w) { w.bufferEdited(); w.graphEdited(); w.graphCarried(); },
         true, false},
        {"discarded", [](UnsavedWork &w) { w.bufferEdited(); w.graphEdited(); w.discard(); }, false, false},
        {"edited after a discard", [](UnsavedWork &w) { w.bufferEdited(); w.discard(); w.graphEdited(); }, false, true},
    };
    for (const Row &row : rows) {
        UnsavedWork work;
        row.events(work);
        EXPECT_EQ(work.buffer(), row.buffer) << row.name;
        EXPECT_EQ(work.graph(), row.graph) << row.name;
        EXPECT_EQ(work.any(), row.buffer || row.graph) << row.name;
    }
}

// With graph edits alone, writing the buffer is not offered because it would keep nothing, and
// Cancel is preferred. Whenever buffer text is unsaved, WriteBuffer is offered and preferred; with
// both flags the two lines are joined by one line feed before the question.
TEST(CloseQuestion, NamesWhatWouldBeLostAndOffersOnlyWhatHelps)
{
    EXPECT_FALSE(CloseQuestionFor(UnsavedWork()).has_value()) << "nothing unsaved: no question";

    const QString bufferLine = QStringLiteral("The buffer holds text that has not been written to the dump file.");
    const QString graphLine =
        QStringLiteral("The graph holds edited cells that neither \"<\" nor the graph's \"S\" has carried anywhere.");
    struct Row {
        const char *name;
        bool buffer, graph;
        QString text;
        std::vector<A> answers;
        A preferred;
    };
    const Row rows[] = {
        {"buffer", true, false, bufferLine + "\n\nWrite it to the dump file before closing?",
         {A::WriteBuffer, A::Discard, A::Cancel}, A::WriteBuffer},
        {"graph: writing the buffer would not keep it", false, true, graphLine + "\n\nClose and lose them?",
         {A::Discard, A::Cancel}, A::Cancel},
        {"both", true, true,
         bufferLine + "\n" + graphLine
             + "\n\nWrite the buffer to the dump file before closing? The graph's edits are lost unless you cancel.",
         {A::WriteBuffer, A::Discard, A::Cancel}, A::WriteBuffer},
    };
    for (const Row &row : rows) {
        const std::optional<CloseQuestion> question = CloseQuestionFor(workWith(row.buffer, row.graph));
        ASSERT_TRUE(question.has_value()) << row.name;
        EXPECT_EQ(question->title, QStringLiteral("Close Quillbit")) << row.name;
        EXPECT_EQ(question->text, row.text) << row.name;
        EXPECT_EQ(question->answers, row.answers) << row.name;
        EXPECT_EQ(question->preferred, row.preferred) << row.name;
    }
}

// The flags given are those after the answer was acted on. WriteBuffer closes only if the buffer
// flag came back cleared, even when graph edits remain; Discard closes in every row and Cancel in
// none.
TEST(CloseQuestion, WritingClosesOnlyWhenTheBufferWasWritten)
{
    struct Row {
        const char *name;
        A answer;
        bool bufferAfter, graphAfter;
        bool closes;
    };
    const Row rows[] = {
        {"write succeeded", A::WriteBuffer, false, false, true},
        {"write succeeded, graph edits go", A::WriteBuffer, false, true, true},
        {"write failed", A::WriteBuffer, true, false, false},
        {"discard", A::Discard, true, true, true},
        {"cancel", A::Cancel, true, true, false},
        {"cancel with only graph edits", A::Cancel, false, true, false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(MayCloseAfter(row.answer, workWith(row.bufferAfter, row.graphAfter)), row.closes) << row.name;
}

} // namespace
