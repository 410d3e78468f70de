#include "AnswerWatch.h"

#include <QString>

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-events.h>
#include <libpq-fe.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ConnectionCheck.h"

namespace qs::db {

namespace {

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

// How many calls of the process wait for a full server now.
std::atomic<int> g_fullServerWaits{0};

// Who is told of the watch's doings (the process beginning and ending a wait
// for a full server; a connection dropped), one holder for each kind of
// hook. Never destroyed: the watch's thread may tell it while statics go at
// exit.
template <class Hook>
struct HookHolder {
    std::mutex lock;
    Hook hook;
};
template <class Hook>
HookHolder<Hook>& HolderOf() {
    static HookHolder<Hook>* const holder = new HookHolder<Hook>;
    return *holder;
}

// An IP address as IPv6 bytes (IPv4 mapped into ::ffff:0:0/96), so that a
// socket of either family compares with the server's text.
using IpBytes = std::array<unsigned char, 16>;

bool IpOf(const sockaddr_storage& address, IpBytes& out, int& port) {
    out.fill(0);
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        out[10] = out[11] = 0xff;
        std::memcpy(out.data() + 12, &v4.sin_addr, 4);
        port = ntohs(v4.sin_port);
        return true;
    }
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        std::memcpy(out.data(), &v6.sin6_addr, 16);
        port = ntohs(v6.sin6_port);
        return true;
    }
    return false;
}

// The server's text of an address: "192.0.2.1", "2001:db8::1" (a prefix
// length or a zone after it is left out).
bool IpOf(std::string text, IpBytes& out) {
    text = text.substr(0, text.find_first_of("/%"));
    out.fill(0);
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        out[10] = out[11] = 0xff;
        std::memcpy(out.data() + 12, &v4, 4);
        return true;
    }
    return ::inet_pton(AF_INET6, text.c_str(), out.data()) == 1;
}

// How often the watch reads a connection's socket: a bound is kept to
// within an eighth of itself, and an idle connection costs a system call a
// second or two.
std::int64_t StepMs(int boundMs) { return std::clamp(boundMs / 8, 100, 2000); }

// What a connection's socket says of the bytes either way.
struct Traffic {
    // TCP: every byte the program handed the socket, of those the ones the
    // peer took, and every byte the peer sent.
    std::uint64_t written = 0, taken = 0, received = 0;
    // A unix socket: bytes of the program's the server has not read yet,
    // and bytes of the server's the program has not read yet.
    int unread = 0, unfetched = 0;
    // TCP: how long ago the peer's system last acknowledged anything (data
    // or a keepalive probe).
    std::int64_t ackAgeMs = 0;

    // Whether bytes moved either way since before.
    bool MovedSince(const Traffic& before) const {
        return taken != before.taken || received != before.received || unread != before.unread ||
               unfetched != before.unfetched;
    }
};

bool ReadTraffic(int socket, bool tcp, Traffic& out) {
    if (!tcp) return ::ioctl(socket, SIOCOUTQ, &out.unread) == 0 && ::ioctl(socket, SIOCINQ, &out.unfetched) == 0;
    tcp_info info{};
    socklen_t size = sizeof info;
    // The byte counts came with Linux 4.19.
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        size < offsetof(tcp_info, tcpi_bytes_retrans) + sizeof info.tcpi_bytes_retrans)
        return false;
    // Sent once (a retransmission counts in both), or still waiting to be sent.
    out.written = info.tcpi_bytes_sent - info.tcpi_bytes_retrans + info.tcpi_notsent_bytes;
    out.taken = info.tcpi_bytes_acked;
    out.received = info.tcpi_bytes_received;
    out.ackAgeMs = info.tcpi_last_ack_recv;
    return true;
}

