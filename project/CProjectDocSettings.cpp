// The project document's settings commands: page setup, exhibit options,
// labels, display options, table math and default graph styles, each
// followed by what brings the project's windows up to date; and the captions
// of a database project.
#include "CProjectDoc.h"

#include <QDate>
#include <QLocale>
#include <QWidget>

#include "NavigatorLink.h"
#include "CCmdUI.h"
#include "CDefaultStylesDlg.h"
#include "CExhibitPropertySheet.h"
#include "CFileDisplayOptionsDlg.h"
#include "CHDate.h"
#include "CKDVVantor.h"
#include "CLabelsPropertySheet.h"
#include "CMDIChildWnd.h"
#include "CMDIFrameWnd.h"
#include "CMethodView.h"
#include "CProject.h"
#include "CTableMath.h"
#include "CWinApp.h"
#include "MessageBox.h"
#include "ObjectViewLink.h"
#include "DocumentServices.h"
#include "ProjectOperations.h"
#include "WaitCursor.h"
#include "WindowMessages.h"
#include "QsCommandIds.h"

using qs::project::ObjectViewKind;
using qs::project::ObjectViewLink;

namespace {

// Update hints of the settings commands.
constexpr long kHintCaption = 0;
constexpr long kHintExhibitOptions = 1;
// UpdateTitle sends both caption hints, 0 and then 2.
constexpr long kHintCaption2 = 2;
constexpr long kHintPageSetup = 3;
constexpr long kHintDisplayOptions = 5;
constexpr long kHintLabels = 6;

// An evaluation date (a date value as the database keeps it) as the user's
// short date; empty when not set.
QString ShortDateText(double value) {
    // Any value below 1 counts as unset, so the -1 that SaveProfileData treats as not available
    // also prints as empty.
    if (value < 1) return QString();
    const CHDate date = CHDate::FromDateValue(value);
    // The date parts are rebuilt as a QDate so the text follows the user's locale short format.
    return QLocale().toString(QDate(date.Year(), date.Month(), date.Day()), QLocale::ShortFormat);
}

}  // namespace

void CProjectDoc::OnPageSetup() {
    if (m_pProject == nullptr || !Services().tools.OffersPageSetup()) return;
    CPageSetup edited = m_pProject->GetPageSetup();
    // The editor is offered the document's print field names for its fields.
    if (!Services().tools.EditPageSetup(edited, GetPrintFieldNames(), QStringLiteral("Default Page Setup"))) return;
    // An OK with nothing changed neither stores the setup nor updates the views.
    if (!(edited != m_pProject->GetPageSetup())) return;
    m_pProject->SetPageSetup(edited);
    UpdateAllViews(nullptr, kHintPageSetup);
}

void CProjectDoc::OnExhibitOptions() {
    if (!qs::views::RunExhibitOptions(Services().exhibit, m_pProject)) return;
    CWaitCursor wait;
    UpdateAllViews(nullptr, kHintExhibitOptions);
    // The active window rebuilds its grid to the new rows.
    if (auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd()))
        if (CMDIChildWnd* child = main->MDIGetActive()) child->SendMessage(WM_COMMAND, qs::cmd::kResizeWindow, 0);
    ReloadMethodAndGraphViews();
}

void CProjectDoc::ReloadMethodAndGraphViews() {
    if (m_pProject == nullptr) return;
    const std::vector<CView*> views = Views();
    for (CView* view : views) {
        auto* link = dynamic_cast<ObjectViewLink*>(view);
        if (link == nullptr || link->KernelLink() == nullptr) continue;
        const bool method = dynamic_cast<CMethodView*>(view) != nullptr;
        const int dataType = GetIDDataType(link->ViewObjectId());
        // Only method views and graph views whose object has data type 2 or 3 are reopened; other
        // views keep their kernel objects.
        const bool graph = link->ViewKind() == ObjectViewKind::Graph && (dataType == 2 || dataType == 3);
        if (!method && !graph) continue;
        // The object is closed and the link cleared before reopening, so a failed OpenObject
        // leaves a null link rather than a closed object.
        m_pProject->CloseObject(link->KernelLink(), link->KernelWindow());
        link->SetKernelLink(nullptr);
        CFormula* object = m_pProject->OpenObject(link->ViewObjectId(), link->ViewLayer(), link->KernelWindow(), 0);
        link->SetKernelLink(object);
        if (object == nullptr) continue;
        if (method) {
            auto* objectView = static_cast<CMethodView*>(view);
            // The view reloads its data only when OnFormat succeeds.
            if (objectView->OnFormat(nullptr)) objectView->OnUpdateData(FALSE);
        } else {
            object->NotifyAll(XR_RELOAD);  // the graph redraws from its reopened object
        }
    }
}

