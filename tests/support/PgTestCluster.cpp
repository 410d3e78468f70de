#include "PgTestCluster.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace qs::test {

namespace {

std::string BinDirOfPostgres() {
    // The newest installed server version.
    std::string best;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const auto bin = e.path() / "bin" / "initdb";
        if (std::filesystem::exists(bin) && e.path().string() > best) best = e.path().string();
    }
    return best.empty() ? std::string() : best + "/bin";
}

int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    int port = 0;
    socklen_t n = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

// Runs a command as the cluster's owner; its output goes to log.
int RunAsOwner(const std::string& command, const std::string& log) {
    const bool root = geteuid() == 0;
    const std::string full = (root ? "runuser -u postgres -- " : "") + command + " >>'" + log + "' 2>&1";
    return std::system(full.c_str());
}

bool WriteState(const std::string& file, const PgServer& s) {
    std::ofstream out(file + ".tmp", std::ios::trunc);
    out << s.host << '\n' << s.port << '\n' << s.superuser << '\n' << s.dataDir << '\n';
    out.close();
    return out && std::rename((file + ".tmp").c_str(), file.c_str()) == 0;
}

bool ReadState(const std::string& file, PgServer& s) {
    std::ifstream in(file);
    std::string port;
    if (!std::getline(in, s.host) || !std::getline(in, port) || !std::getline(in, s.superuser) ||
        !std::getline(in, s.dataDir))
        return false;
    s.port = std::atoi(port.c_str());
    return s.port > 0 && std::filesystem::exists(s.dataDir + "/postmaster.pid");
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The server's options: loopback and the port, its socket beside the data.
std::string ServerOptions(const std::string& folder, int port) {
    std::ostringstream options;
    options << "-c listen_addresses=127.0.0.1 -p " << port << " -c fsync=off -c synchronous_commit=off"
            << " -c full_page_writes=off -c unix_socket_directories='" << folder << "' -c max_connections=200";
    return options.str();
}

std::string FolderOf(const PgServer& server) {
    return std::filesystem::path(server.dataDir).parent_path().string();
}

struct OwnCluster {
    std::string stateFile;
    PgServer server;
    ~OwnCluster() {
        if (!stateFile.empty()) StopPgCluster(stateFile);
    }
};

}  // namespace

std::string PgStateFile() {
    if (const char* file = std::getenv("QS_PG_STATE_FILE"); file && *file) return file;
    return QS_PG_STATE_FILE_DEFAULT;
}

bool StartPgCluster(const std::string& stateFile, PgServer& server, std::string& error) {
    StopPgCluster(stateFile);  // one left over by an interrupted run
    const std::string bin = BinDirOfPostgres();
    if (bin.empty()) {
        error = "PostgreSQL's server programs are not installed (scripts/setup installs them)";
        return false;
    }
    char folder[] = "/tmp/qs-pgtest-XXXXXX";
    if (!mkdtemp(folder)) {
        error = "cannot make a folder under /tmp";
        return false;
    }
    server.dataDir = std::string(folder) + "/data";
    // Our own output goes to setup.log (written by this process); the
    // server writes server.log itself, as the cluster's owner.
    const std::string log = std::string(folder) + "/setup.log";
    const std::string serverLog = std::string(folder) + "/server.log";
    struct Cleanup {
        std::string folder;
        ~Cleanup() {
            std::error_code ec;
            if (!folder.empty()) std::filesystem::remove_all(folder, ec);
        }
    } cleanup{folder};
    if (geteuid() == 0) {
        const passwd* pw = getpwnam("postgres");
        if (!pw) {
            error = "there is no \"postgres\" account to run the test server as";
            return false;
        }
        if (chown(folder, pw->pw_uid, pw->pw_gid) != 0) {
            error = "cannot hand the cluster folder to postgres";
            return false;
        }
    }
    chmod(folder, 0700);
    if (RunAsOwner(bin + "/initdb --no-sync -A trust -U postgres -E UTF8 --locale=C -D '" + server.dataDir + "'", log) != 0) {
        error = "initdb failed: " + ReadAll(log);
        return false;
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        server.port = FreePort();
        if (RunAsOwner(bin + "/pg_ctl -D '" + server.dataDir + "' -l '" + serverLog + "' -w -t 60 -o \"" +
                           ServerOptions(folder, server.port) + "\" start",
                       log) == 0) {
            if (!WriteState(stateFile, server)) {
                error = "cannot write " + stateFile;
                RunAsOwner(bin + "/pg_ctl -D '" + server.dataDir + "' -m immediate -w stop", log);
                return false;
            }
            cleanup.folder.clear();
            return true;
        }
    }
    error = "the test server did not start: " + ReadAll(serverLog) + ReadAll(log);
    return false;
}

