/*
 * Base kernel object that the table and the other kernel objects build on. It keeps a registry of
 * constructors keyed by storage tag, the object's id, names and display settings, and two-way
 * links both to the windows that show it and to the objects it reads from or feeds. Changed marks
 * the object as edited. When recalculation is off the change is only held; otherwise
 * PropagateChanges walks the dependents, sources before readers, and gives each one the chance to
 * recompute. Serialize wraps Write and Read in a byte block that is preceded by its length.
 */
#include "CFormula.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "CArchive.h"
#include "KernelGlobals.h"
#include "KernelIds.h"
#include "KernelStream.h"

IMPLEMENT_DYNAMIC(CFormula, CObject)

namespace {
// A function-local static is built on first use, so RegisterFactory called from another file's
// static initialiser still finds the map constructed.
std::map<int, CFormula::Factory>& FormulaFactories() {
    static std::map<int, CFormula::Factory> factories;
    return factories;
}
}  // namespace

// Registering a tag a second time replaces the earlier factory.
void CFormula::RegisterFactory(int tag, Factory factory) { FormulaFactories()[tag] = factory; }

// An unknown tag gives a null pointer, which the caller has to check.
std::unique_ptr<CFormula> CFormula::CreateFromTag(int tag) {
    auto it = FormulaFactories().find(tag);
    return it == FormulaFactories().end() ? nullptr : it->second();
}

CFormula::CFormula(QSID id) : m_id(id), m_names(std::make_shared<QSObjectNames>()) {}

// The copy gets its own names record, so renaming it leaves the source alone. Windows, sources and
// dependents are not copied, so the copy starts with no links.
CFormula::CFormula(const CFormula& o)
    : m_id(o.m_id),
      m_names(std::make_shared<QSObjectNames>(*o.m_names)),
      m_displayType(o.m_displayType),
      m_decimals(o.m_decimals),
      m_footnote(o.m_footnote),
      m_initialized(o.m_initialized),
      m_readOnly(o.m_readOnly),
      m_fixed(o.m_fixed),
      m_messages(o.m_messages),
      m_pOwner(o.m_pOwner) {}

// Names are written through the existing shared record, so whatever shares it sees the new names.
// Windows, graph links and the owner are kept.
CFormula& CFormula::operator=(const CFormula& o) {
    if (this == &o) return *this;
    m_id = o.m_id;
    *m_names = *o.m_names;
    m_displayType = o.m_displayType;
    m_decimals = o.m_decimals;
    m_footnote = o.m_footnote;
    m_initialized = o.m_initialized;
    m_readOnly = o.m_readOnly;
    m_fixed = o.m_fixed;
    m_messages = o.m_messages;
    return *this;
}

// The window list is copied first because RemoveAllWindows empties it. Windows are unlinked before
// they are told, and DetachGraph then removes this object from every source and dependent list.
CFormula::~CFormula() {
    // Windows still registered hear that the object goes, so none keeps a
    // pointer to it (a window whose close never reached the kernel, a view
    // open on an object that is deleted or replaced).
    const std::vector<IKernelWindow*> windows = m_windows;
    RemoveAllWindows();
    for (IKernelWindow* w : windows) w->KernelObjectGone(this);
    DetachGraph();
}

std::unique_ptr<CFormula> CFormula::Clone() const { return std::make_unique<CFormula>(*this); }

unsigned short CFormula::GetLayer() const { return GetIDLayer(m_id); }

// Form 0 gives the long name and form 1 the short name. Any other form puts the index in front,
// padded to three places: index 7 with long name "Paid" gives "  7 - Paid".
std::string CFormula::GetIDName(int form) const {
    if (form == 0) return m_names->longName;
    if (form == 1) return m_names->shortName;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d - ", GetIDIndex(m_id));
    return buf + m_names->longName;
}

std::string CFormula::GetIDIndexLabel() const { return std::to_string(GetIDIndex(m_id)); }

// Surrounding spaces are trimmed and one to three digits are accepted. " 42 " sets index 42, while
// "1234", "4a" or all spaces fail and leave the id unchanged.
QSSTATUS CFormula::SetIDIndexLabel(const std::string& text) {
    const auto b = text.find_first_not_of(' ');
    const auto e = text.find_last_not_of(' ');
    if (b == std::string::npos) return qsk::kFail;
    const std::string digits = text.substr(b, e - b + 1);
    if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) return qsk::kFail;
    SetIDIndex(m_id, std::stoi(digits));
    return qsk::kOk;
}

// The long name may not be empty; the short name may.
QSSTATUS CFormula::SetIDLongName(const std::string& name) {
    if (name.empty()) return qsk::kFail;
    m_names->longName = name;
    return qsk::kOk;
}

