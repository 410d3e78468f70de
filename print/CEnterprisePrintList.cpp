/*
 * Keeps print lists in a project's database store, reached through the project's CKDVVantor, as
 * well as in files. ProcessPrintListBlob turns the list's data into a versioned blob and back:
 * CreatePrintList and UpdatePrintList send that blob to the store, and loadByName and loadById
 * read it back. open, save and saveAs first ask whether to use a file or the database, and a
 * successful saveAs also writes the default file. The open dialog shows the stored lists and
 * deletes one by pointing the list's record id and name at the chosen row for the duration of the
 * call. The save-as dialog checks whether the name is taken, the user's rights and the active
 * group before it accepts a name.
 */
#include "CEnterprisePrintList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

#include "CArchive.h"
#include "CEditPageSetup.h"
#include "CException.h"
#include "CKDVVantor.h"
#include "CPrintListDlg.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "KernelGlobals.h"
#include "MessageBox.h"
#include "ObjectNameValidation.h"
#include "PrintContext.h"
#include "WaitCursor.h"

using qs::print::TraceScope;

namespace {

constexpr const char* kNotGranted =
    "You have not been granted permission to perform this task on this component.\nSee component's Access "
    "Properties for more information.";
constexpr const char* kLogInToGroup = "You must log in to a group in which you are a member to perform this task.";

std::string Std(const QString& s) { return s.toStdString(); }
QString FromStd(const std::string& s) { return QString::fromStdString(s); }

// The stored lists: name and description by record id, in name order.
struct StoredList {
    long id = 0;
    QString name, creator, group, description;
};

// A null store gives no lists. The full rows are asked for first; if that call returns nonzero,
// the names and descriptions are read instead, each id is looked up by name, and creator and group
// are left empty. If that call fails too, the result is empty.
std::vector<StoredList> StoredLists(CKDVPrintList* store) {
    std::vector<StoredList> out;
    if (store == nullptr) return out;
    std::vector<CKDVPrintList::ListRow> rows;
    if (store->GetPrintListRows(rows) == 0) {
        for (const auto& r : rows)
            out.push_back({r.id, FromStd(r.name), FromStd(r.creator), FromStd(r.group), FromStd(r.description)});
        return out;
    }
    std::vector<std::string> names, descriptions;
    if (store->GetPrintListNames(names, descriptions) != 0) return out;
    // With three names and two descriptions, the third list gets an empty description.
    for (std::size_t i = 0; i < names.size(); ++i)
        out.push_back({store->GetPrintListID(names[i]), FromStd(names[i]), QString(), QString(),
                       i < descriptions.size() ? FromStd(descriptions[i]) : QString()});
    return out;
}

// The columns of both choosers, each as wide as eight "w" at least.
void SetListColumns(QTreeWidget* list) {
    list->setHeaderLabels({QStringLiteral("Print List Name"), QStringLiteral("Creator"), QStringLiteral("Group")});
    // The name column gets twice this width and the creator and group columns get it once, all
    // measured in the widget's own font.
    const int width = list->fontMetrics().horizontalAdvance(QStringLiteral("wwwwwwww"));
    for (int c = 0; c < 3; ++c) list->setColumnWidth(c, c == 0 ? 2 * width : width);
}

void FillList(QTreeWidget* list, const std::vector<StoredList>& lists) {
    list->clear();
    for (const StoredList& l : lists) {
        auto* item = new QTreeWidgetItem(list, QStringList{l.name, l.creator, l.group});
        // Column 0 carries the record id under UserRole and the description under UserRole + 1;
        // both dialogs read them back from there when a row is picked.
        item->setData(0, Qt::UserRole, qlonglong(l.id));
        item->setData(0, Qt::UserRole + 1, l.description);
    }
}

}  // namespace

CEnterprisePrintList::CEnterprisePrintList(CProjectDoc* document, qs::print::PrintContext& context)
    : CPrintList(document, context) {}

