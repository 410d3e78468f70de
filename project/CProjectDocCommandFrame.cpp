// The frame the project's structural commands run in: which object the user
// means, the guard against the open tail-factor program, the repaint before
// long work and the ways a command reports.
#include "CProjectDoc.h"

#include <QWidget>


#include "NavigatorLink.h"
#include "LogText.h"
#include "CExhibit.h"
#include "CExhibitView.h"
#include "CMDIFrameWnd.h"
#include "CMethodView.h"
#include "CProject.h"
#include "CScalarView.h"
#include "CTriangView.h"
#include "KernelGlobals.h"
#include "KernelIds.h"
#include "MessageBox.h"
#include "DocumentServices.h"


int CProjectDoc::GetObjectCategory(QSID id) {
    // A graph id carries its table's kind below the graph flag; it is a graph
    // whatever that table is.
    if (IsGraphID(id)) return kCategoryGraph;
    const int kind = GetIDDOType(id), dataType = GetIDDataType(id);
    if (kind == 5 || kind == 6) return kCategoryScalar;
    if ((kind == 1 || kind == 2) && (dataType == 0 || dataType == 1 || dataType == 7 || dataType == 8))
        return kCategoryInput;
    if (kind == 3 || kind == 4) {
        if (dataType == 1) return kCategoryExhibit;
        if (dataType == 2) return kCategoryMethod;
        if (dataType == 3) return kCategoryReport;
    }
    return kCategoryNone;
}

// Finds the object the user means, in the given view or else in the main frame's active view. It
// records that object's layer and id in m_nCurrentLayer and m_nCurrentObjectId for the command
// that follows, and returns its category.
int CProjectDoc::GetActiveObject(const CView* of) {
    // These are cleared first so that every kCategoryNone return leaves no object left over from
    // an earlier command.
    m_nCurrentLayer = 0;
    m_nCurrentObjectId = 0;
    auto* main = dynamic_cast<CMDIFrameWnd*>(qs::fw::MainWindow());
    const CView* view = of != nullptr ? of : main ? main->GetActiveView() : nullptr;
    if (view == nullptr) return kCategoryNone;

    int layer = 0;
    QSID id = 0;
    // A selection in the navigator wins over the object the view itself shows.
    if (Services().navigator.SelectionIn(view, layer, id)) {
        m_nCurrentLayer = static_cast<std::uint16_t>(layer);
        m_nCurrentObjectId = id;
        return GetObjectCategory(id);
    }
    const auto* objectView = dynamic_cast<const CObjectView*>(view);
    if (objectView == nullptr) return kCategoryNone;
    int category = kCategoryNone;
    if (dynamic_cast<const CTriangView*>(view)) category = kCategoryInput;
    else if (dynamic_cast<const CExhibitView*>(view)) category = kCategoryExhibit;
    else if (dynamic_cast<const CScalarView*>(view)) category = kCategoryScalar;
    else if (dynamic_cast<const CMethodView*>(view)) {
        const QSID viewId = objectView->GetObjectID();
        const int kind = GetIDDOType(viewId);
        // A method view counts as a method only for a kind 3 or 4 id with data type 2; any other
        // id it shows is treated as a report.
        category = GetIDDataType(viewId) == 2 && (kind == 3 || kind == 4) ? kCategoryMethod : kCategoryReport;
    }
    if (category == kCategoryNone) return kCategoryNone;
    m_nCurrentLayer = objectView->GetLayer();
    m_nCurrentObjectId = objectView->GetObjectID();
    return category;
}

bool CProjectDoc::IsTailFactorProgramOpen() const {
    return Services().program.TailFactorProgramOpen();
}

// Returns the name of the exhibit held by the first exhibit view whose tail analysis output is
// set. An empty optional means no such view exists.
std::optional<QString> CProjectDoc::TailProgramExhibit() {
    for (CView* view : Views()) {
        auto* exhibitView = dynamic_cast<CExhibitView*>(view);
        if (exhibitView == nullptr || !exhibitView->TailAnalysisOut()) continue;
        const CExhibit* exhibit = exhibitView->GetExhibit();
        // This is still a value, not nullopt: the program counts as open even when the view holds
        // no exhibit, so the refusal is given with an empty name.
        if (exhibit == nullptr) return QString();
        const std::string name = exhibit->GetIDLongName();
        // The long name is preferred; an empty long name falls back to the short one.
        return QString::fromStdString(name.empty() ? exhibit->GetIDShortName() : name);
    }
    return std::nullopt;
}

std::optional<QString> CProjectDoc::TailProgramRefusal() {
    const std::optional<QString> exhibit = TailProgramExhibit();
    if (!exhibit) return std::nullopt;
    // Appends the exhibit's name to the standard refusal text, so the user learns which exhibit
    // holds the program.
    return QString::fromLatin1(kTailProgramOpen) + QStringLiteral("\n\nIt is open for the exhibit %1.").arg(*exhibit);
}

void CProjectDoc::RedrawMainWindow() {
    // repaint() draws at once rather than queueing, so the window is current before long work
    // blocks the event loop. An absent or hidden window is skipped.
    if (QWidget* w = qs::fw::MainWindow(); w && w->isVisible()) w->repaint();
}

void CProjectDoc::ReportMessageNoError(const QString& text) {
    AfxMessageBoxIfVisible(text, MB_OK);
    LogMessage(text);
}

void CProjectDoc::ShowMessageIfVisible(const QString& text) { AfxMessageBoxIfVisible(text, MB_OK); }

std::string GetProjectLogFileName(const CProject* project) {
    return project ? project->GetLogFileName() : std::string();
}

void CProjectDoc::LogMessage(const QString& text) {
    // Only database-mode projects log; a file project, or no project at all, returns here
    // silently.
    if (m_pProject == nullptr || m_pProject->Mode() != RM_DATABASE) return;
    // The project's own log, not the application's: each database project
    // reports to the log its binding named.
    const std::string log = GetProjectLogFileName(m_pProject);
    if (log.empty()) return;
    qs::AppendToLogFile(log, qs::StampedLogLine(text.toStdString()));
}

// Unlike ShowMessageIfVisible, this always shows the box.
void CProjectDoc::ShowMessage(const QString& text) { AfxMessageBox(text, MB_OK); }
