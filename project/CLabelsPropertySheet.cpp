/*
 * Runs the Labels sheet. Three pages edit the project's label settings: row date format, developed
 * format and period type; the exposure date or development period of a clicked heading; and the
 * historical factor labels. A read-only grid beside the pages shows the project's exposure and
 * development labels. Pages write to CProject as soon as a value is accepted, then call the
 * sheet's RefreshGrid, which refills the grid and sets m_bLabelsChanged. A grid click records
 * which heading was picked for the Dates page. The qs::project helpers snapshot and restore the
 * same settings and build the list entries. An application-wide event filter keeps Enter and a
 * stray button release from closing the sheet.
 */
#include "CLabelsPropertySheet.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <tuple>

#include "CExhibit.h"
#include "CHDate.h"
#include "CProject.h"
#include "MessageBox.h"
#include "DocumentServices.h"
#include "SpreadsheetControl.h"
#include "WaitCursor.h"

namespace qs::project {

LabelSettings TakeLabelSettings(const CProject& project) {
    LabelSettings s;
    s.periodLabel = project.GetPeriodLabel();
    s.exhibitLabelFormat = project.GetExhibitLabelFormat();
    s.datesFormat = project.GetDatesFormat();
    for (int i = 0;; ++i) {
        LabelSettings::Date d;
        // Probes indices until the project returns non-zero, so the snapshot holds exactly the
        // readable dates.
        if (project.GetExpDate(d.month, d.day, d.year, i) != 0) break;
        s.exposureDates.push_back(d);
    }
    for (int i = 0;; ++i) {
        int months = 0;
        if (project.GetDevPeriod(months, i) != 0) break;
        s.developmentPeriods.push_back(months);
    }
    for (int i = 0; i < project.GetNumHistLabels(); ++i) s.historyLabels.push_back(project.GetSelHistLabel(i));
    // The modified flag is kept so RestoreLabelSettings can clear it again.
    s.modified = project.IsModified();
    return s;
}

namespace {

// Sets each differing entry: first upwards the ones that move down, then
// downwards the ones that move up, so a neighbour never blocks a period.
template <typename T, typename Get, typename Set, typename Less>
void RestoreOrdered(const std::vector<T>& wanted, Get get, Set set, Less less) {
    // Example, development periods now {12,24,36} and wanted {6,12,24}. The ascending pass sets 6,
    // then 12, then 24, so each new value stays below its right neighbour. For {6,12,24} to
    // {12,24,36}, the ascending pass sets nothing and the descending pass sets 36, then 24, then
    // 12. Going upwards there, setting index 0 to 12 first would collide with the existing 12.
    const int n = static_cast<int>(wanted.size());
    for (int i = 0; i < n; ++i) {
        T now{};
        // An index the project cannot read is skipped, so only existing entries are rewritten and
        // none are added.
        if (get(now, i) == 0 && !(now == wanted[std::size_t(i)]) && less(wanted[std::size_t(i)], now))
            set(wanted[std::size_t(i)], i);
    }
    for (int i = n - 1; i >= 0; --i) {
        T now{};
        if (get(now, i) == 0 && !(now == wanted[std::size_t(i)])) set(wanted[std::size_t(i)], i);
    }
}

// Compares year first, then month, then day, so 12/31/2019 comes before 01/01/2020.
bool Earlier(const LabelSettings::Date& a, const LabelSettings::Date& b) {
    return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
}

}  // namespace

void RestoreLabelSettings(CProject& project, const LabelSettings& s) {
    project.SetPeriodLabel(s.periodLabel);
    project.SetExhibitLabelFormat(s.exhibitLabelFormat);
    project.SetDatesFormat(s.datesFormat);
    RestoreOrdered(
        s.exposureDates,
        [&](LabelSettings::Date& d, int i) { return project.GetExpDate(d.month, d.day, d.year, i); },
        [&](const LabelSettings::Date& d, int i) { project.SetExpDate(d.month, d.day, d.year, i); }, Earlier);
    RestoreOrdered(
        s.developmentPeriods, [&](int& months, int i) { return project.GetDevPeriod(months, i); },
        [&](int months, int i) { project.SetDevPeriod(months, i); }, std::less<int>());
    project.SetSelHistLabels(s.historyLabels);
    // Clears the modified flag only if the snapshot was unmodified and the project now matches it
    // field for field.
    if (!s.modified && TakeLabelSettings(project) == s) project.SetModifiedFlag(false);
}

QStringList RowFormatPatterns() {
    // Quoted '-' is a literal dash in these patterns.
    static const char* const plain[8] = {"mm'-'dd'-'yyyy", "mm'-'dd'-'yy", "dd'-'mm'-'yyyy", "dd'-'mm'-'yy",
                                         "mm'-'yyyy",      "mm'-'yy",      "yyyy",           "yy"};
    QStringList patterns;
    // Produces 8 × 4 = 32 patterns grouped by suffix: the eight plain ones first, then the same
    // eight with each suffix. Index 9 is "mm'-'dd'-'yy'-'f".
    for (const char* suffix : {"", "'-'f", "'-'q", "'-'m"})
        for (const char* p : plain) patterns << QString::fromLatin1(p) + QString::fromLatin1(suffix);
    return patterns;
}

QString HistoryLine(int index, const QString& label) {
    const int number = index + 1;
    // Index 0 gives "  1. label" and index 9 gives "10. label". Two spaces pad numbers below 10.
    return (number < 10 ? QStringLiteral("  %1. ") : QStringLiteral("%1. ")).arg(number) + label;
}

// Counts the larger of the project's label count and the longest selected history of any exhibit,
// capped at kMaxHistoricals. A project with 3 labels and an exhibit holding 5 histories gives 5.
int HistoryCount(CProject& project) {
    int count = project.GetNumHistLabels();
    project.ForEachObject([&count](QSID, unsigned short, CFormula* object) {
        auto* exhibit = dynamic_cast<CExhibit*>(object);
        std::vector<CDataObject*> history;
        if (exhibit != nullptr && exhibit->HasSelHist() && exhibit->GetSelHist(history) == 0)
            count = std::max(count, static_cast<int>(history.size()));
    });
    return std::min(count, static_cast<int>(CProject::kMaxHistoricals));
}

}  // namespace qs::project

