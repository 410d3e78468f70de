#pragma once
// A bound on how long a PostgreSQL connection may leave a request of the
// program unanswered. libpq waits for an answer as long as the socket
// stays open, and neither TCP nor its keepalives end a silence: the kernel
// of a hung or frozen host (SIGSTOP) still acknowledges every packet and
// keepalive, and a network that drops packets both ways leaves a
// connection open for as long as the system's retransmissions last.
//
// Only silence is cut. A request waits from the moment it has left the
// machine: while bytes of it are still being taken by the peer, or bytes
// of an answer are still arriving, the call makes progress. A thread of the
// watch's own reads that from the socket, a few times a bound (TCP_INFO's
// byte counts; on a unix socket, what lies unread either way), so a large
// answer costs the connection's thread nothing.
//
// A bound of silence is not yet a verdict: the server may be working on
// the statement, or waiting on a lock. The watch asks it, on a second
// connection of the same login bounded by a login's wait (askMs, the
// connection's connect timeout), whether the session is still there and
// what it does; a server that says it runs the statement or waits on a
// lock is waited for and asked again a bound later (a lock wait then ends
// as the program's own lock timeout ends it: busy). The connection is
// dropped when the server does not answer that connection either, no
// longer has the session, or has it waiting for a request while the
// program waits for an answer (the request or its answer was lost on the
// way: a firewall or NAT that forgot this one connection).
//
// A server that refuses the second connection cannot be asked, and is not
// asked again in that silence. One that refuses it as busy (its
// connections used up, the role's limit reached, perhaps by the program's
// own session; starting or stopping) is up and taking logins, and may well
// be working on the statement: the statement is waited for while the
// connection itself shows life, and dropped as soon as it shows none. That
// refusal ends the silence as a server's saying it works on the statement
// does: the server is asked again a bound later (the connection's life may
// be only its system's, or a relay's, that still answers for a server
// frozen since or a network beyond the relay gone silent). Over
// TCP that life is the peer's system answering the keepalive probes the
// program has libpq send (keepalives_idle, keepalives_interval, read back
// from the socket): nothing acknowledged for an idle time and two intervals
// is a network gone silent or a host gone. Over a unix socket the server
// is on this machine and the session's own process shows it: running, or
// stopped. A refused login (the password changed since, pg_hba), probes too
// seldom to tell within the bound and a login's wait (or none), or a
// process that cannot be seen, have the silence bounded as if the server
// had not answered. So every silence ends within the bound and a login's
// wait, but that of a busy server's session still showing life, which ends
// within its probes' window once the life stops, or at the next question
// once the server no longer answers. (A session's process frozen alone on a
// server that stays full, behind a system that still answers the probes,
// looks alive to TCP: it is waited for.) Dropping shuts the socket down,
// which ends libpq's wait as a lost connection.
//
// The probes are answered by the system at the other end of the socket,
// which need not be the server's: a relay, a proxy or a pooler on the way
// answers them for itself, and goes on answering while the flow beyond it
// is lost (the server, asked on a connection of its own through the same
// relay, still refuses it as full). The server tells at the login where it
// took the connection and from where (SetServerAddress); when those are the
// socket's peer and its own end, the probes are the server machine's own.
// When they are not (a relay may listen at the server's very address and
// port), or could not be told, the life the probes show is a relay's as
// much as the server's, and a full server's silence is waited for no longer
// than fullMs in all; then dropped as FullWaitedOut. A unix socket's life is the session's own
// process, and not bounded so.
//
// Which requests wait for an answer: those inside a Call the program marks
// around the sending of a statement and the wait for its answer, and no
// longer (a Call held while the program works on its own would have a
// session waiting for a request taken for a lost one), and on TCP any bytes the program wrote since the
// server's last whole answer (the driver frees a prepared statement of its
// own as its query goes, outside any call). On a unix socket such a request
// is seen only while the server leaves it unread (a frozen server).
//
// Nothing here writes into libpq's streams or outlives what it reads: the
// watch keeps a descriptor of the socket of its own (closed when libpq ends
// the connection), and what libpq tells it (each answer, the connection's
// end) reaches shared state that lives as long as either side holds it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ConnectionCheck.h"

typedef struct pg_conn PGconn;

