// The graph view's styles: the chart's whole appearance kept in style files
// of the working directory's styles folder (or anywhere the user saves one),
// loaded before the chart is filled. In a database project the styles are
// records of the enterprise database, passed to and from the chart through
// one temporary style file, unless the graph bar's "File" box is ticked.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QTemporaryDir>

#include "CFileDialog.h"
#include "CGraph.h"
#include "CGraphChartWnd.h"
#include "CGraphView.h"
#include "FileReplacement.h"
#include "CKDVVantor.h"
#include "KernelGlobals.h"
#include "CProject.h"
#include "GraphHost.h"
#include "MessageBox.h"
#include "ModalScript.h"

namespace {

// One filter serves both the load and the save file dialogs and limits them to .rgs files.
const char* const kFilter = "Quillstone Graph Styles (*.rgs)|*.rgs||";

// These are base names (no folder, no .rgs) that IsProtectedStyle matches in any letter case, so
// "def_arr.RGS" counts as protected too.
const char* const kProtected[] = {"DEF_ARR",  "DEF_ARR2", "DEF_COL",  "DEF_EXH",  "DEF_EXH2", "DEF_EXH3",
                                  "DEF_EXH4", "DEF_MET",  "DEF_MET2", "DEF_MET3", "DEF_REP",  "DEF_REP2",
                                  "DEF_REP3", "DEF_REP4", "DEF_SDF",  "zoom",     "DEF_RESPLOT"};

// The file of the styles folder named name, its letter case aside; empty
// when there is none.
QString StyleFileInFolder(const QString& name) {
    // An empty name never matches a listed file, so the folder is not read at all.
    if (name.isEmpty()) return {};
    const QDir folder(qs::graphs::StylesFolder());
    // Every file name is compared instead of testing one path, so "def_arr.rgs" finds
    // "DEF_ARR.RGS" even where the file system tells case apart. The first match in listing order
    // wins.
    for (const QString& f : folder.entryList(QDir::Files))
        if (f.compare(name, Qt::CaseInsensitive) == 0) return folder.filePath(f);
    return {};
}

// A colon or a forward slash marks a full path, such as those StyleNameForPath gives for styles
// kept outside the styles folder. Any other name is looked up in the styles folder.
bool IsPath(const QString& name) { return name.contains(QLatin1Char(':')) || name.contains(QLatin1Char('/')); }

// The display names of the default styles and the codes they are stored under.
const char* const kDefaultDisplayNames[][2] = {
    {"Default Style for Array", "DEF_ARR"},  {"Default Style for Exhibit", "DEF_EXH"},
    {"Default Style for Method", "DEF_MET"}, {"Default Style for Report", "DEF_REP"},
    {"Default Style for Column", "DEF_COL"}, {"Default Style for SDF", "DEF_SDF"},
};

// Asks for a style name: mode 0 loads, 1 saves and 2 deletes. A chooser supplied by the host is
// used in place of the dialog. Returns false on cancel and then leaves chosen unchanged.
bool ChooseNamedItem(QWidget* parent, int mode, const QStringList& names, QString& chosen) {
    if (qs::graphs::Host().chooseNamedItem) return qs::graphs::Host().chooseNamedItem(mode, names, chosen);
    const QString title = mode == 0 ? QStringLiteral("Load Graph Style")
                          : mode == 1 ? QStringLiteral("Save Graph Style") : QStringLiteral("Delete Graph Style");
    // Run as every modal dialog is: a test can play the person, and the
    // program's end closes it unanswered (its OK may delete a style).
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(QStringLiteral("Style:"));
    dialog.setComboBoxItems(names);
    // Preselects the first name. With an empty list the text starts empty.
    dialog.setTextValue(names.value(0));
    // Only saving may type a new name. Loading and deleting pick from the stored names.
    dialog.setComboBoxEditable(mode == 1);
    if (qs::fw::RunModal(dialog) != IDOK) return false;
    chosen = dialog.textValue();
    return true;
}

}  // namespace

