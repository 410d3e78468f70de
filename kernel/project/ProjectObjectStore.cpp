/*
 * Keeps a project's objects in a map keyed by base id, where each entry has one instance slot per
 * layer plus slot 0. Unlayered entries are read from slot 0, and layered ones from slots
 * 1..kLayerCount, so lookups accept an id of any layer. Install stamps each instance with its
 * layered id and owner. Erase and Clear drop layer relations between data objects before
 * destroying them. RelateLayers ties complete five-layer data objects into the relations chosen by
 * calc1 and calc2. ApplyShapes brings every data object to the project's structure.
 */
#include "ProjectObjectStore.h"

#include "CDataObject.h"
#include "KernelGlobals.h"
#include "KernelIds.h"
#include "ProjectPeriods.h"

// Returns the first non-null slot in slot order, starting from slot 0, or null if every slot is
// empty.
CFormula* ProjectObjectEntry::First() const {
    for (const auto& i : inst)
        if (i) return i.get();
    return nullptr;
}

ProjectObjectStore::~ProjectObjectStore() { Clear(); }

QSID ProjectObjectStore::BaseOf(QSID id) {
    // Ids at or above kGraphFlag only lose their layer field; other ids go through
    // GetLayerNeutralID. Either way, every layer of one object finds the same entry.
    if (id >= kGraphFlag) {
        QSID g = id;
        SetIDLayer(g, 0);
        return g;
    }
    return GetLayerNeutralID(id);
}

ProjectObjectEntry* ProjectObjectStore::Find(QSID id) {
    auto it = m_entries.find(BaseOf(id));
    return it == m_entries.end() ? nullptr : &it->second;
}

const ProjectObjectEntry* ProjectObjectStore::Find(QSID id) const {
    auto it = m_entries.find(BaseOf(id));
    return it == m_entries.end() ? nullptr : &it->second;
}

CFormula* ProjectObjectStore::FindObject(QSID id, unsigned short layer) const {
    const ProjectObjectEntry* e = Find(id);
    if (!e) return nullptr;
    // For an unlayered entry the layer argument is ignored.
    if (!e->layered) return e->inst[0].get();
    // A layer argument of 0 falls back to the layer carried in id. If that is also 0 or above
    // kLayerCount, the result is null.
    if (layer == 0) layer = GetIDLayer(id);
    if (layer < 1 || layer > kLayerCount) return nullptr;
    return e->inst[layer].get();
}

void ProjectObjectStore::Install(ProjectObjectEntry&& entry, CProject* owner) {
    const QSID base = entry.baseId;
    for (unsigned short l = 0; l <= kLayerCount; ++l) {
        CFormula* f = entry.inst[l].get();
        if (!f) continue;
        QSID id = base;
        // Each instance of a layered entry gets the base id with its own slot as layer; every
        // instance of an unlayered entry gets layer 0.
        SetIDLayer(id, entry.layered ? l : 0);
        f->SetIDNum(id);
        f->SetProject(owner);
    }
    // An entry already stored at base is replaced.
    m_entries[base] = std::move(entry);
}

void ProjectObjectStore::DropLayerLinks(ProjectObjectEntry& entry) {
    // Layer relations are cleared while all the siblings still exist, before the entry holding
    // them is destroyed.
    for (auto& inst : entry.inst)
        if (auto* d = dynamic_cast<CDataObject*>(inst.get())) d->ClearLayerRelation();
}

void ProjectObjectStore::Erase(QSID base) {
    auto it = m_entries.find(base);
    if (it != m_entries.end()) Erase(it);
}

ProjectObjectStore::Entries::iterator ProjectObjectStore::Erase(Entries::iterator it) {
    DropLayerLinks(it->second);
    return m_entries.erase(it);
}

void ProjectObjectStore::Clear() {
    for (auto& [id, e] : m_entries) DropLayerLinks(e);
    m_entries.clear();
}

