/*
 * Turns a stored export selection into the ordered list of table ids, each with its layer, that
 * this project holds data for, and trims the header and footer texts. ExpandSelection reads each
 * entry, spreads layer 0 over every layer, and resolves pseudo entries to all input arrays or all
 * exhibits. It looks up name-matched kinds in this project and adds each method's linked tables
 * after it. SetTableIDs must run first, and its selection must outlive the expansion.
 */
#include "CTableExporter.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <unordered_set>

#include "CProject.h"
#include "KernelIds.h"

namespace {

// Pseudo entries are recognised by object type 0, this instance and one of the two indexes below.
constexpr int kPseudoInstance = 99;
constexpr int kPseudoAllArrays = 1;
constexpr int kPseudoAllExhibits = 2;

// Only trailing whitespace goes; leading spaces stay.
QString TrimRight(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text[n - 1].isSpace()) --n;
    return text.left(n);
}

// A method (data type 2, object kind 3 or 4) brings its linked tables into the export right after
// itself.
bool IsMethod(QSID id) {
    const int kind = GetIDDOType(id);
    return GetIDDataType(id) == 2 && (kind == 3 || kind == 4);
}

// Entries of these kinds are found by name in the project exported, so a
// selection saved from one project serves another.
bool MatchedByName(QSID id) {
    const int kind = GetIDDOType(id);
    return kind == 2 || kind == 4 || kind == 6;
}

QSID WithLayer(QSID id, unsigned short layer) {
    SetIDLayer(id, layer);
    return id;
}

}  // namespace

// Only the pointer is kept, and the count is taken now, so entries appended later are not
// expanded.
void CTableExporter::SetTableIDs(const ExportSelection& selection) {
    m_pSelection = &selection;
    m_nSelected = selection.size();
}

void CTableExporter::SetHeaderTexts(const QString& left, const QString& centre, const QString& right) {
    m_strHeader[0] = TrimRight(left);
    m_strHeader[1] = TrimRight(centre);
    m_strHeader[2] = TrimRight(right);
}

void CTableExporter::SetFooterTexts(const QString& left, const QString& centre, const QString& right) {
    m_strFooter[0] = TrimRight(left);
    m_strFooter[1] = TrimRight(centre);
    m_strFooter[2] = TrimRight(right);
}

bool CTableExporter::ExpandSelection() {
    m_expanded.clear();
    if (m_pProject == nullptr || m_pSelection == nullptr) return false;
    std::vector<QSID> work;
    // The min guards against a selection that shrank after SetTableIDs.
    const std::size_t count = std::min(m_nSelected, m_pSelection->size());
    for (std::size_t i = 0; i < count; ++i) {
        const CQSExportTableInfo* entry = (*m_pSelection)[i].get();
        if (entry == nullptr) continue;
        QSID id = entry->m_lID;
        // The layer field carries the chosen layer; the plain id (layer 0) is what the lookups
        // use.
        const unsigned short layer = GetIDLayer(id);
        SetIDLayer(id, 0);
        if (layer == 0) {
            for (unsigned short l = 1; l <= kLayerCount; ++l) ExpandOne(*entry, id, l, work);
        } else {
            ExpandOne(*entry, id, layer, work);
        }
    }
    // A table selected twice, or reached through a method and on its own,
    // is written once, where it first came.
    std::unordered_set<QSID> seen;
    // The first occurrence keeps its place; later repeats are dropped.
    for (QSID id : work)
        if (seen.insert(id).second) m_expanded.push_back(id);
    return !m_expanded.empty();
}

void CTableExporter::ExpandOne(const CQSExportTableInfo& entry, QSID id, unsigned short layer,
                               std::vector<QSID>& work) const {
    if (GetIDDOType(id) == 0 && GetIDInstance(id) == kPseudoInstance) {
        if (GetIDIndex(id) == kPseudoAllArrays) AddAllArrays(layer, work);
        else if (GetIDIndex(id) == kPseudoAllExhibits) AddAllExhibits(layer, work);
        return;
    }
    if (MatchedByName(id)) {
        QSID found = 0;
        // A nonzero status means no table of that name here, so the entry adds nothing for this
        // layer; with layer 0 the lookup repeats per layer.
        if (m_pProject->GetPrintIDFromName(entry.m_strName.toStdString(), found, id) != 0) return;
        id = found;
        SetIDLayer(id, 0);
    }
    if (!m_pProject->IDHasData(id, layer)) return;
    work.push_back(WithLayer(id, layer));
    if (!IsMethod(id)) return;
    QSIDArray links;
    // If the links cannot be read, the method itself stays without its tables.
    if (m_pProject->GetIDLinks(id, links) != 0) return;
    for (QSID link : links) {
        SetIDLayer(link, 0);
        if (m_pProject->IDHasData(link, layer)) work.push_back(WithLayer(link, layer));
    }
}

void CTableExporter::AddAllArrays(unsigned short layer, std::vector<QSID>& work) const {
    std::array<std::map<QSID, std::string>, 5> maps;
    if (m_pProject->GetProjStructDataInfo(layer, maps, false) != 0) return;
    // std::map::insert keeps maps[0]'s entry on a shared id, and the result is visited in id
    // order.
    std::map<QSID, std::string> merged = maps[0];
    merged.insert(maps[1].begin(), maps[1].end());
    for (const auto& [id, name] : merged) {
        const int index = GetIDIndex(id);
        // Method variables and selected ultimates are not input tables of
        // their own.
        if (GetIDDOType(id) == 1 && GetIDDataType(id) == 0 && (index > 103 || (index >= 23 && index <= 29))) continue;
        work.push_back(WithLayer(id, layer));
    }
}

void CTableExporter::AddAllExhibits(unsigned short layer, std::vector<QSID>& work) const {
    QSID id = 0;
    std::string name;
    const int category = qsk::kCatExhibit;
    // Walks the exhibit category until GetFirst or GetNext returns a nonzero status.
    for (QSSTATUS st = m_pProject->GetFirst(category, id, name); st == 0; st = m_pProject->GetNext(category, id, name)) {
        SetIDLayer(id, 0);
        if (m_pProject->IDHasData(id, layer)) work.push_back(WithLayer(id, layer));
    }
}
