// The graph style files (".rgs", and the styles a project keeps). An input
// that starts with the tag is read as a whole file, its checksum checked as a
// user's file is; any other input is byte 0 picking the version and the rest
// the style's body, sealed in a valid frame so that the body reader is reached
// rather than stopped at the checksum. What the reader accepts is a scale the
// chart can draw (finite bounds in order, the divisions bounded), and it writes
// out, reads again and writes out to the same bytes.
#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <cmath>
#include <cstdint>

#include "ChartTypes.h"
#include "FuzzCheck.h"

namespace {

constexpr char kStyleTag[] = "QSCHART";
constexpr int kStyleVersions = 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qs::chart::Appearance;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!bytes.startsWith(kStyleTag)) {
        if (size < 1) return 0;
        const QByteArray body = bytes.mid(1);
        QByteArray sealed(kStyleTag);
        QDataStream s(&sealed, QIODevice::WriteOnly | QIODevice::Append);
        s << quint16(1 + data[0] % kStyleVersions) << body << quint16(qChecksum(body));
        bytes = sealed;
    }
    Appearance look;
    if (!Appearance::FromBytes(bytes, &look)) return 0;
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
