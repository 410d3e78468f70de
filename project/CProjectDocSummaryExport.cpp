// The summary export of a database project: the batch run of one export
// list, and Manage Summary Export.
#include "CProject.h"
#include "CProjectDoc.h"
#include "DocumentServices.h"
#include "EnterpriseOnlyCommand.h"
#include "SummaryExportBatch.h"
#include "StatusSink.h"
#include "SummaryExportRun.h"

namespace {
// The summary export run the program keeps, else the documents' own.
qs::summary::SummaryExportRun& ExportRunOf(const CProjectDoc& doc) {
    if (qs::summary::SummaryExportRun* run = doc.Services().tools.SummaryExportRun()) return *run;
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
    return qs::summary::RunSummaryExportBatch(m_pProject, ids, names, exportName, option, ExportRunOf(*this), report);
}

void CProjectDoc::OnManageSummaryExport() {
    // The exporter prepares its run afresh after the lists were managed.
    ExportRunOf(*this).preparedCount = 0;
    if (!Services().tools.OffersManageSummaryExport()) {
        qs::project::ShowEnterpriseOnly(QStringLiteral("Manage Summary Export"));
        return;
    }
    // The sheet opens on the layer and table the user looks at (the
    // navigator's layer box, or the active table's), not on those of a
    // window opened and closed before.
    GetActiveObject();
    Services().tools.ManageSummaryExport(*this);
}