CKDVPrintList* CEnterprisePrintList::Store() const {
    // The store is null when there is no project or no vantor, and every database operation below
    // then fails.
    CKDVVantor* vantor = m_pProject != nullptr ? m_pProject->GetCKDVVantor() : nullptr;
    return vantor != nullptr ? vantor->GetPrintList() : nullptr;
}

void CEnterprisePrintList::Report(const QString& text) const { ::AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); }

BOOL CEnterprisePrintList::ProcessPrintListBlob(std::vector<std::uint8_t>& bytes, bool loading) {
    const TraceScope trace(context(), "CEnterprisePrintList::ProcessPrintListBlob()");
    if (!loading) {
        bytes.clear();
        CArchive ar(bytes, CArchive::store);
        m_strBlobVersion = QString::fromLatin1(kBlobVersion);
        trace.Line(QStringLiteral("  Storing; version = %1").arg(m_strBlobVersion));
        ar.WriteString(kBlobVersion);
        CPageSetup::SetVersion(0);
        CPrintListData body;
        body.assignData(*this);
        body.Serialize(ar);
        ar.Close();
        return TRUE;
    }
    // read starts as a copy of this list's data, and the list takes it over only after the whole
    // blob has been read.
    CPrintListData read;
    read.assignData(*this);
    QString version;
    try {
        CArchive ar(bytes, CArchive::load);
        version = FromStd(ar.ReadStringValue());
        trace.Line(QStringLiteral("  Loading; version = %1").arg(version));
        // Page setups are read as version 1 only when the blob's version string equals
        // kBlobVersion; any other string reads them as version 0.
        PageSetupVersionScope scope(version == QLatin1String(kBlobVersion) ? 1 : 0);
        read.Serialize(ar);
        ar.Close();
    } catch (const CException&) {
        // Nothing of a damaged blob is taken over.
        return FALSE;
    }
    assignData(read);
    // The objects go by their names in this project; ids it does not know
    // keep the stored names, by which compiling finds them elsewhere.
    for (int i = 0; i < entryCount(); ++i) {
        // An entry whose id this project resolves to a non-empty name takes that name; an unknown
        // id keeps the name stored in the blob.
        std::string current;
        if (m_pProject != nullptr && m_pProject->GetNameFromID(entryId(i), current) == 0 && !current.empty())
            setEntry(i, entryId(i), current);
    }
    m_strBlobVersion = version;
    // Only a load that succeeded sets m_nLoaded; storing a blob does not.
    m_nLoaded = 1;
    return TRUE;
}

long CEnterprisePrintList::CreatePrintList(const QString& name, const QString& description) {
    const TraceScope trace(context(), "ARCHIVESTATUS CQSEEPrintList::CreatePrintList(IKDVDatabaseManager *pDBMan)");
    CWaitCursor wait;
    CKDVPrintList* store = Store();
    std::vector<std::uint8_t> blob;
    if (store == nullptr || !ProcessPrintListBlob(blob, false)) return 0;
    long id = 0;
    // The record is inserted under the store's owner group. A failure reports the store's last
    // error and returns 0, which saveToDatabase treats as a failure because it is below 1.
    if (store->InsertPrintListRecord(id, store->GetOwnerGroup(), Std(name), Std(description), blob) != 0) {
        Report(FromStd(store->GetLastError()));
        return 0;
    }
    m_nOwnerGroup = store->GetOwnerGroup();
    return id;
}

BOOL CEnterprisePrintList::UpdatePrintList(long id, const QString& name, const QString& description) {
    const TraceScope trace(context(), "ARCHIVESTATUS CQSEEPrintList::UpdatePrintList(BSTR Name, BSTR Description, long *ID)");
    CWaitCursor wait;
    CKDVPrintList* store = Store();
    std::vector<std::uint8_t> blob;
    if (store == nullptr || !ProcessPrintListBlob(blob, false)) return FALSE;
    if (store->UpdatePrintListRecord(id, Std(name), Std(description), blob) != 0) {
        Report(FromStd(store->GetLastError()));
        return FALSE;
    }
    return TRUE;
}

