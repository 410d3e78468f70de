#include "PgRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace qs::test {

namespace {

constexpr std::uint32_t kSslRequest = 80877103;
constexpr std::uint32_t kGssRequest = 80877104;
// What the server sends as an administrator ends a session: an
// ErrorResponse, its severity, code and words.
const std::string kAdministratorEnded = [] {
    const std::string fields = std::string("SFATAL", 7) + std::string("VFATAL", 7) + std::string("C57P01", 7) +
                               "Mterminating connection due to administrator command" + '\0' + '\0';
    const std::uint32_t length = 4 + static_cast<std::uint32_t>(fields.size());
    std::string message = "E";
    for (int shift = 24; shift >= 0; shift -= 8) message += static_cast<char>((length >> shift) & 0xff);
    return message + fields;
}();

// How long one round of the thread waits for a socket: the longest a stop
// or a new setting waits to be seen.
constexpr int kPollMs = 20;

std::uint32_t Be32(const std::string& bytes, std::size_t at) {
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A statement as the relay compares it: upper case, without the blanks,
// ";" and NUL around it.
std::string Bare(const std::string& text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) || c == ';' || c == '\0'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return Upper(text.substr(begin, end - begin));
}

using Clock = std::chrono::steady_clock;

struct Link {
    int client = -1, server = -1;
    std::string toServer, toClient;  // read from one side, not yet written to the other
    std::deque<std::pair<Clock::time_point, std::string>> delayed;  // the server's, not yet due
    std::string parse;                // the program's bytes that are not yet a whole message
    bool started = false;             // past the startup message
    unsigned marked = 0;              // the arming whose marker the transaction in hand sent
    bool swallow = false;             // the server's next bytes cut the link
    bool held = false;                // a held COMMIT: the server's side is gone, the program's waits
    bool forgotten = false;           // silent for good
    bool clientEnded = false, serverEnded = false;
    bool dead = false;
    std::size_t span = 0;             // its entry of the relay's spans
    double allowance = 0;          // bytes the program may still send now, when slowed
    Clock::time_point allowedAt = Clock::now();
};

// Writes what it can of pending to fd; false when fd is gone.
bool Flush(int fd, std::string& pending) {
    while (!pending.empty()) {
        const ssize_t n = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
        if (n > 0) {
            pending.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
    return true;
}

int ConnectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The loopback answers a connect at once, made or refused.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    NonBlocking(fd);
    return fd;
}

}  // namespace

PgRelay::PgRelay(int serverPort) : PgRelay(serverPort, ::socket(AF_INET, SOCK_STREAM, 0)) {}

PgRelay::PgRelay(int serverPort, int listening) : m_listen(listening), m_serverPort(serverPort) {
    if (m_listen < 0) return;
    const int yes = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // A socket given bound keeps its address; a new one takes a free port
    // of the loopback.
    sockaddr_in at{};
    socklen_t size = sizeof at;
    const bool bound = ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&at), &size) == 0 && at.sin_port != 0;
    if (!bound) {
        at = sockaddr_in{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    size = sizeof at;
    if ((!bound && ::bind(m_listen, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) || ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return;
    }
    NonBlocking(m_listen);
    m_port = ntohs(at.sin_port);
    m_thread = std::thread([this] { Run(); });
}

PgRelay::~PgRelay() {
    m_stop.store(true);
    if (m_thread.joinable()) m_thread.join();
    if (m_listen >= 0) ::close(m_listen);
}

void PgRelay::SlowProgram(int bytesPerSecond) {
    // A small receive buffer, inherited by the links accepted from now on:
    // the program's bytes wait in its own system until the relay takes them.
    const int size = bytesPerSecond > 0 ? 4096 : 0;
    if (size > 0) setsockopt(m_listen, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    m_programRate.store(bytesPerSecond);
}

std::vector<PgRelay::Span> PgRelay::Spans() const {
    std::lock_guard guard(m_spansLock);
    return m_spans;
}

void PgRelay::CutAtCommit(const std::string& marker, Cut where, bool refuseAfter) {
    std::lock_guard guard(m_lock);
    m_marker = Upper(marker);
    m_where = where;
    m_refuseAfter = refuseAfter;
    m_armed = true;
    ++m_arming;
    m_cut.store(false);
    m_release.store(false);
}

void PgRelay::Run() {
    std::vector<Link> links;
    // The program's bytes of a link, message by message: each whole message
    // is passed on, unless it is the COMMIT to cut at. False: cut now.
    const auto feed = [this](Link& link, const char* bytes, std::size_t size) {
        link.parse.append(bytes, size);
        for (;;) {
            if (!link.started) {
                // Untyped: an SSL or GSS request (the server answers with one
                // byte, passed back as it is), then the startup message.
                if (link.parse.size() < 8) return true;
                const std::uint32_t length = Be32(link.parse, 0);
                if (length < 8) {
                    // Not a message this relay knows: passed on as it is.
                    link.toServer += link.parse;
                    link.parse.clear();
                    link.started = true;
                    return true;
                }
                if (link.parse.size() < length) return true;
                const std::uint32_t code = Be32(link.parse, 4);
                link.toServer += link.parse.substr(0, length);
                link.parse.erase(0, length);
                if (code != kSslRequest && code != kGssRequest) link.started = true;
                continue;
            }
            if (link.parse.size() < 5) return true;
            const std::size_t total = 1 + std::size_t(Be32(link.parse, 1));
            if (link.parse.size() < total) return true;
            const std::string message = link.parse.substr(0, total);
            link.parse.erase(0, total);
            if (message[0] == 'Q') {
                std::lock_guard guard(m_lock);
                const std::string statement = Bare(message.substr(5));
                if (m_armed && (m_where == Cut::StatementUnsent || m_where == Cut::StatementEnded)) {
                    if (statement.find(m_marker) != std::string::npos) {
                        m_armed = false;
                        if (m_where == Cut::StatementUnsent) return false;
                        // The server's side goes; the program's once it has
                        // read the server's last words.
                        ::close(link.server);
                        link.server = -1;
                        link.serverEnded = true;
                        link.toServer.clear();
                        link.parse.clear();
                        link.delayed.clear();
                        link.toClient += kAdministratorEnded;
                        m_cut.store(true);
                        return true;
                    }
                } else if (m_armed && statement.find(m_marker) != std::string::npos) {
                    link.marked = m_arming;
                }
                if (statement == "COMMIT" || statement == "END") {
                    const bool cut = m_armed && link.marked == m_arming;
                    link.marked = 0;
                    if (cut) {
                        m_armed = false;
                        if (m_where == Cut::CommitUnsent) return false;
                        if (m_where == Cut::CommitHeld) {
                            // The server sees the connection end before
                            // any COMMIT: it takes the transaction back.
                            ::close(link.server);
                            link.server = -1;
                            link.serverEnded = link.held = true;
                            link.toServer.clear();
                            link.parse.clear();
                            m_cut.store(true);
                            return true;
                        }
                        if (m_where == Cut::AnswerSilent) {
                            link.toServer += message;
                            Flush(link.server, link.toServer);
                            m_silent.store(true);
                            m_cut.store(true);
                            continue;
                        }
                        link.swallow = true;
                    }
                } else if (statement.rfind("ROLLBACK", 0) == 0) {
                    link.marked = 0;
                }
            }
            if (!link.held) link.toServer += message;
        }
    };
    const auto cut = [this](Link& link) {
        link.dead = true;
        std::lock_guard guard(m_lock);
        if (m_refuseAfter) m_refuse.store(true);
        m_cut.store(true);
    };

    char buffer[65536];
    while (!m_stop.load()) {
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
        // A side that ended is not asked again (it would answer every poll);
        // nothing is written while the relay is silent.
        const bool writing = !m_silent.load();
        const int rate = m_programRate.load();
        if (m_forget.exchange(false))
            for (Link& link : links) link.forgotten = true;
        if (m_remember.exchange(false))
            for (Link& link : links) link.forgotten = false;
        for (Link& link : links) {
            // A slowed program's bytes are read as its line's pace allows.
            if (rate > 0) {
                const Clock::time_point now = Clock::now();
                const double seconds = std::chrono::duration<double>(now - link.allowedAt).count();
                link.allowance = std::min(rate / 10.0, link.allowance + rate * seconds);
                link.allowedAt = now;
            }
            const bool reading = rate <= 0 || link.allowance >= 1;
            const bool passing = writing && !link.forgotten;
            fds.push_back({link.clientEnded ? -1 : link.client,
                           short((reading ? POLLIN : 0) | (passing && !link.toClient.empty() ? POLLOUT : 0)), 0});
            fds.push_back({link.serverEnded ? -1 : link.server,
                           short(POLLIN | (passing && !link.toServer.empty() ? POLLOUT : 0)), 0});
        }
        if (::poll(fds.data(), fds.size(), kPollMs) < 0 && errno != EINTR) break;

        if (fds[0].revents & POLLIN) {
            for (int fd; (fd = ::accept(m_listen, nullptr, nullptr)) >= 0;) {
                const int server = m_refuse.load() ? -1 : ConnectTo(m_serverPort);
                if (server < 0) {
                    ::close(fd);
                    continue;
                }
                NonBlocking(fd);
                Link link;
                link.client = fd;
                link.server = server;
                {
                    std::lock_guard guard(m_spansLock);
                    link.span = m_spans.size();
                    m_spans.push_back({Clock::now(), Clock::time_point::max()});
                }
                links.push_back(std::move(link));
                m_relayed.fetch_add(1);
            }
        }
        const auto delay = std::chrono::milliseconds(m_delayMs.load());
        for (std::size_t i = 0; i < links.size() && 1 + 2 * i + 1 < fds.size(); ++i) {
            Link& link = links[i];
            const short fromClient = fds[1 + 2 * i].revents, fromServer = fds[2 + 2 * i].revents;
            if (!link.clientEnded && (fromClient & (POLLIN | POLLHUP | POLLERR))) {
                const std::size_t most =
                    rate > 0 ? std::min(sizeof buffer, std::max<std::size_t>(1, std::size_t(link.allowance)))
                             : sizeof buffer;
                const ssize_t n = ::recv(link.client, buffer, most, 0);
                if (n > 0 && rate > 0) link.allowance -= double(n);
                if (n > 0) {
                    if (!feed(link, buffer, std::size_t(n))) {
                        cut(link);
                        continue;
                    }
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    link.clientEnded = true;
                    std::lock_guard guard(m_spansLock);
                    m_spans[link.span].ended = Clock::now();
                }
            }
            if (!link.serverEnded && (fromServer & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(link.server, buffer, sizeof buffer, 0);
                if (n > 0) {
                    if (link.swallow) {
                        cut(link);
                        continue;
                    }
                    link.delayed.emplace_back(Clock::now() + delay, std::string(buffer, std::size_t(n)));
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    link.serverEnded = true;
                }
            }
            if (link.held) {
                if (m_release.load()) link.dead = true;
                continue;
            }
            // Silent: both sides keep what they sent, and neither is told
            // that the other ended.
            if (m_silent.load() || link.forgotten) continue;
            while (!link.delayed.empty() && link.delayed.front().first <= Clock::now()) {
                link.toClient += link.delayed.front().second;
                link.delayed.pop_front();
            }
            // What one side said before it ended still reaches the other
            // (a login the server refuses says why, then closes).
            if (!Flush(link.client, link.toClient) || !Flush(link.server, link.toServer)) link.dead = true;
            if ((link.clientEnded && link.toServer.empty()) ||
                (link.serverEnded && link.toClient.empty() && link.delayed.empty()))
                link.dead = true;
        }
        for (Link& link : links)
            if (link.dead) {
                ::close(link.client);
                if (link.server >= 0) ::close(link.server);
            }
        links.erase(std::remove_if(links.begin(), links.end(), [](const Link& l) { return l.dead; }), links.end());
    }
    for (Link& link : links) {
        ::close(link.client);
        if (link.server >= 0) ::close(link.server);
    }
}

}  // namespace qs::test
