/*
 * Runs the project set-up sheet: it fills the pages from an open project and writes the editable
 * pages back, and for File New it repeats the sheet until the structure passes
 * ProjectStructureError's checks. Only then does it create the kernel project under a status-bar
 * progress and apply the other pages. Interactivity, application mode, log path and callbacks come
 * from one process-wide PrjSheetEnvironment. A single global pointer remembers the sheet kept for
 * new projects and is cleared when that sheet is destroyed. In CreateNewProject the kernel's
 * Create runs before ApplyToProject, so the information and scaling factor reach a project that
 * already exists.
 */
#include "CPrjSheet.h"

#include <QApplication>
#include <QDate>
#include <QLocale>

#include <cmath>


#include "CHDate.h"
#include "CKDVVantor.h"
#include "LogText.h"
#include "CPrjSheetEnvironment.h"
#include "CProject.h"
#include "CScalar.h"
#include "DisplayPreview.h"
#include "KernelGlobals.h"
#include "StatusSink.h"
#include "WaitCursor.h"

PrjSheetEnvironment& PrjSheetEnv() {
    // A function-local static, built on the first call and shared by every sheet.
    static PrjSheetEnvironment env;
    return env;
}

namespace {

QString SheetCaption(UINT nIDCaption) {
    // Any other caption id gives an empty title.
    return nIDCaption == CPrjSheet::kCaptionFileProperties ? QStringLiteral("File Properties") : QString();
}

void WriteProjectLogLine(const QString& text) {
    const QString& path = PrjSheetEnv().logFilePath;
    // Without a configured log path nothing is written.
    if (path.isEmpty()) return;
    qs::AppendToLogFile(path.toLocal8Bit().toStdString(), qs::StampedLogLine(text.toStdString(), 0) + '\n');
}

// The status-bar progress of a creation ends on every way out, so the
// status bar never keeps a progress whose owner is gone.
class CreationProgress {
public:
    // The progress starts on construction. End runs at most once, and if End was never called the
    // destructor ends the progress with empty text, for example when Create throws.
    CreationProgress(qs::fw::StatusSink& status, const QString& caption) : m_status(status) {
        m_status.BeginProgress(caption);
    }
    ~CreationProgress() { End(QString()); }
    void End(const QString& text) {
        // This guard keeps the destructor from ending a progress that End already ended.
        if (m_ended) return;
        m_ended = true;
        m_status.EndProgress(text);
    }

private:
    qs::fw::StatusSink& m_status;
    bool m_ended = false;
};

}  // namespace

CPrjSheet::CPrjSheet(UINT nIDCaption, CWnd* pParentWnd) : CPropertySheet(SheetCaption(nIDCaption), pParentWnd, 0) {
    AddStandardPages();
}