namespace {

// Plain message boxes of the sheet: OK, no icon.
void Tell(QWidget* owner, const QString& text) { MessageBox(owner, text, qs::fw::ApplicationName(), MB_OK); }

}  // namespace

// ---------------------------------------------------------------- Formats

CLabelPropertyPage1::CLabelPropertyPage1(CLabelsPropertySheet& sheet)
    : CPropertyPage(IDD, QStringLiteral("Formats")), m_sheet(sheet) {
    auto* layout = new QVBoxLayout(this);
    auto* patternsLabel = new QLabel(QStringLiteral("&Row formats"), this);
    m_patterns = new QListWidget(this);
    SetControlId(m_patterns, IDC_PATTERNS);
    patternsLabel->setBuddy(m_patterns);
    layout->addWidget(patternsLabel);
    layout->addWidget(m_patterns, 1);
    auto* group = new QGroupBox(QStringLiteral("Developed Format (Exhibits only)"), this);
    auto* groupLayout = new QHBoxLayout(group);
    m_format1224 = new QRadioButton(QStringLiteral("12-24"), group);
    m_format2412 = new QRadioButton(QStringLiteral("24/12"), group);
    SetControlId(m_format1224, IDC_FORMAT_1224);
    SetControlId(m_format2412, IDC_FORMAT_2412);
    groupLayout->addWidget(m_format1224);
    groupLayout->addWidget(m_format2412);
    groupLayout->addStretch(1);
    layout->addWidget(group);
    auto* typeRow = new QHBoxLayout;
    auto* typeLabel = new QLabel(QStringLiteral("&Period type"), this);
    m_periodType = new QLineEdit(this);
    SetControlId(m_periodType, IDC_PERIOD_TYPE);
    typeLabel->setBuddy(m_periodType);
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(m_periodType, 1);
    layout->addLayout(typeRow);

    // m_filling is set while the list is cleared or reselected from code, so those changes do not
    // write a pattern into the project.
    connect(m_patterns, &QListWidget::currentRowChanged, this, [this](int) {
        if (!m_filling) OnSelectPattern();
    });
    connect(m_format1224, &QRadioButton::clicked, this, [this] { OnDevelopedFormat(0); });
    connect(m_format2412, &QRadioButton::clicked, this, [this] { OnDevelopedFormat(1); });
    connect(m_periodType, &QLineEdit::textEdited, this, [this] { OnPeriodTypeEdited(); });
}

