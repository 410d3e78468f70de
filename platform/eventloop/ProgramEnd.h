#pragma once
// The end of a program that nobody may be there to answer for: a termination
// signal (a logout, a service manager, a terminal closing) or, for a program
// the bus started for a script, its session bus going.
//
// Such an end answers no question. A box or a modal dialog open when it
// begins is ended not answered (QuestionScope), whatever its default, and one
// asked afterwards is answered so at once without being shown; its caller
// takes that as "do nothing". Only the main loop is told to end, and only
// once the loops of those questions have returned to it and no operation is
// letting events through (PumpingScope): a save or an export under way
// finishes whole, and a bounded wait that runs a loop of its own (another
// program's answer, the tail program let go at exit) runs its course rather
// than returning at once. A loop that nobody ends keeps the program at most
// kLoopsUnwindMs; every loop is then told to end.
#include <functional>

namespace qs::loop {

// How long loops nobody ends may hold an unattended end.
constexpr int kLoopsUnwindMs = 10000;

// True once EndUnattended has been called.
bool EndingUnattended();

// Main thread, with the application object. Marks the end, ends every open
// question (the newest first) and ends the main loop once only it runs.
// Later calls do nothing.
void EndUnattended();

// A question put to a person (a box, a modal dialog) for the scope's
// lifetime: EndUnattended calls endUnanswered then, which ends it without an
// answer (its loop returns to the caller, who must find it unanswered).
class QuestionScope {
public:
    explicit QuestionScope(std::function<void()> endUnanswered);
    ~QuestionScope();
    QuestionScope(const QuestionScope&) = delete;
    QuestionScope& operator=(const QuestionScope&) = delete;

private:
    std::function<void()> m_endUnanswered;
    friend void EndUnattended();
};

}  // namespace qs::loop
