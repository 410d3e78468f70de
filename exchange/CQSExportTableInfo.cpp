#include "CQSExportTableInfo.h"

#include <QFile>

#include <cstring>

#include "CArchive.h"
#include "CAtomicFile.h"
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
    CObArray array;
    try {
        array.Serialize(ar);
    } catch (...) {
        // The elements read before the failure belong to no one else.
        for (CObject* o : array) delete o;
        throw;
    }
    ExportSelection loaded;
    bool foreign = false;
    for (CObject* o : array) {
        auto* info = dynamic_cast<CQSExportTableInfo*>(o);
        if (info == nullptr) {
            foreign = true;
            delete o;
            continue;
        }
        loaded.emplace_back(info);
    }
    if (foreign) throw CArchiveException(CArchiveException::badClass, "CQSExportTableInfo");
    selection = std::move(loaded);
}

bool ReadExportSelectionFile(const QString& path, ExportSelection& selection, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) throw CFileException(CFileException::genericException, 0, path.toStdString(), "read");
    LoadExportSelection(std::vector<std::uint8_t>(data.begin(), data.end()), selection);
    return true;
}

bool WriteExportSelectionFile(const QString& path, const ExportSelection& selection, QString* error) {
    const std::vector<std::uint8_t> bytes = StoreExportSelection(selection);
    CAtomicFile file;
    int osError = 0;
    if (!file.Open(QFile::encodeName(path).toStdString(), CFile::modeCreate | CFile::modeWrite, &osError)) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(osError));
        return false;
    }
    file.Write(bytes.data(), bytes.size());
    file.Commit();
    return true;
}

}  // namespace qs::exchange
