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

}  // namespace qs::db
