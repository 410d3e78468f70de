#include "WriteFault.h"

#include <cerrno>
#include <cstdlib>

#include "FileReplacement.h"

namespace qs::test {

namespace {

qs::storage::FileReplacementFault FaultFromEnvironment()
{
    using Fault = qs::storage::FileReplacementFault;
    Fault fault;
    const char* text = std::getenv("QS_TEST_WRITE_FAULT");
    if (!text || !*text)
        return fault;
    const std::string spec = text;
    const size_t colon = spec.find(':');
    const std::string kind = spec.substr(0, colon);
    const std::string rest = colon == std::string::npos ? std::string() : spec.substr(colon + 1);
    const size_t second = rest.find(':');
    const std::string error = rest.substr(0, second);
    if (second != std::string::npos)
        fault.limit = std::atoll(rest.c_str() + second + 1);
    fault.error = error == "EDQUOT"   ? EDQUOT
                  : error == "EIO"    ? EIO
                  : error == "EFBIG"  ? EFBIG
                  : error == "EINVAL" ? EINVAL
                                      : ENOSPC;
    fault.kind = kind == "write"        ? Fault::Write
                 : kind == "sync"       ? Fault::Sync
                 : kind == "close"      ? Fault::Close
                 : kind == "foldersync" ? Fault::FolderSync
                                        : Fault::None;
    return fault;
}

// Preloaded into a program, the library sets the source before main.
__attribute__((constructor)) void SetWhenLoaded()
{
    ReadWriteFaultsFromEnvironment();
}

}  // namespace

void ReadWriteFaultsFromEnvironment()
{
    qs::storage::SetFaultSource(FaultFromEnvironment);
}

}  // namespace qs::test