BOOL CEnterprisePrintList::DeletePrintList() {
    const TraceScope trace(context(), "ARCHIVESTATUS CQSEEPrintList::DeletePrintList(IKDVDatabaseManager *pDBMan)");
    CWaitCursor wait;
    CKDVPrintList* store = Store();
    // A list that scripts still use is not deleted; IsUsedByScripts has already told the user why.
    if (store == nullptr || IsUsedByScripts()) return FALSE;
    // The record deleted is the list's own m_nRecordId, which the open dialog points at the chosen
    // row before it calls this.
    if (store->DeletePrintListRecord(m_nRecordId) != 0) {
        Report(FromStd(store->GetLastError()));
        return FALSE;
    }
    return TRUE;
}

long CEnterprisePrintList::GetPrintListID(const QString& name) {
    const TraceScope trace(context(), "ARCHIVESTATUS CQSEEPrintList::GetPrintListID(IKDVDatabaseManager *pDBMan)");
    CKDVPrintList* store = Store();
    // Returns 0 when there is no store. The save-as dialog reads a value below 0 as a failed read
    // and a value of 1 or more as a name that is taken.
    return store != nullptr ? store->GetPrintListID(Std(name)) : 0;
}

BOOL CEnterprisePrintList::IsUsedByScripts() {
    CKDVPrintList* store = Store();
    std::vector<std::string> scripts;
    // A query that fails counts the same as no scripts, so it does not block the deletion.
    if (store == nullptr || store->GetScriptsUsingPrintList(Std(m_strName), scripts) != 0 || scripts.empty())
        return FALSE;
    QString joined;
    for (const std::string& s : scripts) joined += FromStd(s) + QLatin1Char('\n');
    ::AfxMessageBox(QStringLiteral("Print List:  [%1] is  \ncurrently in use by the following scripts:\n\n%2\n\nThe "
                                   "Print List will not be deleted!")
                        .arg(m_strName, joined),
                    MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
}

BOOL CEnterprisePrintList::saveToDatabase(long id, const QString& name, const QString& description) {
    // An id of 1 or more updates that record; anything lower creates a new one.
    if (id >= 1) {
        if (!UpdatePrintList(id, name, description)) return FALSE;
    } else {
        const long newId = CreatePrintList(name, description);
        if (newId < 1) return FALSE;
        // On the create path the new id is recorded here; on the update path saveAs records the id
        // itself.
        m_nRecordId = newId;
        m_strDescription = description;
    }
    // Only a list the database took marks the project's lists as changed.
    CKDVVantor* vantor = m_pProject != nullptr ? m_pProject->GetCKDVVantor() : nullptr;
    if (vantor != nullptr) vantor->MarkListObjectsChanged(CKDVVantor::kPrintLists);
    return TRUE;
}

BOOL CEnterprisePrintList::edit() {
    CPrintListDlg dialog(this);
    return dialog.DoModal() == IDOK ? TRUE : FALSE;
}

BOOL CEnterprisePrintList::loadByName(const QString& name) {
    CKDVPrintList* store = Store();
    if (store == nullptr) return FALSE;
    CWaitCursor wait;
    long id = 0, group = 0;
    std::string description;
    std::vector<std::uint8_t> blob;
    // The flag is cleared before each read, so it describes only the most recent load.
    m_bReadFailed = false;
    // A negative result means the read failed, any other nonzero result means no list has that
    // name, and 0 means the list was found.
    const int found = store->GetPrintListByName(Std(name), id, group, description, blob);
    if (found < 0) {
        // A read that failed (the database busy, say) is no missing list.
        m_bReadFailed = true;
        Report(QStringLiteral("The print list \"%1\" could not be read: %2").arg(name, FromStd(store->GetLastError())));
        return FALSE;
    }
    // A list that is not there fails silently, so a batch run just skips it.
    if (found != 0) return FALSE;
    if (!ProcessPrintListBlob(blob, true)) {
        Report(QStringLiteral("The print list \"%1\" in the database is damaged and could not be read.").arg(name));
        return FALSE;
    }
    // The record's fields are set only after the blob has been accepted. The name is not set here.
    m_nRecordId = id;
    m_nOwnerGroup = group;
    m_strDescription = FromStd(description);
    return TRUE;
}

BOOL CEnterprisePrintList::loadById(long id) {
    CKDVPrintList* store = Store();
    if (store == nullptr) return FALSE;
    CWaitCursor wait;
    long group = 0;
    std::string name, description;
    std::vector<std::uint8_t> blob;
    m_bReadFailed = false;
    const int found = store->GetPrintListRecord(id, group, name, description, blob);
    if (found < 0) {
        m_bReadFailed = true;
        Report(QStringLiteral("The print list could not be read: %1").arg(FromStd(store->GetLastError())));
        return FALSE;
    }
    if (found != 0) return FALSE;
    if (!ProcessPrintListBlob(blob, true)) {
        Report(QStringLiteral("The print list \"%1\" in the database is damaged and could not be read.")
                   .arg(FromStd(name)));
        return FALSE;
    }
    m_nRecordId = id;
    m_nOwnerGroup = group;
    m_strName = FromStd(name);
    m_strDescription = FromStd(description);
    return TRUE;
}

BOOL CEnterprisePrintList::open() {
    CPrintListStorageDlg choice(QStringLiteral("Load print list from"));
    // IDC_FILE means a file and IDOK means the database; any other answer returns FALSE.
    const INT_PTR answer = choice.DoModal();
    QString chosen;
    BOOL done = FALSE;
    if (answer == CPrintListStorageDlg::IDC_FILE) {
        // The qualified call picks a file through the base class; the unqualified chooseToOpen
        // further down is this class's database chooser.
        chosen = CPrintList::chooseToOpen();
        if (chosen.isEmpty() || !readFile(chosen)) return FALSE;
        // A record id of 0 marks the list as coming from a file, and save relies on that.
        m_nRecordId = 0;
        done = TRUE;
    } else if (answer == IDOK) {
        chosen = chooseToOpen();
        if (chosen.isEmpty()) return FALSE;
        done = loadByName(chosen);
    }
    if (done && !m_strName.isEmpty()) m_strName = chosen;
    return done;
}

BOOL CEnterprisePrintList::save() {
    // A named list with no database record is written back to its file and then to the default
    // file. A list from the database, or one without a name, goes through saveAs.
    if (!m_strName.isEmpty() && m_nRecordId < 1) {
        // A list from a file goes back to its file.
        if (m_strName == defaultFileName()) return writeFile(m_strName);
        if (!writeFile(m_strName)) return FALSE;
        return writeFile(defaultFileName());
    }
    return saveAs();
}

BOOL CEnterprisePrintList::saveAs() {
    // Without an active group the save is refused outright, even to a file.
    if (gSecAttribs.activeGroup == 0) {
        ::AfxMessageBox(QString::fromLatin1(kLogInToGroup), MB_OK);
        return FALSE;
    }
    CPrintListStorageDlg choice(QStringLiteral("Save print list to"));
    const INT_PTR answer = choice.DoModal();
    BOOL done = FALSE;
    if (answer == CPrintListStorageDlg::IDC_FILE) {
        const QString path = askSavePath();
        if (!path.isEmpty() && writeFile(path)) {
            m_strName = path;
            m_nRecordId = 0;
            done = TRUE;
        }
    } else if (answer == IDOK) {
        QString name, description;
        // A cancelled dialog clears name and returns -1, so the empty-name test keeps the save
        // from going ahead.
        const long id = askNameAndDescription(name, description);
        if (!name.isEmpty() && saveToDatabase(id, name, description)) {
            m_strName = name;
            m_strDescription = description;
            // On the create path saveToDatabase has already set the new id.
            if (id >= 1) m_nRecordId = id;
            done = TRUE;
        }
    }
    if (!done) return FALSE;
    // Every save that succeeds also writes the default file, and the result is that of this last
    // write.
    return writeFile(defaultFileName());
}

long CEnterprisePrintList::askNameAndDescription(QString& name, QString& description) {
    CPrintListSaveAsDlg dialog(this);
    if (dialog.DoModal() != IDOK) {
        name.clear();
        description.clear();
        return -1;
    }
    name = dialog.m_strName;
    description = dialog.m_strDescription;
    // The id of an existing record picked in the dialog, or 0 for a new name.
    return dialog.m_nRecordId;
}

std::unique_ptr<CPrintList> CEnterprisePrintList::clone() const {
    return std::make_unique<CEnterprisePrintList>(*this);
}

BOOL CEnterprisePrintList::canModify() {
    CKDVPrintList* store = Store();
    return store != nullptr && store->CanModify() ? TRUE : FALSE;
}

QString CEnterprisePrintList::printJobTitle(const QString& title, const QString& suffix) {
    QString kept;
    // Only the letters and digits of the first 2048 characters are kept.
    for (const QChar c : title.left(2048))
        if (c.isLetterOrNumber()) kept += c;
    constexpr int kLimit = 26;
    if (kept.size() <= kLimit) return kept + suffix;
    int run = 0;
    while (run < kept.size() && kept.at(kept.size() - 1 - run).isDigit()) ++run;
    if (run == kept.size()) --run;  // all digits: the first stays a leading character
    QString digits = kept.right(run);
    if (digits.size() > kLimit) digits = digits.right(kLimit);
    // For example, "AlphaBetaGammaDeltaEpsilonZeta123" (33 characters) has a trailing run of 3
    // digits, so it becomes "AlphaBetaGammaDeltaEpsi" plus "123" plus the suffix: 26 characters,
    // then the suffix.
    return kept.left(kLimit - digits.size()) + digits + suffix;
}

BOOL CEnterprisePrintList::print() {
    long job = 1;
    CKDVPrintList* store = Store();
    // The number comes from the database's locked counter, so two analysts
    // printing at once never share one; a counter that cannot be drawn
    // leaves job 1.
    if (store == nullptr || store->NextPrintJobNumber(job) != 0) job = 1;
    // Without a document the list prints with no job number in the title.
    if (m_pDocument == nullptr) return CPrintList::print();
    const QString title = m_pDocument->GetTitle();
    // Job 7 gives the suffix "_0007". The title is put back after printing, whether or not the
    // print succeeded.
    m_pDocument->SetTitle(printJobTitle(title, QString::asprintf("_%04ld", job)));
    const BOOL printed = CPrintList::print();
    m_pDocument->SetTitle(title);
    return printed;
}

QString CEnterprisePrintList::chooseToOpen() {
    const int mode = context().ApplicationMode();
    // In application modes 1, 2 and 3 lists may be opened without modify rights; in any other mode
    // canModify decides.
    CPrintListOpenDlg dialog(this, mode == 1 || mode == 2 || mode == 3 || canModify());
    if (dialog.DoModal() != IDOK) return QString();
    return dialog.m_strName;
}

// ---- the database open dialog --------------------------------------------------------------

CPrintListOpenDlg::CPrintListOpenDlg(CEnterprisePrintList* list, bool mayOpen, QWidget* parent)
    : CDialog(412, nullptr), m_pPrintList(list), m_bMayOpen(mayOpen) {
    if (parent != nullptr) setParent(parent, windowFlags());
    setWindowTitle(QStringLiteral("Select a Print List..."));
    auto* layout = new QVBoxLayout(this);
    m_pList = new QTreeWidget(this);
    SetListColumns(m_pList);
    m_pList->setRootIsDecorated(false);
    SetControlId(m_pList, IDC_LIST);
    layout->addWidget(m_pList);
    layout->addWidget(new QLabel(QStringLiteral("Description:"), this));
    m_pDescription = new QPlainTextEdit(this);
    m_pDescription->setReadOnly(true);
    m_pDescription->setMaximumHeight(70);
    SetControlId(m_pDescription, IDC_DESCRIPTION);
    layout->addWidget(m_pDescription);
    auto* buttons = new QHBoxLayout;
    m_pOpen = AddButton(IDOK, QStringLiteral("&Open"));
    m_pDelete = new QPushButton(QStringLiteral("&Delete"), this);
    SetControlId(m_pDelete, IDC_DELETE);
    connect(m_pDelete, &QPushButton::clicked, this, [this] { OnDelete(); });
    buttons->addWidget(m_pOpen);
    buttons->addWidget(m_pDelete);
    buttons->addStretch();
    buttons->addWidget(AddButton(IDCANCEL, QStringLiteral("Cancel")));
    layout->addLayout(buttons);
    // Every change of selection updates the buttons and the description pane.
    connect(m_pList, &QTreeWidget::currentItemChanged, this, [this] { ShowSelected(); });
    // A double-click goes through OnOK, so the permission check applies to it as well.
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { OnOK(); });
    resize(420, 360);
}

