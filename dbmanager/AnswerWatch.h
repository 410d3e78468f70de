#pragma once
// A bound on how long a PostgreSQL connection may leave a request of the
// program unanswered. libpq waits for an answer as long as the socket
// stays open, and neither TCP nor its keepalives end a silence: the kernel
// of a hung or frozen host (SIGSTOP) still acknowledges every packet and
// keepalive, and a network that drops packets both ways leaves a
// connection open for as long as the system's retransmissions last.
//
// So the watch judges by the server's own answers: libpq traces every
// message of the protocol into the watch (PQtrace, its documented line
// format: "F" a message of the program's, "B" one of the server's), which
// so knows when a request went out and when the server last said anything
// (or, on TCP, when its last byte came, for a long answer still arriving).
// A thread of its own looks at the waits: one that lasted past the bound
// with nothing from the server has its socket shut down, which ends
// libpq's wait as a lost connection. A server that answers, however slowly
// and however long the whole call, is never cut.
#include <memory>

typedef struct pg_conn PGconn;

namespace qs::db {

class AnswerWatch {
public:
    // Watches the open connection conn; boundMs of silence while a request
    // waits drops it. The watch must outlive the connection's use: it goes
    // only after the connection was closed (libpq writes into it until then).
    AnswerWatch(PGconn* conn, int boundMs);
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

    // Whether the watch dropped the connection for its silence.
    bool Dropped() const;
    int BoundMs() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace qs::db
