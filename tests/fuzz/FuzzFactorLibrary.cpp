// Factor libraries (.dfl). An input that starts with the magic is read as a
// whole file, its frame checked as a user's file is; any other input is a
// library body, sealed in a valid frame (version, length, checksum) so that
// the factor-set reader is reached rather than stopped at the checksum. An
// accepted library writes, reads and writes to the same bytes. The same input
// is also a recipe for a library made through the editing calls (sets of
// short names, any shape, a few factors): whatever the writer then writes,
// the reader must take, however small.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CDataObject.h"
#include "CFSLib.h"
#include "CFactorSet.h"
#include "FuzzCheck.h"
#include "KernelStream.h"

namespace {

// Each set: a name of 1 to 4 letters, a description of 0 to 3, a period
// count, a length and up to three factors of layer-1 exhibits.
void WrittenByTheEditorReadsBack(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    CFSLib library;
    std::string name(next() % 3, 'L');
    library.SetName(name);
    library.SetDescription(std::string(next() % 3, 'D'));
    static constexpr PRDLENGTH kLengths[4] = {PRD_MONTH, PRD_QUARTER, PRD_HALFYEAR, PRD_YEAR};
    while (at < size && library.GetCount() < 16) {
        const std::size_t nameLength = 1 + next() % 4;
        const std::string setName(nameLength, char('A' + next() % 26));
        const std::string description(next() % 4, 'd');
        const std::uint16_t periods = static_cast<std::uint16_t>(1 + next() % 40);
        const PRDLENGTH length = kLengths[next() % 4];
        CFactorSet set(setName, description, periods, length, static_cast<std::uint16_t>(length));
        for (int k = next() % 4; k > 0; --k) {
            CDataObject row;
            row.SetShape(1, periods, CDataObject::VT_ROW);
            row.SetAt(0, next() % periods, 1.0 + next() / 100.0);
            set.SetDF(301001001 + next() % 8, std::string(next() % 3, 'e'), row);
        }
        library.AddFactorSet(set);  // a name already taken is refused, as in the window
    }
    const std::vector<std::uint8_t> written = library.ToBytes();
    CFSLib back;
    QS_FUZZ_CHECK(back.FromBytes(written) == 0);
    QS_FUZZ_CHECK(back.ToBytes() == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WrittenByTheEditorReadsBack(data, size);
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