BOOL CPrintListOpenDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The rows are filled when the dialog starts, from the store of the list it serves; a null
    // store gives an empty list.
    FillList(m_pList, StoredLists(m_pPrintList->Store()));
    ShowSelected();
    return TRUE;
}

void CPrintListOpenDlg::ShowSelected() {
    QTreeWidgetItem* item = m_pList->currentItem();
    m_pOpen->setEnabled(item != nullptr);
    m_pDelete->setEnabled(item != nullptr);
    m_pDescription->setPlainText(item ? item->data(0, Qt::UserRole + 1).toString() : QString());
}

void CPrintListOpenDlg::OnOK() {
    QTreeWidgetItem* item = m_pList->currentItem();
    if (item == nullptr) return;
    // Without permission the pick is refused and the dialog stays open.
    if (!m_bMayOpen) {
        ::AfxMessageBox(QString::fromLatin1(kNotGranted), MB_OK);
        return;
    }
    m_strName = item->text(0);
    m_nRecordId = long(item->data(0, Qt::UserRole).toLongLong());
    CDialog::OnOK();
}

void CPrintListOpenDlg::OnDelete() {
    QTreeWidgetItem* item = m_pList->currentItem();
    if (item == nullptr) return;
    const long keepId = m_pPrintList->recordId();
    const QString keepName = m_pPrintList->name();
    // DeletePrintList and IsUsedByScripts work on the list's own record id and name, so both are
    // pointed at the chosen row for the call and restored afterwards.
    m_pPrintList->setRecordId(long(item->data(0, Qt::UserRole).toLongLong()));
    m_pPrintList->setName(item->text(0));
    BOOL deleted = FALSE;
    if (::AfxMessageBox(item->text(0) + QStringLiteral("\n\nDelete this Print List? "), MB_YESNO | MB_ICONQUESTION) ==
        IDYES)
        deleted = m_pPrintList->DeletePrintList();
    // The list in hand is not the one deleted: it keeps its own record.
    m_pPrintList->setRecordId(keepId == m_pPrintList->recordId() && deleted ? 0 : keepId);
    m_pPrintList->setName(keepName);
    if (!deleted) return;
    // Deleting the item removes its row from the tree; ShowSelected then refreshes the buttons for
    // whatever row is current.
    delete item;
    m_pDescription->clear();
    ShowSelected();
}

