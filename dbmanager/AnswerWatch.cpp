#include "AnswerWatch.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace qs::db {

namespace {

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

}  // namespace

struct AnswerWatch::State {
    int boundMs = 0;
    // A descriptor of the connection's socket of the watch's own: libpq may
    // close its own at any moment, and the number then goes to another file.
    int socket = -1;
    FILE* trace = nullptr;
    // Written on the connection's thread, read on the watch's.
    std::atomic<bool> waiting{false};
    std::atomic<std::int64_t> sinceMs{0};  // the request went out, or the server last said something
    std::atomic<bool> dropped{false};
    // The trace as it comes, on the connection's thread alone.
    char direction = 0;
    bool typeNext = false;
};

namespace {

class Watchdog {
public:
    // Never destroyed: its thread may still look while statics go at exit.
    static Watchdog& Instance() {
        static Watchdog* const watchdog = new Watchdog;
        return *watchdog;
    }

    void Add(const std::shared_ptr<AnswerWatch::State>& state) {
        std::lock_guard guard(m_lock);
        m_states.push_back(state);
        if (!m_started) {
            m_started = true;
            std::thread([this] { Run(); }).detach();
        }
    }
    void Remove(const AnswerWatch::State* state) {
        std::lock_guard guard(m_lock);
        m_states.erase(std::remove_if(m_states.begin(), m_states.end(),
                                      [state](const auto& s) { return s.get() == state; }),
                       m_states.end());
    }
    // A wait began: its bound is looked at from now on.
    void Wake() {
        { std::lock_guard guard(m_lock); }
        m_wake.notify_one();
    }

private:
    void Run() {
        std::unique_lock lock(m_lock);
        for (;;) {
            std::int64_t next = kNever;
            for (const auto& state : m_states) next = std::min(next, Look(*state));
            if (next == kNever) m_wake.wait(lock);
            else m_wake.wait_for(lock, std::chrono::milliseconds(std::max<std::int64_t>(1, next - NowMs())));
        }
    }

    // When the wait of state is due to be looked at again; a wait past its
    // bound with nothing from the server is ended.
    static std::int64_t Look(AnswerWatch::State& state) {
        if (!state.waiting.load() || state.dropped.load()) return kNever;
        const std::int64_t now = NowMs();
        std::int64_t heard = state.sinceMs.load();
        // A long answer arrives in pieces before libpq has a whole message
        // of it: the last byte the system received counts as well (TCP).
        tcp_info info{};
        socklen_t size = sizeof info;
        if (heard + state.boundMs <= now &&
            ::getsockopt(state.socket, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
            size >= offsetof(tcp_info, tcpi_last_data_recv) + sizeof info.tcpi_last_data_recv)
            heard = std::max(heard, now - static_cast<std::int64_t>(info.tcpi_last_data_recv));
        if (heard + state.boundMs > now) return heard + state.boundMs;
        state.dropped.store(true);
        ::shutdown(state.socket, SHUT_RDWR);
        return kNever;
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<std::shared_ptr<AnswerWatch::State>> m_states;
    bool m_started = false;
};

// A trace line starts with a write of its own, "F\t<length>\t" or
// "B\t<length>\t"; the message's name comes in the next one. Nothing of a
// message's content is written with a tab in it at the start of a write
// (strings come quoted, bytes with tabs escaped).
bool IsLineStart(std::string_view text) {
    if (text.size() < 4 || (text[0] != 'F' && text[0] != 'B') || text[1] != '\t' || text.back() != '\t') return false;
    for (const char c : text.substr(2, text.size() - 3))
        if (c < '0' || c > '9') return false;
    return true;
}

ssize_t TraceWrite(void* cookie, const char* data, size_t size) {
    auto& state = *static_cast<AnswerWatch::State*>(cookie);
    const std::string_view text(data, size);
    if (IsLineStart(text)) {
        state.direction = text[0];
        state.typeNext = true;
        // Whatever the server says, it answers.
        if (state.direction == 'B') state.sinceMs.store(NowMs());
        return static_cast<ssize_t>(size);
    }
    if (!state.typeNext) return static_cast<ssize_t>(size);
    state.typeNext = false;
    if (state.direction == 'B') {
        // The answer is whole: the connection waits for the program now.
        if (text.substr(0, 13) == "ReadyForQuery") state.waiting.store(false);
    } else if (text.substr(0, 9) != "Terminate") {
        state.sinceMs.store(NowMs());
        if (!state.waiting.exchange(true)) Watchdog::Instance().Wake();
    }
    return static_cast<ssize_t>(size);
}

int TraceClose(void*) { return 0; }

}  // namespace

AnswerWatch::AnswerWatch(PGconn* conn, int boundMs) : m_state(std::make_shared<State>()) {
    m_state->boundMs = boundMs;
    if (conn == nullptr || boundMs <= 0 || PQsocket(conn) < 0) return;
    m_state->socket = ::fcntl(PQsocket(conn), F_DUPFD_CLOEXEC, 0);
    if (m_state->socket < 0) return;
    m_state->trace = fopencookie(m_state.get(), "w", cookie_io_functions_t{nullptr, &TraceWrite, nullptr, &TraceClose});
    if (m_state->trace == nullptr) return;
    // Each piece as libpq writes it: a line's start is a write of its own.
    std::setvbuf(m_state->trace, nullptr, _IONBF, 0);
    PQtrace(conn, m_state->trace);
    PQsetTraceFlags(conn, PQTRACE_SUPPRESS_TIMESTAMPS);
    Watchdog::Instance().Add(m_state);
}

AnswerWatch::~AnswerWatch() {
    if (m_state->trace != nullptr) {
        Watchdog::Instance().Remove(m_state.get());
        std::fclose(m_state->trace);
    }
    if (m_state->socket >= 0) ::close(m_state->socket);
}

bool AnswerWatch::Dropped() const { return m_state->dropped.load(); }

int AnswerWatch::BoundMs() const { return m_state->boundMs; }

}  // namespace qs::db
