// The ASCII record layout ("ascrec.dat"): what the reader accepts writes
// out, reads again to the same layout and writes out to the same bytes.
#include <cstdint>
#include <vector>

#include "AsciiRecordLayout.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qs::exchange::AsciiRecordLayout;
    AsciiRecordLayout layout = AsciiRecordLayout::Defaults();
    if (!AsciiRecordLayout::Parse(std::vector<std::uint8_t>(data, data + size), layout)) return 0;
    const std::vector<std::uint8_t> written = layout.Serialize();
    AsciiRecordLayout again = AsciiRecordLayout::Defaults();
    QS_FUZZ_CHECK(AsciiRecordLayout::Parse(written, again));
    QS_FUZZ_CHECK(again == layout);
    QS_FUZZ_CHECK(again.Serialize() == written);
    return 0;
}