// Whether the server's refusal of the second connection says that it is up
// and taking logins, only short of room for another session now (its
// connections used up, the role's or the database's limit: 53300, or
// another shortage of class 53) or stopping, starting or ending sessions as
// they begin. Such a server may well be working on the statement: the
// program's own session may hold the one slot the role is allowed. A
// refused login (a password changed, pg_hba, no database) says nothing of
// the kind.
bool RefusedAsBusy(const ConnectCheck& check) {
    switch (check.refusal) {
    case ConnectRefusal::TooManyConnections:
    case ConnectRefusal::NotNow:
    case ConnectRefusal::Ended: return true;
    case ConnectRefusal::Other: return check.sqlState.startsWith(QLatin1String("53"));
    default: return false;
    }
}

// What the connection itself shows of its server while the server cannot
// be asked about the session.
enum class Life {
    Shown,    // alive: acknowledged within its keepalive window, or its process runs
    None,     // nothing acknowledged for that long, or its process stopped
    Unknown,  // it cannot tell (no keepalive probes often enough, a process not to be seen)
};

// A unix socket reaches a server on this machine, where the session's own
// process can be seen: it runs unless stopped (SIGSTOP, a debugger) or
// gone. It is the session's when it is a child of the process that took
// the connection (a server in a container of its own numbers its
// processes otherwise, and is not looked at).
Life SessionProcessLife(int backendPid, int serverPid) {
    if (backendPid <= 0 || serverPid <= 0) return Life::Unknown;
    std::ifstream in("/proc/" + std::to_string(backendPid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "pid (name) state ppid ...": the name may hold blanks and brackets.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 4 > stat.size()) return Life::Unknown;
    const char state = stat[close + 2];
    if (std::atoi(stat.c_str() + close + 4) != serverPid) return Life::Unknown;
    return state == 'T' || state == 't' || state == 'Z' || state == 'X' ? Life::None : Life::Shown;
}

// What the server says of a session, asked on a connection of its own.
enum class Reply {
    Pending,
    Working,      // the session is on a statement (running it, waiting on a lock), or the server answered otherwise
    Idle,         // the session waits for a request of the program's
    SessionGone,  // the server has no such session
    Refused,      // the server refused the second connection (why in the question's refusal)
    Nothing,      // the server did not answer within the question's bound
};

// One question to the server, asked on a thread of its own.
struct Question {
    std::atomic<bool> stop{false};
    std::atomic<Reply> reply{Reply::Pending};
    ConnectCheck refusal;  // written before reply, read after it
    std::mutex lock;
    std::condition_variable endCondition;
    bool ended = false;

    void End() {
        {
            std::lock_guard guard(lock);
            ended = true;
        }
        endCondition.notify_all();
    }
    // Stops it, and waits (a tenth of a second at most) until its thread is
    // out of libpq.
    void StopAndWait() {
        stop.store(true);
        std::unique_lock guard(lock);
        endCondition.wait(guard, [this] { return ended; });
    }
};

// The session's state on the server, asked on side (a connection already
// made) before deadline.
Reply AskSession(PGconn* side, int pid, const std::string& start, std::int64_t deadline, const std::atomic<bool>& stop) {
    PQsetnonblocking(side, 1);
    const std::string pidText = std::to_string(pid);
    const char* values[] = {pidText.c_str(), start.c_str()};
    // A session ended meanwhile may leave its process id to a later one:
    // the start tells them apart.
    const char* sql = start.empty()
                          ? "SELECT state FROM pg_stat_activity WHERE pid = $1 AND pid <> pg_backend_pid()"
                          : "SELECT state FROM pg_stat_activity WHERE pid = $1 AND pid <> pg_backend_pid() AND "
                            "CAST(EXTRACT(EPOCH FROM backend_start) AS VARCHAR) = $2";
    if (PQsendQueryParams(side, sql, start.empty() ? 1 : 2, nullptr, values, nullptr, nullptr, 0) == 0)
        return Reply::Nothing;
    for (;;) {
        const int unsent = PQflush(side);
        if (unsent < 0 || PQconsumeInput(side) == 0) return Reply::Nothing;
        if (PQisBusy(side) == 0) break;
        const std::int64_t left = deadline - NowMs();
        if (left <= 0 || stop.load()) return Reply::Nothing;
        pollfd fd{PQsocket(side), short(POLLIN | (unsent > 0 ? POLLOUT : 0)), 0};
        if (::poll(&fd, 1, static_cast<int>(std::min<std::int64_t>(left, 100))) < 0 && errno != EINTR)
            return Reply::Nothing;
    }
    // The first result is whole (the next would wait for the server's
    // ReadyForQuery).
    PGresult* result = PQgetResult(side);
    Reply reply = Reply::Working;
    if (PQresultStatus(result) == PGRES_TUPLES_OK) {
        if (PQntuples(result) == 0) reply = Reply::SessionGone;
        else if (std::string_view(PQgetvalue(result, 0, 0)).substr(0, 4) == "idle") reply = Reply::Idle;
    }
    PQclear(result);
    return reply;
}

void Ask(std::shared_ptr<Question> question, std::string conninfo, int pid, std::string start, int askMs);

}  // namespace