void CProjectDoc::OnFileLabels() {
    if (m_pProject == nullptr) return;
    CLabelsPropertySheet sheet(m_pProject, Services().program.IsInteractive());
    // Without an Apply button the sheet ends only with OK or Cancel.
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    // The pages write into the project while the user works: Cancel puts
    // back what was there.
    const qs::project::LabelSettings before = qs::project::TakeLabelSettings(*m_pProject);
    if (sheet.DoModal() == IDOK) {
        UpdateAllViews(nullptr, kHintLabels);
        m_pProject->UpdateAllObjects();
        return;
    }
    // On Cancel the main window is always redrawn, but settings are put back only if the sheet
    // reports a label change.
    RedrawMainWindow();
    if (!sheet.m_bLabelsChanged) return;
    CWaitCursor wait;
    qs::project::RestoreLabelSettings(*m_pProject, before);
}

void CProjectDoc::OnFileDisplayOptions() {
    if (m_pProject == nullptr) return;
    CFileDisplayOptionsDlg dialog(m_pProject, Services().program.IsInteractive(), &Services().settings);
    if (dialog.DoModal() == IDOK) UpdateAllViews(nullptr, kHintDisplayOptions);
}

void CProjectDoc::OnTableMath() {
    if (m_pProject == nullptr) return;
    // GetActiveObject runs before the current object id and layer are handed to the wizard.
    GetActiveObject();
    // The wizard's Finish runs the document's operation.
    struct Runner : qs::views::ITableMathRunner {
        explicit Runner(CProjectDoc& doc) : operations(doc) {}
        std::int32_t RunTableMath(const QSIDArray& targets, int operation, const QSIDArray& operands, double value,
                                  QSIDArray& named) override {
            return static_cast<std::int32_t>(operations.TableMath(targets, operation, operands, value, &named).status);
        }
        qs::project::ProjectOperations operations;
    } runner(*this);
    bool performed = false;
    const int result =
        qs::views::RunTableMath(*m_pProject, m_nCurrentObjectId, m_nCurrentLayer, &performed, &runner);
    // A wizard closed after it changed tables has changed them all the same.
    if (result != IDCANCEL || performed) Services().navigator.Refresh();
}

void CProjectDoc::OnDefaultStyles() {
    if (m_pProject == nullptr) return;
    CDefaultStylesDlg dialog(m_pProject, Services().settings.Current().workingDirectory);
    dialog.DoModal();
}

void CProjectDoc::UpdateTitle() {
    if (m_pProject == nullptr) return;
    // A missing vantor leaves data and template null, so titles come out empty rather than
    // failing.
    CKDVVantor* vantor = m_pProject->GetCKDVVantor();
    CKDVData* data = vantor ? vantor->GetData() : nullptr;
    CKDVTemplate* templ = vantor ? vantor->GetTemplate() : nullptr;
    const QString templateName = templ ? QString::fromStdString(templ->GetName()) : QString();
    // The profile title is the display name and the short date in parentheses; an unset date gives
    // East (  ) for a profile East.
    const auto profileTitle = [data] {
        if (data == nullptr) return QString();
        return QString::fromStdString(data->GetProfileDisplayName()) + QStringLiteral(" ( ") +
               ShortDateText(data->GetEvalDate()) + QStringLiteral(" )");
    };
    const QString navigatorPrefix = QStringLiteral("Navigator : Template - ");
    QString title, caption;
    bool setTitle = true, setCaption = true;
    // Modes 1 and 6 title the profile, 2 and 3 the template, 9 to 14 a fixed name; mode 6 leaves
    // the navigator caption untouched and any other mode changes neither.
    switch (const int mode = Services().program.ApplicationMode()) {
    case 1:
        title = profileTitle();
        caption = navigatorPrefix + templateName;
        break;
    case 2: {
        // A template with no name yet is titled New Template.
        const QString name = templateName.isEmpty() ? QStringLiteral("New Template") : templateName;
        title = name;
        caption = navigatorPrefix + name;
        break;
    }
    case 3:
        title = templateName;
        caption = navigatorPrefix + templateName;
        break;
    case 6:
        title = profileTitle();
        setCaption = false;
        break;
    default:
        if (mode >= 9 && mode <= 14) {
            title = QStringLiteral("Default-valued Template");
            caption = navigatorPrefix + title;
        } else {
            setTitle = setCaption = false;
        }
        break;
    }
    if (setTitle) SetTitle(title);
    if (setCaption) Services().navigator.SetCaption(caption);
    // The navigator is refreshed and views are updated even when neither title nor caption was
    // set.
    Services().navigator.Refresh();
    // A visible main window is maximized and brought forward on every title update.
    if (QWidget* main = qs::fw::MainWindow(); main != nullptr && main->isVisible()) {
        main->showMaximized();
        main->activateWindow();
    }
    UpdateAllViews(nullptr, kHintCaption);
    UpdateAllViews(nullptr, kHintCaption2);
}
