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
    // The progress callback stopped the run; no workbook was written.
    bool cancelled = false;
};

// Told before each table: tables done, tables in all, the next one's name;
// false stops the export.
using TableProgress = std::function<bool(int done, int total, const QString& table)>;

// What a person's export adds to a script's: the print fields of the
// header and footer expanded as printing expands them ("&[File Date]"
// given, its value or the text unchanged when the field is unknown), and
// the exporter's messages shown (the header that is too long, the reason a
// write failed). Unset: the exporter's own fields, messages only collected.
struct WorkbookExportHooks {
    std::function<QString(const QString& field)> expandField;
    std::function<void(const QString& text, unsigned type)> showMessage;
    // The main window shows: a block name the book refuses is shown too.
    bool mainWindowVisible = false;
};

// options: the bits of CTableExporter::Option (1 calendar, 2 cell notes,
// 4 cumulative, 8 incremental, 16 both).
WorkbookExportResult ExportTablesToWorkbook(CProject& project, const QString& path, int options,
                                            const ExportSelection& selection,
                                            const std::function<void(const QString&)>& statusWriter = {},
                                            const TableProgress& progress = {},
                                            const WorkbookExportHooks& hooks = {});

// The workbook path of a project file: the path up to its last "." and
// ".xlsx" (a name as long as the folder takes cut between characters so the
// workbook's fits); empty when the path is empty or has no extension.
QString WorkbookPathFor(const QString& projectPath);

}  // namespace qs::exchange
