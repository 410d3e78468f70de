// The summary export of a database project: the batch run of one export
// list, and Manage Summary Export.
#include "CProject.h"
#include "CProjectDoc.h"
#include "CommandNotAvailable.h"
#include "ProjectHost.h"
#include "SummaryExportBatch.h"
#include "StatusSink.h"
#include "SummaryExportRun.h"

using qs::project::Host;

namespace {
qs::summary::SummaryExportRun& RunOf() {
    if (Host().summaryExportRun)
        if (qs::summary::SummaryExportRun* run = Host().summaryExportRun()) return *run;
    static qs::summary::SummaryExportRun own = qs::summary::SummaryExportRun::ForCurrentUser();
    return own;
}
}  // namespace

bool CProjectDoc::RunSummaryExportBatch(const std::vector<QSID>& ids, const QStringList& names,
                                        const QString& exportName, int option) {
    qs::summary::BatchReport report;
    qs::fw::StatusSink& status = Status();
    report.writeStatus = [&status](const QString& text) { status.WriteStatusLine(text); };
    report.stepProgress = [&status] { status.Step(); };
    return qs::summary::RunSummaryExportBatch(m_pProject, ids, names, exportName, option, RunOf(), report);
}

void CProjectDoc::OnManageSummaryExport() {
    // The exporter prepares its run afresh after the lists were managed.
    RunOf().preparedCount = 0;
    if (!Host().manageSummaryExport) {
        qs::project::ShowCommandNotAvailable(QStringLiteral("Manage Summary Export"));
        return;
    }
    Host().manageSummaryExport(*this);
}
