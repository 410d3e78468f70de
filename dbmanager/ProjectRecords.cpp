/*
 * Turns a CProject into two byte records and back. The template is the project saved with its
 * profile numbers blanked, plus graph data and default graph styles. Profile data holds the period
 * structure and the cells of each entered object and exhibit selection. ProfileCells decides which
 * objects count as profile data and in what order; the data encoder, ProfileDataShape and the
 * template's blanking all rely on it. Every record uses the stream settings from Prepare. Decoding
 * reads and checks the whole record before touching the project.
 */
#include "ProjectRecords.h"

#include <QDataStream>
#include <QIODevice>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "CDataObject.h"
#include "CExhibit.h"
#include "CProject.h"
#include "KernelIds.h"
#include "ProjectPeriods.h"

namespace qs::db {

namespace {

constexpr quint32 kDataMagic = 0x44505351;      // "QSPD"
constexpr quint32 kTemplateMagic = 0x50545351;  // "QSTP"
constexpr quint32 kTemplateVersion = 1;
// Profile data: 1 the cells of entered arrays and scalars alone; 2 with the
// period structure they were saved under and the analyst's selections.
constexpr quint32 kDataVersion = 2;

// What of an object an entry holds: its own cells, or one of the selection
// rows an exhibit keeps.
enum Role : quint8 { kOwnCells = 0, kSelected = 1, kInterpolated = 2, kExcluded = 3, kWeights = 4 };

// One entry of profile data: the object's id and layer, which part of it (role), and the object
// its cells are read from or blanked.
struct Cells {
    QSID id;
    unsigned short layer;
    Role role;
    CDataObject* object;
};

// kOwnCells, or any role without a getter, gives null.
CDataObject* ExhibitPart(CExhibit& exhibit, Role role) {
    CDataObject* d = nullptr;
    switch (role) {
    case kSelected: exhibit.GetSDFObject(d); break;
    case kInterpolated: exhibit.GetInterpolateSDFObject(d); break;
    case kExcluded: exhibit.GetOutliersObject(d); break;
    case kWeights: exhibit.GetUserWeightsObject(d); break;
    default: break;
    }
    return d;
}

// The numbers a profile owns, in a fixed order: every array the user enters
// or selects into (entered data, method variables, selected and historical
// ultimates, adjustments) and every scalar, of the entered layers; and of
// every exhibit its selected and interpolated factors (the tail with them),
// the factors left out and the user's weights. The template keeps the rest.
std::vector<Cells> ProfileCells(const CProject& project) {
    std::vector<Cells> out;
    // OpenObject is not const, hence the cast.
    auto& p = const_cast<CProject&>(project);
    // Only layers 1 to 5 that are not calculated are entered data.
    for (unsigned short layer = 1; layer <= 5; ++layer) {
        if (project.IsLayerCalculated(layer)) continue;
        // The five maps are merged by id, so each object appears once and in QSID order, which
        // fixes the record order.
        std::array<std::map<QSID, std::string>, 5> maps;
        if (project.GetProjStructDataInfo(layer, maps, false) != 0) continue;
        std::map<QSID, bool> ids;
        for (const auto& map : maps)
            for (const auto& [id, name] : map) ids[id] = true;
        for (const auto& [id, unused] : ids)
            if (auto* d = dynamic_cast<CDataObject*>(p.OpenObject(id, layer, nullptr));
                d && !d->IsCalculated() && !d->IsReadOnly())
                out.push_back({id, layer, kOwnCells, d});
    }
    std::vector<std::pair<QSID, CExhibit*>> exhibits;
    // An exhibit's layer is folded into its id when non-zero and read back with GetIDLayer below.
    project.ForEachObject([&](QSID base, unsigned short layer, CFormula* f) {
        if (auto* e = dynamic_cast<CExhibit*>(f)) {
            QSID id = base;
            if (layer) SetIDLayer(id, layer);
            exhibits.emplace_back(id, e);
        }
    });
    // The four roles are always written in this order for each exhibit.
    for (const auto& [id, exhibit] : exhibits)
        for (const Role role : {kSelected, kInterpolated, kExcluded, kWeights})
            if (CDataObject* d = ExhibitPart(*exhibit, role); d && !d->IsReadOnly())
                out.push_back({id, static_cast<unsigned short>(GetIDLayer(id)), role, d});
    return out;
}

// A fixed byte order, stream version and double precision make records read the same on every
// platform; writer and reader must both call it.
QDataStream& Prepare(QDataStream& s) {
    s.setByteOrder(QDataStream::LittleEndian);
    s.setVersion(QDataStream::Qt_6_0);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
    return s;
}

QByteArray ToQ(const std::vector<std::uint8_t>& v) { return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size())); }

