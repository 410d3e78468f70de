// The Excel export's selection files (".etl"): an object array of tables.
// Whatever the archive holds (references back to earlier objects included),
// each table is owned once; what the reader accepts writes out, reads again
// and writes out to the same bytes.
#include <cstdint>
#include <vector>

#include "CException.h"
#include "CQSExportTableInfo.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExportSelection selection;
    try {
        qs::exchange::LoadExportSelection(std::vector<std::uint8_t>(data, data + size), selection);
    } catch (const CException&) {
        return 0;
    }
    const std::vector<std::uint8_t> written = qs::exchange::StoreExportSelection(selection);
    ExportSelection again;
    try {
        qs::exchange::LoadExportSelection(written, again);
    } catch (const CException&) {
        QS_FUZZ_CHECK(!"a written selection reads again");
    }
    QS_FUZZ_CHECK(qs::exchange::StoreExportSelection(again) == written);
    return 0;
}
