// The summary export of a database project: the batch run of one export
// list, and Manage Summary Export.
#include "CProject.h"
#include "CProjectDoc.h"
#include "CommandNotAvailable.h"
#include "DocumentServices.h"
#include "SummaryExportBatch.h"
#include "StatusSink.h"
#include "SummaryExportRun.h"

qs::summary::SummaryExportRun& CProjectDoc::ExportRun() const {
    if (qs::summary::SummaryExportRun* run = Services().tools.SummaryExportRun()) return *run;
    static qs::summary::SummaryExportRun own = qs::summary::SummaryExportRun::ForCurrentUser();
    return own;
}

bool CProjectDoc::RunSummaryExportBatch(const std::vector<QSID>& ids, const QStringList& names,
                                        const QString& exportName, int option) {
    qs::summary::BatchReport report;
    qs::fw::StatusSink& status = Status();
    report.writeStatus = [&status](const QString& text) { status.WriteStatusLine(text); };
    report.stepProgress = [&status] { status.Step(); };
    return qs::summary::RunSummaryExportBatch(m_pProject, ids, names, exportName, option, ExportRun(), report);
}

void CProjectDoc::OnManageSummaryExport() {
    // The exporter prepares its run afresh after the lists were managed.
    ExportRun().preparedCount = 0;
    if (!Services().tools.OffersManageSummaryExport()) {
        qs::project::ShowCommandNotAvailable(QStringLiteral("Manage Summary Export"));
        return;
    }
    Services().tools.ManageSummaryExport(*this);
}
