/*
 * Turns the QS_TEST_WRITE_FAULT variable into a FileReplacementFault, item by item, and registers
 * that parser with SetFaultSource, either from the test main or, when preloaded, from a load-time
 * constructor. The hold and pause hooks are plain functions, so the marker path and the pause
 * length they use live in function-local statics that AddFault fills.
 */
#include "WriteFault.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "FileReplacementTesting.h"

namespace qs::test {

namespace {

// The file a held writer makes when it reaches its step, and waits to be
// removed before it goes on.
std::string& HoldMarker()
{
    // One marker per process: a later "hold" item replaces an earlier one's path.
    static std::string marker;
    return marker;
}

void HoldUntilReleased(qs::storage::HoldStep)
{
    const std::string marker = HoldMarker();
    // Making the marker tells the waiting test the writer has reached its step; it then polls
    // every 2 ms until the test removes the file.
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0)
        ::close(fd);
    while (::access(marker.c_str(), F_OK) == 0)
        ::usleep(2000);
}

int& PauseMilliseconds()
{
    // Shared by every "pause" item, so the last one's milliseconds apply to whichever step holdAt
    // names.
    static int ms = 0;
    return ms;
}

void PauseAMoment(qs::storage::HoldStep)
{
    ::usleep(static_cast<useconds_t>(PauseMilliseconds()) * 1000);
}

qs::storage::HoldStep StepNamed(const std::string& name)
{
    using Step = qs::storage::HoldStep;
    // An unknown step name gives Step::None.
    return name == "renamed"   ? Step::Renamed
           : name == "held"    ? Step::Held
           : name == "journal" ? Step::JournalMade
           : name == "half"    ? Step::HalfWritten
           : name == "written" ? Step::Written
                               : Step::None;
}

int ErrorNamed(const std::string& error)
{
    // An unknown name falls back to ENOSPC, so "write:EROFS" fails with ENOSPC.
    return error == "EDQUOT"   ? EDQUOT
           : error == "EIO"    ? EIO
           : error == "EFBIG"  ? EFBIG
           : error == "EINVAL" ? EINVAL
                               : ENOSPC;
}

// One item of the list: "<kind>:<error>[:<bytes>]", "road:inplace",
// "hold:<step>:<marker file>" or "pause:<step>:<milliseconds>".
void AddFault(const std::string& spec, qs::storage::FileReplacementFault& fault)
{
    using Fault = qs::storage::FileReplacementFault;
    // Split at the first two colons: "inplace:ENOSPC:1048576:moment" gives kind "inplace", first
    // "ENOSPC", tail "1048576:moment", from which atoll reads 1048576 and stops at the colon.
    const size_t colon = spec.find(':');
    const std::string kind = spec.substr(0, colon);
    const std::string rest = colon == std::string::npos ? std::string() : spec.substr(colon + 1);
    const size_t second = rest.find(':');
    const std::string first = rest.substr(0, second);
    const std::string tail = second == std::string::npos ? std::string() : rest.substr(second + 1);
    if (kind == "road") {
        fault.alwaysInPlace = first == "inplace";
        return;
    }
    if (kind == "readbound") {
        fault.readBoundMs = std::atoll(first.c_str());
        return;
    }
    if (kind == "hold" || kind == "pause") {
        fault.holdAt = StepNamed(first);
        fault.hold = kind == "hold" ? HoldUntilReleased : PauseAMoment;
        if (kind == "hold")
            HoldMarker() = tail;
        else
            PauseMilliseconds() = std::atoi(tail.c_str());
        return;
    }
    if (!tail.empty())
        fault.limit = std::atoll(tail.c_str());
    // "inplace:ENOSPC:<bytes>:moment": the disk full for a moment only.
    fault.momentary = tail.size() > 7 && tail.compare(tail.size() - 7, 7, ":moment") == 0;
    fault.error = ErrorNamed(first);
    // An unknown kind leaves Fault::None, though error and limit are still set.
    fault.kind = kind == "write"        ? Fault::Write
                 : kind == "sync"       ? Fault::Sync
                 : kind == "close"      ? Fault::Close
                 : kind == "foldersync" ? Fault::FolderSync
                 : kind == "inplace"    ? Fault::InPlace
                                        : Fault::None;
}

// QS_TEST_WRITE_FAULT: items separated by commas.
qs::storage::FileReplacementFault FaultFromEnvironment()
{
    qs::storage::FileReplacementFault fault;
    const char* text = std::getenv("QS_TEST_WRITE_FAULT");
    const std::string list = text ? text : "";
    // An unset or empty variable leaves the default fault; empty items between commas reach
    // AddFault as "".
    for (size_t at = 0; at < list.size();) {
        const size_t comma = list.find(',', at);
        AddFault(list.substr(at, comma - at), fault);
        at = comma == std::string::npos ? list.size() : comma + 1;
    }
    return fault;
}

// Preloaded into a program, the library sets the source before main.
__attribute__((constructor)) void SetWhenLoaded()
{
    // Runs as the library loads, before main.
    ReadWriteFaultsFromEnvironment();
}

}  // namespace

void ReadWriteFaultsFromEnvironment()
{
    qs::storage::SetFaultSource(FaultFromEnvironment);
}

}  // namespace qs::test