struct AnswerWatchState {
    int boundMs = 0;
    int askMs = 0;
    bool tcp = false;
    int backendPid = 0;
    std::string sideConninfo;
    // TCP: the longest a live connection goes without its peer's system
    // acknowledging anything, from the socket's keepalive probes (0: no
    // probes, or too seldom to tell a silence within the bound and a
    // login's wait). A unix socket: the server's process that took it.
    std::int64_t lifeMs = 0;
    int serverPid = 0;
    // TCP: how long a full server is waited for when the socket's peer may
    // be a relay (0: as long as the connection shows life), the socket's two
    // ends, and whether the server said it took this very connection.
    std::int64_t fullMs = 0;
    IpBytes peer{}, own{};
    int peerPort = -1, ownPort = -1;
    std::atomic<bool> peerIsServer{false};

    // The watch's own descriptor of the connection's socket: libpq closes
    // its own when the connection fails, and the number then goes to the
    // next file opened. Closed here when libpq ends the connection.
    std::mutex socketLock;
    int socket = -1;

    std::mutex sessionLock;
    std::string sessionStart;
    std::string serverName;

    // Written on the connection's thread, read on the watch's.
    std::atomic<int> calls{0};
    std::atomic<std::int64_t> answeredMs{0};        // the server's last whole answer
    std::atomic<std::uint64_t> writtenAtAnswer{0};  // TCP: what the program had written by then
    std::atomic<AnswerWatch::Drop> drop{AnswerWatch::Drop::None};
    // Why the server could not be asked (Drop::NotAsked, Lifeless, LifeUnseen):
    // written before drop.
    ConnectCheck notAsked;

    // The watch's thread alone.
    Traffic last;
    bool seen = false;
    bool waiting = false;         // a request waited for its answer at the last look
    std::int64_t progressMs = 0;  // when bytes were last seen moving, or the wait began
    std::shared_ptr<Question> question;
    std::int64_t askedMs = 0;
    // The server refused the question of this silence (at refusedAt): it
    // is not asked again before the silence ends. A server that refused it
    // as busy is waited for while the connection shows life, and asked again
    // a bound after the refusal, as a working one is; otherwise (or when the
    // connection cannot show life) the silence is bounded as if the server
    // had not answered (refusedUntil).
    bool refused = false;
    std::int64_t refusedAt = 0, refusedUntil = 0;
    ConnectCheck refusal;
    // A full server is waited for in this silence, since fullSinceMs
    // (counted in g_fullServerWaits; written with the watchdog's lock held,
    // read by a call that ends).
    std::atomic<bool> fullWaiting{false};
    std::int64_t fullSinceMs = 0;

    ~AnswerWatchState() {
        if (question) question->stop.store(true);
        if (socket >= 0) ::close(socket);
    }

