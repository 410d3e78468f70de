/*
 * Runs the File Display Options dialog. The constructor builds the lists, the currency check box
 * and a spreadsheet sample, and wires each user edit to UpdatePreview. OnInitDialog copies the
 * project's display into m_display, lays out the sample, fills the controls and draws the sample
 * once. After that, each edit pulls the controls back into m_display and reformats the sample. OK
 * writes m_display to the project. Default... stores the same values in the application profile
 * and the defaults file. Read-only Background runs the pattern dialog on the sample and keeps its
 * result application-wide.
 */
#include "CFileDisplayOptionsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CPrjSheetEnvironment.h"
#include "CProject.h"
#include "CWinApp.h"
#include "CWorkstationSetupDlg.h"
#include "DisplayPreview.h"
#include "DocumentServices.h"
#include "SpreadsheetControl.h"
#include "ViewSettings.h"

namespace {

QComboBox* MakeList(QWidget* parent, int id, const QStringList& items) {
    auto* box = new QComboBox(parent);
    box->addItems(items);
    CWnd::SetControlId(box, id);
    return box;
}

// Colour refs are packed as 0x00BBGGRR. 0x00336699 gives red 0x99, green 0x66 and blue 0x33, and
// RefOf packs them back the same way.
QColor ColorOf(std::uint32_t ref) { return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF)); }
std::uint32_t RefOf(const QColor& c) {
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

}  // namespace

