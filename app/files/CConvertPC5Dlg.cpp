/*
 * Builds the PC5 conversion dialog: a Gross/Direct radio pair and a checkbox, backed by CProject's
 * static PC5 settings. OnInitDialog loads the stored layer and assumed flag into the controls, and
 * OnOK writes them back before closing the dialog, so Cancel leaves both settings as they were.
 */
#include "files/CConvertPC5Dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "CProject.h"

CConvertPC5Dlg::CConvertPC5Dlg() : CDialog(kTemplateId, nullptr) {
    setWindowTitle(QStringLiteral("Convert PC5 Files"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Copy PLATECRAFT5 Direct/Assumed layer to Quillstone"), this));
    auto* choice = new QHBoxLayout;
    auto* gross = new QRadioButton(QStringLiteral("Gross"), this);
    auto* direct = new QRadioButton(QStringLiteral("Direct"), this);
    // The button group makes the two radios exclusive; OnInitDialog always checks one of them, so
    // OnOK never sees both unchecked.
    auto* group = new QButtonGroup(this);
    group->addButton(gross);
    group->addButton(direct);
    SetControlId(gross, IDC_LAYER_GROSS);
    SetControlId(direct, IDC_LAYER_DIRECT);
    choice->addSpacing(16);
    choice->addWidget(gross);
    choice->addWidget(direct);
    choice->addWidget(new QLabel(QStringLiteral("layer"), this));
    choice->addStretch();
    layout->addLayout(choice);
    auto* assumed = new QCheckBox(QStringLiteral("Set Assumed layer as calculated"), this);
    SetControlId(assumed, IDC_ASSUMED_CALCULATED);
    layout->addWidget(assumed);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AddButton(IDOK, QStringLiteral("OK")));
    buttons->addWidget(AddButton(IDCANCEL, QStringLiteral("Cancel")));
    layout->addLayout(buttons);
}

BOOL CConvertPC5Dlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The defaults 2 and 0 remain if the getters leave their arguments untouched; any stored layer
    // other than 2 checks Direct.
    int layer = 2, assumed = 0;
    CProject::GetPC5DirectLayer(layer);
    CProject::GetPC5IsAssCalc(assumed);
    CheckDlgButton(layer == 2 ? IDC_LAYER_GROSS : IDC_LAYER_DIRECT, 1);
    CheckDlgButton(IDC_ASSUMED_CALCULATED, assumed ? 1 : 0);
    return TRUE;
}

void CConvertPC5Dlg::OnOK() {
    // Gross saves 2 and Direct saves 4, so a stored layer of 3 shows as Direct and comes back as 4
    // after OK.
    CProject::SetPC5DirectLayer(IsDlgButtonChecked(IDC_LAYER_GROSS) ? 2 : 4);
    CProject::SetPC5IsAssCalc(IsDlgButtonChecked(IDC_ASSUMED_CALCULATED) ? 1 : 0);
    CDialog::OnOK();
}