    // The server answered a request whole (on the connection's thread).
    void NoteAnswer() {
        answeredMs.store(NowMs());
        if (!tcp) return;
        std::lock_guard guard(socketLock);
        Traffic t;
        if (socket >= 0 && ReadTraffic(socket, true, t)) writtenAtAnswer.store(t.written);
    }
    // libpq ends the connection (on the connection's thread).
    void NoteClosed() {
        std::lock_guard guard(socketLock);
        if (socket >= 0) ::close(socket);
        socket = -1;
    }
};

namespace {

// What libpq tells of a connection (on the connection's thread) reaches
// its watch's state through the connection's instance data: a shared
// pointer of the state's own, which goes with the connection.
int OnConnectionEvent(PGEventId id, void* info, void*) {
    PGconn* conn = nullptr;
    if (id == PGEVT_RESULTCREATE) conn = static_cast<PGEventResultCreate*>(info)->conn;
    else if (id == PGEVT_CONNDESTROY) conn = static_cast<PGEventConnDestroy*>(info)->conn;
    else if (id == PGEVT_CONNRESET) conn = static_cast<PGEventConnReset*>(info)->conn;
    if (conn == nullptr) return 1;
    auto* held = static_cast<std::shared_ptr<AnswerWatchState>*>(PQinstanceData(conn, &OnConnectionEvent));
    if (held == nullptr) return 1;
    if (id == PGEVT_RESULTCREATE) {
        if (*held) (*held)->NoteAnswer();
        return 1;
    }
    // A connection reset is on a new socket: this watch's is over.
    if (*held) (*held)->NoteClosed();
    if (id == PGEVT_CONNDESTROY) delete held;
    return 1;
}

class Watchdog {
public:
    // Never destroyed: its thread, and a question's, may still look while
    // statics go at exit.
    static Watchdog& Instance() {
        static Watchdog* const watchdog = new Watchdog;
        return *watchdog;
    }

    void Add(const std::shared_ptr<AnswerWatchState>& state) {
        {
            std::lock_guard guard(m_lock);
            m_states.push_back(state);
            if (!m_started) {
                m_started = true;
                std::thread([this] { Run(); }).detach();
            }
        }
        Wake();
    }
    // Out of the watch's hands; its question, if any, back to the caller.
    std::shared_ptr<Question> Remove(AnswerWatchState* state) {
        std::lock_guard guard(m_lock);
        SetFullWaiting(*state, false);
        m_states.erase(std::remove_if(m_states.begin(), m_states.end(),
                                      [state](const auto& s) { return s.get() == state; }),
                       m_states.end());
        return std::move(state->question);
    }
    // Something to look at now. Without the lock (a question's thread
    // calls it): a wake lost between a look and the wait costs a step.
    void Wake() {
        m_woken.store(true);
        m_wake.notify_one();
    }
    // Has every call that waits for a full server dropped at the next look.
    void StopFullWaits() {
        m_stopFull.store(true);
        Wake();
    }

private:
    void Run() {
        std::unique_lock lock(m_lock);
        for (;;) {
            m_woken.store(false);
            const bool stopFull = m_stopFull.exchange(false);
            std::int64_t next = kNever;
            for (const auto& state : m_states) next = std::min(next, Look(*state, stopFull));
            const auto woken = [this] { return m_woken.load(); };
            if (next == kNever) m_wake.wait(lock, woken);
            else m_wake.wait_for(lock, std::chrono::milliseconds(std::max<std::int64_t>(1, next - NowMs())), woken);
        }
    }

