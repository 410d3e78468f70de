/*
 * Turns one object of a project, all its layers included, into a checked byte stream and back.
 * SaveObjectDefinition writes a body inside a frame of marker, version and body checksum. The body
 * holds the base id, subgroup, layered flag, names and a layer mask, then a tag and blob for each
 * masked layer. Read undoes the frame and the body and builds a Definition. The other three public
 * functions go through Read, so all of them refuse the same bytes.
 */
#include "ObjectDefinition.h"

#include <array>
#include <set>

#include "CDataObject.h"
#include "CExhibit.h"
#include "CGraph.h"
#include "KernelIds.h"
#include "CMethod.h"
#include "CScalar.h"
#include "KernelStream.h"

namespace {

constexpr char kMagic[4] = {'Q', 'S', 'U', 'D'};
constexpr std::uint32_t kVersion = 1;

struct Definition {
    QSID base = 0;
    QSID subgroup = 0;
    bool layered = false;
    std::array<std::unique_ptr<CFormula>, kLayerCount + 1> inst;
};

// Tags 0 to 2 are built here; any other tag goes to CFormula::CreateFromTag, and a null result
// from it makes Read refuse the bytes.
std::unique_ptr<CFormula> MakeObject(int tag) {
    switch (tag) {
    case 0: return std::make_unique<CFormula>();
    case 1: return std::make_unique<CDataObject>();
    case 2: return std::make_unique<CScalar>();
    default: return CFormula::CreateFromTag(tag);
    }
}

// What an object is to the rest of the project comes from its id's kind:
// a class that cannot live under the id is refused.
bool ClassFitsID(const CFormula& obj, QSID id) {
    const int kind = GetIDDOType(id);
    if (dynamic_cast<const CGraph*>(&obj)) return false;
    if (dynamic_cast<const CMethod*>(&obj) || dynamic_cast<const CExhibit*>(&obj)) return kind == 3 || kind == 4;
    if (dynamic_cast<const CDataObject*>(&obj)) return kind == 1 || kind == 2;
    if (dynamic_cast<const CScalar*>(&obj)) return kind == 5 || kind == 6;
    return true;
}

bool Read(const std::vector<std::uint8_t>& bytes, Definition& d) {
    KernelReader frame(bytes);
    char magic[4] = {};
    for (char& c : magic) c = static_cast<char>(frame.U8());
    const std::uint32_t version = frame.U32();
    const std::vector<std::uint8_t> body = frame.Blob();
    const std::uint32_t sum = frame.U32();
    // The frame must end right after the checksum, and the checksum must match the body as read;
    // trailing or altered bytes are refused before the body is parsed.
    if (frame.Failed() || frame.Left() != 0 || std::string(magic, 4) != std::string(kMagic, 4) || version != kVersion ||
        sum != KernelChecksum(body.data(), body.size()))
        return false;
    KernelReader r(body);
    d.base = r.I32();
    d.subgroup = r.I32();
    d.layered = r.U8() != 0;
    const std::string longName = r.Str(), shortName = r.Str();
    const std::uint8_t mask = r.U8();
    if (r.Failed() || d.base == 0 || GetIDLayer(d.base) != 0) return false;
    // Unlayered means the mask is exactly 1 (layer 0 alone); layered means at least one bit and
    // never bit 0. For example, layers 1 and 3 give mask 0b1010 = 10, which passes only when the
    // layered flag is set.
    if (d.layered ? (mask & 1) != 0 || mask == 0 : mask != 1) return false;
    CFormula* first = nullptr;
    for (unsigned short l = 0; l <= kLayerCount; ++l) {
        if (!(mask & (1u << l))) continue;
        const int tag = r.I32();
        const std::vector<std::uint8_t> blob = r.Blob();
        if (r.Failed()) return false;
        std::unique_ptr<CFormula> obj = MakeObject(tag);
        if (!obj) return false;
        KernelReader orr(blob);
        obj->Read(orr, static_cast<int>(CProject::kStorageGeneration));
        if (orr.Failed() || !ClassFitsID(*obj, d.base)) return false;
        // Names are stored once: the lowest layer read takes them (an empty long name becomes
        // "?"), and every later layer shares them.
        if (first) obj->ShareNamesWith(*first);
        else {
            obj->SetIDLongName(longName.empty() ? std::string("?") : longName);
            obj->SetIDShortName(shortName);
            first = obj.get();
        }
        QSID id = d.base;
        SetIDLayer(id, d.layered ? l : 0);
        obj->SetIDNum(id);
        d.inst[l] = std::move(obj);
    }
    return r.Left() == 0 && first != nullptr;
}

}  // namespace