// The period structure: shape, row dates, column labels, staircase ages.
struct Periods {
    QSStructure shape;
    std::vector<double> dates;
    std::vector<int> labels, stair;
};

Periods PeriodsOf(const CProject& project) {
    const ProjectPeriods& p = project.GetPeriods();
    return {p.Structure(), p.Dates(), p.Ages(), p.StairAges()};
}

// Dates match within half a unit: 45000.2 and 45000.6 are equal (difference 0.4), 45000.0 and
// 45000.5 are not.
bool SamePeriods(const Periods& a, const Periods& b) {
    const QSStructure &x = a.shape, &y = b.shape;
    if (x.numExp != y.numExp || x.expLength != y.expLength || x.firstYear != y.firstYear ||
        x.firstInterval != y.firstInterval || x.numDev != y.numDev || x.devLength != y.devLength ||
        x.firstDevAge != y.firstDevAge || x.calc1 != y.calc1 || x.calc2 != y.calc2 || x.prior != y.prior ||
        x.evalExtra != y.evalExtra || a.labels != b.labels || a.stair != b.stair || a.dates.size() != b.dates.size())
        return false;
    for (std::size_t i = 0; i < a.dates.size(); ++i)
        if (std::fabs(a.dates[i] - b.dates[i]) >= 0.5) return false;
    return true;
}

// ReadPeriods reads in exactly this order: nine 16-bit fields, the prior byte, evalExtra, then
// three counted arrays. Each field is cut to 16 bits.
void WritePeriods(QDataStream& s, const Periods& p) {
    const QSStructure& x = p.shape;
    s << quint16(x.numExp) << quint16(x.expLength) << quint16(x.firstYear) << quint16(x.firstInterval)
      << quint16(x.numDev) << quint16(x.devLength) << quint16(x.firstDevAge) << quint16(x.calc1) << quint16(x.calc2)
      << quint8(x.prior ? 1 : 0) << quint16(x.evalExtra);
    s << quint32(p.dates.size());
    for (double d : p.dates) s << d;
    s << quint32(p.labels.size());
    for (int a : p.labels) s << qint32(a);
    s << quint32(p.stair.size());
    for (int a : p.stair) s << qint32(a);
}

// limit is the record's size. A count is rejected before any resize when it exceeds what the
// record could hold: a 400-byte record admits at most 50 dates (8 bytes each) or 100 labels (4
// bytes each).
bool ReadPeriods(QDataStream& s, Periods& p, qsizetype limit) {
    quint16 v[10] = {};
    quint8 prior = 0;
    for (int i = 0; i < 9; ++i) s >> v[i];
    s >> prior >> v[9];
    QSStructure& x = p.shape;
    x.numExp = v[0];
    x.expLength = static_cast<PRDLENGTH>(v[1]);
    x.firstYear = v[2];
    x.firstInterval = v[3];
    x.numDev = v[4];
    x.devLength = static_cast<PRDLENGTH>(v[5]);
    x.firstDevAge = v[6];
    x.calc1 = static_cast<LAYERNAMES>(v[7]);
    x.calc2 = static_cast<LAYERNAMES>(v[8]);
    x.prior = prior != 0;
    x.evalExtra = v[9];
    quint32 n = 0;
    s >> n;
    if (s.status() != QDataStream::Ok || n > quint32(limit / 8)) return false;
    p.dates.resize(n);
    for (double& d : p.dates) s >> d;
    s >> n;
    if (s.status() != QDataStream::Ok || n > quint32(limit / 4)) return false;
    p.labels.resize(n);
    for (int& a : p.labels) {
        qint32 q = 0;
        s >> q;
        a = q;
    }
    s >> n;
    if (s.status() != QDataStream::Ok || n > quint32(limit / 4)) return false;
    p.stair.resize(n);
    for (int& a : p.stair) {
        qint32 q = 0;
        s >> q;
        a = q;
    }
    return s.status() == QDataStream::Ok;
}

}  // namespace