CPrjSheet::CPrjSheet(const QString& caption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(caption, pParentWnd, iSelectPage) {
    AddStandardPages();
}

namespace {
CPrjSheet* g_newProjectSheet = nullptr;
}  // namespace

// Only the pointer is kept; the sheet stays owned by the caller.
void CPrjSheet::SetNewProjectSheet(CPrjSheet* sheet) { g_newProjectSheet = sheet; }
CPrjSheet* CPrjSheet::NewProjectSheet() { return g_newProjectSheet; }

CPrjSheet::~CPrjSheet() {
    // The pointer is cleared only when this sheet is the registered one, so NewProjectSheet never
    // returns a destroyed sheet.
    if (g_newProjectSheet == this) g_newProjectSheet = nullptr;
}

void CPrjSheet::AddStandardPages() {
    AddPage(&m_Page1);
    AddPage(&m_Page2);
    AddPage(&m_Page3);
}

BOOL CPrjSheet::OnInitDialog() {
    const BOOL result = CPropertySheet::OnInitDialog();
    const PrjSheetEnvironment& env = PrjSheetEnv();
    // In application modes 2 and 3, with no person at the program, the sheet opens on its third
    // page.
    if (!env.interactive && (env.applicationMode == 2 || env.applicationMode == 3)) SetActivePage(&m_Page3);
    return result;
}

void CPrjSheet::LoadFromProject(CProject* project) {
    if (!project) {
        // With no project, pages 1 to 4 keep their current members.
        m_Page5.SerializeDefaults(FALSE);
        return;
    }
    m_Page1.m_bLocked = 1;
    m_Page1.m_bShowEvalDate = project->Mode() == RM_DATABASE ? 1 : 0;
    // A database project's evaluation date (a date value as the database
    // counts it); one not set yet takes the date the database suggests,
    // which the record keeps whether or not the sheet ends with OK.
    if (CKDVData* data = project->Mode() == RM_DATABASE && project->GetCKDVVantor()
                             ? project->GetCKDVVantor()->GetData()
                             : nullptr) {
        double date = data->GetEvalDate();
        // A date within 0.01 of -1 counts as not set. A suggestion below 1 is ignored, and the
        // field then stays as it was.
        if (std::fabs(date + 1.0) < 0.01) {
            double suggested = -1;
            if (data->SuggestEvalDateWhenNotAvailable(suggested) && suggested >= 1) {
                data->SetEvalDate(suggested);
                date = suggested;
            }
        }
        // Dates below 1 leave m_strEvalDate unchanged.
        if (date >= 1) {
            const CHDate day = CHDate::FromDateValue(date);
            m_Page1.m_strEvalDate =
                QLocale().toString(QDate(day.Year(), day.Month(), day.Day()), QLocale::ShortFormat);
        }
    }

    std::uint16_t generation = 5, numExp = 0, firstYear = 0, firstInterval = 0, numDev = 0, startMonths = 0;
    PRDLENGTH expLength = PRD_YEAR, devLength = PRD_YEAR;
    if (project->GetInfoProject(generation, numExp, expLength, firstYear, firstInterval, numDev, devLength,
                                startMonths) == 0) {
        m_Page1.m_nNumExp = numExp;
        if (const int i = CPrjPage1::LengthIndexOf(expLength); i >= 0) m_Page1.m_nExpLength = i;
        m_Page1.m_nFirstYear = firstYear;
        m_Page1.m_nFirstInterval = firstInterval;
        m_Page1.m_nNumDev = numDev;
        if (const int i = CPrjPage1::LengthIndexOf(devLength); i >= 0) m_Page1.m_nDevLength = i;
        m_Page1.m_nStartMonths = startMonths;
    }
    m_Page1.m_bIncludesPrior = project->GetIncludesPrior() ? 1 : 0;

    m_Page2.m_strCompany = QString::fromStdString(project->GetCompanyName());
    m_Page2.m_strDescription = QString::fromStdString(project->GetDescription());
    const CHDate asOf = project->GetAsOfDate();
    // A serial of 0 or less shows an empty as-of date.
    m_Page2.m_strAsOfDate =
        asOf.GetSerial() > 0 ? QString::fromStdString(asOf.Format(CHDate::GetLocale().shortDate)) : QString();
    m_Page2.m_strComment = QString::fromStdString(project->GetComment());

    m_Page3.m_bLocked = 1;
    LAYERNAMES calc1 = NOLAYER, calc2 = NOLAYER;
    if (project->GetCalcedLayers(calc1, calc2) == 0) {
        // A layer with no relation entry (-1) keeps the page's current choice.
        if (const int r = CPrjPage3::Relation1Of(calc1); r >= 0) m_Page3.m_nRelation1 = r;
        if (const int r = CPrjPage3::Relation2Of(calc2); r >= 0) m_Page3.m_nRelation2 = r;
    }

    // The cast gives null when the object is missing or is not a scalar, and then page 4 keeps its
    // factor.
    if (auto* scaling = dynamic_cast<CScalar*>(project->FindObject(project->GetScalingFactorID()))) {
        double value = 1.0;
        if (scaling->GetValue(value) == 0) m_Page4.m_dScalingFactor = value;
    }

    qs::project::ReadDisplaySettings(*project, m_Page5.m_display);
}

void CPrjSheet::ApplyToProject(CProject* project) {
    if (!project) return;
    project->SetIncludesPrior(m_Page1.m_bIncludesPrior != 0);
    project->SetCompanyName(m_Page2.m_strCompany.toStdString());
    project->SetModifiedFlag();
    project->SetDescription(m_Page2.m_strDescription.toStdString());
    project->SetModifiedFlag();
    const std::string asOfText = m_Page2.m_strAsOfDate.trimmed().toStdString();
    CHDate asOf;
    // Empty or unparsable text leaves the project's as-of date unchanged, though the modified flag
    // is still set.
    if (!asOfText.empty() && asOf.Parse(asOfText.c_str(), int(asOfText.size()), -1) == 0) project->SetAsOfDate(asOf);
    project->SetModifiedFlag();
    project->SetComment(m_Page2.m_strComment.toStdString());
    project->SetModifiedFlag();
    if (auto* scaling = dynamic_cast<CScalar*>(project->FindObject(project->GetScalingFactorID())))
        scaling->SetValue(m_Page4.m_dScalingFactor);
    // Display settings are written only when a caller added page 5 to the sheet.
    if (GetPageIndex(&m_Page5) < 0) return;
    qs::project::WriteDisplaySettings(*project, m_Page5.m_display);
}

NewProjectStructure CPrjSheet::ReadStructure() const {
    NewProjectStructure s;
    s.numExp = std::uint16_t(m_Page1.m_nNumExp);
    // The list index is turned into months; an index outside 0..3 gives 0.
    s.expLength = PRDLENGTH(CPrjPage1::LengthOfIndex(m_Page1.m_nExpLength));
    s.firstYear = std::uint16_t(m_Page1.m_nFirstYear);
    s.firstInterval = std::uint16_t(m_Page1.m_nFirstInterval);
    s.numDev = std::uint16_t(m_Page1.m_nNumDev);
    s.devLength = PRDLENGTH(CPrjPage1::LengthOfIndex(m_Page1.m_nDevLength));
    s.startMonths = std::uint16_t(m_Page1.m_nStartMonths);
    s.calc1 = CPrjPage3::Relation1Layer(m_Page3.m_nRelation1);
    s.calc2 = CPrjPage3::Relation2Layer(m_Page3.m_nRelation2);
    s.includesPrior = m_Page1.m_bIncludesPrior != 0;
    return s;
}

QString ProjectStructureError(const NewProjectStructure& s) {
    // For example, quarterly exposure (3) with yearly development (12) fails. These are the same
    // rules page 1 checks, here without the numbers in the message.
    if (int(s.expLength) < int(s.devLength)) return QStringLiteral("Not enough exposure periods!");
    // The development periods must reach beyond the start of the last exposure period.
    if ((int(s.numExp) - 1) * int(s.expLength) >= int(s.numDev) * int(s.devLength))
        return QStringLiteral("Invalid number of development periods!");
    // This test matches the two layers in either order.
    const auto pair = [&s](LAYERNAMES a, LAYERNAMES b) {
        return (s.calc1 == a && s.calc2 == b) || (s.calc1 == b && s.calc2 == a);
    };
    // A layer calculated twice is refused, and so is NET with CEDED or DIRECT with ASSUMED.
    if (s.calc1 == s.calc2 || pair(NET, CEDED) || pair(DIRECT, ASSUMED)) return QStringLiteral("Invalid calculated layer!");
    return QString();
}

bool CheckProjectStructure(const NewProjectStructure& s) {
    const QString error = ProjectStructureError(s);
    if (error.isEmpty()) return true;
    AfxMessageBoxIfVisible(error, MB_OK | MB_ICONSTOP);
    // Without a person at the program the error also goes to the log file, which is marked as
    // holding an error.
    if (!PrjSheetEnv().interactive) {
        WriteProjectLogLine(error);
        gbLogFileContainsError = true;
    }
    return false;
}

bool CPrjSheet::CreateNewProject(CProject& project, const QString& documentTitle, const QString& titleSuffix,
                                 qs::fw::StatusSink& statusSink) {
    PrjSheetEnvironment& env = PrjSheetEnv();
    SetTitle(documentTitle + titleSuffix);
    // The template flag is set only in application modes 2 and 3.
    if (env.applicationMode == 2 || env.applicationMode == 3) m_Page1.m_bTemplate = 1;
    // A cancel on the first showing returns before the project is touched.
    if (DoModal() != IDOK) return false;
    NewProjectStructure s;
    // Each pass redraws the main window and reads the entries; a failed check reopens the same
    // sheet, and a cancel there ends without creating anything.
    for (;;) {
        if (env.redrawMainWindow) env.redrawMainWindow();
        s = ReadStructure();
        if (CheckProjectStructure(s)) break;
        if (DoModal() != IDOK) return false;
    }

    CWaitCursor wait;
    QSSTATUS status = 0;
    try {
        // The progress lives inside the try, so its destructor ends it even when Create throws.
        CreationProgress progress(statusSink, QStringLiteral("Creating ") + documentTitle);
        project.SetIncludesPrior(s.includesPrior);
        status = project.Create(s.generation, s.numExp, s.expLength, s.firstYear, s.firstInterval, s.numDev,
                                s.devLength, s.startMonths, s.calc1, s.calc2);
        if (env.defaultPageSetup) project.SetPageSetup(env.defaultPageSetup());
        // The status bar gets a success text only when the status is 0.
        progress.End(status == 0 ? documentTitle + QStringLiteral(" successfully created.") : QString());
    } catch (...) {
        return false;  // the kernel's failure; the document is discarded without a message
    }
    if (status != 0) {
        // A reportError callback, when one is set, is used instead of the message box.
        if (env.reportError) env.reportError(QStringLiteral("Error creating new file."));
        else AfxMessageBoxIfVisible(QStringLiteral("Error creating new file."), MB_OK | MB_ICONSTOP);
        return false;
    }
    // The other pages are applied only after a successful Create.
    ApplyToProject(&project);
    if (env.newProjectCreated) env.newProjectCreated();
    return true;
}