    // When state is due to be looked at again. A request that waited a
    // bound with nothing moving has the server asked about its session, and
    // the connection is dropped when the server cannot say it is there.
    static std::int64_t Look(AnswerWatchState& s, bool stopFull) {
        if (s.drop.load() != AnswerWatch::Drop::None) return kNever;
        const std::int64_t now = NowMs();
        const std::int64_t step = StepMs(s.boundMs);
        Traffic t;
        {
            std::lock_guard guard(s.socketLock);
            if (s.socket < 0) return kNever;
            if (!ReadTraffic(s.socket, s.tcp, t)) return now + step;
        }
        // An answer the program has not fetched yet is one that came.
        const bool moved = (s.seen && t.MovedSince(s.last)) || t.unfetched > 0;
        s.last = t;
        s.seen = true;
        const bool waiting = s.calls.load() > 0 || (s.tcp ? t.written > s.writtenAtAnswer.load() : t.unread > 0);
        if (!waiting) {
            s.waiting = false;
            s.refused = false;
            SetFullWaiting(s, false);
            Abandon(s);
            return now + step;
        }
        // Counted from the first look that saw the wait, never earlier.
        if (moved || !s.waiting) s.progressMs = now;
        s.waiting = true;
        const std::int64_t quiet = std::max(s.progressMs, s.answeredMs.load());
        // The connection itself spoke since the refusal: this silence is over.
        if (s.refused && quiet > s.askedMs) s.refused = false;
        if (s.fullWaiting && quiet > s.fullSinceMs) SetFullWaiting(s, false);
        // A full server whose life may be a relay's is waited for no longer
        // than fullMs in all, the person no longer than he chooses: the
        // silence then ends as if the server had not answered.
        if (s.fullWaiting && (stopFull || (FullBounded(s) && now - quiet >= s.fullMs))) {
            Abandon(s);
            s.notAsked = s.refusal;
            Drop(s, stopFull ? AnswerWatch::Drop::Stopped : AnswerWatch::Drop::FullWaitedOut, quiet, now);
            return kNever;
        }
        if (s.refused) {
            const Life life = RefusedAsBusy(s.refusal) ? LifeOf(s, t) : Life::Unknown;
            if (life == Life::Unknown && now < s.refusedUntil) return std::min(s.refusedUntil, now + step);
            if (life != Life::Shown) {
                s.notAsked = s.refusal;
                Drop(s,
                     life == Life::None           ? AnswerWatch::Drop::Lifeless
                     : RefusedAsBusy(s.refusal) ? AnswerWatch::Drop::LifeUnseen
                                                : AnswerWatch::Drop::NotAsked,
                     quiet, now);
                return kNever;
            }
            // Up a moment ago, and the session's own connection alive:
            // waited for as a statement the server says it works on is.
            // That life is only the peer's system's (a server's frozen
            // whole, a relay's whose network to the server fell silent):
            // the server is asked again a bound after it refused, as a
            // working one is, and dropped when it does not answer then. A
            // relay's may also answer for a flow lost beyond it while new
            // connections pass, the server refusing each as full: that wait
            // is bounded in all (fullMs).
            if (!s.fullWaiting) {
                SetFullWaiting(s, true);
                s.fullSinceMs = now;
            }
            const std::int64_t due = FullBounded(s) ? quiet + s.fullMs : kNever;
            if (now - s.refusedAt < s.boundMs) return std::min({s.refusedAt + s.boundMs, now + step, due});
            s.refused = false;
            return AskNow(s, now, step);
        }
        if (s.question) {
            // The connection itself spoke since the server was asked.
            if (quiet > s.askedMs) {
                Abandon(s);
            } else {
                const Reply reply = s.question->reply.load();
                if (reply == Reply::Pending) return now + step;
                const std::shared_ptr<Question> question = std::move(s.question);
                if (reply == Reply::Nothing || reply == Reply::SessionGone) {
                    Drop(s, reply == Reply::Nothing ? AnswerWatch::Drop::Unanswered : AnswerWatch::Drop::SessionGone, quiet,
                         now);
                    return kNever;
                }
                if (reply == Reply::Idle) {
                    // A request waits for its answer (a call's, or one the
                    // driver sent between calls: every request of the
                    // protocol has one, and the answer would have been
                    // noted) while the session waits for a request: the
                    // request or its answer was lost on the way (a firewall
                    // or NAT that forgot this connection alone, often while
                    // it was idle). Nothing more will come of it.
                    Drop(s, AnswerWatch::Drop::SessionIdle, quiet, now);
                    return kNever;
                }
                if (reply == Reply::Refused) {
                    // Not asked, and a refusal (a password, the connections
                    // used up) is not met again in this silence: looked at
                    // again at once (a busy server's connection may show
                    // life).
                    s.refused = true;
                    s.refusedAt = now;
                    s.refusedUntil = s.askedMs + s.askMs;
                    s.refusal = question->refusal;
                    return now;
                }
                // Working: waited for; asked again a bound from now.
                s.progressMs = now;
                return now + step;
            }
        }
        if (now - quiet < s.boundMs) return std::min(quiet + s.boundMs, now + step);
        return AskNow(s, now, step);
    }