std::vector<std::uint8_t> SaveObjectDefinition(const CProject& project, QSID id) {
    // The graph part is dropped and the layer cleared below, so any layer of the object yields the
    // same definition; graph ids and ids of kind 8 yield none.
    QSID base = DelGraphIDOf(id);
    if (IsGraphID(id) || GetIDDOType(base) == 8) return {};
    SetIDLayer(base, 0);
    std::array<const CFormula*, kLayerCount + 1> inst{};
    const CFormula* first = nullptr;
    for (unsigned short l = 0; l <= kLayerCount; ++l) {
        inst[l] = project.FindObject(base, l);
        if (inst[l] && !first) first = inst[l];
    }
    if (first == nullptr || dynamic_cast<const CGraph*>(first)) return {};
    // An object lives either unlayered (layer 0 alone) or in its layers.
    const bool layered = inst[0] == nullptr;
    KernelWriter w;
    w.I32(base);
    w.I32(project.GetSubgroupFromID(base));
    w.U8(layered ? 1 : 0);
    w.Str(first->GetIDLongName());
    w.Str(first->GetIDShortName());
    std::uint8_t mask = 0;
    // Unlayered, the loop sees layer 0 alone and the mask is 1; layered, it sees layers 1 and up,
    // so the mask is always one that Read accepts.
    for (unsigned short l = layered ? 1 : 0; l <= (layered ? kLayerCount : 0); ++l)
        if (inst[l]) mask = static_cast<std::uint8_t>(mask | (1u << l));
    w.U8(mask);
    for (unsigned short l = 0; l <= kLayerCount; ++l) {
        if (!(mask & (1u << l))) continue;
        // A copy is written so that a data object's cells can be cleared without touching the
        // project's own object.
        std::unique_ptr<CFormula> copy = inst[l]->Clone();
        if (auto* d = dynamic_cast<CDataObject*>(copy.get())) d->ClearCells();
        w.I32(copy->GetStorageTag());
        const std::size_t at = w.BeginBlob();
        copy->Write(w);
        w.EndBlob(at);
    }
    KernelWriter out;
    out.Raw(kMagic, 4);
    out.U32(kVersion);
    out.Blob(w.Bytes());
    out.U32(KernelChecksum(w.Bytes().data(), w.Bytes().size()));
    return std::move(out.Bytes());
}

QSID ObjectDefinitionID(const std::vector<std::uint8_t>& bytes) {
    Definition d;
    return Read(bytes, d) ? d.base : 0;
}

QSSTATUS AddObjectFromDefinition(CProject& project, const std::vector<std::uint8_t>& bytes) {
    Definition d;
    if (!Read(bytes, d)) return qsk::kFail;
    const QSID base = d.base;
    // Any existing layer of the id refuses the add before anything changes.
    for (unsigned short l = 0; l <= kLayerCount; ++l)
        if (project.FindObject(base, l) != nullptr) return qsk::kNameTaken;
    const CFormula* first = nullptr;
    for (const auto& inst : d.inst)
        if (inst) { first = inst.get(); break; }
    const int category = int(GetCategoryOfID(base));
    if (!project.IsNameUnique(first->GetIDLongName(), category, 0) ||
        (!first->GetIDShortName().empty() && !project.IsNameUnique(first->GetIDShortName(), category, 0)))
        return qsk::kNameTaken;
    bool added = false;
    for (unsigned short l = 0; l <= kLayerCount; ++l) {
        if (!d.inst[l]) continue;
        QSID id = base;
        SetIDLayer(id, d.layered ? l : 0);
        CFormula* object = d.inst[l].release();
        // On a failed insert this object is deleted, and the layers already added are removed
        // through the base id, so the project is left as before.
        if (project.AddObjectToMap(id, object, 0) != qsk::kOk) {
            delete object;
            if (added) project.DeleteObject(base);
            return qsk::kFail;
        }
        added = true;
    }
    // The stored subgroup is applied only when the project allows the move; otherwise the object
    // stays where adding put it.
    if (project.GetSubgroupFromID(base) != d.subgroup && project.CanMoveIDToSubgroup(base, d.subgroup))
        project.MoveIDToSubGroup(base, d.subgroup);
    // Bound to the project's objects at once, as a loaded object would be.
    std::set<CFormula*> bound;
    // AfterLoad runs once for each distinct object, even when several layers lead to the same one.
    for (unsigned short l = 0; l <= kLayerCount; ++l)
        if (CFormula* f = project.FindObject(base, l); f && bound.insert(f).second) f->AfterLoad();
    return qsk::kOk;
}

std::unique_ptr<CFormula> ObjectFromDefinition(const std::vector<std::uint8_t>& bytes) {
    Definition d;
    if (!Read(bytes, d)) return nullptr;
    // A layered definition yields its layer 1, which is null when that layer was not stored; an
    // unlayered one yields layer 0.
    return std::move(d.layered ? d.inst[1] : d.inst[0]);
}
