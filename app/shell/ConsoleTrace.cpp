#include "shell/ConsoleTrace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include <sys/file.h>
#include <unistd.h>

#include "FileReplacement.h"
#include "core/AppRegistry.h"

namespace qs::trace {

namespace {

struct TraceState {
    std::atomic<unsigned long> enabled{0};
    std::mutex lock;
    // The open console.txt; -1 when it could not be made, and every line is
    // then dropped while tracing stays on.
    int fd = -1;
    int nextNumber = 1000;
    std::map<std::thread::id, int> depth;
};

// Never destroyed: the program's last steps (the exit road after a
// termination signal included) still close the trace after static objects
// have gone.
TraceState& State() {
    static TraceState* const s = new TraceState;
    return *s;
}

std::string FormatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    std::string text(static_cast<std::size_t>(n), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

// Caller holds the lock. Each line goes to the file at once, in one write
// where the system takes it whole: a crash loses no line written before it,
// and a line the disk refuses is dropped.
void WriteLocked(TraceState& s, const std::string& bytes) {
    for (std::size_t done = 0; s.fd >= 0 && done < bytes.size();) {
        const ssize_t n = ::write(s.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void WriteLineLocked(TraceState& s, int number, int depth, const std::string& text) {
    WriteLocked(s, std::to_string(number) + ' ' + std::string(static_cast<std::size_t>(depth), ' ') + text + '\n');
}

void CloseLocked(TraceState& s) {
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -1;
}

}  // namespace

std::string ConsoleTraceFilePath(const std::string* directory) {
    return (directory ? *directory : std::string()) + "/console.txt";
}

std::string InitConsoleTrace(unsigned long enable, const std::string* directory) {
    TraceState& s = State();
    std::lock_guard guard(s.lock);
    s.enabled = 0;
    CloseLocked(s);
    s.depth.clear();
    if (enable == 0) return std::string();
    s.enabled = enable;
    // A new, empty file takes the old one's place as every writer replaces
    // a file: a pipe, a device, a folder or a loop of links there is refused
    // without being opened (so the start never waits on a pipe), and so is a
    // file the user may not write. The lines then go into the new file
    // itself, which the trace holds locked as an open project holds its
    // file: another start's trace is refused rather than put in its place.
    qs::storage::FileReplacement out(ConsoleTraceFilePath(directory));
    if (out.Begin()) s.fd = out.CommitKeepingOpen();
    if (s.fd < 0) return out.ErrorMessage();
    ::flock(s.fd, LOCK_EX | LOCK_NB);
    return std::string();
}

std::string InitConsoleTrace() {
    unsigned long enable = 0;
    std::string directory;
    bool hasDirectory = false;
    qs::app::ReadConsoleTraceSettings(enable, directory, hasDirectory);
    return InitConsoleTrace(enable, hasDirectory ? &directory : nullptr);
}

void CloseConsoleTrace() {
    TraceState& s = State();
    std::lock_guard guard(s.lock);
    s.enabled = 0;
    CloseLocked(s);
    s.depth.clear();
}

bool IsConsoleTraceEnabled() { return State().enabled.load(std::memory_order_relaxed) != 0; }

}  // namespace qs::trace

using qs::trace::IsConsoleTraceEnabled;

CTraceScope::CTraceScope(const char* format, ...) {
    if (!IsConsoleTraceEnabled()) return;
    va_list args;
    va_start(args, format);
    m_text = qs::trace::FormatV(format, args);
    va_end(args);
    auto& s = qs::trace::State();
    // Number, depth and line change together under the lock, so scopes that
    // several threads open at once never share a number or corrupt the table.
    std::lock_guard guard(s.lock);
    m_number = s.nextNumber++;
    auto [it, inserted] = s.depth.try_emplace(std::this_thread::get_id(), 0);
    if (!inserted) it->second += 4;
    qs::trace::WriteLineLocked(s, m_number, it->second, m_text);
}

CTraceScope::~CTraceScope() {
    if (!IsConsoleTraceEnabled() || m_number == 0) return;
    auto& s = qs::trace::State();
    std::lock_guard guard(s.lock);
    auto it = s.depth.find(std::this_thread::get_id());
    const int depth = it == s.depth.end() ? 0 : it->second;
    qs::trace::WriteLineLocked(s, m_number, depth, m_text);
    if (it == s.depth.end()) return;
    if (it->second == 0) {
        s.depth.erase(it);
        qs::trace::WriteLocked(s, "\n");
    } else {
        it->second -= 4;
    }
}

void ConsoleTrace(const CTraceScope& scope, const char* format, ...) {
    if (!IsConsoleTraceEnabled()) return;
    va_list args;
    va_start(args, format);
    const std::string text = qs::trace::FormatV(format, args);
    va_end(args);
    auto& s = qs::trace::State();
    std::lock_guard guard(s.lock);
    auto it = s.depth.find(std::this_thread::get_id());
    qs::trace::WriteLineLocked(s, scope.Number(), it == s.depth.end() ? 0 : it->second, text);
}

void qs::trace::ConsoleTraceLine(const std::string& text) {
    if (!IsConsoleTraceEnabled()) return;
    auto& s = State();
    std::lock_guard guard(s.lock);
    auto it = s.depth.find(std::this_thread::get_id());
    WriteLineLocked(s, s.nextNumber++, it == s.depth.end() ? 0 : it->second, text);
}