CFileDisplayOptionsDlg::CFileDisplayOptionsDlg(CProject* project, bool interactive,
                                               qs::project::ProgramSettings* settings, CWnd* pParent)
    : CDialog(IDD, pParent), m_pProject(project), m_bInteractive(interactive), m_pSettings(settings), m_preview(nullptr) {
    setWindowTitle(QStringLiteral("File Display Options"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* form = new QFormLayout;
    QStringList digits;
    // Offers 0 through 12, thirteen entries.
    for (int i = 0; i <= 12; ++i) digits << QString::number(i);
    auto* decimals = MakeList(this, IDC_DECIMALS, digits);
    form->addRow(QStringLiteral("No. of digits af&ter decimal:"), decimals);
    // Listed in the order of negativeFormat's values in the header: 0 parentheses, 1 leading
    // minus, 2 trailing minus.
    auto* negative = MakeList(this, IDC_NEGATIVE, {QStringLiteral("(1.1)"), QStringLiteral("-1.1"), QStringLiteral("1.1-")});
    form->addRow(QStringLiteral("Negative number &format:"), negative);
    auto* symbol = MakeList(this, IDC_CURRENCY_SYMBOL,
                            {QStringLiteral("$"), QStringLiteral("\u00A3"), QStringLiteral("\u00A5"), QString()});
    symbol->setEditable(true);
    // Caps typing at kMaxSymbol characters (4), the limit noted on currencySymbol.
    symbol->lineEdit()->setMaxLength(kMaxSymbol);
    form->addRow(QStringLiteral("Currency &symbol:"), symbol);
    // The ¤ marks where the symbol goes. The order follows currencyPosition: 0 after the number, 1
    // before.
    auto* position = MakeList(this, IDC_POSITION, {QStringLiteral("1.1\u00A4"), QStringLiteral("\u00A41.1")});
    form->addRow(QStringLiteral("Position of &currency symbol:"), position);
    auto* thousands = new QCheckBox(QStringLiteral("Use &Thousand Separator"), this);
    SetControlId(thousands, IDC_USE_THOUSANDS);
    form->addRow(thousands);
    form->addRow(new QLabel(QStringLiteral("\u00A4 = Universal currency symbol"), this));
    left->addLayout(form);
    m_preview = new qs::ss::SpreadsheetControl(this);
    SetControlId(m_preview, IDC_PREVIEW_FRAME);
    m_preview->setMinimumSize(280, 100);
    m_preview->setMaximumHeight(120);
    m_preview->setFocusPolicy(Qt::NoFocus);  // a sample, not a place to type
    left->addWidget(m_preview, 1);
    layout->addLayout(left, 1);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(AddButton(IDOK, QStringLiteral("OK")));
    buttons->addWidget(AddButton(IDCANCEL, QStringLiteral("Cancel")));
    buttons->addSpacing(12);
    buttons->addWidget(AddButton(IDC_DEFAULT, QStringLiteral("&Default...")));
    buttons->addWidget(AddButton(IDC_READ_ONLY_BACKGROUND, QStringLiteral("Read-only Background")));
    buttons->addStretch(1);
    layout->addLayout(buttons);
    MapCommand(IDC_DEFAULT, [this] { OnDefault(); });
    MapCommand(IDC_READ_ONLY_BACKGROUND, [this] { OnReadOnlyBackground(); });

    // A confirmed list choice, an edited symbol or a click on the box redraws the sample.
    for (QComboBox* list : {decimals, negative, position})
        connect(list, &QComboBox::activated, this, [this] { UpdatePreview(); });
    // textEdited fires only for typing, not for setText, so filling the controls from m_display
    // does not redraw the sample.
    connect(symbol->lineEdit(), &QLineEdit::textEdited, this, [this] { UpdatePreview(); });
    // A symbol picked from the list goes through PickCurrencySymbol, which decides whether the
    // sample is redrawn.
    connect(symbol, &QComboBox::activated, this, [this](int index) { OnSelchangeCurrencySymbol(index); });
    connect(thousands, &QCheckBox::clicked, this, [this] { UpdatePreview(); });
}

BOOL CFileDisplayOptionsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Without a project, m_display keeps its defaults, mostly -1 for "none chosen".
    if (m_pProject != nullptr) qs::project::ReadDisplaySettings(*m_pProject, m_display);
    // The sample must be built before UpdatePreview, which does nothing while the grid has no
    // rows.
    qs::project::BuildDisplayPreview(*m_preview);
    // Pushes m_display into the controls before the first redraw reads them back.
    UpdateData(FALSE);
    UpdatePreview();
    return TRUE;
}

void CFileDisplayOptionsDlg::DoDataExchange(CDataExchange* pDX) { qs::project::ExchangeDisplaySettings(pDX, *this, m_display); }

void CFileDisplayOptionsDlg::UpdatePreview() {
    if (m_preview == nullptr || !m_preview->MaxRow()) return;  // before the sample is laid out
    // Every redraw first copies the controls into m_display, so the sample shows what is on
    // screen. The result of the copy is not checked here.
    UpdateData(TRUE);
    qs::project::FormatDisplayPreview(*m_preview, m_display);
}

void CFileDisplayOptionsDlg::OnSelchangeCurrencySymbol(int index) {
    if (qs::project::PickCurrencySymbol(*this, index, m_display)) UpdatePreview();
}

void CFileDisplayOptionsDlg::OnReadOnlyBackground() {
    // The grid's own pattern choice, made on the whole sample and read back
    // from it, becomes the application's read-only pattern.
    qs::views::ViewSettings& views = qs::views::Settings();
    // Saves the sample's selection and active cell. The pattern is applied to the whole sample,
    // and both are put back at the end.
    const QList<qs::ss::Range> selection = m_preview->Selection();
    int activeRow = 1, activeCol = 1;
    m_preview->GetActiveCell(activeRow, activeCol);
    m_preview->SetSelection(1, 1, m_preview->MaxRow(), m_preview->MaxCol());
    m_preview->SetActiveCell(1, 1);
    CSpreadsheetPatternDlg dialog(this);
    dialog.m_nPattern = views.pattern;
    dialog.m_nForeground = views.patternFg;
    dialog.m_nBackground = views.patternBg;
    if (dialog.DoModal() == IDOK) {
        m_preview->SetPattern(dialog.m_nPattern, ColorOf(dialog.m_nForeground), ColorOf(dialog.m_nBackground));
        int pattern = 0;
        QColor fg, bg;
        // The pattern is read back from the grid rather than taken from the dialog. It is stored
        // only when the read succeeds, so a cancelled dialog or a failed read leaves the views and
        // m_pSettings unchanged.
        if (m_preview->GetPattern(pattern, fg, bg) == qs::ss::SS_OK) {
            views.pattern = pattern;
            views.patternFg = RefOf(fg);
            views.patternBg = RefOf(bg);
            if (m_pSettings != nullptr) m_pSettings->SetReadOnlyPattern(pattern, views.patternFg, views.patternBg);
        }
    }
    // The first saved range replaces the whole-sample selection and later ranges are added to it.
    // If nothing was selected before, the whole sample stays selected.
    bool first = true;
    for (const qs::ss::Range& r : selection) {
        if (first) m_preview->SetSelection(r.row1, r.col1, r.row2, r.col2);
        else m_preview->AddSelection(r.row1, r.col1, r.row2, r.col2);
        first = false;
    }
    m_preview->SetActiveCell(activeRow, activeCol);
}

void CFileDisplayOptionsDlg::OnDefault() {
    // The same word fills both %1 and %2, so the question reads either "new files … current file"
    // or "new templates … current template".
    const QString kind = m_bInteractive ? QStringLiteral("file") : QStringLiteral("template");
    const QString question = QStringLiteral(
                                 "Do you want to change default for display options?\nThis change will only affect "
                                 "all new %1s. It will\nnot affect the current %2.")
                                 .arg(kind, kind);
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // Takes what the controls show now, even though the project itself changes only on OK.
    UpdateData(TRUE);
    const CDisplaySettings& d = m_display;
    if (CWinApp* app = AfxGetApp()) {
        const QString section = QStringLiteral("Settings");
        app->WriteProfileString(section, QStringLiteral("Currency"), d.currencySymbol);
        app->WriteProfileInt(section, QStringLiteral("Currency Position"), d.currencyPosition);
        app->WriteProfileString(section, QStringLiteral("Negative Symbol"), d.NegativeSymbol());
        app->WriteProfileInt(section, QStringLiteral("Negative Position"), d.NegativeLeading());
        // This profile entry is always written as 0.
        app->WriteProfileInt(section, QStringLiteral("Negative Red"), 0);
        // Written as unsigned char so a separator is stored as a non-negative byte value; ','
        // becomes 44.
        app->WriteProfileInt(section, QStringLiteral("Thousand Separator"), static_cast<unsigned char>(d.thousandsSeparator));
        app->WriteProfileInt(section, QStringLiteral("Decimal Separator"), static_cast<unsigned char>(d.decimalSeparator));
        app->WriteProfileInt(section, QStringLiteral("Use Thousand Separator"), d.useThousands);
        app->WriteProfileInt(section, QStringLiteral("Decimals"), d.decimals);
    }
    // New projects take their display from the defaults file the set-up
    // sheet reads, so the choice is kept there too.
    const QString& working = PrjSheetEnv().workingDirectory;
    QString why;
    // With no working directory only the profile is written. A failed store names the file and the
    // reason but does not undo the profile entries.
    if (!working.isEmpty() && !qs::project::StoreDisplayDefaults(working, d, &why))
        AfxMessageBox(QStringLiteral("The default display options could not be written to %1.\n%2")
                          .arg(QString::fromLatin1(qs::project::kDisplayDefaultsFile), why),
                      MB_OK);
}

void CFileDisplayOptionsDlg::OnOK() {
    // If the controls fail to validate, the dialog stays open and the project is untouched.
    if (!UpdateData(TRUE)) return;
    if (m_pProject != nullptr) qs::project::WriteDisplaySettings(*m_pProject, m_display);
    CDialog::OnOK();
}
