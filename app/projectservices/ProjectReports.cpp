// The project's text reports: the kernel writes them into a text file in the
// working directory, and the file is appended to the status window.
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "CFile.h"
#include "CInfoView.h"
#include "CMDIChildWnd.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "FileReplacement.h"
#include "KernelTypes.h"
#include "MessageBox.h"
#include "WaitCursor.h"
#include "frames/StatusWindow.h"
#include "projectservices/ProjectServices.h"
#include "startup/WorkstationSettings.h"

namespace qs::app {

namespace {

// A report of the largest project is a few megabytes.
constexpr std::uint64_t kLargestTextFile = 256u << 20;

QString WorkingFile(const char* name) {
    return QString::fromStdString(Settings().workingDirectory) + QLatin1Char('/') + QLatin1String(name);
}

// The message for a file the report could not create or open: one
// sentence, the reason after the file.
void ReportFileError(const QString& path, int error) {
    QString why = error != 0 ? QString::fromStdString(FileErrorText(error)) : QString();
    if (!why.isEmpty()) why[0] = why[0].toLower();  // the system's words start a sentence of their own
    const QString file = QFileInfo(path).absoluteFilePath();
    AfxMessageBox(why.isEmpty() ? QStringLiteral("Unable to access the file %1.").arg(file)
                                : QStringLiteral("Unable to access the file %1: %2.").arg(file, why),
                  MB_OK | MB_ICONEXCLAMATION);
}

// A report file that could not be written: the file and the cause.
void ReportWriteFailure(const qs::storage::FileReplacement& file) {
    std::string message = file.ErrorMessage();
    if (message.empty()) message = qs::storage::WriteFailureMessage(file.Path(), EIO);
    AfxMessageBox(QString::fromStdString(message), MB_OK | MB_ICONEXCLAMATION);
}

// The report's file is replaced whole: on a full disk, or named like a pipe
// or a device, the last report stays as it was and the user is told, rather
// than shown a report cut short.
std::unique_ptr<qs::storage::FileReplacement> CreateTextFile(const QString& path) {
    if (Settings().workingDirectory.empty()) {
        ReportFileError(path, ENOENT);
        return nullptr;
    }
    auto file = std::make_unique<qs::storage::FileReplacement>(QFile::encodeName(path).toStdString());
    if (!file->Begin() || file->Stream() == nullptr) {
        ReportWriteFailure(*file);
        return nullptr;
    }
    return file;
}

// Puts the written report in place; false, told, when it could not be.
bool CommitTextFile(qs::storage::FileReplacement& file) {
    if (file.Commit()) return true;
    ReportWriteFailure(file);
    return false;
}

const char* ReportTitleSuffix(int kind) {
    switch (kind) {
    case INFO_SUMMARY: return " Summary...";
    case INFO_EXHIBITS: return " Exhibit formulas";
    case INFO_METHODS: return " Method formulas";
    default: return " Report formulas";
    }
}

}  // namespace

QString ProjectInfoPath() { return WorkingFile("PrjInfo.txt"); }
QString CompareReportPath() { return WorkingFile("CmpPrj.txt"); }

bool WriteProjectInfo(CProjectDoc& doc, const QString& path, int kind) {
    CWaitCursor wait;
    std::unique_ptr<qs::storage::FileReplacement> file = CreateTextFile(path);
    if (!file) return false;
    const QSSTATUS status = doc.GetProject()->DumpStruct(file->Stream(), kind);
    // A report the disk refused is told by its file and cause when the
    // commit fails, not as a failure of the kernel's call.
    if (status != 0 && !std::ferror(file->Stream())) {
        doc.ReportMessage(QStringLiteral("Error: CProject::DumpStruct\n"));
        return false;
    }
    return CommitTextFile(*file);
}

bool LoadTextFileIntoView(const QString& path) {
    // Only a regular file is read: a pipe or a device named like the report
    // would hold the program until something writes to it.
    std::vector<std::uint8_t> bytes;
    int err = 0;
    if (!ReadRegularFile(QFile::encodeName(path).toStdString(), bytes, kLargestTextFile, &err)) {
        ReportFileError(path, err);
        return false;
    }
    // Each line end, "\r\n" or "\n", becomes "\r\n".
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    CInfoView* view = StatusWindowView();
    if (view == nullptr) return false;
    // The report's first line: the log ends with a line end, so the last
    // (empty) line is where the report goes.
    QPlainTextEdit* edit = view->Editor();
    const int firstLine = edit->document()->blockCount() - 1;
    view->AppendAtEnd(text);
    if (CMDIChildWnd* frame = StatusWindowFrame())
        if (QMdiSubWindow* sub = frame->GetSubWindow(); sub && sub->isMinimized()) sub->showNormal();
    // The report is read from its start, under the line above it (the
    // window's title line when the report opened it), not from its end.
    edit->setTextCursor(QTextCursor(edit->document()->findBlockByNumber(firstLine)));
    edit->verticalScrollBar()->setValue(std::max(0, firstLine - 1));
    return true;
}

bool CompareWithProject(CProjectDoc& doc, const CProject& other, std::FILE* file) {
    CWaitCursor wait;
    const QSSTATUS status = doc.GetProject()->CompProject(other, file);
    // A report the disk refused is told once, by its file and cause, when
    // the report is put in place.
    if (status != 0 && !std::ferror(file)) doc.ReportMessage(QStringLiteral("Error: CProject::CompProject\n"));
    return status == 0;
}

void RunProjectReport(CProjectDoc& doc, int kind) {
    const QString path = ProjectInfoPath();
    if (!WriteProjectInfo(doc, path, kind)) return;
    if (!StatusWindowOpen(doc.GetTitle() + QLatin1String(ReportTitleSuffix(kind)))) return;
    LoadTextFileIntoView(path);
}

void OnCompareProjects(CProjectDoc& doc) {
    QStringList paths;
    const QString title = QStringLiteral("Compare ") + doc.GetTitle() + QStringLiteral(" to...(multiple selection accepted)");
    if (!ServicesHost().chooseProjectFiles || !ServicesHost().chooseProjectFiles(title, QStringLiteral("Compare"), paths))
        return;
    if (paths.isEmpty()) return;
    const QString reportPath = CompareReportPath();
    std::unique_ptr<qs::storage::FileReplacement> report = CreateTextFile(reportPath);
    if (!report) return;
    if (!StatusWindowOpen(doc.GetTitle() + QStringLiteral("  Compare..."))) return;
    const QString ownPath = QFileInfo(doc.GetPathName()).absoluteFilePath();
    for (const QString& path : paths) {
        StatusWindowWrite(QStringLiteral("\r\n Opening file ") + path);
        if (!doc.GetPathName().isEmpty() && QFileInfo(path).absoluteFilePath().compare(ownPath, Qt::CaseInsensitive) == 0) {
            StatusWindowWrite(QStringLiteral("\tWhy compare the file with itself?"));
            continue;
        }
        // A file open in the program is compared as it is: opening it a
        // second time would only find it locked by ourselves.
        CProjectDoc* open = ServicesHost().findOpenProject ? ServicesHost().findOpenProject(path) : nullptr;
        std::unique_ptr<CProjectDoc> temporary;
        if (open == nullptr) temporary = OpenProjectWithoutWindow(path);
        CProjectDoc* other = open ? open : temporary.get();
        if (other == nullptr || other->GetProject() == nullptr) {
            StatusWindowWrite(QStringLiteral(" Error: Unable to open file ") + path);
            const QString failed = QStringLiteral(" Comparison did not complete normally for ") + path;
            StatusWindowWrite(failed);
            AfxMessageBoxIfVisible(failed);
            continue;
        }
        StatusWindowWrite(QStringLiteral(" Comparing ") + doc.GetTitle() + QStringLiteral(" to ") + other->GetTitle());
        if (CompareWithProject(doc, *other->GetProject(), report->Stream()))
            StatusWindowWrite(QStringLiteral(" Comparison to ") + path + QStringLiteral(" completed successfully."));
        else
            StatusWindowWrite(QStringLiteral(" An error occured during compare of ") + path);
        if (temporary) {
            StatusWindowWrite(QStringLiteral(" Closing file ") + path);
            temporary.reset();
        }
    }
    StatusWindowWrite(QStringLiteral("\r\n "));
    if (!CommitTextFile(*report)) return;
    LoadTextFileIntoView(reportPath);
}

}  // namespace qs::app
