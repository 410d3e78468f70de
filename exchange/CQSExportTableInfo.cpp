#include "CQSExportTableInfo.h"

#include <QFile>

#include <algorithm>
#include <cstring>

#include "CArchive.h"
#include "CFile.h"
#include "FileReplacement.h"
#include "CObArray.h"

IMPLEMENT_SERIAL(CQSExportTableInfo, CObject, 1)

void CQSExportTableInfo::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(m_lID);
        ar << m_strName.toStdString();
        return;
    }
    std::int32_t id = 0;
    std::string name;
    ar >> id >> name;
    m_lID = id;
    m_strName = QString::fromStdString(name);
}

namespace qs::exchange {

std::vector<std::uint8_t> StoreExportSelection(const ExportSelection& selection) {
    std::vector<std::uint8_t> bytes;
    CObArray array;
    for (const auto& item : selection) array.Add(item.get());
    CArchive ar(bytes, CArchive::store);
    array.Serialize(ar);
    ar.Close();
    return bytes;
}

void LoadExportSelection(const std::vector<std::uint8_t>& bytes, ExportSelection& selection) {
    selection.clear();
    if (bytes.empty()) return;
    std::vector<std::uint8_t> copy = bytes;
    CArchive ar(copy, CArchive::load);
    const std::size_t mark = ar.GetLoadMark();
    CObArray array;
    array.Serialize(ar);  // a failed load deletes what it created
    // An element may be a reference back to an earlier one, the same object
    // again: the selection owns each table once, so such a file (which no
    // save writes) is refused like one naming a class other than a table.
    // What the load created goes with the archive's help, each object once.
    std::vector<CObject*> elements(array.begin(), array.end());
    std::vector<const CObject*> seen;
    const auto refuse = [&](CArchiveException::Cause cause, const char* detail) {
        ar.DeleteLoadedSince(elements, mark);
        throw CArchiveException(cause, detail);
    };
    for (CObject* o : elements) {
        if (dynamic_cast<CQSExportTableInfo*>(o) == nullptr) refuse(CArchiveException::badClass, "CQSExportTableInfo");
        if (std::find(seen.begin(), seen.end(), o) != seen.end())
            refuse(CArchiveException::badIndex, "a table listed twice");
        seen.push_back(o);
    }
    ExportSelection loaded;
    loaded.reserve(elements.size());
    for (CObject* o : elements) loaded.emplace_back(static_cast<CQSExportTableInfo*>(o));
    selection = std::move(loaded);
}

bool ReadExportSelectionFile(const QString& path, ExportSelection& selection, QString* error) {
    // A selection of a few hundred tables is a few kilobytes; a pipe named
    // like a selection file is refused, not waited on.
    constexpr std::uint64_t kLargestFile = 16u << 20;
    std::vector<std::uint8_t> bytes;
    int err = 0;
    if (!ReadRegularFile(QFile::encodeName(path).toStdString(), bytes, kLargestFile, &err)) {
        if (error) *error = QString::fromStdString(FileErrorText(err));
        return false;
    }
    // An empty file loads nothing and leaves the selection as it was.
    if (bytes.empty()) return true;
    LoadExportSelection(bytes, selection);
    return true;
}

bool WriteExportSelectionFile(const QString& path, const ExportSelection& selection, QString* error) {
    const std::vector<std::uint8_t> bytes = StoreExportSelection(selection);
    std::string why;
    if (qs::storage::ReplaceFile(QFile::encodeName(path).toStdString(), bytes.data(), bytes.size(), &why)) return true;
    if (error) *error = QFile::decodeName(QByteArray::fromStdString(why));
    return false;
}

}  // namespace qs::exchange
