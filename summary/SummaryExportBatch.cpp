/*
 * Runs one summary export list for a project without windows, and finds the export table's name in
 * the settings files. RunSummaryExportBatch prepares a CSummaryDataExporter on the shared run,
 * gives it a copy of the ids and exports. It then tells the status callback each log failure this
 * export added and how the export ended.
 */
#include "SummaryExportBatch.h"

#include <QDir>
#include <QFileInfo>

#include "CSummaryDataExporter.h"
#include "QsProfile.h"

namespace qs::summary {

namespace {
// The default is empty and the result trimmed, so a key that holds only blanks counts as absent.
QString ReadKey(const QString& file, const char* section, const char* key) {
    return QString::fromStdString(qs::profile::ReadString(file.toStdString(), section, key, "")).trimmed();
}
}  // namespace

int ReadSummaryTableName(const SummaryExportRun& run, QString& name) {
    // The first non-empty name wins; when none is found, name keeps the last empty read on every
    // return other than 0.
    for (const QString& folder : {run.userFolder, run.windowsFolder}) {
        name = ReadKey(QDir(folder).filePath(QStringLiteral("dbdata.ini")), "SUMMARY DATA", "Table Name");
        if (!name.isEmpty()) return 0;
    }
    const QString system =
        ReadKey(QDir(run.windowsFolder).filePath(QStringLiteral("qstoneee.ini")), "Settings", "System Directory");
    if (system.isEmpty()) return 1;
    const QString network = QDir(system).filePath(QStringLiteral("network.ini"));
    if (!QFileInfo::exists(network)) return 2;
    name = ReadKey(network, "SUMMARY DATA", "Table Name");
    return name.isEmpty() ? 3 : 0;
}

bool RunSummaryExportBatch(CProject* project, const std::vector<QSID>& ids, const QStringList& names,
                           const QString& exportName, int exportOption, SummaryExportRun& run,
                           const BatchReport& report) {
    const auto status = [&report](const QString& text) {
        if (report.writeStatus) report.writeStatus(text);
    };
    if (project == nullptr) {
        status(QStringLiteral(" Catastrophic error "));
        return false;
    }
    // The run's failure list is shared across exports, so its size before this one marks where
    // this export's entries begin.
    const qsizetype logFailuresBefore = run.logFailures.size();
    CSummaryDataExporter exporter(run);
    bool ok = exporter.Prepare(project, exportName, exportOption);
    if (ok) {
        // SetTables rebuilds its vector in place, so a copy keeps the caller's ids unchanged.
        std::vector<QSID> tables = ids;
        exporter.SetTables(tables, names);
        status(QStringLiteral("\r\nExporting %1...").arg(QString()));
        if (report.stepProgress) report.stepProgress();
        ok = exporter.Export();
    }
    // What the export's log could not take is told here instead.
    for (qsizetype i = logFailuresBefore; i < run.logFailures.size(); ++i)
        status(QStringLiteral("The export log could not be written. %1").arg(run.logFailures[i]));
    if (!ok) {
        status(QStringLiteral("Export not completed successfully. Please see the log file"));
        return false;
    }
    status(run.CancelRequested() ? QStringLiteral("Export Cancelled!") : QStringLiteral("Successfully exported."));
    return true;
}

}  // namespace qs::summary
