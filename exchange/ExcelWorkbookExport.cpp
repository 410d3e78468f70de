#include "ExcelWorkbookExport.h"

#include <QFile>
#include <QFileInfo>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "CExcelExporter.h"
#include "CProject.h"
#include "FileReplacement.h"

namespace qs::exchange {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// "\r\n\t\tText." as one line of a reason.
QString Tidy(const QString& line) { return line.trimmed(); }

}  // namespace

WorkbookExportResult ExportTablesToWorkbook(CProject& project, const QString& path, int options,
                                            const ExportSelection& selection,
                                            const std::function<void(const QString&)>& statusWriter,
                                            const TableProgress& progress,
                                            const WorkbookExportHooks& hooks) {
    WorkbookExportResult result;
    {  // the exporter and its workbook end here
        CExcelExporter exporter;
        exporter.m_pProject = &project;
        exporter.m_strOutputPath = path;
        exporter.m_nOptions = options;
        exporter.SetTableIDs(selection);
        QSStringArray header, footer;
        project.GetHeaderStrings(header);
        project.GetFooterStrings(footer);
        header.resize(3);
        footer.resize(3);
        exporter.SetHeaderTexts(Q(header[0]), Q(header[1]), Q(header[2]));
        exporter.SetFooterTexts(Q(footer[0]), Q(footer[1]), Q(footer[2]));
        exporter.m_statusWriter = [&](const QString& text) {
            result.statusLines << text;
            if (statusWriter) statusWriter(text);
        };
        exporter.m_messageWriter = [&](const QString& text, UINT type) {
            result.statusLines << text;
            if (hooks.showMessage) hooks.showMessage(text, type);
        };
        exporter.m_fieldExpander = hooks.expandField;
        exporter.m_bMainWindowVisible = hooks.mainWindowVisible;
        exporter.m_progress = progress;
        result.ok = exporter.ExportFile() == 1;
        result.cancelled = exporter.m_bCancelled;
        result.path = exporter.m_strOutputPath;
    }
#if defined(__GLIBC__)
    // The workbook's cells and strings and the tables' views were freed with
    // the exporter; the allocator keeps freed memory for reuse (tens of
    // megabytes for a large project) unless told to give it back, which it
    // would otherwise be only when the project closes.
    malloc_trim(0);
#endif
    if (!result.ok) {
        QStringList lines;
        for (const QString& line : result.statusLines)
            if (!Tidy(line).isEmpty() && !line.contains(QStringLiteral("The number format used is")))
                lines << Tidy(line);
        // The log and the box often tell one cause: it is said once.
        lines.removeDuplicates();
        result.reason = lines.isEmpty() ? QStringLiteral("The workbook could not be written.") : lines.join(u' ');
    }
    return result;
}

QString WorkbookPathFor(const QString& projectPath) {
    const qsizetype dot = projectPath.lastIndexOf(u'.');
    const qsizetype slash = projectPath.lastIndexOf(u'/');
    if (projectPath.isEmpty() || dot < 0 || dot < slash) return QString();
    // ".xlsx" may be longer than the project's extension: the name of a
    // project as long as its folder takes is cut, between characters, so
    // that its workbook's name fits too.
    const QString extension = QStringLiteral(".xlsx");
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : projectPath.left(slash);
    const std::string base = QFile::encodeName(projectPath.mid(slash + 1, dot - slash - 1)).toStdString();
    const std::string fitted = qs::storage::FitName(QFile::encodeName(folder).toStdString(), base, long(extension.size()));
    return projectPath.left(slash + 1) + QFile::decodeName(QByteArray::fromStdString(fitted)) + extension;
}

}  // namespace qs::exchange