namespace qs::db {

struct AnswerWatchState;

class AnswerWatch {
public:
    // Why the watch dropped the connection.
    enum class Drop {
        None,
        Unanswered,     // nor did the server answer a second connection
        SessionGone,    // the server, asked on a second connection, no longer had the session
        SessionIdle,    // the server, asked on a second connection, had the session waiting for a request
        NotAsked,       // the server refused the second connection (NotAskedFor says why)
        Lifeless,       // the server refused it as busy, and the connection then showed no life
        LifeUnseen,     // the server refused it as busy, and the connection could not show life
        FullWaitedOut,  // refused as busy, its life perhaps a relay's only, past fullMs
        Stopped,        // refused as busy, and the wait for it stopped (StopFullServerWaits)
    };

    // Watches the open connection conn (boundMs <= 0: not at all); the
    // question on a second connection is given up after askMs. A full
    // server whose connection may show only a relay's life is waited for
    // fullMs in all (<= 0: as long as the connection shows life).
    // sideConninfo reaches the same server as the same login (libpq's
    // "key=value ..."); the watch points it at the host and port conn uses.
    AnswerWatch(PGconn* conn, int boundMs, int askMs, int fullMs, const std::string& sideConninfo);
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

    // When the connection's session began (pg_stat_activity's backend_start
    // as epoch seconds, as text), so that the server is asked about that
    // session and no later one under the same process id.
    void SetSessionStart(const std::string& start);
    // Where the server took the connection and where it came from, as the
    // server says (inet_server_addr(), inet_server_port(),
    // inet_client_addr(), inet_client_port(): addresses as text, empty over
    // a unix socket). Only when these are the socket's own two ends did the
    // program reach the server itself; until told, or when the text cannot
    // be read, the socket's peer may be a relay.
    void SetServerAddress(const std::string& address, int port, const std::string& clientAddress, int clientPort);
    // The server as a person knows it, for the full server's wait hook.
    void SetServerName(const std::string& name);

    // How many calls of the process wait for a full server now (refused as
    // busy, waited for while their connection shows life). Any thread.
    static int FullServerWaits();
    // Drops every such call now, as Drop::Stopped: a person who no longer
    // waits. Any thread; false when none waited.
    static bool StopFullServerWaits();
    // Told when the process begins to wait for a full server (waiting true,
    // server: the name of the connection's server that began it) and when
    // no call waits for one any more (false, the last one's). Called with
    // the watch's lock held, on its thread or on the one that ends a
    // connection: it must return at once and call nothing of the watch's
    // but StopFullServerWaits and FullServerWaits. Any thread; once it
    // returns, the hook it replaced is no longer running nor called. An
    // empty hook tells nobody.
    using FullServerWaitHook = std::function<void(bool waiting, const std::string& server)>;
    static void SetFullServerWaitHook(FullServerWaitHook hook);

    // Told as the watch drops a connection: why, when the silence it waited
    // out began (the watch's first look that saw the request waiting, or
    // the connection's last sign since) and when it dropped it, in
    // milliseconds of std::chrono::steady_clock's epoch: the wait as the
    // program measured it, which a test bounds where the machine may take
    // its time over the rest of a call. Called on the watch's thread before
    // the drop ends the call's wait, with the connection's lock held: it must
    // return at once and call nothing of the watch's. Once SetDropHook
    // returns, the hook it replaced is no longer running nor called. An
    // empty hook tells nobody.
    using DropHook = std::function<void(Drop why, std::int64_t silentSinceMs, std::int64_t droppedMs)>;
    static void SetDropHook(DropHook hook);

    // While a Call lives, the program waits for the server's answer to a
    // request of its own. Calls nest; a null watch marks nothing.
    class Call {
    public:
        explicit Call(AnswerWatch* watch);
        ~Call();
        Call(Call&& other) noexcept;
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        Call& operator=(Call&&) = delete;

    private:
        std::shared_ptr<AnswerWatchState> m_state;
    };

    Drop Dropped() const;
    // Why the server could not be asked, once dropped as NotAsked, Lifeless,
    // LifeUnseen, FullWaitedOut or Stopped.
    ConnectCheck NotAskedFor() const;
    int BoundMs() const;
    // Whether the connection is over TCP (else a unix socket).
    bool OverTcp() const;

private:
    std::shared_ptr<AnswerWatchState> m_state;
};

}  // namespace qs::db
