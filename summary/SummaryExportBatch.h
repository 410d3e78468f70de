#pragma once
// The batch run of one summary export list for one project, without
// windows: what the project document's RunSummaryExportBatch and the
// scripting server's summary data run. Its reports go to writeStatus (the
// status window), never to a message box.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "KernelTypes.h"
#include "SummaryExportRun.h"

class CProject;

namespace qs::summary {

struct BatchReport {
    std::function<void(const QString&)> writeStatus;  // a line of the status window
    std::function<void()> stepProgress;               // the main frame's progress step
};

// True when the export ran to its end (a cancel included: the status then
// says "Export Cancelled!"); false when it could not run or exported nothing.
bool RunSummaryExportBatch(CProject* project, const std::vector<QSID>& ids, const QStringList& names,
                           const QString& exportName, int exportOption, SummaryExportRun& run,
                           const BatchReport& report);

// The name of the summary export table: [SUMMARY DATA] "Table Name" of
// "dbdata.ini" in the user folder, else the Windows folder, else of
// "network.ini" in the "System Directory". 0 found; 1 no "System
// Directory"; 2 no "network.ini" there; 3 no name in it.
int ReadSummaryTableName(const SummaryExportRun& run, QString& name);

}  // namespace qs::summary
