#pragma once
// A private PostgreSQL cluster for tests: initdb into a fresh folder under
// /tmp, a server on 127.0.0.1 and a free port (fsync off, trust
// authentication: nothing leaves the machine's loopback), stopped and
// removed afterwards. initdb refuses to run as root, so under root (CI) the
// server runs as the unprivileged "postgres" account.
//
// One cluster serves a whole ctest run: the "pgcluster" fixture starts it
// and writes its state file (PgStateFile()); tests find it there. Runs of
// ctest in the same build folder at the same time share that one cluster:
// each joins it at its start and leaves it at its end, and the last to
// leave stops it. A test program run by hand, without that file, starts one
// of its own on first use and stops it when the process exits.
#include <string>

namespace qs::test {

struct PgServer {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string superuser = "postgres";
    std::string dataDir;
};

// Where the fixture keeps the running cluster's state (next to the programs).
std::string PgStateFile();
// Starts a cluster, writing its state to stateFile; false with a reason.
bool StartPgCluster(const std::string& stateFile, PgServer& server, std::string& error);
// Stops the cluster of a state file and removes its folder and the file.
bool StopPgCluster(const std::string& stateFile);
// The run of process run joins the cluster of a state file: the running one
// when another live run holds it, else a new one (one left by an
// interrupted run is stopped first). false with a reason.
bool JoinPgCluster(const std::string& stateFile, int run, PgServer& server, std::string& error);
// The run leaves it; the cluster is stopped when no live run holds it.
bool LeavePgCluster(const std::string& stateFile, int run);
// The cluster for this test process (see above); null with a reason.
const PgServer* TestPgServer(std::string& error);

// A cluster of this process alone, never the run's shared one: a test that
// stops or restarts its server uses it, so that tests running beside it
// keep theirs. Started on first use, stopped when the process exits.
const PgServer* PrivatePgServer(std::string& error);
// Stops the server of a cluster ("fast": an administrator's stop, open
// sessions ended; "immediate": as a crash) and starts it again on the same
// port. false with a reason.
bool StopPgServer(const PgServer& server, const std::string& mode, std::string& error);
bool StartPgServer(const PgServer& server, std::string& error);
// A hot standby of a cluster's server (pg_basebackup -R: it follows the
// server and takes read-only sessions), its data beside the server's and
// listening on a free port of its own; false with a reason. What the
// server had then comes with it: its roles, their passwords, its
// pg_hba.conf. StopPgStandby stops it and removes its data.
bool StartPgStandby(const PgServer& primary, PgServer& standby, std::string& error);
void StopPgStandby(const PgServer& standby);
// Freezes every process of a cluster's server (SIGSTOP: a hung host, whose
// system still takes connections and acknowledges what is sent) or lets it
// go on (SIGCONT). false with a reason.
bool FreezePgServer(const PgServer& server, bool frozen, std::string& error);
// The folder of the server's unix socket: a connection's host to reach it
// that way rather than over TCP.
std::string PgSocketFolder(const PgServer& server);
// What the server wrote to its log so far.
std::string PgServerLog(const PgServer& server);

}  // namespace qs::test
