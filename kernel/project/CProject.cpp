/*
 * Keeps a project's objects in m_store, one entry per base id, with an unlayered instance in
 * inst[0] or one instance per layer in inst[1..kLayerCount]; m_tree files entries under navigator
 * nodes, m_periods holds the period structure and m_display the number and label formats. Create
 * validates a structure, clears everything, builds the template arrays and scaling factor, then
 * adds the standard exhibits, methods and summary reports. Every new entry passes through
 * InstallEntry, which re-applies shapes; layered entries then get their layer relations and
 * recalculation. BeginEditObject and EndEditObject must come in pairs per entry. Name look-ups
 * ignore letter case through ProjectLower, and most changes set m_modified.
 */
#include "CProject.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "CExhibit.h"
#include "CGraph.h"
#include "CMethod.h"
#include "FormulaBinding.h"
#include "MethodTemplates.h"
#include "ProjectSummaryReports.h"
#include "SummaryReports.h"
#include "QsProfile.h"

namespace {
// Index 0 is the unlayered slot and has no name; GetNameLayer and SetDataToObject read entries 1
// through kLayerCount.
const char* const kProjectLayerNames[6] = {"", "Net", "Gross", "Ceded", "Direct", "Assumed"};

// Lower-cases a copy byte by byte; every name comparison in this file runs both sides through it,
// so "Paid Loss" and "PAID LOSS" compare equal.
std::string ProjectLower(const std::string& s) {
    std::string r = s;
    // The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative
    // values, which the standard leaves undefined.
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Template input arrays: index, long name, short name, vector type, node,
// cumulable, display type, decimals.
struct TemplateArraySpec {
    int index;
    const char* name;
    const char* shortName;
    int vectorType;
    // The navigator node the array is filed under (ObjectEntry::subgroup); GetProjStructDataInfo
    // and GetNodeDisplayObjects sort and filter by it.
    QSID node;
    bool cumulable;
    int display;
    short decimals;
};
// BuildTemplate turns each row into a layered array with base id MakeID(1, 1, 0, 0, index).
// GetProjStructDataInfo treats indices 23 to 29 and 33 to 39 as the ultimates, and index 50 must
// stay equal to kProjectPayPatternIndex.
const TemplateArraySpec kProjectTemplateArrays[] = {
    {1, "Paid Loss", "PL", CDataObject::VT_TRIANGLE, qsk::kCatInput, true, CFormula::DT_CURRENCY, 0},
    {2, "Paid ALAE", "PA", CDataObject::VT_TRIANGLE, qsk::kCatInput, true, CFormula::DT_CURRENCY, 0},
    {3, "Closed Claims", "CC", CDataObject::VT_TRIANGLE, qsk::kCatInput, true, CFormula::DT_NUMBER, 0},
    {4, "Paid Salvage and Subrogation", "PSS", CDataObject::VT_TRIANGLE, qsk::kCatInput, true, CFormula::DT_CURRENCY, 0},
    {10, "Incurred ALAE", "IA", CDataObject::VT_TRIANGLE, qsk::kCatInput, true, CFormula::DT_CURRENCY, 0},
    {11, "Incurred Loss", "IL", CDataObject::VT_TRIANGLE, qsk::kCatInput, true, CFormula::DT_CURRENCY, 0},
    {16, "Incurred Loss and ALAE", "ILA", CDataObject::VT_TRIANGLE, qsk::kCatInput, true, CFormula::DT_CURRENCY, 0},
    {19, "Reported Claims", "RC", CDataObject::VT_TRIANGLE, qsk::kCatInput, true, CFormula::DT_NUMBER, 0},
    {20, "Salvage and Subrogation Received", "SSR", CDataObject::VT_TRIANGLE, qsk::kCatInput, true, CFormula::DT_CURRENCY, 0},
    {40, "Written Premiums", "WP", CDataObject::VT_COLUMN, qsk::kCatInput, false, CFormula::DT_CURRENCY, 0},
    {41, "Earned Premiums", "EP", CDataObject::VT_COLUMN, qsk::kCatInput, false, CFormula::DT_CURRENCY, 0},
    {42, "Exposures", "EX", CDataObject::VT_COLUMN, qsk::kCatInput, false, CFormula::DT_NUMBER, 0},
    {23, "Selected Ultimate Loss", "SUL", CDataObject::VT_COLUMN, qsk::kNodeSelectedUlt, false, CFormula::DT_CURRENCY, 0},
    {24, "Selected Ultimate ALAE", "SUA", CDataObject::VT_COLUMN, qsk::kNodeSelectedUlt, false, CFormula::DT_CURRENCY, 0},
    {25, "Selected Ultimate Claims", "SUC", CDataObject::VT_COLUMN, qsk::kNodeSelectedUlt, false, CFormula::DT_NUMBER, 0},
    {26, "Selected Ultimate Salvage and Subrogation", "SUS", CDataObject::VT_COLUMN, qsk::kNodeSelectedUlt, false, CFormula::DT_CURRENCY, 0},
    {27, "Selected Ultimate Premium", "SUP", CDataObject::VT_COLUMN, qsk::kNodeSelectedUlt, false, CFormula::DT_CURRENCY, 0},
    {28, "Selected Ultimate Loss and ALAE", "SULA", CDataObject::VT_COLUMN, qsk::kNodeSelectedUlt, false, CFormula::DT_CURRENCY, 0},
    {29, "Selected Ultimate Exposures", "SUE", CDataObject::VT_COLUMN, qsk::kNodeSelectedUlt, false, CFormula::DT_NUMBER, 0},
    {33, "Historical Ultimate Loss", "HUL", CDataObject::VT_COLUMN, qsk::kNodeHistoricalUlt, false, CFormula::DT_CURRENCY, 0},
    {34, "Historical Ultimate ALAE", "HUA", CDataObject::VT_COLUMN, qsk::kNodeHistoricalUlt, false, CFormula::DT_CURRENCY, 0},
    {35, "Historical Ultimate Claims", "HUC", CDataObject::VT_COLUMN, qsk::kNodeHistoricalUlt, false, CFormula::DT_NUMBER, 0},
    {36, "Historical Ultimate Salvage and Subrogation", "HUS", CDataObject::VT_COLUMN, qsk::kNodeHistoricalUlt, false, CFormula::DT_CURRENCY, 0},
    {37, "Historical Ultimate Premium", "HUP", CDataObject::VT_COLUMN, qsk::kNodeHistoricalUlt, false, CFormula::DT_CURRENCY, 0},
    {38, "Historical Ultimate Loss and ALAE", "HULA", CDataObject::VT_COLUMN, qsk::kNodeHistoricalUlt, false, CFormula::DT_CURRENCY, 0},
    {39, "Historical Ultimate Exposures", "HUE", CDataObject::VT_COLUMN, qsk::kNodeHistoricalUlt, false, CFormula::DT_NUMBER, 0},
    {50, "Payment Pattern", "PP", CDataObject::VT_ROW, qsk::kNodePayment, false, CFormula::DT_PERCENT, 4},
    {494, "Paid Data Adjustments", "PDA", CDataObject::VT_TRIANGLE, qsk::kNodeAdjustments, false, CFormula::DT_NUMBER, 4},
    {497, "Incurred Data Adjustments", "IDA", CDataObject::VT_TRIANGLE, qsk::kNodeAdjustments, false, CFormula::DT_NUMBER, 4},
    // The ages (months) at which the exhibits interpolate selected factors.
    {804, "Interpolated Ages", "Interp Ages", CDataObject::VT_ROW, qsk::kNodeMethodInput, false, CFormula::DT_NUMBER, 0},
};
// Index of the "Scaling Factor" scalar BuildTemplate installs at MakeID(5, 1, 0, 0, 1);
// GetScalingFactorID builds the same id from it, so the two must change together.
constexpr int kProjectScalingIndex = 1;
// Must equal the "Payment Pattern" row's index in kProjectTemplateArrays, since GetPayPatternID
// builds its id from this constant and not from the table.
constexpr int kProjectPayPatternIndex = 50;
}  // namespace

IMPLEMENT_DYNAMIC(CProject, CFormula)

// ---------------------------------------------------------------- defaults

void CProject::SetDisplayDefaults(const QSDisplayDefaults& defaults) { ProjectDisplay::SetDefaults(defaults); }

// The defaults are held by ProjectDisplay, not by any one project; SetUserDefaults is where a
// project copies them into its own display.
QSDisplayDefaults CProject::GetDisplayDefaults() { return ProjectDisplay::GetDefaults(); }

// Starts from QSDisplayDefaults' own values and asks the callback for each key, passing the
// current value as the default text, so a key the source lacks keeps its built-in value.
void CProject::ReadDisplayDefaults(const std::function<std::string(const char*, const char*)>& read) {
    QSDisplayDefaults d;
    // Parses the leading decimal digits: "2x" gives 2, while "abc" or an empty string leaves end
    // at the start and the default is used.
    auto num = [&](const char* key, int def) {
        const std::string v = read(key, std::to_string(def).c_str());
        char* end = nullptr;
        const long n = std::strtol(v.c_str(), &end, 10);
        return (end && end != v.c_str()) ? static_cast<int>(n) : def;
    };
    // At most four characters of the currency symbol are kept, so "EURO$" becomes "EURO".
    d.currency = read("Currency", d.currency.c_str()).substr(0, 4);
    // Position and flag settings are folded to 0 or 1; any non-zero number, such as 7, becomes 1.
    d.currencyPosition = num("Currency Position", d.currencyPosition) ? 1 : 0;
    // A missing key gives an empty negative symbol here, not the built-in one, and Negative Red
    // defaults to 0 below for the same reason.
    d.negSymbol = read("Negative Symbol", "");
    d.negLeading = num("Negative Position", d.negLeading) ? 1 : 0;
    d.negRed = num("Negative Red", 0) ? 1 : 0;
    // The separators are stored as character codes: 44 gives ',' and 46 gives '.'; a code of 0, a
    // negative or one above 255 keeps the previous character.
    const int th = num("Thousand Separator", d.thousands);
    const int de = num("Decimal Separator", d.decimal);
    if (th > 0 && th < 256) d.thousands = static_cast<char>(th);
    if (de > 0 && de < 256) d.decimal = static_cast<char>(de);
    d.useThousands = num("Use Thousand Separator", d.useThousands) ? 1 : 0;
    // Decimals are clamped to 0 through 12, so 20 becomes 12 and -3 becomes 0.
    d.decimals = static_cast<short>(std::clamp(num("Decimals", d.decimals), 0, 12));
    SetDisplayDefaults(d);
}

// Reads the keys from the "Settings" section of an INI-style file through the Windows profile API;
// a value longer than 255 characters comes back cut to fit the 256-byte buffer.
void CProject::ReadDisplayDefaultsFromProfile(const std::string& profileFile) {
    ReadDisplayDefaults([&](const char* key, const char* def) {
        char buf[256];
        GetPrivateProfileString("Settings", key, def, buf, sizeof buf, profileFile.c_str());
        return std::string(buf);
    });
}

// ---------------------------------------------------------------- life cycle

// An object's project is its owner when the owner is a project. These live
// here because an object's own room knows only the owner's interface.
CProject* CFormula::GetProject() const { return dynamic_cast<CProject*>(m_pOwner); }
// The owner pointer is shared with GetProject, which answers null whenever the owner is not a
// CProject.
void CFormula::SetProject(CProject* project) { m_pOwner = project; }

// A project is its own owner, so GetProject called on the project returns the project itself;
// m_decimals mirrors the display's decimals from the start.
CProject::CProject() : CFormula(0) {
    m_pOwner = this;
    m_decimals = m_display.Numbers().decimals;
    SetIDLongName("Project");
}

// The objects go before the graphs part: working graphs outlive the
// objects they show, as they always have.
CProject::~CProject() { m_store.Clear(); }

// Only generation 5 is accepted. The structure is validated before anything is cleared, so a
// rejected structure leaves the current project as it was.
QSSTATUS CProject::Create(std::uint16_t& generation, std::uint16_t& numExp, PRDLENGTH& expLength,
                          std::uint16_t& firstYear, std::uint16_t& firstInterval, std::uint16_t& numDev,
                          PRDLENGTH& devLength, std::uint16_t& firstDevAge, LAYERNAMES& calc1, LAYERNAMES& calc2) {
    if (generation != 5) return qsk::kFail;
    QSStructure s;
    s.numExp = numExp;
    s.expLength = expLength;
    s.firstYear = firstYear;
    s.firstInterval = firstInterval;
    s.numDev = numDev;
    s.devLength = devLength;
    s.firstDevAge = firstDevAge;
    s.calc1 = calc1;
    s.calc2 = calc2;
    // The prior setting comes from m_pendingPrior rather than from the arguments, so it has to be
    // stored before Create is called.
    s.prior = m_pendingPrior;
    const QSSTATUS st = ValidateStructure(s);
    if (st != qsk::kOk) return st;
    m_store.Clear();
    m_tree.Clear();
    m_periods.Reset(s);
    // The dates format and period label are derived from the new periods, and the historical
    // labels and exhibit settings go back to empty defaults.
    m_display.SetDatesFormat(m_periods.DefaultDatesFormat());
    m_display.SetPeriodLabel(ProjectDisplay::PeriodWord(s.expLength));
    m_display.SetHistLabels({});
    m_exhibitSettings = QSExhibitSettings();
    BuildTemplate();
    // m_created is set before the standard exhibits, methods and reports are added, so calls that
    // check it, such as the GetInfo family here, answer for the new structure while they are
    // built. An error from either step returns with the project created but without m_modified or
    // LS_OK set.
    m_created = true;
    // A new project carries the standard development exhibits and methods.
    if (const QSSTATUS std = qsmethods::AddStandardExhibitsAndMethods(*this)) return std;
    // ... and the summary reports of the five estimate kinds.
    if (const QSSTATUS sum = qssummary::AddStandardSummaryReports(*this)) return sum;
    m_modified = true;
    m_loadStatus = LS_OK;
    return qsk::kOk;
}

// Reports generation 5 and the current structure; the calculated layers are left to
// GetCalcedLayers. Before Create succeeds every getter in this group answers kFail and leaves its
// outputs untouched.
QSSTATUS CProject::GetInfoProject(std::uint16_t& generation, std::uint16_t& numExp, PRDLENGTH& expLength,
                                  std::uint16_t& firstYear, std::uint16_t& firstInterval, std::uint16_t& numDev,
                                  PRDLENGTH& devLength, std::uint16_t& firstDevAge) const {
    if (!m_created) return qsk::kFail;
    generation = 5;
    numExp = m_periods.Structure().numExp;
    expLength = m_periods.Structure().expLength;
    firstYear = m_periods.Structure().firstYear;
    firstInterval = m_periods.Structure().firstInterval;
    numDev = m_periods.Structure().numDev;
    devLength = m_periods.Structure().devLength;
    firstDevAge = m_periods.Structure().firstDevAge;
    return qsk::kOk;
}

QSSTATUS CProject::GetInfoDevPrd(std::uint16_t& numDev, PRDLENGTH& devLength, std::uint16_t& firstDevAge) const {
    if (!m_created) return qsk::kFail;
    numDev = m_periods.Structure().numDev;
    devLength = m_periods.Structure().devLength;
    firstDevAge = m_periods.Structure().firstDevAge;
    return qsk::kOk;
}

QSSTATUS CProject::GetLengthExpPrd(PRDLENGTH& length) const {
    if (!m_created) return qsk::kFail;
    length = m_periods.Structure().expLength;
    return qsk::kOk;
}

QSSTATUS CProject::GetLengthDevPrd(PRDLENGTH& length) const {
    if (!m_created) return qsk::kFail;
    length = m_periods.Structure().devLength;
    return qsk::kOk;
}

// Replaces this project's display settings with the shared defaults and refreshes the m_decimals
// mirror; it neither marks the project modified nor notifies windows.
QSSTATUS CProject::SetUserDefaults() {
    m_display.ResetToDefaults(GetDisplayDefaults());
    m_decimals = m_display.Numbers().decimals;
    return qsk::kOk;
}

// The standard nodes go in first so the nodes the arrays are filed under exist; the layer
// relations are applied once at the end, for all entries at the same time.
void CProject::BuildTemplate() {
    m_tree.AddStandardNodes();

    for (const auto& a : kProjectTemplateArrays)
        AddTemplateArray(a.index, a.name, a.shortName, a.vectorType, a.node, a.cumulable, a.display, a.decimals);

    ObjectEntry sf;
    // The scaling factor is an unlayered kind-5 entry, so its one instance sits in inst[0]; it
    // starts at 1.0 with four decimals.
    sf.baseId = MakeID(5, 1, 0, 0, kProjectScalingIndex);
    sf.subgroup = qsk::kCatScalar;
    sf.layered = false;
    auto scalar = std::make_unique<CScalar>(sf.baseId);
    scalar->SetIDLongName("Scaling Factor");
    scalar->SetIDShortName("SF");
    scalar->SetDecimals(4);
    scalar->SetValue(1.0);
    sf.inst[0] = std::move(scalar);
    InstallEntry(std::move(sf));
    ApplyLayerRelations();
}

// One prototype is configured and copied for each layer 1 to kLayerCount, leaving inst[0] empty;
// layers after the first are linked to layer 1's instance through ShareNamesWith.
CDataObject* CProject::AddTemplateArray(int index, const std::string& name, const std::string& shortName,
                                        int vectorType, QSID subgroup, bool cumulable, int displayType,
                                        short decimals) {
    ObjectEntry e;
    e.baseId = MakeID(1, 1, 0, 0, index);
    e.subgroup = subgroup;
    e.layered = true;
    auto proto = std::make_unique<CDataObject>(e.baseId);
    proto->SetIDLongName(name);
    proto->SetIDShortName(shortName);
    proto->SetVectorType(vectorType);
    proto->SetCumulable(cumulable);
    proto->SetDisplayType(displayType);
    proto->SetDecimals(decimals);
    for (unsigned short l = 1; l <= kLayerCount; ++l) {
        auto inst = std::make_unique<CDataObject>(*proto);
        if (l > 1) inst->ShareNamesWith(*e.inst[1]);
        e.inst[l] = std::move(inst);
    }
    // The pointer is taken before the entry is moved; moving the unique_ptrs does not move the
    // objects, so it stays valid while the entry is in the store.
    CDataObject* first = static_cast<CDataObject*>(e.inst[1].get());
    InstallEntry(std::move(e));
    return first;
}

// Every new entry passes through here, so shapes are re-applied after each install and a new entry
// gets the structure's sizes at once.
void CProject::InstallEntry(ObjectEntry&& entry) {
    m_store.Install(std::move(entry), this);
    ApplyShapes();
}

// Sizes come from the structure and the staircase, which tells how many columns each exposure row
// has.
void CProject::ApplyShapes() { m_store.ApplyShapes(m_periods.Structure(), m_periods.Staircase()); }

// ---------------------------------------------------------------- layers

bool CProject::IsLayerCalculated(unsigned short layer) const { return m_periods.IsLayerCalculated(layer); }

// Relates layers by the two calculated-layer choices, limited to only, then recalculates the same
// selection so calculated layers reflect the new relations.
void CProject::ApplyLayerRelations(QSID only) {
    m_store.RelateLayers(m_periods.Structure().calc1, m_periods.Structure().calc2, only);
    RecalculateAllLayers(only);
}

// Collects the instances of the entered layers and propagates from them, which recalculates
// whatever depends on them.
void CProject::RecalculateAllLayers(QSID only) {
    CFormula::PropagateChanges(m_store.EnteredInstances(m_periods.Structure().calc1, m_periods.Structure().calc2, only));
}

// Layer 0, the unlayered slot, is refused like any out-of-range number.
QSSTATUS CProject::GetNameLayer(std::string& name, unsigned short layer) const {
    if (layer < 1 || layer > kLayerCount) return qsk::kBadLayer;
    name = kProjectLayerNames[layer];
    return qsk::kOk;
}

QSSTATUS CProject::GetCalcedLayers(LAYERNAMES& calc1, LAYERNAMES& calc2) const {
    calc1 = m_periods.Structure().calc1;
    calc2 = m_periods.Structure().calc2;
    return qsk::kOk;
}

// Before Create only the calculated pair is checked; after it the whole structure is validated,
// relations rebuilt and viewing windows reloaded.
QSSTATUS CProject::SetCalcedLayers(LAYERNAMES calc1, LAYERNAMES calc2) {
    QSStructure s = m_periods.Structure();
    s.calc1 = calc1;
    s.calc2 = calc2;
    if (!m_created) {
        // A project still to be built by an import keeps the choice for it.
        if (!ProjectPeriods::ValidCalcedLayers(calc1, calc2)) return qsk::kBadLayer;
        m_periods.SetStructure(s);
        return qsk::kOk;
    }
    const QSSTATUS st = ValidateStructure(s);
    if (st != qsk::kOk) return st;
    m_periods.SetStructure(s);
    ApplyLayerRelations();
    NotifyAllObjects(XR_RELOAD);
    m_modified = true;
    return qsk::kOk;
}

// Moves every layered data object's cells from one entered layer to another, overwriting the
// target and leaving the source blank. Both layers must be in range, distinct and not calculated.
// For example MoveLayer(2, 4) copies each table's Gross values and flags into Direct, then sets
// every Gross cell to 0 flagged CF_BLANK.
QSSTATUS CProject::MoveLayer(unsigned short from, unsigned short to) {
    if (from < 1 || from > kLayerCount || to < 1 || to > kLayerCount || from == to) return qsk::kBadLayer;
    if (IsLayerCalculated(from) || IsLayerCalculated(to)) return qsk::kBadLayer;
    std::vector<CFormula*> changed;
    for (auto& [id, e] : m_store) {
        if (!e.layered) continue;
        auto* src = dynamic_cast<CDataObject*>(e.inst[from].get());
        auto* dst = dynamic_cast<CDataObject*>(e.inst[to].get());
        if (!src || !dst) continue;
        dst->SetAllCells(src->Values(), src->Flags(), 0);
        // The blank arrays are sized from the source's flags, so the cleared source keeps its
        // shape.
        std::vector<std::uint8_t> blank(src->Flags().size(), CDataObject::CF_BLANK);
        src->SetAllCells(std::vector<double>(blank.size(), 0.0), blank, 0);
        changed.push_back(src);
        changed.push_back(dst);
    }
    // Both sides are propagated, so objects built on either layer recalculate.
    CFormula::PropagateChanges(changed);
    NotifyAllObjects(XR_RELOAD);
    m_modified = true;
    return qsk::kOk;
}

// Completes a project after loading: shapes, then layer relations, then each instance's AfterLoad,
// then a reload message to every viewed object.
QSSTATUS CProject::PostInit() {
    ApplyShapes();
    ApplyLayerRelations();
    for (auto& [id, e] : m_store)
        for (auto& inst : e.inst)
            if (inst) inst->AfterLoad();
    NotifyAllObjects(XR_RELOAD);
    return qsk::kOk;
}

void CProject::UpdateAllObjects() {
    RecalculateAllLayers();
    NotifyAllObjects(XR_RELOAD);
}

// Repeats RemoveAllWindows on each instance until GetViewedCount reaches zero.
void CProject::ResetWindowPtrList() {
    for (auto& [id, e] : m_store)
        for (auto& inst : e.inst)
            if (inst)
                while (inst->GetViewedCount()) inst->RemoveAllWindows();
}

// True when either dimension passes 250; 251 exposure periods with 120 development periods gives
// true.
bool CProject::WarnRowColOverLimit() const {
    return m_periods.Structure().numExp > 250 || m_periods.Structure().numDev > 250;
}

// Always answers kOk and ignores the file name.
QSSTATUS CProject::CheckMethodUltimateIntegrityForFile(const std::string&) const { return qsk::kOk; }

// Only instances with at least one window are notified; the graphs part is refreshed with the same
// kind afterwards.
void CProject::NotifyAllObjects(int kind) {
    for (auto& [id, e] : m_store)
        for (auto& inst : e.inst)
            if (inst && inst->GetViewedCount()) inst->NotifyAll(kind, 0);
    m_graphs.Refresh(kind);
}

// ---------------------------------------------------------------- objects

bool CProject::IDExists(QSID id) const { return m_store.Contains(id); }

CFormula* CProject::FindObject(QSID id, unsigned short layer) const { return m_store.FindObject(id, layer); }

CDataObject* CProject::FindDataObject(QSID id, unsigned short layer) const {
    return dynamic_cast<CDataObject*>(FindObject(id, layer));
}

// A graph id first tries to relink a working graph for the window; when that yields null the id is
// looked up in the store like any other. The flag is ignored.
CFormula* CProject::OpenObject(QSID id, unsigned short layer, IKernelWindow* window, int /*flag*/) {
    if (IsGraphID(id))
        if (CGraph* g = RelinkWorkGraph(id, layer, window)) return g;
    CFormula* f = FindObject(id, layer);
    if (f && window) f->AddWindow(window);
    return f;
}

// A null object answers kFail; otherwise the window is removed and kOk returned.
QSSTATUS CProject::CloseObject(CFormula* object, IKernelWindow* window) {
    if (!object) return qsk::kFail;
    object->RemoveWindow(window);
    return qsk::kOk;
}

namespace {

// A graph window's working graph: it follows its tables for the window's sake.
bool IsWindowGraph(const CFormula* f) {
    // Only a live graph counts; a kept graph that is not live is treated like any other dependent.
    const auto* graph = dynamic_cast<const CGraph*>(f);
    return graph != nullptr && graph->IsLive();
}

}  // namespace

// Gathers the windows of every instance of the entry: its own, those the graphs part reports as
// showing it through a working copy, and, when drawing is true, those of live graphs built on it.
// Null windows and windows already in the output are skipped, and the output is appended to, not
// cleared; an unknown id leaves it as it was.
void CProject::CollectWindows(QSID id, bool drawing, std::vector<IKernelWindow*>& windows) const {
    const ObjectEntry* e = FindEntry(id);
    if (!e) return;
    std::vector<IKernelWindow*> all;
    for (const auto& inst : e->inst) {
        if (!inst) continue;
        all.insert(all.end(), inst->GetWindows().begin(), inst->GetWindows().end());
        // A graph window shows a kept graph through a working copy of it.
        m_graphs.WindowsShowing(inst.get(), all);
        if (drawing)
            for (const CFormula* d : inst->GetDependentObjects())
                if (IsWindowGraph(d)) all.insert(all.end(), d->GetWindows().begin(), d->GetWindows().end());
    }
    for (IKernelWindow* w : all)
        if (w != nullptr && std::find(windows.begin(), windows.end(), w) == windows.end()) windows.push_back(w);
}

// Counts live graphs drawn from the object, so a window showing only such a graph still makes the
// object viewed here.
void CProject::GetViewingWindows(QSID id, std::vector<IKernelWindow*>& windows) const {
    CollectWindows(id, true, windows);
}

// Counts distinct windows without the live dependent graphs, the weaker test of the two.
int CProject::IsViewed(QSID id) const {
    std::vector<IKernelWindow*> windows;
    CollectWindows(id, false, windows);
    return static_cast<int>(windows.size());
}

// Each object type has its own test for data; an object of no listed type counts when initialized,
// and an unknown id or layer answers false.
bool CProject::IDHasData(QSID id, unsigned short layer) const {
    const CFormula* f = FindObject(id, layer);
    if (!f) return false;
    if (auto* d = dynamic_cast<const CDataObject*>(f)) return d->HasAnyValue();
    if (auto* s = dynamic_cast<const CScalar*>(f)) return !s->IsScalarBlank();
    if (auto* x = dynamic_cast<const CExhibit*>(f)) return x->HoldsData();
    return f->IsInitialized();
}

// 3 when there is no such object, 0 when it has no data, then 2 for calculated and 1 for entered
// data.
int CProject::GetIDStatus(QSID id, unsigned short layer) const {
    const CFormula* f = FindObject(id, layer);
    if (!f) return 3;
    if (!IDHasData(id, layer)) return 0;
    return f->IsCalculated() ? 2 : 1;
}

// Lists the distinct base ids the entry's instances draw on across every layer, leaving out the
// entry itself, which one layer may use as a source for another. The output is cleared only once
// the id is found, so kUnknownId leaves it untouched.
QSSTATUS CProject::GetIDLinks(QSID id, QSIDArray& ids) const {
    const ObjectEntry* e = FindEntry(id);
    if (!e) return qsk::kUnknownId;
    ids.clear();
    std::set<QSID> seen;
    for (const auto& inst : e->inst) {
        if (!inst) continue;
        for (const CFormula* s : inst->GetSources()) {
            const QSID b = BaseOf(s->GetIDNum());
            if (b != e->baseId && seen.insert(b).second) ids.push_back(b);
        }
    }
    return qsk::kOk;
}

// Unlike GetIDLinks, the output is cleared before the id is checked, so an unknown id returns an
// empty list.
QSSTATUS CProject::GetAllTypeIDsFromID(QSID id, QSID category, QSIDArray& ids) const {
    // Objects of category that draw on id (its exhibits for an array).
    ids.clear();
    const ObjectEntry* e = FindEntry(id);
    if (!e) return qsk::kUnknownId;
    std::set<QSID> seen;
    for (const auto& inst : e->inst) {
        if (!inst) continue;
        for (const CFormula* d : inst->GetDependentObjects()) {
            const QSID b = BaseOf(d->GetIDNum());
            if (b != e->baseId && GetCategoryOfID(b) == category && seen.insert(b).second) ids.push_back(b);
        }
    }
    return qsk::kOk;
}

// Kinds 2, 4 and 6 are user objects, and a graph id counts only when its index is above 500; only
// these can be deleted by DeleteObject.
bool CProject::IsUserKind(QSID id) const {
    const int kind = GetIDDOType(id);
    return kind == 2 || kind == 4 || kind == 6 || (IsGraphID(id) && GetIDIndex(id) > 500);
}

// Installs clones of proto as a new entry of the given kind and data type and returns its base id
// in id. When id carries no index, the first free one is taken from the user range for kinds 2, 4,
// 6 and 8, or from 1 to 999 otherwise. The index must be free, the subgroup a known node and the
// prototype named.
QSSTATUS CProject::AddNewFormulaObject(const CFormula& proto, int kind, int dataType, QSID subgroup, bool layered,
                                       QSID& id) {
    const bool user = kind == 2 || kind == 4 || kind == 6 || kind == 8;
    // Only the index of the caller's id is used; kind, data type and layer come from the arguments
    // and the new id.
    int index = id ? GetIDIndex(id) : 0;
    auto taken = [&](int i) { return m_store.count(MakeID(kind, 1, 0, dataType, i)) != 0; };
    if (index == 0) {
        for (int i = user ? qsk::kFirstUserIndex : 1; i <= (user ? qsk::kLastUserIndex : 999); ++i)
            if (!taken(i)) { index = i; break; }
        // Every index in the range is taken: the search ends without a free one.
        if (index == 0) return qsk::kNameTaken;
    }
    // A caller-chosen index outside the user range is refused for user kinds even when it is free.
    if (user && (index < qsk::kFirstUserIndex || index > qsk::kLastUserIndex)) return qsk::kFail;
    if (taken(index)) return qsk::kNameTaken;
    if (!m_tree.Has(subgroup)) return qsk::kFail;
    if (proto.GetIDLongName().empty()) return qsk::kFail;
    ObjectEntry e;
    e.baseId = MakeID(kind, 1, 0, dataType, index);
    e.subgroup = subgroup;
    e.layered = layered;
    if (layered) {
        for (unsigned short l = 1; l <= kLayerCount; ++l) {
            e.inst[l] = proto.Clone();
            if (l > 1) e.inst[l]->ShareNamesWith(*e.inst[1]);
        }
    } else {
        e.inst[0] = proto.Clone();
    }
    // The base id is read before the entry is moved, since e is not used afterwards.
    const QSID base = e.baseId;
    InstallEntry(std::move(e));
    // Only the new entry is related and recalculated; entries already in the store are left as
    // they are.
    if (layered) ApplyLayerRelations(base);
    id = base;
    m_modified = true;
    return qsk::kOk;
}

QSSTATUS CProject::AddNewObject(CDataObject& proto, QSID& id, int user) {
    // Cloned as what it is: a user table keeps its formula.
    std::unique_ptr<CFormula> copy = proto.Clone();
    // Clone keeps the dynamic type, so the copy of a CDataObject can be cast back to one. Its
    // sources are cleared so the new object does not start out tied to the objects the prototype
    // drew on.
    auto& p = static_cast<CDataObject&>(*copy);
    p.ClearSources();
    if (!p.IsInitialized()) p.SetVectorType(proto.GetVectorType());
    // A user table gets kind 2 under the user input node; any other data object gets kind 1 under
    // the input category, and both are layered.
    const QSSTATUS st = AddNewFormulaObject(p, user ? 2 : 1, 0, user ? qsk::kNodeUserInput : qsk::kCatInput, true, id);
    // A user table with a formula binds it and calculates; nothing else in
    // the project reads the new object yet, so nothing else recalculates.
    if (st == qsk::kOk && dynamic_cast<const CUserTable*>(&p) && p.HasValidFormula())
        for (unsigned short l = 1; l <= kLayerCount; ++l)
            if (CFormula* f = FindObject(id, l)) f->AfterLoad();
    return st;
}

// Scalars are unlayered: kind 6 for a user scalar, kind 5 otherwise, filed under the scalar
// category.
QSSTATUS CProject::AddNewObject(CScalar& proto, QSID& id, int user) {
    return AddNewFormulaObject(proto, user ? 6 : 5, 0, qsk::kCatScalar, false, id);
}

// Takes ownership of object when it is placed; every early return, including kNameTaken, leaves it
// with the caller. A new entry takes its subgroup from the id's category, or the input category
// when there is none, and a user object filed as input moves to the user input node.
QSSTATUS CProject::AddObjectToMap(QSID id, CFormula*& object, int /*flag*/) {
    if (!object) return qsk::kFail;
    const QSID base = BaseOf(id);
    const unsigned short layer = GetIDLayer(id);
    if (layer > kLayerCount) return qsk::kBadLayer;
    auto it = m_store.find(base);
    if (it == m_store.end()) {
        ObjectEntry e;
        e.baseId = base;
        const QSID cat = GetCategoryOfID(base);
        e.subgroup = cat ? cat : qsk::kCatInput;
        if (IsUserKind(base) && e.subgroup == qsk::kCatInput) e.subgroup = qsk::kNodeUserInput;
        e.layered = layer != 0;
        e.inst[layer].reset(object);
        InstallEntry(std::move(e));
    } else {
        ObjectEntry& e = it->second;
        // An existing entry accepts the object only into an empty slot of the matching kind: a
        // layered entry takes layers 1 and up, an unlayered one only layer 0.
        if (e.layered != (layer != 0) || e.inst[layer]) return qsk::kNameTaken;
        e.inst[layer].reset(object);
        // A graph id is kept whole; any other id is rebuilt from the base with the layer, so an id
        // carrying layer 3 lands in slot 3 with that layer in its number.
        object->SetIDNum(id >= kGraphFlag ? id : [&] { QSID x = base; SetIDLayer(x, layer); return x; }());
        object->SetProject(this);
        for (auto& other : e.inst)
            if (other && other.get() != object) { object->ShareNamesWith(*other); break; }
        ApplyShapes();
    }
    if (layer != 0) ApplyLayerRelations(base);
    m_modified = true;
    return qsk::kOk;
}

// Hands out a clone of layer 1's instance, or inst[0]'s for an unlayered entry; the caller owns it
// and must pass it back through EndEditObject. While the editing flag is set a second
// BeginEditObject answers kInUse and DeleteObject refuses.
QSSTATUS CProject::BeginEditObject(QSID id, CFormula*& object) {
    ObjectEntry* e = FindEntry(id);
    if (!e) return qsk::kUnknownId;
    if (e->editing) return qsk::kInUse;
    CFormula* src = e->layered ? e->inst[1].get() : e->inst[0].get();
    if (!src) return qsk::kUnknownId;
    object = src->Clone().release();
    e->editing = true;
    return qsk::kOk;
}

// Always takes ownership of the clone and nulls the caller's pointer, even on failure. The entry
// is found from the clone's own id; store 0 only ends the edit. An empty long name answers kFail
// after the flag is already cleared.
QSSTATUS CProject::EndEditObject(CFormula*& object, int store, int /*flag*/) {
    if (!object) return qsk::kFail;
    std::unique_ptr<CFormula> edited(object);
    object = nullptr;
    ObjectEntry* e = FindEntry(edited->GetIDNum());
    if (!e || !e->editing) return qsk::kUnknownId;
    e->editing = false;
    if (!store) return qsk::kOk;
    if (edited->GetIDLongName().empty()) return qsk::kFail;
    bool shapeChanged = false;
    // Every instance, layer 0 included, takes the edited definition and names. A formula error
    // returns at once, and the layers already visited keep what they were given.
    for (unsigned short l = 0; l <= kLayerCount; ++l) {
        CFormula* f = e->inst[l].get();
        if (!f) continue;
        // The definition edited with the names: a method's columns, a user
        // table's or exhibit's formula.
        if (auto* em = dynamic_cast<const CMethod*>(edited.get())) {
            if (auto* m = dynamic_cast<CMethod*>(f)) {
                // The assignment copies the clone's id over each layer's own, so the layer's id is
                // kept and put back before AfterLoad rebuilds the method.
                const QSID keep = m->GetIDNum();
                *m = *em;
                m->SetIDNum(keep);
                m->AfterLoad();
            }
        } else if ((dynamic_cast<CUserTable*>(f) && dynamic_cast<CUserTable*>(edited.get())) ||
                   (dynamic_cast<CUserExhibit*>(f) && dynamic_cast<CUserExhibit*>(edited.get()))) {
            CStringStack newRaw, newResolved, oldRaw, oldResolved;
            edited->GetFormula(newRaw, newResolved);
            f->GetFormula(oldRaw, oldResolved);
            // The formula is set only when raw or resolved text differs, and an empty raw formula
            // clears it instead.
            if (newRaw != oldRaw || newResolved != oldResolved) {
                const QSSTATUS st = newRaw.IsEmpty() ? f->ClearFormula() : f->SetFormula(newRaw, newResolved);
                if (st != qsk::kOk) return st;
            }
        }
        f->SetIDLongName(edited->GetIDLongName());
        f->SetIDShortName(edited->GetIDShortName());
        f->SetDisplayType(edited->GetDisplayType());
        short dec = 0;
        edited->GetDecimals(dec);
        f->SetDecimals(dec);
        std::string foot;
        edited->GetFootnoteString(foot);
        f->SetFootnoteString(foot);
        auto* d = dynamic_cast<CDataObject*>(f);
        auto* ed = dynamic_cast<CDataObject*>(edited.get());
        if (d && ed && d->GetVectorType() != ed->GetVectorType()) {
            // A changed vector type zeroes the shape; ApplyShapes below then sizes it again from
            // the structure and windows get a layout message.
            d->SetShape(0, 0, ed->GetVectorType());
            shapeChanged = true;
        }
    }
    if (shapeChanged) {
        ApplyShapes();
        for (auto& inst : e->inst)
            if (inst) inst->NotifyAll(XR_LAYOUT, 0);
    }
    m_modified = true;
    return qsk::kOk;
}

// True when something other than a live working graph or another layer of the same entry depends
// on it; this blocks DeleteObject.
bool CProject::HasDependents(QSID id) const {
    const ObjectEntry* e = FindEntry(id);
    if (!e) return false;
    for (const auto& inst : e->inst) {
        if (!inst) continue;
        for (const CFormula* d : inst->GetDependentObjects())
            if (!IsWindowGraph(d) && BaseOf(d->GetIDNum()) != e->baseId) return true;
    }
    return false;
}

// Names each distinct dependent entry once, in the order met; a name falls back from long name to
// short name to "#" and the base id.
QSSTATUS CProject::GetDependents(QSID id, QSStringArray& names) const {
    const ObjectEntry* e = FindEntry(id);
    if (!e) return qsk::kUnknownId;
    names.clear();
    std::set<QSID> seen;
    for (const auto& inst : e->inst) {
        if (!inst) continue;
        for (const CFormula* d : inst->GetDependentObjects()) {
            const QSID b = BaseOf(d->GetIDNum());
            if (IsWindowGraph(d) || b == e->baseId || !seen.insert(b).second) continue;
            // A list of dependents never holds a blank line.
            std::string name = d->GetIDLongName();
            if (name.empty()) name = d->GetIDShortName();
            if (name.empty()) name = "#" + std::to_string(b);
            names.push_back(name);
        }
    }
    return qsk::kOk;
}

// Only user kinds can be deleted, and only when no window views or draws the object, nothing
// depends on it and no edit is open.
QSSTATUS CProject::DeleteObject(QSID id) {
    ObjectEntry* e = FindEntry(id);
    if (!e) return qsk::kUnknownId;
    if (!IsUserKind(e->baseId)) return qsk::kReadOnly;
    std::vector<IKernelWindow*> windows;
    GetViewingWindows(id, windows);
    if (!windows.empty() || HasDependents(id) || e->editing) return qsk::kInUse;
    const QSID base = e->baseId;
    // Graphs tied to the base are dropped before the entry, with the unlayered instance passed
    // along, which is null for a layered entry.
    DropGraphsOf(base, e->inst[0].get());
    m_store.Erase(base);
    m_tree.RemoveShowItem(base);
    m_modified = true;
    return qsk::kOk;
}

// Returns a detached copy: id 0, no project, not put in the store; the caller owns it. The short
// name may be empty, but an empty long name is refused.
QSSTATUS CProject::DuplicateObject(QSID id, const std::string& name, const std::string& shortName, CFormula*& copy) {
    const ObjectEntry* e = FindEntry(id);
    if (!e) return qsk::kUnknownId;
    if (name.empty()) return qsk::kFail;
    const CFormula* src = e->layered ? e->inst[1].get() : e->inst[0].get();
    std::unique_ptr<CFormula> c = src->Clone();
    c->SetIDLongName(name);
    c->SetIDShortName(shortName);
    c->SetIDNum(0);
    c->SetProject(nullptr);
    copy = c.release();
    return qsk::kOk;
}

// Writes a grid of values into a named object's layer. The object is found by GetIDFromName and
// the layer by name, letter case ignored, so "gross" selects layer 2. The grid may not have more
// rows than the object or a row longer than its columns; each row is further cut to that row's own
// column count.
QSSTATUS CProject::SetDataToObject(const std::string& /*source*/, const std::string& layerName,
                                   const std::string& objectName, const std::vector<std::vector<double>>& data,
                                   int /*flag*/, bool add, bool appendDiagonal) {
    QSID id = 0;
    if (GetIDFromName(objectName, id) != qsk::kOk) return qsk::kUnknownId;
    unsigned short layer = 0;
    for (unsigned short l = 1; l <= kLayerCount; ++l)
        if (ProjectLower(layerName) == ProjectLower(kProjectLayerNames[l])) layer = l;
    // A layer name that matches none of layers 1 to kLayerCount is refused; the empty name of slot
    // 0 is never tried.
    if (!layer) return qsk::kBadLayer;
    CDataObject* d = FindDataObject(id, layer);
    if (!d) return qsk::kUnknownId;
    if (d->IsReadOnly()) return qsk::kReadOnly;
    std::uint16_t rows = 0, cols = 0;
    d->GetMaxRowsCols(rows, cols);
    if (data.size() > rows) return qsk::kOutOfRange;
    for (const auto& row : data)
        if (row.size() > cols) return qsk::kOutOfRange;
    std::vector<double> values = d->Values();
    std::vector<std::uint8_t> flags = d->Flags();
    for (std::size_t r = 0; r < data.size(); ++r) {
        std::uint16_t len = 0;
        d->GetNumColsInRow(static_cast<std::uint16_t>(r), len);
        for (std::size_t c = 0; c < data[r].size() && c < len; ++c) {
            // With appendDiagonal only the last cell of each row is written: for a row with 3
            // columns and data {5, 7, 9}, only 9 goes into column 2.
            if (appendDiagonal && c + 1 != len) continue;
            // Cells are stored row by row with cols per row, so row 2, column 1 of a 10-column
            // table is element 21.
            const std::size_t i = r * cols + c;
            const bool had = flags[i] & CDataObject::CF_VALUE;
            // With add, a cell flagged CF_VALUE that holds 100 and receives 20 becomes 120; a
            // blank cell receiving 20 becomes 20 either way.
            values[i] = (add && had ? values[i] : 0.0) + data[r][c];
            // A written cell loses the blank and not-available flags and gains CF_VALUE; its other
            // flags are kept.
            flags[i] = static_cast<std::uint8_t>((flags[i] & ~(CDataObject::CF_BLANK | CDataObject::CF_NOTAVAIL)) |
                                                 CDataObject::CF_VALUE);
        }
    }
    const QSSTATUS status = d->SetAllCells(values, flags, 1);
    if (status != qsk::kOk) return status;
    m_modified = true;
    return qsk::kOk;
}

// Clears the cells of every writable data object in every layer, then recalculates, reloads
// windows and marks the project modified; scalars and other object kinds are left alone.
QSSTATUS CProject::ClearProjectData() {
    m_store.ForEachInstance([](QSID, unsigned short, CFormula* f) {
        auto* d = dynamic_cast<CDataObject*>(f);
        if (d != nullptr && !d->IsReadOnly()) d->ClearCells();
    });
    RecalculateAllLayers();
    NotifyAllObjects(XR_RELOAD);
    m_modified = true;
    return qsk::kOk;
}

void CProject::ForEachObject(const std::function<void(QSID, unsigned short, CFormula*)>& fn) const {
    m_store.ForEachInstance(fn);
}

// ---------------------------------------------------------------- names

QSSTATUS CProject::GetNameFromID(QSID id, std::string& name) const {
    // The two "all" ids have fixed names and are answered before any look-up.
    if (id == qsk::kAllArrays) { name = "  0 - All Arrays"; return qsk::kOk; }
    if (id == qsk::kAllExhibits) { name = "  0 - All Exhibits"; return qsk::kOk; }
    // Navigator node ids are tried before objects, so a node's name wins over an object of the
    // same id.
    auto n = m_tree.Nodes().find(id);
    if (n != m_tree.Nodes().end()) { name = n->second.name; return qsk::kOk; }
    // Layer 1 is tried first, then the unlayered slot, then any instance present; the id is shown
    // with the name when the display asks for table ids.
    const CFormula* f = FindObject(id, 1);
    if (!f) f = FindObject(id, 0);
    const ObjectEntry* e = FindEntry(id);
    if (!f && e)
        for (const auto& inst : e->inst)
            if (inst) { f = inst.get(); break; }
    if (!f) return qsk::kUnknownId;
    name = f->GetIDName(m_display.ShowTableId() ? -1 : 0);
    return qsk::kOk;
}

// Reads the first instance present; an entry with no instance answers kUnknownId.
QSSTATUS CProject::GetShortNameFromID(QSID id, std::string& name) const {
    const ObjectEntry* e = FindEntry(id);
    if (!e) return qsk::kUnknownId;
    for (const auto& inst : e->inst)
        if (inst) { name = inst->GetIDShortName(); return qsk::kOk; }
    return qsk::kUnknownId;
}

QSSTATUS CProject::GetLongNameFromID(QSID id, std::string& name) const {
    const ObjectEntry* e = FindEntry(id);
    if (!e) return qsk::kUnknownId;
    for (const auto& inst : e->inst)
        if (inst) { name = inst->GetIDLongName(); return qsk::kOk; }
    return qsk::kUnknownId;
}

// Answers 1 when no other entry uses name as its long name or as a non-empty short name, letter
// case ignored, and 0 on a clash or an empty name. category 0 checks every category. On a clash
// the outputs receive the other entry's names and index; otherwise the index output is 65535. For
// example "paid loss" clashes with the template array "Paid Loss" and reports index 1.
int CProject::IsNameUnique(const std::string& name, int category, QSID excludeId, std::string* conflictName,
                           std::string* conflictShort, std::uint16_t* conflictIndex) const {
    if (conflictIndex) *conflictIndex = 65535;
    const std::string want = ProjectLower(name);
    if (want.empty()) return 0;
    // With excludeId 0, excluded is -1 and the bare-index test below is off.
    const QSID excluded = excludeId ? BaseOf(excludeId) : -1;
    for (const auto& [id, e] : m_store) {
        if (id == excluded) continue;
        if (category && GetCategoryOfID(id) != category) continue;
        // A bare index (an excluded id given as its number) excludes by index too.
        if (excludeId > 0 && excludeId < 1000 && GetIDIndex(id) == excludeId) continue;
        const CFormula* f = nullptr;
        for (const auto& inst : e.inst)
            if (inst) { f = inst.get(); break; }
        if (!f) continue;
        if (ProjectLower(f->GetIDLongName()) == want || (!f->GetIDShortName().empty() && ProjectLower(f->GetIDShortName()) == want)) {
            if (conflictName) *conflictName = f->GetIDLongName();
            if (conflictShort) *conflictShort = f->GetIDShortName();
            if (conflictIndex) *conflictIndex = static_cast<std::uint16_t>(GetIDIndex(id));
            return 0;
        }
    }
    return 1;
}

namespace {
// Kind and data type of the user objects of a category.
bool ProjectUserKindOf(int category, int& kind, int& dataType) {
    // Exhibits, methods and reports share kind 4 and are told apart by data type; categories
    // without user objects answer false.
    switch (category) {
    case qsk::kCatInput: kind = 2; dataType = 0; return true;
    case qsk::kCatScalar: kind = 6; dataType = 0; return true;
    case qsk::kCatExhibit: kind = 4; dataType = 1; return true;
    case qsk::kCatMethod: kind = 4; dataType = 2; return true;
    case qsk::kCatReport: kind = 4; dataType = 3; return true;
    case qsk::kCatGraph: kind = 8; dataType = 0; return true;
    default: return false;
    }
}
}  // namespace

// Answers 1 when the text starts with a number inside the user range and no user object of that
// category has that index; "12abc" is read as 12. An unknown category answers 0.
int CProject::IsIndexAvail(int category, const std::string& indexText) const {
    int kind = 0, dt = 0;
    if (!ProjectUserKindOf(category, kind, dt)) return 0;
    char* end = nullptr;
    const long index = std::strtol(indexText.c_str(), &end, 10);
    if (end == indexText.c_str() || index < qsk::kFirstUserIndex || index > qsk::kLastUserIndex) return 0;
    return m_store.count(MakeID(kind, 1, 0, dt, static_cast<int>(index))) ? 0 : 1;
}

// Searches upward from from, or from the first user index when from is lower, and returns the
// first free index as decimal text; kNameTaken when the rest of the range is full.
QSSTATUS CProject::GetNextAvailIndex(int category, std::uint16_t from, std::string& result) const {
    int kind = 0, dt = 0;
    if (!ProjectUserKindOf(category, kind, dt)) return qsk::kFail;
    for (int i = std::max<int>(from, qsk::kFirstUserIndex); i <= qsk::kLastUserIndex; ++i)
        if (!m_store.count(MakeID(kind, 1, 0, dt, i))) {
            result = std::to_string(i);
            return qsk::kOk;
        }
    return qsk::kNameTaken;
}

// Two passes: first the long name or id-and-name of each entry's first instance, then any
// instance's short name. A long-name match therefore beats a short-name match, even one on an
// entry earlier in the store.
QSSTATUS CProject::GetIDFromName(const std::string& name, QSID& id) const {
    const std::string want = ProjectLower(name);
    for (const auto& [base, e] : m_store) {
        const CFormula* f = nullptr;
        for (const auto& inst : e.inst)
            if (inst) { f = inst.get(); break; }
        if (!f) continue;
        if (ProjectLower(f->GetIDLongName()) == want || ProjectLower(f->GetIDName(-1)) == want) {
            id = base;
            return qsk::kOk;
        }
    }
    for (const auto& [base, e] : m_store)
        for (const auto& inst : e.inst)
            if (inst && !inst->GetIDShortName().empty() && ProjectLower(inst->GetIDShortName()) == want) {
                id = base;
                return qsk::kOk;
            }
    return qsk::kUnknownId;
}

// A single pass over every instance that accepts a long or short name match alike; the first entry
// in store order wins, and an empty name is refused.
QSSTATUS CProject::GetQSIDForTableMathFromEitherShortNameOrLongName(const std::string& name, QSID& id) const {
    const std::string want = ProjectLower(name);
    if (want.empty()) return qsk::kUnknownId;
    for (const auto& [base, e] : m_store)
        for (const auto& inst : e.inst)
            if (inst && (ProjectLower(inst->GetIDLongName()) == want || ProjectLower(inst->GetIDShortName()) == want)) {
                id = base;
                return qsk::kOk;
            }
    return qsk::kUnknownId;
}

QSSTATUS CProject::ReportDuplicateNamesForOldQsUserDefined(QSID firstId, QSStringArray& names) const {
    // The category is firstId rounded down to a multiple of 1000, so 2345 gives 2000.
    const QSID category = firstId / 1000 * 1000;
    std::map<std::string, int> seen;
    for (const auto& [base, e] : m_store) {
        if (!IsUserKind(base) || GetCategoryOfID(base) != category) continue;
        for (const auto& inst : e.inst)
            if (inst) {
                // Each user entry of the category counts once, by its first instance's long name
                // in lower case.
                ++seen[ProjectLower(inst->GetIDLongName())];
                break;
            }
    }
    for (const auto& [base, e] : m_store) {
        if (!IsUserKind(base) || GetCategoryOfID(base) != category) continue;
        for (const auto& inst : e.inst)
            if (inst) {
                // Every member of a clashing group is listed, so two tables named "Loss" both
                // appear; names is appended to, not cleared.
                if (seen[ProjectLower(inst->GetIDLongName())] > 1) names.push_back(inst->GetIDName(-1));
                break;
            }
    }
    return qsk::kOk;
}

// Looks only among entries of the same kind and data type as oldId, with a graph id first turned
// into its object's id by DelGraphIDOf. The id found takes oldId's layer.
QSSTATUS CProject::GetPrintIDFromName(const std::string& name, QSID& id, QSID oldId) const {
    const std::string want = ProjectLower(name);
    const int kind = GetIDDOType(DelGraphIDOf(oldId)), dt = GetIDDataType(DelGraphIDOf(oldId));
    for (const auto& [base, e] : m_store) {
        if (GetIDDOType(base) != kind || GetIDDataType(base) != dt) continue;
        for (const auto& inst : e.inst)
            if (inst && (ProjectLower(inst->GetIDLongName()) == want || ProjectLower(inst->GetIDName(-1)) == want)) {
                id = base;
                SetIDLayer(id, GetIDLayer(oldId));
                return qsk::kOk;
            }
    }
    return qsk::kUnknownId;
}

// Resetting the category's cursor to -1 makes GetNext start before the first stored id.
QSSTATUS CProject::GetFirst(const int& category, QSID& id, std::string& name, int layerFlag, short reserved) {
    m_iterCursor[category] = -1;
    return GetNext(category, id, name, layerFlag, reserved);
}

// Each category keeps its own cursor, so walks over different categories can interleave; entries
// come in store order. Entries under the SDF node count as SDF whatever their id says. At the end
// the cursor is dropped, and further calls answer kFail until GetFirst starts again.
QSSTATUS CProject::GetNext(const int& category, QSID& id, std::string& name, int, short) {
    auto cur = m_iterCursor.find(category);
    if (cur == m_iterCursor.end()) return qsk::kFail;
    for (auto it = m_store.upper_bound(cur->second); it != m_store.end(); ++it) {
        const QSID cat = it->second.subgroup == qsk::kCatSDF ? qsk::kCatSDF : GetCategoryOfID(it->first);
        if (cat != category) continue;
        cur->second = it->first;
        id = it->first;
        GetNameFromID(id, name);
        return qsk::kOk;
    }
    m_iterCursor.erase(cur);
    return qsk::kFail;
}

QSID CProject::GetScalingFactorID() const { return MakeID(5, 1, 0, 0, kProjectScalingIndex); }
QSID CProject::GetPayPatternID() const { return MakeID(1, 1, 0, 0, kProjectPayPatternIndex); }

// ---------------------------------------------------------------- navigator

QSSTATUS CProject::GetNodeSubGroups(const QSID& node, QSStringArray& names, QSIDArray& ids) const {
    return m_tree.Children(node, names, ids);
}

// The per-object data flags are built and then dropped.
QSSTATUS CProject::GetNodeObjects(const QSID& node, QSStringArray& names, QSIDArray& ids, unsigned short layer,
                                  int dataOnly, int viewEntered, int viewCalculated, int viewSelected) const {
    std::vector<int> hasData;
    return GetNodeDisplayObjects(node, layer, dataOnly, viewEntered, viewCalculated, viewSelected, names, ids,
                                 hasData);
}

// Lists the entries filed directly under node. With layer 0 a layered entry is shown by layer 1's
// instance and its id has no layer; with a layer given, its id carries it and the entered and
// calculated switches filter it. Unlayered entries always use inst[0]. For example, with layer 3
// calculated and viewCalculated 0, layered arrays are left out but scalars under the node still
// appear.
QSSTATUS CProject::GetNodeDisplayObjects(const QSID& node, unsigned short layer, int dataOnly, int viewEntered,
                                         int viewCalculated, int viewSelected, QSStringArray& names, QSIDArray& ids,
                                         std::vector<int>& hasData) const {
    if (!m_tree.Has(node)) return qsk::kUnknownId;
    if (layer > kLayerCount) return qsk::kBadLayer;
    names.clear();
    ids.clear();
    hasData.clear();
    for (const auto& [base, e] : m_store) {
        if (e.subgroup != node) continue;
        if (viewSelected && !m_tree.Shows(base)) continue;
        const unsigned short l = e.layered ? (layer ? layer : 1) : 0;
        const CFormula* f = e.inst[l].get();
        if (!f) continue;
        if (e.layered && layer) {
            const bool calc = IsLayerCalculated(layer);
            if (calc && !viewCalculated) continue;
            if (!calc && !viewEntered) continue;
        }
        const bool data = IDHasData(base, l);
        if (dataOnly && !data) continue;
        QSID id = base;
        if (e.layered && layer) SetIDLayer(id, layer);
        names.push_back(f->GetIDName(m_display.ShowTableId() ? -1 : 0));
        ids.push_back(id);
        hasData.push_back(data ? 1 : 0);
    }
    return qsk::kOk;
}

// 0 for an unknown id.
QSID CProject::GetSubgroupFromID(QSID id) const {
    const ObjectEntry* e = FindEntry(id);
    return e ? e->subgroup : 0;
}

// A move needs a known target node different from the current one, under the same root, so an
// input array cannot move under the exhibit tree.
bool CProject::CanMoveIDToSubgroup(QSID id, QSID subgroup) const {
    const ObjectEntry* e = FindEntry(id);
    if (!e || !m_tree.Has(subgroup) || e->subgroup == subgroup) return false;
    // Only within the object's own category tree.
    return m_tree.Root(subgroup) == m_tree.Root(e->subgroup);
}

QSSTATUS CProject::MoveIDToSubGroup(QSID id, QSID subgroup) {
    if (!CanMoveIDToSubgroup(id, subgroup)) return qsk::kFail;
    FindEntry(id)->subgroup = subgroup;
    m_modified = true;
    return qsk::kOk;
}

// Stores base ids, so an id carrying a layer shows every layer of its entry; the new list replaces
// the old one.
QSSTATUS CProject::SetShowItems(const QSIDArray& ids) {
    QSIDArray bases;
    for (QSID id : ids) bases.push_back(BaseOf(id));
    m_tree.SetShowItems(bases);
    m_modified = true;
    return qsk::kOk;
}

QSSTATUS CProject::SetShowItem(QSID id) {
    m_tree.AddShowItem(BaseOf(id));
    m_modified = true;
    return qsk::kOk;
}

// Sorts the entries into five maps keyed by id with the layer set: 0 input arrays, 1 other arrays
// of kinds 1 and 2, 2 the ultimates by index, 3 scalars, 4 arrays under the adjustments node.
// Other kinds are left out. For example the array of index 24 goes to map 2, index 494 to map 4,
// and a user table under the user input node to map 1.
QSSTATUS CProject::GetProjStructDataInfo(unsigned short layer, std::array<std::map<QSID, std::string>, 5>& maps,
                                         bool withData) const {
    if (layer < 1 || layer > kLayerCount) return qsk::kBadLayer;
    for (auto& m : maps) m.clear();
    for (const auto& [base, e] : m_store) {
        const unsigned short l = e.layered ? layer : 0;
        const CFormula* f = e.inst[l].get();
        if (!f || (withData && !IDHasData(base, l))) continue;
        QSID id = base;
        if (e.layered) SetIDLayer(id, layer);
        const int kind = GetIDDOType(base), index = GetIDIndex(base);
        int slot = -1;
        if (kind == 5 || kind == 6) slot = 3;
        else if (kind == 1 || kind == 2) {
            if (e.subgroup == qsk::kNodeAdjustments) slot = 4;
            else if ((index >= 23 && index <= 29) || (index >= 33 && index <= 39)) slot = 2;
            else if (e.subgroup == qsk::kCatInput) slot = 0;
            else slot = 1;
        }
        if (slot >= 0) maps[slot][id] = f->GetIDName(-1);
    }
    return qsk::kOk;
}

// ---------------------------------------------------------------- labels and dates

QSSTATUS CProject::GetLabels(QSStringArray& exposure, QSStringArray& development, QSStringArray& exhibit,
                             std::string& title) const {
    // Fills all three label sets through the single-set overload, discarding each caption; the
    // title is the period label.
    std::string cap;
    GetLabels(exposure, LBL_EXPOSURE, cap, -1);
    GetLabels(development, LBL_DEVELOPMENT, cap, -1);
    GetLabels(exhibit, LBL_EXHIBIT, cap, -1);
    title = m_display.PeriodLabel();
    return qsk::kOk;
}

// An index of 0 or more narrows the result to that one label; an index past the end answers
// kOutOfRange and leaves the full list in place.
QSSTATUS CProject::GetLabels(QSStringArray& labels, LABELTYPES kind, std::string& caption, const short& index) const {
    if (const QSSTATUS st = m_display.Labels(m_periods, kind, labels, caption)) return st;
    if (index >= 0) {
        if (index >= static_cast<short>(labels.size())) return qsk::kOutOfRange;
        labels = {labels[index]};
    }
    return qsk::kOk;
}

// Builds a data object's row and column labels from its vector type, then resizes both to the
// object's maximum rows and columns, cutting extra labels or padding with empty strings. Errors
// from the label look-ups are ignored.
QSSTATUS CProject::GetObjectLabels(const CDataObject& object, QSStringArray& rows, QSStringArray& cols,
                                   std::string& corner) const {
    std::string cap;
    std::uint16_t nr = 0, nc = 0;
    object.GetMaxRowsCols(nr, nc);
    rows.clear();
    cols.clear();
    corner = object.GetIDLongName();
    switch (object.GetVectorType()) {
    case CDataObject::VT_TRIANGLE:
        GetLabels(rows, LBL_EXPOSURE, cap, -1);
        // Age-to-age factors sit between two ages: "12-24", not "12".
        GetLabels(cols, object.IsDeveloped() ? LBL_EXHIBIT : LBL_DEVELOPMENT, cap, -1);
        break;
    case CDataObject::VT_COLUMN:
        GetLabels(rows, LBL_EXPOSURE, cap, -1);
        cols.push_back(object.GetIDShortName().empty() ? object.GetIDLongName() : object.GetIDShortName());
        break;
    case CDataObject::VT_ROW:
        rows.push_back(object.GetIDShortName().empty() ? object.GetIDLongName() : object.GetIDShortName());
        GetLabels(cols, LBL_DEVELOPMENT, cap, -1);
        break;
    }
    rows.resize(nr);
    cols.resize(nc);
    return qsk::kOk;
}

// The index counts exposure dates from 0; the stored serial is split into month, day and year
// through CHDate.
QSSTATUS CProject::GetExpDate(int& month, int& day, int& year, int index) const {
    const std::vector<double>& dates = m_periods.Dates();
    if (index < 0 || index >= static_cast<int>(dates.size())) return qsk::kOutOfRange;
    CHDate d(dates[index]);
    month = d.Month();
    day = d.Day();
    year = d.Year();
    return qsk::kOk;
}

QSSTATUS CProject::GetExpDate(CHDate& date, int index) const {
    const std::vector<double>& dates = m_periods.Dates();
    if (index < 0 || index >= static_cast<int>(dates.size())) return qsk::kOutOfRange;
    date.SetSerial(dates[index]);
    return qsk::kOk;
}

// The date must be a valid calendar date; once set, viewing windows get a layout message because
// row labels change.
QSSTATUS CProject::SetExpDate(int month, int day, int year, int index) {
    if (index < 0 || index >= static_cast<int>(m_periods.Dates().size())) return qsk::kOutOfRange;
    CHDate d;
    if (d.SetDate(year, month, day) != 0) return qsk::kFail;
    if (const QSSTATUS st = m_periods.SetDate(index, d.GetSerial())) return st;
    NotifyAllObjects(XR_LAYOUT);
    m_modified = true;
    return qsk::kOk;
}

QSSTATUS CProject::GetDevPeriod(int& months, int index) const {
    const std::vector<int>& ages = m_periods.Ages();
    if (index < 0 || index >= static_cast<int>(ages.size())) return qsk::kOutOfRange;
    months = ages[index];
    return qsk::kOk;
}

// The index and months are checked by SetAge; a refusal returns before any notice or change mark.
QSSTATUS CProject::SetDevPeriod(int months, int index) {
    if (const QSSTATUS st = m_periods.SetAge(index, months)) return st;
    NotifyAllObjects(XR_LAYOUT);
    m_modified = true;
    return qsk::kOk;
}

// Returns the first exposure period's year as text, such as "1995"; the label is returned
// unchanged only when there are no dates.
std::string CProject::GetAllPriorExposureYear(const std::string& label) const {
    if (m_periods.Dates().empty()) return label;
    return std::to_string(CHDate(m_periods.Dates()[0]).Year());
}

// ProjectDisplay checks the pattern; on success windows get a layout message since date labels
// change.
QSSTATUS CProject::SetDatesFormat(const std::string& pattern) {
    if (const QSSTATUS st = m_display.SetDatesFormat(pattern)) return st;
    NotifyAllObjects(XR_LAYOUT);
    m_modified = true;
    return qsk::kOk;
}

// Unlike the date setters, exhibit-label and historical-label changes do not notify windows.
QSSTATUS CProject::SetExhibitLabelFormat(int format) {
    if (const QSSTATUS st = m_display.SetExhibitLabelFormat(format)) return st;
    m_modified = true;
    return qsk::kOk;
}

std::string CProject::GetSelHistLabel(int index) const { return m_display.HistLabel(index); }

QSSTATUS CProject::SetSelHistLabel(int index, const std::string& text) {
    if (const QSSTATUS st = m_display.SetHistLabel(index, text)) return st;
    m_modified = true;
    return qsk::kOk;
}

QSSTATUS CProject::SetSelHistLabels(const std::vector<std::string>& labels) {
    // More labels than kMaxHistoricals are refused; fewer are accepted as they are.
    if (labels.size() > static_cast<std::size_t>(kMaxHistoricals)) return qsk::kOutOfRange;
    m_display.SetHistLabels(labels);
    m_modified = true;
    return qsk::kOk;
}

// ---------------------------------------------------------------- display

QSSTATUS CProject::GetCurrencySymbol(std::string& symbol, int& position) const {
    symbol = m_display.Numbers().currency;
    position = m_display.Numbers().currencyPosition;
    return qsk::kOk;
}

// ProjectDisplay checks the symbol and position; the change marks the project modified but does
// not notify windows.
QSSTATUS CProject::SetCurrencySymbol(const std::string& symbol, int position) {
    if (const QSSTATUS st = m_display.SetCurrencySymbol(symbol, position)) return st;
    m_modified = true;
    return qsk::kOk;
}

QSSTATUS CProject::GetNegSymbol(std::string& symbol, int& leading, int& red) const {
    symbol = m_display.Numbers().negSymbol;
    leading = m_display.Numbers().negLeading;
    red = m_display.Numbers().negRed;
    return qsk::kOk;
}

// Only on success is the project marked modified; a refusal from ProjectDisplay comes back
// unchanged.
QSSTATUS CProject::SetNegSymbol(const std::string& symbol, int leading, int red) {
    if (const QSSTATUS st = m_display.SetNegSymbol(symbol, leading, red)) return st;
    m_modified = true;
    return qsk::kOk;
}

QSSTATUS CProject::GetThousDecSymbol(char& thousands, char& decimal, int& useThousands) const {
    thousands = m_display.Numbers().thousands;
    decimal = m_display.Numbers().decimal;
    useThousands = m_display.Numbers().useThousands;
    return qsk::kOk;
}

// These setters leave the m_decimals mirror alone; only the constructor and SetUserDefaults
// refresh it.
QSSTATUS CProject::SetThousDecSymbol(char thousands, char decimal, int useThousands) {
    if (const QSSTATUS st = m_display.SetThousDecSymbol(thousands, decimal, useThousands)) return st;
    m_modified = true;
    return qsk::kOk;
}
