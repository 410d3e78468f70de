#pragma once
// One table of an Excel export selection: the object id with the chosen
// layer in its layer field (0: every layer; the pseudo ids 99000001 and
// 99000002 stand for all input arrays and all exhibits) and the table's name
// as the table page listed it, so that a selection saved from one project
// can find its tables by name in another.
//
// A selection is stored as an export selection file (".etl"): the
// framework's object array of these objects (count, then one object
// reference each, the class named "CQSExportTableInfo" with schema 1), each
// object its 32-bit id and its name as a counted string.
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "CObject.h"
#include "KernelTypes.h"

class CQSExportTableInfo : public CObject {
    DECLARE_SERIAL(CQSExportTableInfo)

public:
    CQSExportTableInfo() = default;
    CQSExportTableInfo(QSID id, const QString& name) : m_lID(id), m_strName(name) {}

    void Serialize(CArchive& ar) override;

    QSID m_lID = 0;
    QString m_strName;
};

using ExportSelection = std::vector<std::unique_ptr<CQSExportTableInfo>>;

namespace qs::exchange {

// The bytes of a selection file for the selection, in list order.
std::vector<std::uint8_t> StoreExportSelection(const ExportSelection& selection);
// Reads a selection file's bytes; throws CException (CArchiveException for a
// damaged file, an unknown class or another schema) and then leaves
// selection empty. An empty file gives an empty selection.
void LoadExportSelection(const std::vector<std::uint8_t>& bytes, ExportSelection& selection);

// The same on a file, as the table page's Open and Save As do: false when
// the file cannot be opened or created, or is not a regular file (error says
// so); damaged contents and write errors throw CException as above. An empty
// file leaves the selection as it was. Saving replaces the file whole, so a
// failed save keeps the old file; *error then names the file and the cause.
bool ReadExportSelectionFile(const QString& path, ExportSelection& selection, QString* error = nullptr);
bool WriteExportSelectionFile(const QString& path, const ExportSelection& selection, QString* error = nullptr);

}  // namespace qs::exchange