void CLabelPropertyPage1::DoDataExchange(CDataExchange* pDX) {
    if (pDX->m_bSaveAndValidate) {
        // With no current item the pattern becomes empty, which OnSelectPattern ignores.
        m_strPattern = m_patterns->currentItem() ? m_patterns->currentItem()->text() : QString();
        m_nDevelopedFormat = m_format2412->isChecked() ? 1 : 0;
        m_strPeriodType = m_periodType->text();
        return;
    }
    m_filling = true;
    // An exact, case-sensitive match is required. A project format not in the list leaves no row
    // selected.
    const QList<QListWidgetItem*> match = m_patterns->findItems(m_strPattern, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (match.isEmpty()) {
        m_patterns->setCurrentRow(-1);
        m_patterns->clearSelection();
    } else {
        m_patterns->setCurrentItem(match.first());
    }
    (m_nDevelopedFormat ? m_format2412 : m_format1224)->setChecked(true);
    m_periodType->setText(m_strPeriodType);
    m_filling = false;
}

BOOL CLabelPropertyPage1::OnSetActive() {
    CProject* project = m_sheet.Project();
    m_filling = true;
    // Clearing the list emits currentRowChanged, which m_filling suppresses.
    m_patterns->clear();
    m_patterns->addItems(qs::project::RowFormatPatterns());
    m_filling = false;
    if (project != nullptr) {
        // Values are re-read from the project on each activation, so changes made elsewhere are
        // shown.
        m_strPattern = QString::fromStdString(project->GetDatesFormat());
        m_strPeriodType = QString::fromStdString(project->GetPeriodLabel());
        m_nDevelopedFormat = project->GetExhibitLabelFormat() ? 1 : 0;
    }
    UpdateData(FALSE);
    return CPropertyPage::OnSetActive();
}

void CLabelPropertyPage1::OnSelectPattern() {
    UpdateData(TRUE);
    CProject* project = m_sheet.Project();
    if (project == nullptr || m_strPattern.isEmpty()) return;
    project->SetDatesFormat(m_strPattern.toStdString());
    // Refreshing also marks the labels as changed.
    m_sheet.RefreshGrid();
}

void CLabelPropertyPage1::OnDevelopedFormat(int format) {
    UpdateData(TRUE);
    if (CProject* project = m_sheet.Project()) project->SetExhibitLabelFormat(format);
    // Marks the change without refilling the grid.
    m_sheet.m_bLabelsChanged = 1;
}

void CLabelPropertyPage1::OnPeriodTypeEdited() {
    // Ignores edits while another page is showing.
    if (m_sheet.GetActivePage() != this) return;
    UpdateData(TRUE);
    if (CProject* project = m_sheet.Project()) project->SetPeriodLabel(m_strPeriodType.toStdString());
    m_sheet.RefreshGrid();
    // Puts focus back in the field after the grid refill, so typing continues there.
    m_periodType->setFocus();
}

// ---------------------------------------------------------------- Dates

CLabelPropertyPage2::CLabelPropertyPage2(CLabelsPropertySheet& sheet)
    : CPropertyPage(IDD, QStringLiteral("Dates")), m_sheet(sheet) {
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("E&xposure date (mm/dd/yyyy) or development period"), this);
    m_date = new QLineEdit(this);
    SetControlId(m_date, IDC_DATE);
    label->setBuddy(m_date);
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    row->addWidget(m_date, 1);
    m_apply = new QPushButton(QStringLiteral("&Apply"), this);
    m_apply->setAutoDefault(false);
    BindCommandButton(m_apply, IDC_APPLY);
    row->addWidget(m_apply);
    layout->addLayout(row);
    auto* hint = new QLabel(QStringLiteral("Select a column or row cell from the table.\nChange values in the date field "
                                           "above.\nPress Apply."),
                            this);
    layout->addWidget(hint);
    layout->addStretch(1);
    MapCommand(IDC_APPLY, [this] {
        // The wait cursor lasts for the whole apply, including any message box it shows.
        CWaitCursor wait;
        OnApplyDate();
    });
    connect(m_date, &QLineEdit::textEdited, this, [this] {
        // Only typing sets the flag; ShowSelection's setText does not emit textEdited.
        m_bChanged = 1;
        m_apply->setEnabled(true);
    });
}

void CLabelPropertyPage2::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, IDC_DATE, m_strDate); }

BOOL CLabelPropertyPage2::OnSetActive() {
    // Each visit starts clean with Apply disabled.
    m_bChanged = 0;
    m_apply->setEnabled(false);
    return CPropertyPage::OnSetActive();
}