bool StopPgCluster(const std::string& stateFile) {
    PgServer s;
    std::ifstream probe(stateFile);
    if (!probe) return true;
    std::string port;
    std::getline(probe, s.host);
    std::getline(probe, port);
    std::getline(probe, s.superuser);
    std::getline(probe, s.dataDir);
    probe.close();
    const std::string bin = BinDirOfPostgres();
    if (!s.dataDir.empty() && !bin.empty() && std::filesystem::exists(s.dataDir + "/postmaster.pid"))
        RunAsOwner(bin + "/pg_ctl -D '" + s.dataDir + "' -m immediate -w stop", "/dev/null");
    std::error_code ec;
    if (!s.dataDir.empty() && s.dataDir.rfind("/tmp/qs-pgtest-", 0) == 0)
        std::filesystem::remove_all(std::filesystem::path(s.dataDir).parent_path(), ec);
    std::filesystem::remove(stateFile, ec);
    return true;
}

namespace {

// Field n (3 or later) of a process's /proc stat line: after the name,
// state is the 3rd, the parent the 4th, starttime the 22nd. Empty when no
// such process runs.
std::string StatField(int pid, int n) {
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= n && fields >> field; ++i) {
    }
    return fields ? field : std::string();
}

// When a process started (ticks since boot), so that a process id the
// system gave again to another process is not taken for the run; empty
// when no such process runs.
std::string StartTimeOf(int pid) { return StatField(pid, 22); }

// The runs holding a state file's cluster: a file each, named by the run's
// process and holding its start time.
std::string RunsFolder(const std::string& stateFile) { return stateFile + ".runs"; }

// Forgets the runs that ended without leaving (killed, interrupted); true
// while a run still holds the cluster.
bool PruneRuns(const std::string& stateFile) {
    bool held = false;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(RunsFolder(stateFile), ec)) {
        const std::string started = StartTimeOf(std::atoi(e.path().filename().c_str()));
        if (!started.empty() && started == ReadAll(e.path().string())) held = true;
        else std::filesystem::remove(e.path(), ec);
    }
    return held;
}

// Joining and leaving go one at a time, across processes. The server a
// join starts must not inherit the lock, or it would hold it for its life.
class StateLock {
public:
    explicit StateLock(const std::string& stateFile)
        : m_fd(::open((stateFile + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)) {
        if (m_fd >= 0) ::flock(m_fd, LOCK_EX);
    }
    ~StateLock() {
        if (m_fd >= 0) ::close(m_fd);
    }
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

private:
    int m_fd;
};

}  // namespace

bool JoinPgCluster(const std::string& stateFile, int run, PgServer& server, std::string& error) {
    StateLock lock(stateFile);
    std::error_code ec;
    std::filesystem::create_directories(RunsFolder(stateFile), ec);
    // Another run's cluster is shared as long as it runs; one nobody holds
    // is what an interrupted run left, and StartPgCluster replaces it.
    if (!(PruneRuns(stateFile) && ReadState(stateFile, server)) && !StartPgCluster(stateFile, server, error))
        return false;
    std::ofstream hold(RunsFolder(stateFile) + "/" + std::to_string(run), std::ios::trunc);
    hold << StartTimeOf(run);
    hold.close();
    if (!hold) {
        error = "cannot write into " + RunsFolder(stateFile);
        return false;
    }
    return true;
}

bool LeavePgCluster(const std::string& stateFile, int run) {
    StateLock lock(stateFile);
    std::error_code ec;
    std::filesystem::remove(RunsFolder(stateFile) + "/" + std::to_string(run), ec);
    return PruneRuns(stateFile) || StopPgCluster(stateFile);
}

bool StopPgServer(const PgServer& server, const std::string& mode, std::string& error) {
    const std::string log = FolderOf(server) + "/setup.log";
    // The test server acknowledges commits before their WAL is written
    // (synchronous_commit=off): a crash would lose the last ones, which a
    // real server keeps. They are made durable first, as a real server's are.
    if (mode == "immediate" &&
        RunAsOwner(BinDirOfPostgres() + "/psql -h " + server.host + " -p " + std::to_string(server.port) + " -U " +
                       server.superuser + " -d postgres -c CHECKPOINT",
                   log) != 0) {
        error = "the test server could not write its commits: " + ReadAll(log);
        return false;
    }
    if (RunAsOwner(BinDirOfPostgres() + "/pg_ctl -D '" + server.dataDir + "' -m " + mode + " -w -t 60 stop", log) == 0)
        return true;
    error = "the test server did not stop: " + ReadAll(log);
    return false;
}