// Layout: magic, version, periods, entry count, then per entry id, layer, role, rows and cols,
// followed by the values as doubles and the flags as raw bytes.
QByteArray EncodeProfileData(const CProject& project) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    Prepare(s);
    const auto cells = ProfileCells(project);
    s << kDataMagic << kDataVersion;
    WritePeriods(s, PeriodsOf(project));
    s << quint32(cells.size());
    for (const Cells& c : cells) {
        std::uint16_t rows = 0, cols = 0;
        c.object->GetMaxRowsCols(rows, cols);
        s << qint32(c.id) << quint16(c.layer) << quint8(c.role) << quint16(rows) << quint16(cols);
        const auto& values = c.object->Values();
        const auto& flags = c.object->Flags();
        for (double v : values) s << v;
        s.writeRawData(reinterpret_cast<const char*>(flags.data()), int(flags.size()));
    }
    return out;
}

// Equal bytes mean equal periods and the same entries, in the same order, at the same sizes; the
// values are left out.
QByteArray ProfileDataShape(const CProject& project) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    Prepare(s);
    WritePeriods(s, PeriodsOf(project));
    for (const Cells& c : ProfileCells(project)) {
        std::uint16_t rows = 0, cols = 0;
        c.object->GetMaxRowsCols(rows, cols);
        s << qint32(c.id) << quint16(c.layer) << quint8(c.role) << quint16(rows) << quint16(cols);
    }
    return out;
}

bool DecodeProfileData(const QByteArray& bytes, CProject& project, QString* why) {
    auto fail = [why](const QString& text) {
        if (why) *why = text;
        return false;
    };
    const QString damaged = QStringLiteral("The stored profile data is damaged.");
    QDataStream s(bytes);
    Prepare(s);
    quint32 magic = 0, version = 0, count = 0;
    s >> magic >> version;
    if (s.status() != QDataStream::Ok || magic != kDataMagic) return fail(damaged);
    // Older versions are accepted: version 1 has neither periods nor a role byte.
    if (version > kDataVersion) return fail("The stored profile data was written by a newer program.");
    Periods periods;
    const bool withPeriods = version >= 2;
    if (withPeriods && !ReadPeriods(s, periods, bytes.size())) return fail(damaged);
    s >> count;
    // Each entry header takes at least 10 bytes, so a count above size/10 is damage; this also
    // bounds the reserve below.
    if (s.status() != QDataStream::Ok || count > quint32(bytes.size() / 10)) return fail(damaged);
    // Read everything first: a damaged record changes nothing.
    struct Entry {
        QSID id;
        unsigned short layer;
        Role role;
        quint16 rows, cols;
        std::vector<double> values;
        std::vector<std::uint8_t> flags;
    };
    std::vector<Entry> entries;
    entries.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        qint32 id = 0;
        quint16 layer = 0, rows = 0, cols = 0;
        quint8 role = kOwnCells;
        s >> id >> layer;
        if (withPeriods) s >> role;
        s >> rows >> cols;
        // Each cell costs 8 bytes of double and 1 flag byte. A 10 by 20 entry needs 1800 bytes, so
        // a shorter record is rejected before the vectors are allocated.
        const qsizetype n = qsizetype(rows) * cols;
        if (s.status() != QDataStream::Ok || role > kWeights || n * 9 > bytes.size()) return fail(damaged);
        Entry e{static_cast<QSID>(id), layer, static_cast<Role>(role), rows, cols, std::vector<double>(size_t(n)),
                std::vector<std::uint8_t>(size_t(n))};
        for (double& v : e.values) s >> v;
        if (n && s.readRawData(reinterpret_cast<char*>(e.flags.data()), int(n)) != int(n)) return fail(damaged);
        if (s.status() != QDataStream::Ok) return fail(damaged);
        // Only cells flagged CF_VALUE must hold finite numbers.
        for (std::size_t k = 0; k < e.values.size(); ++k)
            if ((e.flags[k] & CDataObject::CF_VALUE) && !std::isfinite(e.values[k]))
                return fail("The stored profile data holds bad values.");
        entries.push_back(std::move(e));
    }
    // Data saved under another period structure (quarters appended since the
    // template was stored) brings the project to it first; should the cells
    // then not fit, the project is put back as it was.
    std::vector<std::uint8_t> before;
    // The project is saved only when periods are adopted; restore reloads it only in that case.
    if (withPeriods && !SamePeriods(periods, PeriodsOf(project))) {
        before = project.SaveProject();
        if (project.AdoptPeriods(periods.shape, periods.dates, periods.labels, periods.stair) != 0)
            return fail("The stored profile data does not fit the template's structure.");
    }
    auto restore = [&](const QString& text) {
        if (!before.empty()) project.LoadProject(before.data(), before.size());
        return fail(text);
    };
    struct Pending {
        CDataObject* object;
        Entry* entry;
    };
    // Nothing is written until every entry has found its object at the right size.
    std::vector<Pending> pending;
    for (Entry& e : entries) {
        CFormula* f = project.OpenObject(e.id, e.layer, nullptr);
        CDataObject* d = nullptr;
        if (e.role == kOwnCells) d = dynamic_cast<CDataObject*>(f);
        else if (auto* exhibit = dynamic_cast<CExhibit*>(f)) d = ExhibitPart(*exhibit, e.role);
        if (d == nullptr) {
            // A table or selection the template no longer has: its numbers
            // go with it. The numbers of the tables it has still load.
            if (withPeriods) continue;
            return restore("The stored profile data does not fit the template's structure.");
        }
        std::uint16_t r = 0, c = 0;
        d->GetMaxRowsCols(r, c);
        if (r != e.rows || c != e.cols) return restore("The stored profile data does not fit the template's structure.");
        pending.push_back({d, &e});
    }
    for (Pending& p : pending)
        if (p.object->SetAllCells(p.entry->values, p.entry->flags, 1) != 0)
            return restore("The stored profile data holds bad values.");
    return true;
}