    // Asks the server about the session on a second connection.
    static std::int64_t AskNow(AnswerWatchState& s, std::int64_t now, std::int64_t step) {
        s.question = std::make_shared<Question>();
        s.askedMs = now;
        std::string start;
        {
            std::lock_guard guard(s.sessionLock);
            start = s.sessionStart;
        }
        std::thread(&Ask, s.question, s.sideConninfo, s.backendPid, std::move(start), s.askMs).detach();
        return now + step;
    }

    // What the connection shows of its server (t: its socket now).
    static Life LifeOf(const AnswerWatchState& s, const Traffic& t) {
        if (!s.tcp) return SessionProcessLife(s.backendPid, s.serverPid);
        if (s.lifeMs <= 0) return Life::Unknown;
        return t.ackAgeMs <= s.lifeMs ? Life::Shown : Life::None;
    }

    // Whether a full server's wait on s is bounded: the life its TCP
    // connection shows may be a relay's.
    static bool FullBounded(const AnswerWatchState& s) { return s.tcp && s.fullMs > 0 && !s.peerIsServer.load(); }

    // The watchdog's lock held: the hook hears of the process's first wait
    // and of its last one's end in the order they happen.
    static void SetFullWaiting(AnswerWatchState& s, bool waiting) {
        if (s.fullWaiting.exchange(waiting) == waiting) return;
        const int before = g_fullServerWaits.fetch_add(waiting ? 1 : -1);
        if (before != (waiting ? 0 : 1)) return;
        std::string server;
        {
            std::lock_guard guard(s.sessionLock);
            server = s.serverName;
        }
        auto& holder = HolderOf<qs::db::AnswerWatch::FullServerWaitHook>();
        std::lock_guard guard(holder.lock);
        if (holder.hook) holder.hook(waiting, server);
    }

    static void Abandon(AnswerWatchState& s) {
        if (s.question) s.question->stop.store(true);
        s.question.reset();
    }