QSSTATUS CFormula::SetIDShortName(const std::string& name) {
    m_names->shortName = name;
    return qsk::kOk;
}

// Only 0 through 12 decimals are accepted.
QSSTATUS CFormula::SetDecimals(short decimals) {
    if (decimals < 0 || decimals > 12) return qsk::kFail;
    m_decimals = decimals;
    return qsk::kOk;
}

// Null and already registered windows are ignored. The link is recorded on both sides.
void CFormula::AddWindow(IKernelWindow* window) {
    if (window && std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end()) {
        m_windows.push_back(window);
        window->m_registeredWith.push_back(this);
    }
}

// A window that is not registered is ignored.
void CFormula::RemoveWindow(IKernelWindow* window) {
    const auto it = std::find(m_windows.begin(), m_windows.end(), window);
    if (it == m_windows.end()) return;
    m_windows.erase(it);
    auto& held = window->m_registeredWith;
    held.erase(std::remove(held.begin(), held.end(), this), held.end());
}

void CFormula::RemoveAllWindows() {
    while (!m_windows.empty()) RemoveWindow(m_windows.back());
}

// The window unregisters itself from every object still holding it, so no object keeps a pointer
// to a destroyed window.
IKernelWindow::~IKernelWindow() {
    while (!m_registeredWith.empty()) m_registeredWith.back()->RemoveWindow(this);
}

// Membership is checked again before each call, so a window removed during an earlier call is
// skipped.
void CFormula::NotifyAll(int kind, long code) {
    // A window may close itself while being told; walk a copy.
    const std::vector<IKernelWindow*> windows = m_windows;
    for (IKernelWindow* w : windows)
        if (std::find(m_windows.begin(), m_windows.end(), w) != m_windows.end()) w->XRefresh(this, kind, code);
}

// Null, self and repeated sources are ignored. The reverse link is added to the source's
// dependents.
void CFormula::AddSource(CFormula* source) {
    if (!source || source == this) return;
    if (std::find(m_sources.begin(), m_sources.end(), source) != m_sources.end()) return;
    m_sources.push_back(source);
    source->m_dependents.push_back(this);
}

void CFormula::RemoveSource(CFormula* source) {
    auto it = std::find(m_sources.begin(), m_sources.end(), source);
    if (it == m_sources.end()) return;
    m_sources.erase(it);
    auto& d = source->m_dependents;
    d.erase(std::remove(d.begin(), d.end(), this), d.end());
}

void CFormula::ClearSources() {
    while (!m_sources.empty()) RemoveSource(m_sources.back());
}

// Each dependent's source list is edited directly, since RemoveSource would change m_dependents
// while this loop walks it.
void CFormula::DetachGraph() {
    ClearSources();
    for (CFormula* d : m_dependents) {
        auto& s = d->m_sources;
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
    }
    m_dependents.clear();
}

// Switching recalculation back on sends a held change as a whole-object change. Any cell detail
// given while it was off is not kept.
QSSTATUS CFormula::SetRecalcOn(int on) {
    m_recalcOn = on != 0;
    if (m_recalcOn && m_heldChange) {
        m_heldChange = false;
        PropagateChanges({this});
    }
    return qsk::kOk;
}

void CFormula::Changed() {
    if (!m_recalcOn) {
        m_heldChange = true;
        return;
    }
    PropagateChanges({this});
}

void CFormula::Changed(std::vector<std::uint32_t> cells) {
    if (!m_recalcOn) {
        m_heldChange = true;
        return;
    }
    std::vector<Change> what;
    what.push_back(Change::Cells(std::move(cells)));
    PropagateChanges({this}, std::move(what));
}

namespace {
// The changes of the walk in progress (walks may nest: an object's
// recalculation can change another object and start its own walk).
const std::unordered_map<const CFormula*, CFormula::Change>* gWalkChanges = nullptr;
}  // namespace

// Returns the change recorded for a source in the innermost walk. It is null outside a walk, or
// for a source the walk has not recorded.
const CFormula::Change* CFormula::SourceChange(const CFormula* source) {
    if (!gWalkChanges) return nullptr;
    auto it = gWalkChanges->find(source);
    return it == gWalkChanges->end() ? nullptr : &it->second;
}

// Each start gets a default Change, which the merge below treats as the whole object changed.
void CFormula::PropagateChanges(const std::vector<CFormula*>& changed) {
    PropagateChanges(changed, std::vector<Change>(changed.size()));
}

void CFormula::PropagateLayoutChange(const std::vector<CFormula*>& changed) {
    PropagateChanges(changed, std::vector<Change>(changed.size()), true);
}

void CFormula::PropagateChanges(const std::vector<CFormula*>& changed, std::vector<Change> what) {
    PropagateChanges(changed, std::move(what), false);
}