// ---- Save Print List As ----------------------------------------------------------------------

CPrintListSaveAsDlg::CPrintListSaveAsDlg(CEnterprisePrintList* list, QWidget* parent)
    : CDialog(413, nullptr), m_pPrintList(list) {
    if (parent != nullptr) setParent(parent, windowFlags());
    setWindowTitle(QStringLiteral("Save Print List As"));
    auto* layout = new QVBoxLayout(this);
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    layout->addWidget(nameLabel);
    m_pName = new QLineEdit(this);
    m_pName->setMaxLength(50);
    SetControlId(m_pName, IDC_NAME);
    nameLabel->setBuddy(m_pName);
    layout->addWidget(m_pName);
    auto* descriptionLabel = new QLabel(QStringLiteral("&Description:"), this);
    layout->addWidget(descriptionLabel);
    m_pDescription = new QPlainTextEdit(this);
    m_pDescription->setMaximumHeight(70);
    SetControlId(m_pDescription, IDC_DESCRIPTION);
    descriptionLabel->setBuddy(m_pDescription);
    layout->addWidget(m_pDescription);
    m_pList = new QTreeWidget(this);
    SetListColumns(m_pList);
    m_pList->setRootIsDecorated(false);
    SetControlId(m_pList, IDC_LIST);
    layout->addWidget(m_pList);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pSave = AddButton(IDOK, QStringLiteral("&Save"));
    SetControlId(m_pSave, IDC_SAVE);
    buttons->addWidget(m_pSave);
    buttons->addWidget(AddButton(IDCANCEL, QStringLiteral("Cancel")));
    layout->addLayout(buttons);
    connect(m_pName, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_pSave->setEnabled(!text.trimmed().isEmpty()); });
    // Picking a stored row copies its name and description into the fields, ready to save over
    // that row.
    connect(m_pList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item == nullptr) return;
        m_pName->setText(item->text(0));
        m_pDescription->setPlainText(item->data(0, Qt::UserRole + 1).toString());
    });
    resize(420, 380);
}