BOOL CLabelPropertyPage2::OnKillActive() {
    if (m_bChanged) {
        // Answering No keeps this page active with focus in the field. Yes drops the pending text.
        if (AfxMessageBox(QStringLiteral("Do you want to ignore changes to the Exposure Date?"),
                          MB_YESNO | MB_ICONQUESTION) == IDNO) {
            m_date->setFocus();
            return FALSE;
        }
        m_bChanged = 0;
    }
    return CPropertyPage::OnKillActive();
}

void CLabelPropertyPage2::ShowSelection(const QString& text) {
    // Sets both the member and the field, so a later UpdateData(TRUE) reads the same text.
    m_strDate = text;
    m_date->setText(text);
}

void CLabelPropertyPage2::Refused(const QString& text) {
    Tell(this, text);
    m_date->setFocus();
}

bool CLabelPropertyPage2::OnApplyDate() {
    UpdateData(TRUE);
    CProject* project = m_sheet.Project();
    if (m_strDate.isEmpty()) {
        Refused(QStringLiteral("Error - No input."));
        return false;
    }
    // The selection comes from the sheet's last grid click. A body cell or the corner leaves
    // kSelectNone.
    if (m_sheet.m_nSelectionKind == CLabelsPropertySheet::kSelectNone || project == nullptr) {
        Refused(QStringLiteral("Error - No valid selection in Table."));
        return false;
    }
    const int index = m_sheet.m_nSelectedIndex;
    if (m_sheet.m_nSelectionKind == CLabelsPropertySheet::kSelectColumn) {
        // A development period is a whole number of months, later than the
        // period before it and earlier than the one after it.
        bool number = false;
        // Surrounding spaces are allowed, but the rest must be an integer of at least 1.
        const int months = m_strDate.trimmed().toInt(&number);
        if (!number || months < 1) {
            Refused(QStringLiteral("Please enter the development period as a whole number of months."));
            return false;
        }
        // A non-zero result from the project means it refused the period.
        if (project->SetDevPeriod(months, index) != 0) {
            Refused(QStringLiteral("The development period must be more months than the one before it and fewer "
                                   "than the one after it."));
            return false;
        }
    } else {
        const QString text = m_strDate.trimmed();
        // Checking the size first keeps end() - 4 inside the string. "3/15/2021" passes and
        // "3/15/21" is refused.
        if (text.size() < 4 || !std::all_of(text.end() - 4, text.end(), [](QChar c) { return c.isDigit(); })) {
            Refused(QStringLiteral("Please enter four digit year format."));
            return false;
        }
        const std::string bytes = text.toStdString();
        CHDate date;
        const int bits = date.Parse(bytes.c_str(), int(bytes.size()), 0);
        if (bits & 64) {
            Refused(QStringLiteral("Invalid date specified."));
            return false;
        }
        // Any other non-zero bit still refuses the date, with only the heading line in the
        // message.
        if (bits != 0) {
            QString message = QStringLiteral("NEW DATE NOT SET -- input error(s) follow...\r\n");
            if (bits & 128) message += QStringLiteral("Day of week does not correspond to date\r\n");
            if (bits & 2) message += QStringLiteral("Month out of range.\r\n");
            if (bits & 4) message += QStringLiteral("Day out of range.\r\n");
            Refused(message);
            return false;
        }
        char shown[81] = {};
        date.Format(shown, 80, kDisplayPattern);
        // The field shows the reformatted date before the project is asked, so it stays
        // reformatted even if the date is refused.
        ShowSelection(QString::fromLatin1(shown));
        if (project->SetExpDate(date.Month(), date.Day(), date.Year(), index) != 0) {
            // The kernel keeps exposure periods in order.
            Refused(QStringLiteral("The date must come after the exposure period before it and before the one "
                                   "after it."));
            return false;
        }
    }
    // Only a stored value refreshes the grid and clears the pending change.
    m_sheet.RefreshGrid();
    m_bChanged = 0;
    m_apply->setEnabled(false);
    return true;
}

// ---------------------------------------------------------------- Historical factors

