// The database side of a factor library. It sits with the database
// interfaces (CKDVVantor.h) rather than with the library itself, which
// knows files only.
#include "CFSLib.h"
#include "CKDVVantor.h"

long CFSLib::InitProjectWithDBManager(IKDVDatabaseManager* manager) {
    if (manager == nullptr || manager->GetDevFactLibrary() == nullptr) return -1;
    m_dbManager = manager;
    return 0;
}

bool CFSLib::GetDFLfromDB(const std::string& name) {
    CKDVDevFactLibrary* store = m_dbManager ? m_dbManager->GetDevFactLibrary() : nullptr;
    long id = -1;
    if (store == nullptr || !store->FindLibrary(name, id)) return false;
    m_name = name;
    m_id = id;
    return true;
}

bool CFSLib::GetDFLIdUsingDFLName(long& id, const std::string& name) const {
    CKDVDevFactLibrary* store = m_dbManager ? m_dbManager->GetDevFactLibrary() : nullptr;
    return store != nullptr && !name.empty() && store->FindLibrary(name, id);
}

bool CFSLib::GetDFLNameUsingDFLId(long id, std::string& name) const {
    CKDVDevFactLibrary* store = m_dbManager ? m_dbManager->GetDevFactLibrary() : nullptr;
    return store != nullptr && id > 0 && store->LibraryName(id, name);
}

bool CFSLib::LoadFactorSetsFromDB(long id) {
    CKDVDevFactLibrary* store = m_dbManager ? m_dbManager->GetDevFactLibrary() : nullptr;
    std::vector<std::uint8_t> bytes;
    if (store == nullptr || !store->LoadLibraryBytes(id, bytes)) return false;
    const std::string name = m_name;
    const std::string description = m_description;
    if (FromBytes(bytes) != qsk::kOk) return false;
    m_id = id;
    if (!name.empty()) m_name = name;
    if (m_description.empty()) m_description = description;
    return true;
}

QSSTATUS CFSLib::RemoveFactorSetSpecial(const std::string& setName, const std::string& libraryName) {
    if (Find(setName) == m_sets.end()) return qsk::kUnknownId;
    // A stored library loses the set's record at once: the set is gone for
    // every user, whether or not the library is saved again.
    CKDVDevFactLibrary* store = m_dbManager ? m_dbManager->GetDevFactLibrary() : nullptr;
    if (store != nullptr && m_id > 0 && !store->DeleteFactorSet(m_id, setName)) return qsk::kFail;
    return RemoveFactorSet(setName, libraryName);
}
