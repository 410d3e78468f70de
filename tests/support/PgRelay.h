#pragma once
// A TCP relay between the program and a test's PostgreSQL server, to cut a
// connection at a chosen moment of the wire protocol: a COMMIT that never
// reaches the server, or the server's answer to a COMMIT lost on its way
// back (a network cut or a crash at that moment). It can also refuse new
// connections (a server that cannot be reached).
//
// It listens on 127.0.0.1 and a free port and relays each connection to the
// server on a thread of its own. It reads the program's side of the
// protocol (the startup, then the simple queries Qt's driver sends: BEGIN,
// PREPARE ... AS INSERT ..., EXECUTE ..., COMMIT); it does not look into the
// server's side. Every wait of its thread is bounded, and the destructor
// ends it within a fraction of a second: a relay never holds a test up.
//
// It can also go silent (a network that drops every packet, a hung host:
// nothing passes either way, nothing is closed), and slow (each answer of
// the server reaches the program a while after it came; the program's
// bytes reach the server at a line's pace).
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {

class PgRelay {
public:
    // Relays to the server on 127.0.0.1:serverPort. Port() is 0 when it
    // could not listen.
    explicit PgRelay(int serverPort);
    // Relays from a TCP socket of IPv4 already bound (and owned from now
    // on): one made in another network namespace, where the program's side
    // is, the relay still reaching the server from this one.
    PgRelay(int serverPort, int listening);
    ~PgRelay();
    PgRelay(const PgRelay&) = delete;
    PgRelay& operator=(const PgRelay&) = delete;

    int Port() const { return m_port; }

    enum class Cut {
        CommitUnsent,    // the COMMIT is not passed on: the server never stores the transaction
        CommitAnswered,  // the COMMIT is passed on; the server's answer is not
        // The COMMIT is not passed on, the server's side of the link is
        // closed at once (the server takes the transaction back and its
        // locks go), and the program's side waits for an answer until
        // ReleaseHeld closes it: what others do meanwhile happens before the
        // program connects again.
        CommitHeld,
        // The COMMIT is passed on, and the relay goes silent (Silence) at
        // once: the answer, and all that follows, waits for the silence to end.
        AnswerSilent,
        // CutAtStatement's: the statement is not passed on, and both sides
        // of its link are closed at once.
        StatementUnsent,
        // EndSessionAtStatement's: the statement is not passed on, the
        // server's side is closed, and the program is told what a server
        // says as an administrator ends the session (FATAL 57P01) before
        // its side is closed too.
        StatementEnded,
    };
    // The next COMMIT of a transaction that sent a statement containing
    // marker (letter case ignored) cuts its connection, at that moment.
    // refuseAfter: from the cut on, new connections are refused as well.
    void CutAtCommit(const std::string& marker, Cut where, bool refuseAfter = false);
    // The next statement containing marker (letter case ignored), of any
    // link, cuts its connection as it is sent: a connection lost just as the
    // program asked that, nothing of it reaching the server.
    void CutAtStatement(const std::string& marker) { CutAtCommit(marker, Cut::StatementUnsent); }
    // The same, the session ended as pg_terminate_backend ends it just as
    // the statement comes: the program reads the server's last words.
    void EndSessionAtStatement(const std::string& marker) { CutAtCommit(marker, Cut::StatementEnded); }
    // Whether a cut happened since CutAtCommit, CutAtStatement or
    // EndSessionAtStatement.
    bool HasCut() const { return m_cut.load(); }
    // New connections are closed as soon as they come (true) or relayed.
    void RefuseConnections(bool refuse) { m_refuse.store(refuse); }
    // Closes the program's side of a link a CommitHeld cut holds.
    void ReleaseHeld() { m_release.store(true); }
    // While silent, every link (and every new one) keeps what either side
    // sends: nothing passes, nothing is closed. Ended, what was kept passes.
    void Silence(bool silent) { m_silent.store(silent); }
    // The links open now go silent for good, as Silence has them, while
    // links made later pass as usual: a firewall that dropped what it knew
    // of the open connections.
    // Remember() ends that: what the forgotten links kept passes.
    void Forget() { m_forget.store(true); }
    void Remember() { m_remember.store(true); }
    // Each piece of the server's answers reaches the program this long
    // after it came (zero: at once).
    void DelayAnswers(std::chrono::milliseconds delay) { m_delayMs.store(static_cast<int>(delay.count())); }
    // The program's bytes are taken (and passed on) at bytesPerSecond at
    // most (zero: at once). Links made from now on take them into a small
    // buffer, so the program's own system sees its bytes taken at that
    // pace, as over a slow uplink.
    void SlowProgram(int bytesPerSecond);
    // How many connections it has relayed so far.
    int Relayed() const { return m_relayed.load(); }
    // Each connection relayed so far, in the order taken: when the relay
    // took it and when the program's side ended it (closed or shut down;
    // the time_point's max while it has not), as the relay saw them.
    struct Span {
        std::chrono::steady_clock::time_point taken, ended;
    };
    std::vector<Span> Spans() const;

private:
    void Run();

    int m_listen = -1;
    int m_port = 0;
    int m_serverPort = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_refuse{false};
    std::atomic<bool> m_cut{false};
    std::atomic<bool> m_release{false};
    std::atomic<bool> m_silent{false};
    std::atomic<bool> m_forget{false};
    std::atomic<bool> m_remember{false};
    std::atomic<int> m_delayMs{0};
    std::atomic<int> m_programRate{0};
    std::atomic<int> m_relayed{0};
    mutable std::mutex m_spansLock;
    std::vector<Span> m_spans;
    std::mutex m_lock;  // guards the armed cut below
    std::string m_marker;
    Cut m_where = Cut::CommitUnsent;
    bool m_armed = false;
    unsigned m_arming = 0;  // counts the armings: a link's mark is of one
    bool m_refuseAfter = false;
    std::thread m_thread;
};

}  // namespace qs::test