bool StartPgServer(const PgServer& server, std::string& error) {
    const std::string folder = FolderOf(server);
    const std::string log = folder + "/setup.log";
    if (RunAsOwner(BinDirOfPostgres() + "/pg_ctl -D '" + server.dataDir + "' -l '" + folder + "/server.log' -w -t 60 -o \"" +
                       ServerOptions(folder, server.port) + "\" start",
                   log) == 0)
        return true;
    error = "the test server did not start again: " + ReadAll(folder + "/server.log") + ReadAll(log);
    return false;
}

bool StartPgStandby(const PgServer& primary, PgServer& standby, std::string& error) {
    const std::string folder = FolderOf(primary);
    const std::string log = folder + "/setup.log";
    standby = primary;
    standby.port = FreePort();
    standby.dataDir = folder + "/standby-" + std::to_string(standby.port);
    if (RunAsOwner(BinDirOfPostgres() + "/pg_basebackup --no-sync --checkpoint=fast -R -X stream -h " + primary.host +
                       " -p " + std::to_string(primary.port) + " -U " + primary.superuser + " -D '" + standby.dataDir +
                       "'",
                   log) != 0) {
        error = "pg_basebackup failed: " + ReadAll(log);
        return false;
    }
    // -w: until it takes sessions, once it caught up with the server.
    if (RunAsOwner(BinDirOfPostgres() + "/pg_ctl -D '" + standby.dataDir + "' -l '" + standby.dataDir +
                       ".log' -w -t 60 -o \"" + ServerOptions(folder, standby.port) + "\" start",
                   log) != 0) {
        error = "the standby did not start: " + ReadAll(standby.dataDir + ".log") + ReadAll(log);
        StopPgStandby(standby);
        return false;
    }
    return true;
}

void StopPgStandby(const PgServer& standby) {
    RunAsOwner(BinDirOfPostgres() + "/pg_ctl -D '" + standby.dataDir + "' -m immediate -w stop", "/dev/null");
    std::error_code ec;
    std::filesystem::remove_all(standby.dataDir, ec);
    std::filesystem::remove(standby.dataDir + ".log", ec);
}

bool FreezePgServer(const PgServer& server, bool frozen, std::string& error) {
    std::ifstream pidFile(server.dataDir + "/postmaster.pid");
    int postmaster = 0;
    if (!(pidFile >> postmaster) || postmaster <= 0) {
        error = "the test server's process is not known";
        return false;
    }
    // Each of the server's processes leads a process group of its own: the
    // postmaster and its children are signalled one by one.
    std::vector<int> processes{postmaster};
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const int pid = std::atoi(name.c_str());
        if (std::atoi(StatField(pid, 4).c_str()) == postmaster) processes.push_back(pid);
    }
    for (const int pid : processes)
        if (::kill(pid, frozen ? SIGSTOP : SIGCONT) != 0 && pid == postmaster) {
            error = "the test server's processes could not be signalled";
            return false;
        }
    return true;
}

std::string PgSocketFolder(const PgServer& server) { return FolderOf(server); }

std::string PgServerLog(const PgServer& server) { return ReadAll(FolderOf(server) + "/server.log"); }

namespace {

const PgServer* OwnPgServer(std::string& error) {
    static std::unique_ptr<OwnCluster> own;
    if (!own) {
        auto c = std::make_unique<OwnCluster>();
        char name[64];
        std::snprintf(name, sizeof name, "/tmp/qs-pgtest-own-%d.state", int(getpid()));
        if (!StartPgCluster(name, c->server, error)) return nullptr;
        c->stateFile = name;
        own = std::move(c);
    }
    return &own->server;
}

}  // namespace

const PgServer* TestPgServer(std::string& error) {
    static PgServer shared;
    static bool haveShared = ReadState(PgStateFile(), shared);
    if (haveShared) return &shared;
    return OwnPgServer(error);
}

const PgServer* PrivatePgServer(std::string& error) { return OwnPgServer(error); }

}  // namespace qs::test
