// The graph style files (".rgs", and the styles a project keeps): what the
// reader accepts is a scale the chart can draw (finite bounds in order, the
// divisions bounded), and it writes out, reads again and writes out to the
// same bytes.
#include <QByteArray>

#include <cmath>
#include <cstdint>

#include "ChartTypes.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qs::chart::Appearance;
    Appearance look;
    if (!Appearance::FromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &look)) return 0;
    for (const qs::chart::AxisStyle& axis : look.axes) {
        const qs::chart::ValueScale& s = axis.scale;
        QS_FUZZ_CHECK(std::isfinite(s.minimum) && std::isfinite(s.maximum) && s.minimum <= s.maximum);
        QS_FUZZ_CHECK(s.majorDivisions >= 0 && s.majorDivisions <= qs::chart::kMaxAxisDivisions);
        QS_FUZZ_CHECK(s.minorDivisions >= 0 && s.minorDivisions <= qs::chart::kMaxAxisDivisions);
    }
    const QByteArray written = look.ToBytes();
    Appearance again;
    QS_FUZZ_CHECK(Appearance::FromBytes(written, &again));
    QS_FUZZ_CHECK(again.ToBytes() == written);
    return 0;
}
