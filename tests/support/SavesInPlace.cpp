/*
 * Forks a child process that saves a file in place with qs::storage::ReplaceFile, under a fault
 * list it inherits through QS_TEST_WRITE_FAULT, while the parent reads or waits.
 * ReadInALoopBesideSavesInPlace reads in a loop for as long as the child runs and counts the
 * reads. SaveHeldHalfWay starts one save and polls for a marker file, whose appearance marks the
 * save as held half way. Release deletes the marker, and Saved then waits for the child's exit.
 */
#include "SavesInPlace.h"

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FileReplacement.h"
#include "TestEnvironment.h"

namespace qs::test {

namespace {

// A child that saves as the fault list says (read at each save's start, so
// it is set only around the fork); its process id.
pid_t StartSaver(const std::string& faults, const std::function<bool()>& save)
{
    // save runs on in the child: no other thread may hold a lock it needs.
    if (!MayForkWithoutExec("the colleague's save"))
        return -1;
    // Set just before the fork so that the child inherits it, and removed right after so that this
    // process's own later saves meet no faults.
    SetEnv("QS_TEST_WRITE_FAULT", faults);
    const pid_t pid = ::fork();
    // _exit ends the child without running the copied process's static destructors or atexit
    // handlers; the exit code carries save's answer.
    if (pid == 0)
        ::_exit(save() ? 0 : 1);
    UnsetEnv("QS_TEST_WRITE_FAULT");
    return pid;
}

bool ExitedWell(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

ReadsBesideSaves ReadInALoopBesideSavesInPlace(const std::string& path, const std::vector<std::string>& versions,
                                               const std::function<bool()>& readWhole, int saves)
{
    ReadsBesideSaves result;
    WriteFile(path, versions.at(0));
    const pid_t saver = StartSaver("road:inplace,pause:half:5", [&] {
        // Versions go round from index 1: with 3 versions and 40 saves, the file gets versions 1,
        // 2, 0, 1, 2 and so on.
        for (int i = 1; i <= saves; ++i)
            if (!qs::storage::ReplaceFile(path, versions[i % versions.size()]))
                return false;
        return true;
    });
    if (saver < 0)
        return result;
    int status = 0;
    const ChildDeadline end = ChildWaitDeadline();
    // ChildRuns fills status once the child ends, which ExitedWell reads below.
    while (ChildRuns(saver, status, "the colleague's saves", end)) {
        ++result.reads;
        if (!readWhole())
            ++result.notWhole;
    }
    result.savedAll = ExitedWell(status);
    return result;
}

SaveHeldHalfWay::SaveHeldHalfWay(const std::string& path, const std::string& bytes)
    : m_marker(MakeTempDir("held") + "/half-way")
{
    m_pid = StartSaver("road:inplace,hold:half:" + m_marker, [&] { return qs::storage::ReplaceFile(path, bytes); });
    // At most 5000 checks 1 ms apart, about five seconds; none when the fork was refused (m_pid
    // -1).
    for (int i = 0; m_pid > 0 && i < 5000 && !m_held; ++i) {
        m_held = ::access(m_marker.c_str(), F_OK) == 0;
        if (!m_held)
            ::usleep(1000);
    }
}

SaveHeldHalfWay::~SaveHeldHalfWay()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

void SaveHeldHalfWay::Release()
{
    ::unlink(m_marker.c_str());
}

bool SaveHeldHalfWay::Saved()
{
    Release();
    int status = 0;
    const bool ended = m_pid > 0 && WaitForChild(m_pid, status, "the colleague's held save");
    // Cleared so that the destructor neither kills nor waits for a child already reaped.
    m_pid = -1;
    return ended && ExitedWell(status);
}

}  // namespace qs::test
