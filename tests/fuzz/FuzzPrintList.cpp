// The print list files (".lst"): byte 0 picks the body's form as the file's
// header does (0 "print_id_list 1.0": ids and names; 1 "2.0" and 2 "3.0":
// with page setups and options, read at page-setup layout 0 and 1), the rest
// is the body. What the reader accepts is written in the current form, reads
// again and writes out to the same bytes.
#include <cstdint>
#include <vector>

#include "CArchive.h"
#include "CException.h"
#include "CPageSetup.h"
#include "CPrintListData.h"
#include "FuzzCheck.h"

namespace {

std::vector<std::uint8_t> Store(CPrintListData& list) {
    CPageSetup::SetVersion(0);
    std::vector<std::uint8_t> bytes;
    CArchive ar(bytes, CArchive::store);
    list.Serialize(ar);
    ar.Close();
    return bytes;
}

bool Load(std::vector<std::uint8_t> bytes, int form, CPrintListData& list) {
    CPageSetup::SetVersion(form == 2 ? 1 : 0);
    try {
        CArchive ar(bytes, CArchive::load);
        if (form == 0)
            list.SerializeVersion1(ar);
        else
            list.Serialize(ar);
        CPageSetup::SetVersion(0);
        return true;
    } catch (const CException&) {
        CPageSetup::SetVersion(0);
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    CPrintListData list;
    if (!Load(std::vector<std::uint8_t>(data + 1, data + size), data[0] % 3, list)) return 0;
    const std::vector<std::uint8_t> written = Store(list);
    CPrintListData again;
    QS_FUZZ_CHECK(Load(written, 1, again));
    QS_FUZZ_CHECK(again.equalData(list));
    QS_FUZZ_CHECK(Store(again) == written);
    return 0;
}
