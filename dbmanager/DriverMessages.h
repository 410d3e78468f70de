#pragma once
// Where the words of Qt's SQL drivers and of libpq go: to the program's
// trace alone, never to a person nor to standard error. Messages tell a
// failure in the program's words (DatabaseManager::LastError); what the
// driver said goes here, for whoever reads the trace.
//
// Qt's SQL module and its drivers also warn on their own while a
// connection goes ("QSqlQuery::exec: database not open" and the like, as a
// server restarts): RouteDriverMessages takes those over from the Qt
// message handler, and leaves every other message to the handler before it.
// Opening a connection, Qt's PostgreSQL driver also warns in words that do
// not name it (libpq's message as it stands, "FATAL:  terminating
// connection ...", "no connection to the server", or "This version of
// PostgreSQL is not supported and may not work." when the session died
// before its version could be read): those are taken over while a
// DriverOpening lives on the thread that opens. So is what libpq prints
// itself in that while: Qt's driver runs its first statements before the
// program can give the new connection a notice processor, and libpq's own
// prints a notice onto stderr (a FATAL the server queued right behind the
// login, as it ended the session).
#include <QString>

#include <functional>

namespace qs::db {

// Installs the route (once; a later call changes only trace). trace empty:
// the driver's words are dropped.
void RouteDriverMessages(std::function<void(const QString&)> trace);
// The driver's words about a failure: to the trace, when there is one.
void TraceDriverText(const QString& text);
// A libpq notice processor (PQsetNoticeProcessor): the server's notices on
// a connection (a warning, its words as it ends a session) are the
// driver's words too, and go to the trace instead of standard error.
void TraceDriverNotice(void* unused, const char* message);

// While it lives, whatever Qt says on this thread (short of a fatal error),
// and whatever is written to stderr's stream on it, is the driver's: made
// around Qt's opening of a connection alone. Meanwhile (once the route is
// installed) stderr is a stream that passes every other thread's writes
// on to standard error as they come: nothing of theirs is held back or
// dropped, but fileno(stderr) is -1 to them for that while.
class DriverOpening {
public:
    DriverOpening();
    ~DriverOpening();
    DriverOpening(const DriverOpening&) = delete;
    DriverOpening& operator=(const DriverOpening&) = delete;

private:
    bool m_counted = false;  // one of the openings that hold stderr's stream
};

}  // namespace qs::db