BOOL CPrintListSaveAsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    FillList(m_pList, StoredLists(m_pPrintList->Store()));
    const bool fromDatabase = m_pPrintList->recordId() >= 1;
    // A list from the database starts with its own name; a list from a file, or a new one, starts
    // with an empty name.
    m_pName->setText(fromDatabase ? m_pPrintList->name() : QString());
    m_pDescription->setPlainText(m_pPrintList->description());
    m_pSave->setEnabled(!m_pName->text().trimmed().isEmpty());
    return TRUE;
}

void CPrintListSaveAsDlg::OnOK() {
    QString name = m_pName->text().trimmed();
    if (name.isEmpty() || !ValidateObjectName(name)) return;
    CKDVPrintList* store = m_pPrintList->Store();
    const bool mayCreate = gSecAttribs.activeGroup != 0;
    // With no store this gives 0, so the name counts as new.
    const long existing = m_pPrintList->GetPrintListID(name);
    if (existing < 0 && store != nullptr) {
        // Whether the name is taken is not known: nothing is stored on a guess.
        ::AfxMessageBox(QStringLiteral("The print lists could not be read: %1").arg(FromStd(store->GetLastError())),
                        MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (existing >= 1) {
        if (store == nullptr) {
            ::AfxMessageBox(QStringLiteral("Error while validating object permissions! "), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        if (!store->CanModify()) {
            // Rights that could not be read are told as that, not as a refusal.
            const QString why = FromStd(store->GetLastError());
            ::AfxMessageBox(why.isEmpty() ? QString::fromLatin1(kNotGranted) : why, MB_OK);
            return;
        }
        // Saving over the list's own record asks nothing; saving over another record asks before
        // replacing it.
        if (existing != m_pPrintList->recordId() &&
            ::AfxMessageBox(QStringLiteral("A Print List already exists by this name!  \n\n  Replace this Print List?  "),
                            MB_YESNO) != IDYES)
            return;
    }
    // The group check comes only after the name checks have passed.
    if (!mayCreate) {
        ::AfxMessageBox(QString::fromLatin1(kLogInToGroup), MB_OK);
        return;
    }
    // An existing id such as 12 makes saveToDatabase update record 12; 0 makes it create a new
    // record.
    m_nRecordId = existing >= 1 ? existing : 0;
    m_strName = name;
    // The description is cut to its first 255 characters.
    m_strDescription = m_pDescription->toPlainText().left(255);
    CDialog::OnOK();
}