CLabelPropertyPage3::CLabelPropertyPage3(CLabelsPropertySheet& sheet)
    : CPropertyPage(IDD, QStringLiteral("Historical factors")), m_sheet(sheet) {
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("&Historical factors(max allowed 12)"), this);
    m_list = new QListWidget(this);
    SetControlId(m_list, IDC_HISTORY);
    title->setBuddy(m_list);
    layout->addWidget(title);
    layout->addWidget(m_list, 1);
    auto* editLabel = new QLabel(QStringLiteral("&Edit selected historical label"), this);
    m_edit = new QLineEdit(this);
    SetControlId(m_edit, IDC_EDIT);
    editLabel->setBuddy(m_edit);
    layout->addWidget(editLabel);
    layout->addWidget(m_edit);
    layout->addWidget(new QLabel(QStringLiteral("Note: Empty historicals are not displayed on Exhibit"), this));
    // Rows below 0, reported when the list is emptied, are ignored.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) OnSelectLabel(row);
    });
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) { OnLabelEdited(text); });
}

BOOL CLabelPropertyPage3::OnSetActive() {
    m_labels.clear();
    if (CProject* project = m_sheet.Project()) {
        // Can exceed the project's own label count when an exhibit has a longer selected history,
        // so labels are read for those indices too.
        const int count = qs::project::HistoryCount(*project);
        for (int i = 0; i < count; ++i) m_labels << QString::fromStdString(project->GetSelHistLabel(i));
    }
    // Blocks currentRowChanged while the list is rebuilt, so OnSelectLabel does not run against a
    // half-filled list.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (int i = 0; i < m_labels.size(); ++i) m_list->addItem(qs::project::HistoryLine(i, m_labels[i]));
    // Keeps the previous row when it still exists; otherwise falls back to the first.
    if (m_nCurrent >= m_labels.size()) m_nCurrent = 0;
    m_list->setCurrentRow(m_labels.isEmpty() ? -1 : m_nCurrent);
    m_strEdit = m_labels.isEmpty() ? QString() : m_labels[m_nCurrent];
    m_edit->setText(m_strEdit);
    m_edit->setEnabled(!m_labels.isEmpty());
    return CPropertyPage::OnSetActive();
}

void CLabelPropertyPage3::OnSelectLabel(int index) {
    if (index < 0 || index >= m_labels.size()) return;
    m_nCurrent = index;
    m_strEdit = m_labels[index];
    m_edit->setText(m_strEdit);
}

void CLabelPropertyPage3::OnLabelEdited(const QString& text) {
    if (m_nCurrent < 0 || m_nCurrent >= m_labels.size()) return;
    m_strEdit = text;
    m_labels[m_nCurrent] = text;
    // Updates the numbered entry in place, keeping the list and m_labels aligned.
    if (QListWidgetItem* item = m_list->item(m_nCurrent)) item->setText(qs::project::HistoryLine(m_nCurrent, text));
    m_bChanged = 1;
}

BOOL CLabelPropertyPage3::OnKillActive() {
    if (m_bChanged) {
        if (CProject* project = m_sheet.Project())
            for (int i = 0; i < m_labels.size(); ++i) project->SetSelHistLabel(i, m_labels[i].toStdString());
        m_sheet.m_bLabelsChanged = 1;
        m_bChanged = 0;
    }
    return CPropertyPage::OnKillActive();
}

// ---------------------------------------------------------------- the sheet

CLabelsPropertySheet::CLabelsPropertySheet(CProject* project, bool interactive, CWnd* pParent)
    : CPropertySheet(QStringLiteral("Labels"), pParent), m_page1(*this), m_page2(*this), m_page3(*this),
      m_pProject(project), m_pGrid(new qs::ss::SpreadsheetControl(this)) {
    AddPage(&m_page1);
    // The Dates page exists only in interactive use. Code that reaches m_page2 checks GetPageIndex
    // first.
    if (interactive) AddPage(&m_page2);
    AddPage(&m_page3);
    m_pGrid->setMinimumSize(320, 260);
    // The grid is a display: editing is off and only clicks on cells and headings are reported.
    m_pGrid->SetGridSwitch(qs::ss::SSG_AllowEditing, false);
    m_pGrid->EnableNotify(qs::ss::SSN_Click, true);
    m_pGrid->EnableNotify(qs::ss::SSN_HeadingClick, true);
    connect(m_pGrid, &qs::ss::SpreadsheetControl::Notified, this,
            [this](int code, int row, int col, qs::ss::Notification*) {
                if (code == qs::ss::SSN_Click || code == qs::ss::SSN_HeadingClick) OnGridClick(row, col);
            });
    // Enter never closes the sheet, wherever the focus is.
    qApp->installEventFilter(this);
}

