#pragma once
// Exporting tables of one project to an Excel workbook without a person:
// the entry point for scripts and for the Excel export command. The header
// and footer texts are the project's page setup's; the status lines the
// exporter writes are collected (and passed on when a writer is given), and
// nothing asks the user anything.
#include <QString>
#include <QStringList>

#include <functional>

#include "CQSExportTableInfo.h"

class CProject;

namespace qs::exchange {

struct WorkbookExportResult {
    bool ok = false;
    // Why the export failed: the status lines of the run, trimmed; empty
    // on success.
    QString reason;
    // The workbook written (".xls" paths become ".xlsx").
    QString path;
    QStringList statusLines;
};

// options: the bits of CTableExporter::Option (1 calendar, 2 cell notes,
// 4 cumulative, 8 incremental, 16 both).
WorkbookExportResult ExportTablesToWorkbook(CProject& project, const QString& path, int options,
                                            const ExportSelection& selection,
                                            const std::function<void(const QString&)>& statusWriter = {});

// The workbook path of a project file: the path up to its last "." and
// ".xlsx"; empty when the path is empty or has no extension.
QString WorkbookPathFor(const QString& projectPath);

}  // namespace qs::exchange
