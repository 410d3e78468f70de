// Lets Qt's D-Bus thread end before Qt Core's exit handlers run.
//
// Qt keeps every bus connection of a process in one detached thread (its
// kernel name is "QDBusConnection"), owned by a global static of Qt that quits
// the thread at exit and waits for it. That wait returns as soon as the thread
// leaves its event loop, not when the thread has ended: the thread lets go of
// its last hold on its own bookkeeping (its QThreadData) in a thread-specific
// destructor as it ends, and Qt Core deletes that key among its own exit
// handlers. When the process got there first the destructor never ran and the
// bookkeeping was lost: the leak checker reported it at the exit of about one
// server in thirty that the bus started for the tests (they quit when their
// bus goes away).
//
// The global static is destroyed first (it was made after the libraries were
// loaded); this object goes with this library, which is finalized before
// Qt Core, which it needs. So here the bus thread has only to end.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace qs::automation {
namespace {

constexpr char kBusThreadName[] = "QDBusConnection";

// The folders of /proc/self/task of the threads with Qt's bus thread's name.
std::vector<std::filesystem::path> BusThreads() {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec)) {
        std::ifstream comm(it->path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == kBusThreadName) found.push_back(it->path());
    }
    return found;
}

struct BusThreadExit {
    ~BusThreadExit() {
        // A thread that has left its loop ends within milliseconds; the bound
        // only keeps a thread stopped elsewhere from holding the exit up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (const std::filesystem::path& thread : BusThreads()) {
            std::error_code ec;
            while (std::filesystem::exists(thread, ec) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

const BusThreadExit busThreadExit;

}  // namespace
}  // namespace qs::automation