// Removes the application-wide filter so it does not outlive the sheet.
CLabelsPropertySheet::~CLabelsPropertySheet() { qApp->removeEventFilter(this); }

BOOL CLabelsPropertySheet::OnInitDialog() {
    CPropertySheet::OnInitDialog();
    // The preview stands beside the pages.
    if (auto* box = qobject_cast<QBoxLayout*>(layout()); box != nullptr && !m_bGridPlaced) {
        m_bGridPlaced = true;
        if (auto* tabs = findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            const int at = box->indexOf(tabs);
            box->removeWidget(tabs);
            auto* row = new QHBoxLayout;
            row->addWidget(tabs);
            row->addWidget(m_pGrid, 1);
            // The row goes where the tabs were, or first if they were not found in the box.
            box->insertLayout(at < 0 ? 0 : at, row, 1);
        }
    }
    m_pGrid->SetDefaultFont(QStringLiteral("Arial"), 8);
    FillGrid();
    return TRUE;
}

void CLabelsPropertySheet::FillGrid() {
    if (m_pProject == nullptr) return;
    QSStringArray exposure, development, exhibit;
    std::string title;
    m_pProject->GetLabels(exposure, development, exhibit, title);
    m_pGrid->SetRedraw(false);
    // One grid row per exposure label and one column per development label. Headings are numbered
    // from 1, with 0 being the heading row or column.
    m_pGrid->SetMaxRow(int(exposure.size()));
    m_pGrid->SetMaxCol(int(development.size()));
    m_pGrid->SetCornerText(QString::fromStdString(title));
    // Redraw is off during the fill, so the grid is painted once.
    for (int r = 0; r < int(exposure.size()); ++r)
        m_pGrid->SetRowHeadingText(r + 1, QString::fromStdString(exposure[std::size_t(r)]));
    for (int c = 0; c < int(development.size()); ++c)
        m_pGrid->SetColHeadingText(c + 1, QString::fromStdString(development[std::size_t(c)]));
    m_pGrid->SetRedraw(true);
}

void CLabelsPropertySheet::RefreshGrid() {
    FillGrid();
    m_bLabelsChanged = 1;
}

void CLabelsPropertySheet::OnGridClick(int row, int col) {
    QString text;
    if (col == 0 && row > 0) {
        m_nSelectionKind = kSelectRow;
        // A row heading r maps to exposure index r - 1, so heading 1 is the first date.
        m_nSelectedIndex = static_cast<unsigned short>(row - 1);
        int month = 0, day = 0, year = 0;
        CHDate date;
        // Text stays empty when the project has no date there or the date does not convert.
        if (m_pProject && m_pProject->GetExpDate(month, day, year, row - 1) == 0 && date.SetDate(year, month, day) == 0) {
            char shown[51] = {};
            date.Format(shown, 50, CLabelPropertyPage2::kDisplayPattern);
            text = QString::fromLatin1(shown);
        }
    } else if (row == 0 && col > 0) {
        m_nSelectionKind = kSelectColumn;
        m_nSelectedIndex = static_cast<unsigned short>(col - 1);
        int months = 0;
        // A column heading c maps to development period c - 1.
        if (m_pProject && m_pProject->GetDevPeriod(months, col - 1) == 0) text = QString::number(months);
    } else {
        m_nSelectionKind = kSelectNone;
    }
    if (GetPageIndex(&m_page2) >= 0) m_page2.ShowSelection(text);
    // Set on every grid click, so the next release on OK is swallowed.
    m_bSwallowButtonUp = true;
}

bool CLabelsPropertySheet::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Events for widgets in other windows pass through unchanged.
    if (widget == nullptr || widget->window() != this) return CPropertySheet::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Enter are swallowed for every widget in this window, including edits and
        // buttons.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    // A click in the grid may leave a stray button release for OK; it must
    // not be taken for a click of its own.
    QPushButton* ok = Button(PSBTN_OK);
    if (ok != nullptr && watched == ok && m_bSwallowButtonUp) {
        // A press on OK clears the flag, so a real click still works. A release arriving first is
        // the stray one and is swallowed.
        if (event->type() == QEvent::MouseButtonPress) m_bSwallowButtonUp = false;
        else if (event->type() == QEvent::MouseButtonRelease) {
            m_bSwallowButtonUp = false;
            return true;
        }
    }
    return CPropertySheet::eventFilter(watched, event);
}