// Strips any folder and a trailing .rgs before comparing, so "C:/x/DEF_MET.RGS", "def_met" and
// "DEF_MET.rgs" are all protected.
bool CGraphView::IsProtectedStyle(const QString& name) {
    QString base = QFileInfo(name).fileName();
    if (base.endsWith(QStringLiteral(".rgs"), Qt::CaseInsensitive)) base.chop(4);
    for (const char* p : kProtected)
        if (base.compare(QLatin1String(p), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A style saved in the styles folder is recorded by file name alone, and one anywhere else by its
// absolute path. Folders are compared after cleanPath and in any case, so with styles at
// /w/styles, "/w/styles/../styles/a.rgs" gives "a.rgs" while "/tmp/a.rgs" stays "/tmp/a.rgs".
QString CGraphView::StyleNameForPath(const QString& path) {
    const QFileInfo file(path);
    const QString folder = QDir::cleanPath(file.absolutePath());
    const QString styles = QDir::cleanPath(QFileInfo(qs::graphs::StylesFolder()).absoluteFilePath());
    return folder.compare(styles, Qt::CaseInsensitive) == 0 ? file.fileName() : file.absoluteFilePath();
}

// Returns empty when there is no graph, or when the default named by the graph's data has no file
// in the styles folder. Callers read empty as having no default to fall back on.
QString CGraphView::DefaultStyleName() const {
    if (m_pGraph == nullptr) return {};
    // The default of the kind of table the graph draws (its first table's).
    const CGraphData& data = m_pGraph->GetNumTables() > 0 ? m_pGraph->GetTables().front() : m_pGraph->GetData();
    const QString name = QString::fromStdString(data.GetStyleName(GetProject()));
    return StyleFileInFolder(name).isEmpty() ? QString() : name;
}

// Loads the graph's named style into the chart and returns whether the chart took a style. In
// database mode it tries the record first, then a file. The name kDefaultStyle is resolved to the
// default of the graph's data, and a failed file falls back once to that default file.
bool CGraphView::LoadStyle(int mode) {
    if (m_pGraph == nullptr) return false;
    DropSavedAppearance();
    QString name = QString::fromStdString(m_pGraph->GetStyleName());
    // This is captured before name is rewritten, because both routes resolve the default afresh
    // while the graph keeps kDefaultStyle as its name.
    const bool defaultStyle = name == kDefaultStyle;
    CKDVGraphStyle* database = DatabaseStyles();
    if (mode == StyleAutomatic) mode = database != nullptr && !UseStyleFiles() ? StyleDatabase : StyleFile;
    if (mode == StyleDatabase && database != nullptr) {
        if (defaultStyle) {
            // The default of the graph's data, by its stored code.
            const CGraphData& data =
                m_pGraph->GetNumTables() > 0 ? m_pGraph->GetTables().front() : m_pGraph->GetData();
            name = QString::fromStdString(data.GetStyleName(GetProject()));
        }
        // Records are keyed without the extension, so "a.rgs" looks up "a". A named style is
        // renamed on the graph to match, so the style list finds it.
        if (name.endsWith(QStringLiteral(".rgs"), Qt::CaseInsensitive)) {
            name.chop(4);
            if (!defaultStyle) m_pGraph->SetStyleName(name.toStdString());
        }
        // A display name such as "Default Style for Method" becomes its stored code DEF_MET, and
        // the graph takes that code as its name, even when it was on the default.
        for (const auto& pair : kDefaultDisplayNames)
            if (name.compare(QLatin1String(pair[0]), Qt::CaseInsensitive) == 0) {
                name = QLatin1String(pair[1]);
                m_pGraph->SetStyleName(name.toStdString());
            }
        // A missing record or a failed load falls through to the file route below.
        if (!name.isEmpty() && LoadGraphStyleFromDB(name)) return true;
        // A style the database does not hold: the installed default file.
    }
    // In file mode, or after the database failed, the default resolves to its file in the styles
    // folder, or to empty if there is none.
    if (defaultStyle) name = DefaultStyleName();
    bool loaded = false;
    if (!name.isEmpty()) {
        // A bare name is searched in the styles folder in any case. If it is not found, the exact
        // name in that folder is still tried, so the load runs and its result decides.
        QString path = IsPath(name) ? name : StyleFileInFolder(name);
        if (path.isEmpty()) path = QDir(qs::graphs::StylesFolder()).filePath(name);
        loaded = m_pChart->LoadStyleFile(path, true);
    }
    // Falls back once to the data's default style. This is skipped when that default is the name
    // that just failed or when there is none. The graph is renamed to the fallback so it records
    // what it shows.
    if (!loaded) {
        const QString fallback = DefaultStyleName();
        if (!fallback.isEmpty() && fallback != name) {
            m_pGraph->SetStyleName(fallback.toStdString());
            loaded = m_pChart->LoadStyleFile(StyleFileInFolder(fallback), true);
        }
    }
    return loaded;
}

// Returns true when nothing changed or the user answers No. Otherwise it returns the save's
// result, so a cancelled save dialog gives false.
bool CGraphView::AskSaveStyle() {
    if (!m_bStyleChanged ||
        AfxMessageBox(QStringLiteral("Would you like to save your changes to the graph style?"), MB_YESNO) != IDYES)
        return true;
    return OnSaveStyle();
}

bool CGraphView::OnSaveStyle() {
    if (m_pGraph == nullptr) return false;
    // Database projects save a record unless the File box is ticked.
    if (DatabaseStyles() != nullptr && !UseStyleFiles()) return SaveStyleToDatabase();
    CFileDialog dialog(FALSE, QStringLiteral("rgs"), QString(), OFN_EXPLORER | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       QString::fromLatin1(kFilter), this);
    dialog.setWindowTitle(QStringLiteral("Save Graph Style"));
    dialog.SetOkCaption(QStringLiteral("Save Graph Style"));
    dialog.m_ofn.lpstrInitialDir = qs::graphs::StylesFolder();
    dialog.setDirectory(qs::graphs::StylesFolder());
    // Cancel or an empty path saves nothing and returns false.
    if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty()) return false;
    return SaveStyleToFile(dialog.GetPathName());
}

bool CGraphView::SaveStyleToFile(const QString& chosen) {
    if (m_pGraph == nullptr) return false;
    QString path = chosen;
    // A name typed without an extension gets .rgs, so "mine" becomes "mine.rgs", while "mine.txt"
    // keeps its suffix.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".rgs");
    const QString name = StyleNameForPath(path);
    // Only a style landing in the styles folder is checked against the protected names. A
    // DEF_ARR.rgs saved elsewhere keeps its full path as its name and is allowed.
    if (!IsPath(name) && IsProtectedStyle(name)) {
        AfxMessageBox(QStringLiteral(" \"%1\" is a default style.\n Default Styles cannot be overwritten.\n Please use a "
                                     "different name.")
                          .arg(name),
                      MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Creates the target folder when it is missing. Its result is not checked, and the write below
    // decides success.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!m_pChart->SaveStyleFile(path, true)) return false;
    // The graph takes the new name and is marked dirty only after the file is written, so a failed
    // write leaves its style name as it was.
    m_pGraph->SetStyleName(name.toStdString());
    m_pGraph->SetDirty(true);
    // Refilling the list makes a newly created file appear and be selected.
    FillStyleList();
    m_bStyleChanged = false;
    MarkProjectModified();
    return true;
}

void CGraphView::OnLoadStyle() {
    if (m_pGraph == nullptr) return;
    // In a database project with the File box unticked, loading picks a database record instead of
    // a file.
    if (DatabaseStyles() != nullptr && !UseStyleFiles()) {
        LoadStyleFromDatabase();
        return;
    }
    CFileDialog dialog(TRUE, QStringLiteral("rgs"), QString(), OFN_EXPLORER | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       QString::fromLatin1(kFilter), this);
    dialog.setWindowTitle(QStringLiteral("Load Graph Style"));
    dialog.SetOkCaption(QStringLiteral("Load"));
    dialog.m_ofn.lpstrInitialDir = qs::graphs::StylesFolder();
    dialog.setDirectory(qs::graphs::StylesFolder());
    if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty()) return;
    LoadStyleFromFile(dialog.GetPathName());
}

bool CGraphView::LoadStyleFromFile(const QString& path) {
    if (m_pGraph == nullptr) return false;
    DropSavedAppearance();
    // The graph is named after the file first, so LoadStyle follows its usual lookup. If that
    // fails, LoadStyle may switch the graph to its default style instead.
    m_pGraph->SetStyleName(StyleNameForPath(path).toStdString());
    const bool loaded = LoadStyle(StyleFile);
    RefreshGraph(FALSE);
    m_pGraph->GetData().SetStatus(0);
    m_bStyleChanged = false;
    FillStyleList();
    MarkProjectModified();
    // The graph is refreshed and the project marked modified whether or not the load succeeded.
    return loaded;
}

void CGraphView::FillStyleList() {
    QComboBox* list = StyleList();
    if (list == nullptr || m_pGraph == nullptr) return;
    // Blocking signals while the list is rebuilt means clearing it and setting the index emit no
    // selection signals.
    const QSignalBlocker block(list);
    list->clear();
    if (DatabaseStyles() != nullptr) {
        // In database mode the list holds kDefaultStyle first, then every record name in query
        // order.
        list->addItem(kDefaultStyle);
        QStringList stored;
        if (!DatabaseStyleNames(stored)) return;  // only the default, nothing chosen
        list->addItems(stored);
        const QString current = QString::fromStdString(m_pGraph->GetStyleName());
        int at = 0;
        // The last match in any letter case wins. A current name not in the list leaves index 0,
        // the default entry.
        for (int i = 0; i < list->count(); ++i)
            if (list->itemText(i).compare(current, Qt::CaseInsensitive) == 0) at = i;
        list->setCurrentIndex(at);
        return;
    }
    // In file mode the list holds the data's default first, then every .rgs file of the styles
    // folder, sorted in any case. Dot files are skipped, and a duplicate of the default is dropped
    // when it matches in exact case.
    QStringList names;
    const QString fallback = DefaultStyleName();
    if (!fallback.isEmpty()) names << fallback;
    QDir folder(qs::graphs::StylesFolder());
    folder.setNameFilters({QStringLiteral("*.rgs")});
    for (const QString& f : folder.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        if (!f.startsWith(QLatin1Char('.')) && !names.contains(f)) names << f;
    const QString current = QString::fromStdString(m_pGraph->GetStyleName());
    // A current name not among the folder's files, such as a full path, is put at the top, so
    // "/tmp/a.rgs" becomes item 0 and the box shows what the graph uses.
    if (!names.contains(current)) names.prepend(current);
    list->addItems(names);
    list->setCurrentIndex(names.indexOf(current));
}

void CGraphView::OnStyleSelected(const QString& name) {
    if (m_pGraph == nullptr || name.isEmpty()) return;
    // Offers to save edits to the outgoing style first. The answer never stops the switch.
    AskSaveStyle();
    DropSavedAppearance();
    // Only a real change of name marks the project modified. A difference in letter case alone
    // keeps the old name.
    if (name.compare(QString::fromStdString(m_pGraph->GetStyleName()), Qt::CaseInsensitive) != 0) {
        MarkProjectModified();
        m_pGraph->SetStyleName(name.toStdString());
    }
    // StyleAutomatic lets LoadStyle choose the database or file route from the project mode and
    // the File box.
    LoadStyle(StyleAutomatic);
    RefreshGraph(FALSE);
    m_bStyleChanged = false;
    FillStyleList();
}

// ---------------------------------------------------------------- database styles

CKDVGraphStyle* CGraphView::DatabaseStyles() const {
    // Returns null unless the project is in database mode and has a connection object. The
    // database routes below reach this test before touching records.
    CProject* project = GetProject();
    if (project == nullptr || project->Mode() != RM_DATABASE) return nullptr;
    CKDVVantor* vantor = project->GetCKDVVantor();
    return vantor != nullptr ? vantor->GetGraphStyle() : nullptr;
}

CKDVGraph* CGraphView::DatabaseGraphs() const {
    CProject* project = GetProject();
    if (project == nullptr || project->Mode() != RM_DATABASE) return nullptr;
    CKDVVantor* vantor = project->GetCKDVVantor();
    return vantor != nullptr ? vantor->GetGraph() : nullptr;
}

// A File box that is unticked or absent means database styles are used in a database project.
bool CGraphView::UseStyleFiles() const {
    auto* box = qobject_cast<QAbstractButton*>(FrameControl(IDC_GRAPH_FILE_CHECK));
    return box != nullptr && box->isChecked();
}

// Returns false only when there is no database or the query fails. True with an empty list means
// the database holds no styles. A failed read or move ends the list early, and the query is still
// closed.
bool CGraphView::DatabaseStyleNames(QStringList& names) const {
    names.clear();
    CKDVGraphStyle* styles = DatabaseStyles();
    if (styles == nullptr || styles->SetQueryToGetGraphStyleRecords() < 0) return false;
    // eod turns nonzero after the last record, and a negative result from the end check also stops
    // the loop.
    for (int eod = 0; styles->GetEodToGetGraphStyleRecords(eod) >= 0 && !eod;) {
        long id = 0;
        std::string name;
        if (styles->GetGraphStyleRecords(id, name) < 0) break;
        names << QString::fromStdString(name);
        if (styles->MoveNextToGetGraphStyleRecords() < 0) break;
    }
    styles->CloseToGetGraphStyleRecords();
    return true;
}

bool CGraphView::LoadGraphStyleFromDB(const QString& name) {
    CKDVGraphStyle* styles = DatabaseStyles();
    if (styles == nullptr || name.isEmpty()) return false;
    long id = 0;
    std::string stored = name.toStdString();
    std::vector<std::uint8_t> bytes;
    // Looks the record up by name. Any nonzero result counts as not found, and no chart load is
    // tried.
    if (styles->GetGraphStyleRecord(id, stored, bytes) != 0) return false;
    // The chart reads a style by name: the stored one goes through a file
    // of a private folder, whole or not at all.
    QTemporaryDir folder;
    // QTemporaryDir removes the folder and its file when it goes out of scope, which is after the
    // chart has read the file.
    const QString path = folder.filePath(QStringLiteral("style.rgs"));
    if (!folder.isValid() || !qs::storage::ReplaceFile(QFile::encodeName(path).toStdString(), bytes.data(), bytes.size()))
        return false;
    return m_pChart->LoadStyleFile(path, false);
}

bool CGraphView::SaveStyleToDatabase(const QString& name) {
    CKDVGraphStyle* styles = DatabaseStyles();
    if (styles == nullptr || m_pGraph == nullptr) return false;
    if (IsProtectedStyle(name)) {
        AfxMessageBox(QStringLiteral(" \"%1\" is a default style.\n Default Styles cannot be overwritten.\n Please use a "
                                     "different name.")
                          .arg(name),
                      MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("style.rgs"));
    // The chart writes the style to a temporary file whose bytes become the record. If writing or
    // reading it back fails, nothing reaches the database.
    if (!folder.isValid() || !m_pChart->SaveStyleFile(path, false)) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray read = file.readAll();
    const std::vector<std::uint8_t> bytes(read.begin(), read.end());
    long id = 0;
    // A result of 0 with a positive id means the name is taken, and 1 means it is free. Any other
    // result leaves result at -1, which is reported as a failed save.
    const int exists = styles->CheckIfGraphStyleExists(name.toStdString(), id);
    int result = -1;
    if (exists == 0 && id > 0) {
        // The styles are the whole company's: one is replaced only when its
        // saver says so.
        if (AfxMessageBox(QStringLiteral("The graph style \"%1\" exists. Do you want to overwrite ? ").arg(name),
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        result = styles->UpdateGraphStyle(id, name.toStdString(), bytes);
    } else if (exists == 1) {
        long newId = 0;
        // A new record is stored with gSecAttribs.groupId.
        result = styles->InsertGraphStyle(name.toStdString(), gSecAttribs.groupId, bytes, newId);
    }
    if (result != 0) {
        AfxMessageBox(QStringLiteral("The graph style \"%1\" could not be saved to the database.").arg(name),
                      MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The graph takes the record's name only after a successful write. Clearing m_bStyleChanged is
    // left to the caller.
    m_pGraph->SetStyleName(name.toStdString());
    m_pGraph->SetDirty(true);
    MarkProjectModified();
    return true;
}

bool CGraphView::SaveStyleToDatabase() {
    QStringList stored, offered;
    if (!DatabaseStyleNames(stored)) return false;
    // Protected names are left out of the offered list. They are checked again after the choice,
    // since the save box accepts typed names.
    for (const QString& n : stored)
        if (!IsProtectedStyle(n)) offered << n;
    QString chosen;
    if (!ChooseNamedItem(this, 1, offered, chosen)) return false;
    // Surrounding spaces are dropped, so " mine " saves as "mine", and blank input saves nothing.
    chosen = chosen.trimmed();
    if (chosen.isEmpty()) return false;
    // Group membership is checked only after a name is chosen.
    if (gSecAttribs.activeGroup == 0) {
        AfxMessageBox(QStringLiteral("You must log in to a group in which you are a member to perform this task."), MB_OK);
        return false;
    }
    if (IsProtectedStyle(chosen)) {
        AfxMessageBox(QStringLiteral("Default graph styles cannot be modified."), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!SaveStyleToDatabase(chosen)) return false;
    FillStyleList();
    m_bStyleChanged = false;
    return true;
}

void CGraphView::LoadStyleFromDatabase() {
    QStringList stored;
    if (!DatabaseStyleNames(stored)) return;
    QString chosen;
    if (!ChooseNamedItem(this, 0, stored, chosen) || chosen.isEmpty()) return;
    DropSavedAppearance();
    if (LoadGraphStyleFromDB(chosen)) {
        // Marks the project modified only when the name changes beyond letter case. The name is
        // set either way, so its case follows the record.
        if (chosen.compare(QString::fromStdString(m_pGraph->GetStyleName()), Qt::CaseInsensitive) != 0)
            MarkProjectModified();
        m_pGraph->SetStyleName(chosen.toStdString());
        FillStyleList();
        m_bStyleChanged = false;
    }
    // The chart is refreshed even when the load failed, and the graph's name and changed flag are
    // then left as they were.
    RefreshGraph(FALSE);
}

bool CGraphView::ShowDatabaseStyle(long recordId) {
    CKDVGraphStyle* styles = DatabaseStyles();
    // Ids of 0 or below, an unknown id and an empty name all change nothing. If the record will
    // not load, the graph's own style is loaded back and false is returned.
    if (styles == nullptr || m_pGraph == nullptr || recordId <= 0) return false;
    std::string name;
    if (styles->GetGraphStyleNameByID(recordId, name) != 0 || name.empty()) return false;
    DropSavedAppearance();
    if (!LoadGraphStyleFromDB(QString::fromStdString(name))) {
        LoadStyle(StyleAutomatic);
        return false;
    }
    // Naming the style is no change of the graph's (nothing to save on close).
    const bool dirty = m_pGraph->IsDirty();
    m_pGraph->SetStyleName(name);
    m_pGraph->SetDirty(dirty);
    RefreshGraph(FALSE);
    FillStyleList();
    m_bStyleChanged = false;
    return true;
}

void CGraphView::OnDeleteStyle() {
    CKDVGraphStyle* styles = DatabaseStyles();
    if (styles == nullptr || m_pGraph == nullptr) return;
    // Loops only to ask again after a protected name was chosen. Every other outcome, success or
    // failure, ends the loop.
    for (;;) {
        QStringList stored;
        if (!DatabaseStyleNames(stored)) return;
        QString chosen;
        if (!ChooseNamedItem(this, 2, stored, chosen) || chosen.isEmpty()) return;
        // A style every group shares is deleted only by a member of a group.
        if (gSecAttribs.activeGroup == 0) {
            AfxMessageBox(QStringLiteral("You must log in to a group in which you are a member to perform this task."),
                          MB_OK);
            return;
        }
        if (IsProtectedStyle(chosen)) {
            AfxMessageBox(QStringLiteral(" \"%1\" is a default style.\n Default Styles cannot be deleted").arg(chosen),
                          MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        long id = 0;
        // A name the database does not hold ends the loop without a message.
        if (styles->CheckIfGraphStyleExists(chosen.toStdString(), id) != 0 || id <= 0) return;
        if (styles->DeleteGraphStyle(id) != 0) {
            AfxMessageBox(QStringLiteral("Failed to delete the Graph Style."), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        AfxMessageBox(QStringLiteral("Graph Style Deleted successfully."), MB_OK);
        // Only a graph that used the deleted style goes back to its default.
        if (chosen.compare(QString::fromStdString(m_pGraph->GetStyleName()), Qt::CaseInsensitive) == 0) {
            m_pGraph->SetStyleName(kDefaultStyle.toStdString());
            MarkProjectModified();
        }
        // The list is refilled so the deleted record disappears from it.
        FillStyleList();
        return;
    }
}