// Example: A feeds B and C, and B feeds C. From A the walk finishes C, then B, then A, and
// reversing gives A, B, C.
void CFormula::PropagateChanges(const std::vector<CFormula*>& changed, std::vector<Change> what, bool whole) {
    // Post-order walk over dependents gives a reverse topological order; each
    // object is recalculated once even when reached along several paths. A
    // cycle (which the formula checker refuses) is cut where it closes.
    std::vector<CFormula*> order;
    std::unordered_map<CFormula*, int> state;  // 1 on the stack, 2 done
    std::vector<std::pair<CFormula*, size_t>> stack;
    for (CFormula* start : changed) {
        if (!start || state[start]) continue;
        stack.emplace_back(start, 0);
        state[start] = 1;
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            if (next < node->m_dependents.size()) {
                CFormula* d = node->m_dependents[next++];
                // A dependent already on the stack (a cycle) or already done is not entered again.
                if (!state[d]) {
                    state[d] = 1;
                    stack.emplace_back(d, 0);
                }
            } else {
                state[node] = 2;
                order.push_back(node);
                stack.pop_back();
            }
        }
    }
    std::unordered_map<const CFormula*, Change> changes;
    // A start listed twice has its cell lists joined, {1} and {2} giving {1,2}. If either entry is
    // whole, the result is whole.
    for (std::size_t i = 0; i < changed.size(); ++i) {
        if (!changed[i]) continue;
        Change w = i < what.size() ? std::move(what[i]) : Change{};
        auto [at, inserted] = changes.try_emplace(changed[i]);
        if (inserted) {
            at->second = std::move(w);
        } else if (w.all || at->second.all) {
            at->second = Change{};
        } else {
            at->second.cells.insert(at->second.cells.end(), w.cells.begin(), w.cells.end());
        }
    }
    // The outer walk's map is saved and restored on every exit, including an exception, so nested
    // walks each see their own changes.
    const auto* outer = gWalkChanges;
    gWalkChanges = &changes;
    struct Restore {
        const std::unordered_map<const CFormula*, Change>* outer;
        ~Restore() { gWalkChanges = outer; }
    } restore{outer};
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        CFormula* node = *it;
        // A waiting interface keeps its busy figure turning between objects.
        KernelPulse();
        // A layout change recalculates every node, starts included, and records each as wholly
        // changed.
        if (whole) {
            // Starts too: in a project every object is a start, and a method
            // or an exhibit must take the new shape as much as what reads it.
            node->Recalculate();
            changes[node] = Change{};
            continue;
        }
        // In a normal walk a start is not recalculated; its change is the one given.
        if (changes.count(node)) continue;  // a start
        // A node is recomputed only if a source shows some change. Otherwise it records None, so a
        // reader of it alone is skipped as well: if B reports None, C, which reads only B, is not
        // recalculated.
        bool reached = false;
        for (const CFormula* s : node->m_sources) {
            auto c = changes.find(s);
            if (c != changes.end() && c->second.Any()) {
                reached = true;
                break;
            }
        }
        // Nothing it reads changed (what it was reached through changed nothing).
        changes.emplace(node, reached ? node->RecalculateChanges() : Change::None());
    }
}

// Field order is i32 display type, u16 decimals, footnote string, then a flag byte (1 initialised,
// 2 read-only, 4 fixed). Read must take them in the same order.
void CFormula::Write(KernelWriter& w) const {
    w.I32(m_displayType);
    w.U16(static_cast<std::uint16_t>(m_decimals));
    w.Str(m_footnote);
    w.U8(static_cast<std::uint8_t>((m_initialized ? 1 : 0) | (m_readOnly ? 2 : 0) | (m_fixed ? 4 : 0)));
}

// The version is not used at this level.
void CFormula::Read(KernelReader& r, int /*version*/) {
    m_displayType = r.I32();
    m_decimals = static_cast<short>(r.U16());
    m_footnote = r.Str();
    const std::uint8_t f = r.U8();
    m_initialized = f & 1;
    m_readOnly = f & 2;
    m_fixed = f & 4;
}

// The byte block is written with its length in front. On loading, a reader failure after Read
// throws, although the fields read before the failure have already been assigned.
void CFormula::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        KernelWriter w;
        Write(w);
        ar.WriteCount(w.Bytes().size());
        ar.Write(w.Bytes().data(), w.Bytes().size());
    } else {
        const std::size_t n = ar.ReadCount(1);
        std::vector<std::uint8_t> bytes(n);
        ar.ReadExact(bytes.data(), n);
        KernelReader r(bytes);
        Read(r, 0);
        if (r.Failed()) throw CArchiveException(CArchiveException::badSchema, "damaged kernel object");
    }
}