// The same bytes WritePeriods puts into profile data.
QByteArray PeriodStructure(const CProject& project) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    Prepare(s);
    WritePeriods(s, PeriodsOf(project));
    return out;
}

// Works on a copy, so the caller's project keeps its numbers. An empty array means the copy failed
// to load. Graph data and styles come from the original.
QByteArray EncodeTemplate(const CProject& project) {
    // The template is the project without its numbers: a copy with the
    // profile data blanked.
    CProject copy;
    const auto qs1 = project.SaveProject();
    if (copy.LoadProject(qs1.data(), qs1.size()) != 0) return {};
    for (const Cells& c : ProfileCells(copy)) c.object->RemoveAll();
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    Prepare(s);
    s << kTemplateMagic << kTemplateVersion << ToQ(copy.SaveProject()) << ToQ(project.SaveGraphData())
      << ToQ(project.SaveDefGraphStyles());
    return out;
}

// Only a template version up to kTemplateVersion is accepted.
bool DecodeTemplate(const QByteArray& bytes, CProject& project) {
    QDataStream s(bytes);
    Prepare(s);
    quint32 magic = 0, version = 0;
    QByteArray qs1, graphs, styles;
    s >> magic >> version >> qs1 >> graphs >> styles;
    if (s.status() != QDataStream::Ok || magic != kTemplateMagic || version > kTemplateVersion) return false;
    // Checked on a scratch project first, so a damaged record leaves the project as it was.
    CProject check;
    const auto* d = reinterpret_cast<const std::uint8_t*>(qs1.constData());
    const QSSTATUS st = check.LoadProject(d, size_t(qs1.size()));
    // LS_OK and LS_OLDER pass; only then is the real project loaded.
    if (st != CProject::LS_OK && st != CProject::LS_OLDER) return false;
    project.LoadProject(d, size_t(qs1.size()));
    // An empty graph or style array leaves the project's own graph data or styles as they were.
    if (!graphs.isEmpty())
        project.LoadGraphData(reinterpret_cast<const std::uint8_t*>(graphs.constData()), size_t(graphs.size()));
    if (!styles.isEmpty())
        project.LoadDefGraphStyles(reinterpret_cast<const std::uint8_t*>(styles.constData()), size_t(styles.size()));
    return true;
}

}  // namespace qs::db