// Matched entries are moved out as they are, keeping their instances, ids and layer relations;
// erase returns the next iterator, so the walk continues safely.
ProjectObjectStore::Entries ProjectObjectStore::TakeIf(const std::function<bool(const ProjectObjectEntry&)>& match) {
    Entries out;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (match(it->second)) {
            out.emplace(it->first, std::move(it->second));
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

void ProjectObjectStore::ApplyShapes(const QSStructure& s, const std::vector<std::uint16_t>& staircase) {
    for (auto& [id, e] : m_entries)
        for (auto& inst : e.inst) {
            // KernelPulse runs once per slot, including empty slots.
            KernelPulse();
            auto* d = dynamic_cast<CDataObject*>(inst.get());
            if (!d) continue;
            std::uint16_t rows = 0, cols = 0;
            d->GetMaxRowsCols(rows, cols);
            switch (d->GetVectorType()) {
            case CDataObject::VT_TRIANGLE:
                // A triangle is reshaped only when its size or its row lengths differ from the
                // structure.
                if (rows != s.numExp || cols != s.numDev || d->GetRowLengths() != staircase)
                    d->SetShape(s.numExp, s.numDev, CDataObject::VT_TRIANGLE, staircase);
                break;
            case CDataObject::VT_COLUMN:
                if (rows != s.numExp || cols != 1) d->SetShape(s.numExp, 1, CDataObject::VT_COLUMN);
                break;
            case CDataObject::VT_ROW:
                if (rows != 1 || cols != s.numDev) d->SetShape(1, s.numDev, CDataObject::VT_ROW);
                break;
            }
            // The interval is set on every data object, even when its shape was already right.
            d->SetInterval(s.devLength);
        }
}

void ProjectObjectStore::RelateLayers(LAYERNAMES calc1, LAYERNAMES calc2, QSID only) {
    for (auto& [id, entry] : m_entries) {
        if (!entry.layered || (only && id != only)) continue;
        // Clang 14 cannot capture a structured binding in a lambda: a plain reference it can.
        ProjectObjectEntry& e = entry;
        // Returns null for an empty slot or for an instance that is not a data object.
        auto inst = [&e](unsigned short l) { return dynamic_cast<CDataObject*>(e.inst[l].get()); };
        // Only a data object present in all five layers takes part; one
        // being assembled layer by layer (AddObjectToMap) joins once complete.
        bool complete = true;
        for (unsigned short l = 1; l <= kLayerCount; ++l) complete = complete && inst(l);
        if (!complete) continue;
        // Old relations are cleared first, so switching calc1 or calc2 leaves no stale relation
        // behind.
        for (unsigned short l = 1; l <= kLayerCount; ++l) inst(l)->ClearLayerRelation();
        switch (calc1) {
        // The layer named by calc1 takes the other two layers of its group; the sign is +1 when
        // that layer is GROSS and -1 otherwise. Any other calc1 value sets nothing.
        case GROSS: inst(GROSS)->SetLayerRelation(inst(NET), inst(CEDED), +1); break;
        case NET: inst(NET)->SetLayerRelation(inst(GROSS), inst(CEDED), -1); break;
        case CEDED: inst(CEDED)->SetLayerRelation(inst(GROSS), inst(NET), -1); break;
        default: break;
        }
        switch (calc2) {
        case GROSS: inst(GROSS)->SetLayerRelation(inst(DIRECT), inst(ASSUMED), +1); break;
        case DIRECT: inst(DIRECT)->SetLayerRelation(inst(GROSS), inst(ASSUMED), -1); break;
        case ASSUMED: inst(ASSUMED)->SetLayerRelation(inst(GROSS), inst(DIRECT), -1); break;
        default: break;
        }
    }
}

// Collects the present instances of layered entries whose layer is neither calc1 nor calc2,
// optionally for base id only. For example, with calc1 NET and calc2 DIRECT, the GROSS, CEDED and
// ASSUMED instances are returned.
std::vector<CFormula*> ProjectObjectStore::EnteredInstances(LAYERNAMES calc1, LAYERNAMES calc2, QSID only) const {
    std::vector<CFormula*> entered;
    for (const auto& [id, e] : m_entries) {
        if (!e.layered || (only && id != only)) continue;
        for (unsigned short l = 1; l <= kLayerCount; ++l)
            if (e.inst[l] && l != calc1 && l != calc2) entered.push_back(e.inst[l].get());
    }
    return entered;
}

// Visits entries in base-id order and slots from 0 upward, passing the base id and slot number.
void ProjectObjectStore::ForEachInstance(const std::function<void(QSID, unsigned short, CFormula*)>& fn) const {
    for (const auto& [id, e] : m_entries)
        for (unsigned short l = 0; l <= kLayerCount; ++l)
            if (e.inst[l]) fn(id, l, e.inst[l].get());
}
