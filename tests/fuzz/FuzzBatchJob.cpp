// The batch print jobs (".pjb"): the version 1.0, then the project files and
// the print lists. What the reader accepts writes out, reads again and
// writes out to the same bytes.
#include <cstdint>
#include <vector>

#include "CArchive.h"
#include "CBatchJob.h"
#include "CException.h"
#include "FuzzCheck.h"

namespace {

std::vector<std::uint8_t> Store(CBatchJob& job) {
    std::vector<std::uint8_t> bytes;
    CArchive ar(bytes, CArchive::store);
    ar << 1.0;
    job.Serialize(ar);
    ar.Close();
    return bytes;
}

// As CBatchJob::Load reads a file.
bool Load(std::vector<std::uint8_t> bytes, CBatchJob& job) {
    try {
        CArchive ar(bytes, CArchive::load);
        double version = 0;
        ar >> version;
        if (version != 1.0) return false;
        job.Serialize(ar);
        return true;
    } catch (const CException&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CBatchJob job;
    if (!Load(std::vector<std::uint8_t>(data, data + size), job)) return 0;
    const std::vector<std::uint8_t> written = Store(job);
    CBatchJob again;
    QS_FUZZ_CHECK(Load(written, again));
    QS_FUZZ_CHECK(again.IsEqual(job));
    QS_FUZZ_CHECK(Store(again) == written);
    return 0;
}
