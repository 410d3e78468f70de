// Factor libraries (.dfl). An input that starts with the magic is read as a
// whole file, its frame checked as a user's file is; any other input is a
// library body, sealed in a valid frame (version, length, checksum) so that
// the factor-set reader is reached rather than stopped at the checksum. An
// accepted library writes, reads and writes to the same bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "CFSLib.h"
#include "FuzzCheck.h"
#include "KernelStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr char kMagic[4] = {'Q', 'D', 'F', 'L'};
    std::vector<std::uint8_t> bytes(data, data + size);
    if (size < 4 || std::memcmp(data, kMagic, 4) != 0) {
        KernelWriter sealed;
        sealed.Raw(kMagic, 4);
        sealed.U32(CFSLib::kFormatVersion);
        sealed.Blob(bytes);
        sealed.U32(KernelChecksum(data, size));
        bytes = std::move(sealed.Bytes());
    }
    CFSLib library;
    if (library.FromBytes(bytes) != 0) return 0;
    const std::vector<std::uint8_t> written = library.ToBytes();
    CFSLib again;
    QS_FUZZ_CHECK(again.FromBytes(written) == 0);
    QS_FUZZ_CHECK(again.ToBytes() == written);
    return 0;
}
