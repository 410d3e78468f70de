/*
 * Connects the workstation settings to the table views and runs the two commands that edit them.
 * SyncViewSettings copies what the views read into qs::views::Settings and installs their
 * callbacks, one of which sends a scale changed in a view back into the workstation settings.
 * Workstation Setup loads the dialog from Settings(), and on OK commits the members back, resyncs
 * the views, refreshes the navigator and each project's table-ID display, then sends hints to
 * project and factor-library views. Zoom edits the scale alone and sets both settings directly.
 */
#include "viewsetup/ViewServices.h"

#include <QComboBox>

#include "CDocTemplate.h"
#include "CDocument.h"
#include "frames/CChildFrame.h"
#include "frames/CMainFrame.h"
#include "CObjectView.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "core/AppState.h"
#include "files/FileServices.h"
#include "navigator/ProjectNavigator.h"
#include "CUltFloodFillOptionDlg.h"
#include "CWorkstationSetupDlg.h"
#include "ExhibitServices.h"
#include "dialogs/SmallDialogs.h"
#include "SmallViewDialogs.h"
#include "ViewSettings.h"
#include "WaitCursor.h"
#include "startup/WorkstationSettings.h"

namespace qs::app {

namespace {

void UpdateDocumentsOf(CDocTemplate* tmpl, CView* sender, long hint, CObject* hintObject) {
    // A null template is a no-op.
    if (tmpl == nullptr) return;
    // Iterates a local vector of the template's documents, each told to update all its views.
    const std::vector<CDocument*> docs = tmpl->Documents();
    for (CDocument* doc : docs) doc->UpdateAllViews(sender, hint, hintObject);
}

}  // namespace

namespace {

// The layer chosen in the navigator (0 with no navigator).
unsigned short NavigatorSelectionLayer() {
    ProjectNavigator* navigator = ProjectNavigator::Running();
    if (navigator == nullptr) return 0;
    CProjectDoc* doc = nullptr;
    unsigned short layer = 0;
    QSID id = 0;
    // Only the layer is used; the document and object id filled in beside it are dropped.
    navigator->GetNavigatorSelection(doc, layer, id);
    return layer;
}

}  // namespace

bool EditStatisticDefinition(qs::views::StatisticDefinition& def) {
    CStatisticsDlg dialog;
    // The lists are filled before m_nType and m_nWeights are set, so those indices refer to
    // entries that exist.
    for (const char* t : {"Average", "Linear Trend", "Exponential Curve"}) dialog.TypeList()->addItem(QString::fromLatin1(t));
    for (const char* w : {"NONE", "VOLUME", "TIME", "USER"}) dialog.WeightsList()->addItem(QString::fromLatin1(w));
    dialog.m_nCount = def.order;
    dialog.m_nType = def.typeIndex;
    dialog.m_bCheckA = def.includeZeros;
    dialog.m_bCheckB = def.excludeHighLow;
    dialog.m_nByteA = def.excludeFirst;
    dialog.m_nByteB = def.excludeLast;
    dialog.m_nByteC = def.useLast;
    dialog.m_nWeights = def.weights;
    dialog.m_bCheckC = def.includeInGraph;
    // On Cancel def is left exactly as passed in.
    if (dialog.DoModal() != IDOK) return false;
    def.order = dialog.m_nCount;
    def.typeIndex = dialog.m_nType;
    def.includeZeros = dialog.m_bCheckA;
    def.excludeHighLow = dialog.m_bCheckB;
    def.excludeFirst = dialog.m_nByteA;
    def.excludeLast = dialog.m_nByteB;
    def.useLast = dialog.m_nByteC;
    // A negative weights index, as when no list entry is chosen, is stored as 0.
    def.weights = dialog.m_nWeights < 0 ? 0 : dialog.m_nWeights;
    def.includeInGraph = dialog.m_bCheckC;
    return true;
}

void SyncViewSettings() {
    const WorkstationSettings& s = Settings();
    qs::views::ViewSettings& v = qs::views::Settings();
    v.scale = s.scale;
    v.enterMoves = s.enterMoves;
    v.defaultShow = s.defaultShow;
    v.showLayerColors = s.showDifferentLayerColors;
    // The views get the working colours, not the saved set.
    for (int i = 0; i < kLayerCount; ++i) v.layerColors[std::size_t(i)] = s.workingLayerColors[i];
    v.pattern = s.pattern;
    v.patternFg = s.patternROFG;
    v.patternBg = s.patternROBG;
    // A scale changed from inside a view is written into the workstation settings, so SaveSettings
    // later writes it back.
    v.scaleChanged = [](int scale) { Settings().scale = scale; };
    v.reopeningTable = [] { return CChildFrame::IsRefitInProgress(); };
    // Installs a function pointer; without a running navigator it yields layer 0.
    CUltFloodFillOptionDlg::NavigatorLayer() = NavigatorSelectionLayer;
}

void UpdateAllProjectViews(CView* sender, long hint, CObject* hintObject) {
    // Without a running navigator nothing is updated.
    if (ProjectNavigator* navigator = ProjectNavigator::Running())
        navigator->UpdateAllProjectViews(sender, hint, hintObject);
}

void UpdateAllFactorLibraryViews(CView* sender, long hint, CObject* hintObject) {
    if (FileServices* files = FileServices::Running()) UpdateDocumentsOf(files->LibraryTemplate(), sender, hint, hintObject);
}

void LoadWorkstationSetup(CWorkstationSetupDlg& dialog) {
    const WorkstationSettings& s = Settings();
    dialog.m_bAutoOpenMru = s.autoOpenMruFile ? 1 : 0;
    dialog.m_bShowTableId = s.showTableId ? 1 : 0;
    dialog.m_nEnterMoves = s.enterMoves;
    dialog.m_strDataPath = QString::fromStdString(s.filesPath);
    dialog.m_bShowStartDialog = s.showStartDialog;
    dialog.m_nDefaultShow = s.defaultShow;
    dialog.m_bShowLayerColors = s.showDifferentLayerColors ? 1 : 0;
    dialog.m_bColumnSumFullPrecision = s.columnSumFullPrecision ? 1 : 0;
    dialog.m_nDefaultLayer = s.defaultLayer;
    // The dialog edits the saved colours; CommitWorkstationSetup copies them into the working set
    // as well.
    for (int i = 0; i < kLayerCount; ++i) dialog.m_layerColors[std::size_t(i)] = s.layerColors[i];
    dialog.m_nPattern = s.pattern;
    dialog.m_nPatternFg = s.patternROFG;
    dialog.m_nPatternBg = s.patternROBG;
    dialog.m_bViewEntered = s.viewEntered;
    dialog.m_bViewCalculated = s.viewCalculated;
    dialog.m_bViewDataOnly = s.viewDataOnly;
    dialog.m_bViewSelectedTables = s.viewSelectedTables;
}

void CommitWorkstationSetup(const CWorkstationSetupDlg& dialog) {
    WorkstationSettings& s = Settings();
    s.autoOpenMruFile = dialog.m_bAutoOpenMru != 0;
    s.showTableId = dialog.m_bShowTableId != 0;
    s.enterMoves = dialog.m_nEnterMoves;
    // Stripped as on loading, so the text compares equal to what was taken when the path is
    // unchanged.
    s.filesPath = StripTrailingSeparators(dialog.m_strDataPath.toStdString());
    s.showStartDialog = dialog.m_bShowStartDialog;
    s.defaultShow = dialog.m_nDefaultShow;
    s.defaultShowFlag = s.defaultShow == 2 || s.defaultShow == 3;
    s.showDifferentLayerColors = dialog.m_bShowLayerColors != 0;
    // Through SetColumnSumFullPrecision so the kernel's global flag follows the dialog.
    SetColumnSumFullPrecision(dialog.m_bColumnSumFullPrecision != 0);
    // An out-of-range layer, e.g. 0, becomes 1, as LoadDefaultLayer does.
    s.defaultLayer = dialog.m_nDefaultLayer >= 1 && dialog.m_nDefaultLayer <= kLayerCount ? dialog.m_nDefaultLayer : 1;
    s.workingDefaultLayer = s.defaultLayer;
    for (int i = 0; i < kLayerCount; ++i) {
        s.layerColors[i] = dialog.m_layerColors[std::size_t(i)];
        s.workingLayerColors[i] = s.layerColors[i];
    }
    s.pattern = dialog.m_nPattern;
    s.patternROFG = dialog.m_nPatternFg;
    s.patternROBG = dialog.m_nPatternBg;
    s.viewEntered = dialog.m_bViewEntered;
    s.viewCalculated = dialog.m_bViewCalculated;
    s.viewDataOnly = dialog.m_bViewDataOnly;
    s.viewSelectedTables = dialog.m_bViewSelectedTables;
    // Last, so the views read the values just committed.
    SyncViewSettings();
}

bool RunWorkstationSetup(CWnd* parent) {
    CWorkstationSetupDlg::LoadAccelerators();
    CWorkstationSetupDlg dialog(parent);
    LoadWorkstationSetup(dialog);
    // Cancel leaves every setting untouched.
    if (dialog.DoModal() != IDOK) return false;
    // The wait cursor covers commit, navigator refresh and all the view updates that follow.
    CWaitCursor wait;
    CommitWorkstationSetup(dialog);
    if (ProjectNavigator* navigator = ProjectNavigator::Running()) {
        navigator->RefreshNavigator();
        // Object names carry their table number or not, in every project.
        std::vector<CProjectDoc*> docs;
        navigator->GetProjectDocuments(docs);
        // Projects with no CProject are skipped.
        for (CProjectDoc* doc : docs)
            if (CProject* project = doc->GetProject()) project->SetShowTableID(Settings().showTableId ? 1 : 0);
    }
    // Project views get caption, relayout and enter-moves hints in that order; factor library
    // views get the last two.
    for (long hint : {long(HINT_CAPTION), long(HINT_RELAYOUT2), long(HINT_ENTER_MOVES)})
        UpdateAllProjectViews(nullptr, hint, nullptr);
    for (long hint : {long(HINT_RELAYOUT2), long(HINT_ENTER_MOVES)}) UpdateAllFactorLibraryViews(nullptr, hint, nullptr);
    return true;
}

bool RunZoom(CWnd* parent) {
    int zoom = Settings().scale;
    if (!CZoomDlg::Run(zoom, parent)) return false;
    // Both copies are set here because no SyncViewSettings follows.
    Settings().scale = zoom;
    qs::views::Settings().scale = zoom;
    UpdateAllProjectViews(nullptr, HINT_SCALE, nullptr);
    return true;
}

}  // namespace qs::app