    // Drops the connection whose silence began at silentSinceMs, now.
    static void Drop(AnswerWatchState& s, AnswerWatch::Drop why, std::int64_t silentSinceMs, std::int64_t now) {
        SetFullWaiting(s, false);
        std::lock_guard guard(s.socketLock);
        if (s.socket < 0) return;
        s.drop.store(why);
        {
            // Told before the shutdown ends the call's wait.
            auto& holder = HolderOf<qs::db::AnswerWatch::DropHook>();
            std::lock_guard told(holder.lock);
            if (holder.hook) holder.hook(why, silentSinceMs, now);
        }
        ::shutdown(s.socket, SHUT_RDWR);
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::atomic<bool> m_woken{false};
    std::atomic<bool> m_stopFull{false};
    std::vector<std::shared_ptr<AnswerWatchState>> m_states;
    bool m_started = false;
};

// The question, its connection and its answer together bounded by askMs
// (a login's wait: a server that takes no new connection in that time does
// not answer either).
void Ask(std::shared_ptr<Question> question, std::string conninfo, int pid, std::string start, int askMs) {
    const std::int64_t deadline = NowMs() + askMs;
    ConnectCheck check;
    Reply reply = Reply::Nothing;
    if (PGconn* side = ConnectOnce(QString::fromStdString(conninfo), askMs, check, &question->stop)) {
        reply = AskSession(side, pid, start, deadline, question->stop);
        PQfinish(side);
    } else if (check.refusal != ConnectRefusal::Unreachable) {
        // Refused, for whatever reason (the login, its connections used up,
        // shutting down): the server answers, but cannot be asked.
        question->refusal = check;
        reply = Reply::Refused;
    }
    question->reply.store(reply);
    Watchdog::Instance().Wake();
    question->End();
}

// The second connection goes where conn went (one host of a list), as the
// same login: libpq takes the last of a key given twice.
std::string SideConninfo(PGconn* conn, bool tcp, const std::string& conninfo) {
    std::string out = conninfo;
    const auto quoted = [](const char* value) { return ConninfoValue(QString::fromUtf8(value)).toStdString(); };
    if (const char* host = PQhost(conn); host != nullptr && *host != '\0') out += " host=" + quoted(host);
    if (const char* port = PQport(conn); port != nullptr && *port != '\0') out += " port=" + quoted(port);
    // The address it reached: no name to look up again.
    if (const char* address = PQhostaddr(conn); tcp && address != nullptr && *address != '\0')
        out += " hostaddr=" + quoted(address);
    return out;
}

}  // namespace

AnswerWatch::AnswerWatch(PGconn* conn, int boundMs, int askMs, int fullMs, const std::string& sideConninfo)
    : m_state(std::make_shared<AnswerWatchState>()) {
    AnswerWatchState& s = *m_state;
    s.boundMs = boundMs;
    s.askMs = std::max(askMs, 1);
    s.fullMs = std::max(fullMs, 0);
    if (conn == nullptr || boundMs <= 0 || PQsocket(conn) < 0) return;
    const int socket = ::fcntl(PQsocket(conn), F_DUPFD_CLOEXEC, 0);
    if (socket < 0) return;
    int domain = AF_UNSPEC;
    socklen_t size = sizeof domain;
    ::getsockopt(socket, SOL_SOCKET, SO_DOMAIN, &domain, &size);
    s.tcp = domain == AF_INET || domain == AF_INET6;
    s.backendPid = PQbackendPID(conn);
    if (s.tcp) {
        // A live peer's system answers a probe once the connection has been
        // quiet the keepalive idle time; one probe lost on the way is let
        // pass, and the watch may look a step late.
        int on = 0, idle = 0, interval = 0;
        socklen_t length = sizeof on;
        const bool read = ::getsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, &length) == 0 &&
                          (length = sizeof idle, ::getsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &length) == 0) &&
                          (length = sizeof interval,
                           ::getsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &interval, &length) == 0);
        const std::int64_t window = (std::int64_t{idle} + 2 * std::int64_t{interval}) * 1000;
        if (read && on != 0 && window > 0 && window <= std::int64_t{boundMs} + s.askMs)
            s.lifeMs = window + StepMs(boundMs);
        sockaddr_storage peer{};
        socklen_t peerSize = sizeof peer;
        if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
            !IpOf(peer, s.peer, s.peerPort))
            s.peerPort = -1;
        sockaddr_storage own{};
        socklen_t ownSize = sizeof own;
        if (::getsockname(socket, reinterpret_cast<sockaddr*>(&own), &ownSize) != 0 || !IpOf(own, s.own, s.ownPort))
            s.ownPort = -1;
    } else {
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0) s.serverPid = peer.pid;
    }
    s.sideConninfo = SideConninfo(conn, s.tcp, sideConninfo);
    auto* held = static_cast<std::shared_ptr<AnswerWatchState>*>(PQinstanceData(conn, &OnConnectionEvent));
    if (held == nullptr) {
        if (PQregisterEventProc(conn, &OnConnectionEvent, "qs-answer-watch", nullptr) == 0) {
            ::close(socket);
            return;
        }
        held = new std::shared_ptr<AnswerWatchState>;
        PQsetInstanceData(conn, &OnConnectionEvent, held);
    }
    *held = m_state;
    s.socket = socket;
    // What was written until now has its answer.
    s.NoteAnswer();
    Watchdog::Instance().Add(m_state);
}

