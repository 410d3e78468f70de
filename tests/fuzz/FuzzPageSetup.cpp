// A page setup as the print lists and the page-setup defaults store it: a
// counted record through the framework archive. What the reader accepts
// writes out, reads again and writes out to the same bytes.
#include <cstdint>
#include <vector>

#include "CArchive.h"
#include "CException.h"
#include "CPageSetup.h"
#include "FuzzCheck.h"

namespace {

std::vector<std::uint8_t> Store(CPageSetup& setup) {
    std::vector<std::uint8_t> bytes;
    CArchive ar(bytes, CArchive::store);
    setup.Serialize(ar);
    ar.Close();
    return bytes;
}

bool Load(std::vector<std::uint8_t> bytes, CPageSetup& setup) {
    try {
        CArchive ar(bytes, CArchive::load);
        setup.Serialize(ar);
        return ar.GetBytesRemaining() == 0;
    } catch (const CException&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CPageSetup setup;
    if (!Load(std::vector<std::uint8_t>(data, data + size), setup)) return 0;
    const std::vector<std::uint8_t> written = Store(setup);
    CPageSetup again;
    QS_FUZZ_CHECK(Load(written, again));
    QS_FUZZ_CHECK(again == setup);
    QS_FUZZ_CHECK(Store(again) == written);
    return 0;
}