AnswerWatch::~AnswerWatch() {
    // A question still asked is not left behind inside libpq.
    if (std::shared_ptr<Question> question = Watchdog::Instance().Remove(m_state.get())) question->StopAndWait();
}

void AnswerWatch::SetSessionStart(const std::string& start) {
    std::lock_guard guard(m_state->sessionLock);
    m_state->sessionStart = start;
}

void AnswerWatch::SetServerAddress(const std::string& address, int port, const std::string& clientAddress,
                                   int clientPort) {
    // Both ends, not the server's alone: a relay may listen at the very
    // address and port the server took its own connection at (a tunnel from
    // a port on this machine's loopback to the same port on the server's).
    // A relay's connection to the server has ends of its own, and only the
    // program's own socket has these two.
    const AnswerWatchState& s = *m_state;
    IpBytes server{}, client{};
    m_state->peerIsServer.store(s.peerPort >= 0 && s.ownPort >= 0 && port == s.peerPort && clientPort == s.ownPort &&
                                IpOf(address, server) && server == s.peer && IpOf(clientAddress, client) &&
                                client == s.own);
}

void AnswerWatch::SetServerName(const std::string& name) {
    std::lock_guard guard(m_state->sessionLock);
    m_state->serverName = name;
}

int AnswerWatch::FullServerWaits() { return g_fullServerWaits.load(); }

void AnswerWatch::SetFullServerWaitHook(FullServerWaitHook hook) {
    auto& holder = HolderOf<qs::db::AnswerWatch::FullServerWaitHook>();
    std::lock_guard guard(holder.lock);
    holder.hook = std::move(hook);
}

void AnswerWatch::SetDropHook(DropHook hook) {
    auto& holder = HolderOf<qs::db::AnswerWatch::DropHook>();
    std::lock_guard guard(holder.lock);
    holder.hook = std::move(hook);
}

bool AnswerWatch::StopFullServerWaits() {
    if (g_fullServerWaits.load() == 0) return false;
    Watchdog::Instance().StopFullWaits();
    return true;
}

AnswerWatch::Drop AnswerWatch::Dropped() const { return m_state->drop.load(); }

ConnectCheck AnswerWatch::NotAskedFor() const {
    switch (m_state->drop.load()) {
    case Drop::NotAsked:
    case Drop::Lifeless:
    case Drop::LifeUnseen:
    case Drop::FullWaitedOut:
    case Drop::Stopped: return m_state->notAsked;
    default: return {};
    }
}

int AnswerWatch::BoundMs() const { return m_state->boundMs; }

bool AnswerWatch::OverTcp() const { return m_state->tcp; }

AnswerWatch::Call::Call(AnswerWatch* watch) {
    if (watch == nullptr || watch->m_state->boundMs <= 0) return;
    m_state = watch->m_state;
    m_state->calls.fetch_add(1);
}

AnswerWatch::Call::Call(Call&& other) noexcept : m_state(std::move(other.m_state)) {}

AnswerWatch::Call::~Call() {
    // A call that waited for a full server is no longer counted once the
    // watch looks: at once.
    if (m_state && m_state->calls.fetch_sub(1) == 1 && m_state->fullWaiting.load()) Watchdog::Instance().Wake();
}

}  // namespace qs::db
