/*
 * Builds the application's MDI main window: a toolbar picked by application mode, a status bar
 * whose appended date pane shows the active view's current cell or the date, Window-menu and
 * window-key handling, and the progress protocol. Progress callers go through the free functions
 * at the end, the status sink, or the private WM_USER messages routed by WindowProc. They store a
 * pending text and a step count that OnStep and OnIdleFlush then display. Menu signals are turned
 * into WM_MENUSELECT and WM_INITMENUPOPUP so pane 0 widens while a menu is open and is restored
 * when it closes. OnCreate registers the frame in gMainFrame, starts the shell channel and creates
 * the minute timer that refreshes the panes.
 */
#include "frames/CMainFrame.h"

#include "Automation.h"
#include "frames/CBusyDialog.h"
#include "CCmdUI.h"
#include "CInfoView.h"
#include "CMDIChildWnd.h"
#include "formats/CNumberFormat.h"
#include "startup/CSplashWindow.h"
#include "MessageBox.h"
#include "Resources.h"
#include "shell/ShellOpenChannel.h"
#include "shell/ShellReport.h"
#include "shell/ShellStrings.h"
#include "frames/StatusProgress.h"
#include "frames/StatusWindow.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDate>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace {

// The five fixed indicators; the date pane is appended at creation.
constexpr UINT kIndicators[CMainFrame::kIndicatorCount] = {
    ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL, ID_INDICATOR_FREE};

// Shell commands are cut to at most this many characters before they run.
constexpr int kMaxShellCommand = 519;
// Cell text is cut to this many characters before thousands separators are inserted.
constexpr int kMaxCellText = 255;
// Width pane 0 takes while a menu is open, so that it stretches for the prompt text.
constexpr int kMenuPromptWidth = 16384;
// A visible top-level window with exactly this title counts as the tail-factor program being open.
constexpr const char* kTailFactorTitle = "Duvi Rozire Vididaze";
// Automation server id checked in the constructor for availability and at close for a running
// instance.
constexpr const char* kTailFactorProgId = "Crx.CRX_App";

// Set at the end of OnCreate and cleared by the destructor; ProtocolFrame falls back to it when
// the main window is not a CMainFrame.
CMainFrame* gMainFrame = nullptr;

// Function-local static, so the handler exists before any frame is created and is shared by all of
// them; it stays empty until SetBatchHandlers runs.
std::function<void()>& BatchContinue() {
    static std::function<void()> handler;
    return handler;
}

std::function<void()>& BatchExit() {
    static std::function<void()> handler;
    return handler;
}

// The frame the progress protocol works on: the application's main window.
CMainFrame* ProtocolFrame() {
    // The dynamic_cast yields null when there is no main window or it is another class; the global
    // is used then.
    if (auto* frame = dynamic_cast<CMainFrame*>(qs::fw::MainWindow())) return frame;
    return gMainFrame;
}

// Declared here and defined below, after AppState.h is included.
int ApplicationMode();

// Toolbars of the two resource sets, registered unless the program has its own.
void RegisterDefaultToolBars() {
    // The standard set; the enterprise copy below differs only in two command ids.
    const std::vector<qs::fw::ToolButton> buttons = {
        {qs::cmd::kFileNew, QStringLiteral("New"), {}},     {qs::cmd::kFileOpen, QStringLiteral("Open"), {}},
        {qs::cmd::kFileSave, QStringLiteral("Save"), {}},   {ID_SEPARATOR, {}, {}},
        {qs::cmd::kPrint, QStringLiteral("Print"), {}},     {ID_SEPARATOR, {}, {}},
        {qs::cmd::kShowNavigator, QStringLiteral("Navigator"), {}}, {qs::cmd::kAbout, QStringLiteral("About"), {}},
        // The project's commands that no menu carries: a project window in
        // front enables them.
        {ID_SEPARATOR, {}, {}},
        {qs::cmd::kFileDisplayOptions, QStringLiteral("Display Options"), {}},
        {qs::cmd::kScalingFactor, QStringLiteral("Scaling Factor"), {}},
        {qs::cmd::kAsOfDate, QStringLiteral("As Of Date"), {}},
        {qs::cmd::kAppendDevelopmentPeriod, QStringLiteral("Append Development"), {}},
        {qs::cmd::kExecuteSDFFloodFill, QStringLiteral("SDF Fill"), {}},
        {qs::cmd::kExecuteInterpolatedFloodFill, QStringLiteral("Interpolated Fill"), {}},
    };
    // A toolbar already registered under the id is kept, so one the program registers first wins
    // over these defaults.
    if (!qs::fw::FindToolBar(CMainFrame::kStandardResource)) qs::fw::RegisterToolBar(CMainFrame::kStandardResource, buttons);
    // The enterprise edition's Save and Print are its File menu's: Save Data
    // and the project's Print (the file edition's stay grey under a script).
    std::vector<qs::fw::ToolButton> enterprise = buttons;
    // Save becomes kSaveData and Print becomes kPrintDatabase; every other button, separators
    // included, is copied unchanged.
    for (qs::fw::ToolButton& button : enterprise) {
        if (button.id == qs::cmd::kFileSave) button.id = qs::cmd::kSaveData;
        else if (button.id == qs::cmd::kPrint) button.id = qs::cmd::kPrintDatabase;
    }
    if (!qs::fw::FindToolBar(CMainFrame::kEnterpriseToolBar))
        qs::fw::RegisterToolBar(CMainFrame::kEnterpriseToolBar, enterprise);
}

// Uses the active view, else the first view; yields null when the child has no views.
CView* ViewOfChild(CMDIChildWnd* child) {
    if (CView* view = child->GetActiveView()) return view;
    const std::vector<CView*> views = child->GetViews();
    return views.empty() ? nullptr : views.front();
}

}  // namespace

#include "QsCommandIds.h"
#include "core/AppState.h"

namespace {
int ApplicationMode() {
    // Without a running state the mode is 0, which selects the standard toolbar in OnCreate.
    const qs::app::AppState* state = qs::app::RunningState();
    return state ? state->m_nApplicationMode : 0;
}
}  // namespace

// Empty until something assigns it; LoadFrame calls it only when set.
std::function<void()>& CMainFrame::MenuRegistrar() {
    static std::function<void()> registrar;
    return registrar;
}

// The title check comes first; the automation server is asked only when the session bus is
// connected, so without a bus only the title counts.
bool IsTailFactorProgramOpen() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QLatin1String(kTailFactorTitle)) return true;
    return QDBusConnection::sessionBus().isConnected() &&
           qs::automation::IsServerRunning(QString::fromUtf8(kTailFactorProgId));
}

// The status bar and toolbar are reparented to the frame below, so Qt deletes them with it.
CMainFrame::CMainFrame()
    : m_wndStatusBar(new CStatusBar), m_wndToolBar(new CToolBar), m_pNumberFormat(std::make_unique<CNumberFormat>()) {
    // The application object owns its main frame (and deletes it after its
    // shutdown steps); a close only destroys the window.
    SetAutoDelete(false);
    setObjectName("MainFrame");
    setWindowTitle(QStringLiteral("Quillstone"));
    // The restored size fits the screen it opens on.
    QSize size(1024, 768);
    // For example, a 1280x720 available area scaled by 0.95 gives 1216x684, so 1024x768 is bounded
    // to 1024x684.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    resize(size);
    m_wndStatusBar->setParent(this);
    m_wndToolBar->setParent(this);
    // Decided once here; it is false whenever the session bus is not connected.
    m_bTailFactorAvailable = QDBusConnection::sessionBus().isConnected() &&
                             qs::automation::IsServerKnown(QString::fromUtf8(kTailFactorProgId));
    // Maps the date pane's update handler now, before the status bar panes exist; the pane timer
    // and UpdatePanes call it later.
    MapUpdateCommand(ID_INDICATOR_DATE, [this](CCmdUI* ui) { OnUpdatePane112(ui); });
    MapWindowCommands();
}

// Clears the global only when it points at this frame, so another frame's registration survives.
CMainFrame::~CMainFrame() {
    if (gMainFrame == this) gMainFrame = nullptr;
    m_pShellChannel.reset();
    // DestroyWindow may already have deleted the dialog and nulled the pointer; deleting null does
    // nothing.
    delete m_pOwnBusyDialog;
    m_pOwnBusyDialog = nullptr;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    // WS_MAXIMIZE makes the frame open maximized, whatever size the constructor set.
    cs.style = WS_OVERLAPPEDWINDOW | WS_MAXIMIZE | FWS_ADDTOTITLE;
    return TRUE;
}

BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
    // The program's menus must be registered before the base LoadFrame loads the menu resource.
    if (MenuRegistrar()) MenuRegistrar()();
    return CMDIFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext);
}

void CMainFrame::LoadMenu(UINT nIDResource) {
    // HookMenus runs after the base load because it connects to the menus then in the menu bar.
    CMDIFrameWnd::LoadMenu(nIDResource);
    HookMenus();
    // Matches a top-level menu whose title reads "Window" once '&' mnemonics are removed, e.g.
    // "&Window".
    for (QMenu* menu : menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        if (QString(menu->title()).remove(QLatin1Char('&')) == QLatin1String("Window"))
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillWindowList(menu); });
}

void CMainFrame::FillWindowList(QMenu* menu) {
    // Removes the previous fill's entries, recognised by data of kFirstWindow or more; the
    // separator carries exactly kFirstWindow.
    for (QAction* action : menu->actions())
        if (action->data().toUInt() >= qs::cmd::kFirstWindow) delete action;
    const std::vector<CMDIChildWnd*> children = GetChildFrames();
    CMDIChildWnd* active = MDIGetActive();
    bool separated = false;
    int number = 0;
    for (CMDIChildWnd* child : children) {
        QMdiSubWindow* sub = child->GetSubWindow();
        // Hidden children, such as a hidden status window, are neither listed nor numbered.
        if (sub == nullptr || !sub->isVisible()) continue;
        if (!separated) {
            QAction* gap = menu->addSeparator();
            gap->setData(qs::cmd::kFirstWindow);
            separated = true;
        }
        ++number;
        // Falls back to the child's own title when the sub-window has none.
        const QString title = sub->windowTitle().isEmpty() ? child->windowTitle() : sub->windowTitle();
        // Entries 1 to 9 get an '&' mnemonic on their digit; the tenth and later show only the
        // title.
        QAction* action = menu->addAction(number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title) : title);
        // The data kFirstWindow + number marks the action for removal on the next fill.
        action->setData(qs::cmd::kFirstWindow + UINT(number));
        action->setCheckable(true);
        action->setChecked(child == active);
        // The QPointer becomes null if the child is destroyed while the menu entry still exists,
        // so the trigger then does nothing.
        QPointer<QWidget> alive(child);
        connect(action, &QAction::triggered, this, [this, child, alive] {
            if (alive) MDIActivate(child);
        });
    }
}

void CMainFrame::MapWindowCommands() {
    MapCommand(ID_VIEW_TOOLBAR, [this] { m_wndToolBar->setVisible(!m_wndToolBar->isVisible()); });
    MapUpdateCommand(ID_VIEW_TOOLBAR, [this](CCmdUI* ui) { ui->SetCheck(m_wndToolBar->isVisible() ? 1 : 0); });
    MapCommand(ID_VIEW_STATUS_BAR, [this] { m_wndStatusBar->setVisible(!m_wndStatusBar->isVisible()); });
    MapUpdateCommand(ID_VIEW_STATUS_BAR, [this](CCmdUI* ui) { ui->SetCheck(m_wndStatusBar->isVisible() ? 1 : 0); });
    MapCommand(qs::cmd::kNextWindow, [this] { MDINext(); });
    MapCommand(qs::cmd::kPrevWindow, [this] { MDIPrev(); });
    // Ids kFirstWindow to kFirstWindow + 0xFF, 256 in all, are enabled unconditionally.
    MapUpdateCommandRange(qs::cmd::kFirstWindow, qs::cmd::kFirstWindow + 0xFF, [](CCmdUI* ui) { ui->Enable(); });
    // Next, previous, cascade, tile and arrange are enabled only while an MDI child is active.
    const auto anyWindow = [this](CCmdUI* ui) { ui->Enable(MDIGetActive() != nullptr); };
    for (UINT id : {UINT(qs::cmd::kNextWindow), UINT(qs::cmd::kPrevWindow), UINT(ID_WINDOW_CASCADE),
                    UINT(ID_WINDOW_TILE_HORZ), UINT(ID_WINDOW_ARRANGE)})
        MapUpdateCommand(id, anyWindow);
    // Ctrl+W closes the active window as Ctrl+F4 (the menu's) does.
    auto* closeWindow = new QAction(this);
    closeWindow->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    connect(closeWindow, &QAction::triggered, this, [this] {
        // Sent as a command so it follows the same path as the menu's close.
        if (MDIGetActive() != nullptr) SendMessage(WM_COMMAND, qs::cmd::kCloseWindow, 0);
    });
    addAction(closeWindow);
    // The desktop's keys for the active window: Ctrl+F10 maximizes it,
    // Ctrl+F5 restores it.
    const auto sizeKey = [this](const char* keys, bool maximize) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        connect(action, &QAction::triggered, this, [this, maximize] {
            CMDIChildWnd* child = MDIGetActive();
            if (child == nullptr) return;
            if (maximize) child->MDIMaximize();
            else child->MDIRestore();
        });
        addAction(action);
    };
    sizeKey("Ctrl+F10", true);
    sizeKey("Ctrl+F5", false);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    // Returning -1 fails the window's creation, as do the toolbar and status bar failures below.
    if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;

    // The splash shows unless the shell started us for a DDE-style open.
    const QStringList args = CSplashWindow::CommandLine();
    // The splash is skipped only when the first argument is "/dde", compared case-insensitively.
    if (args.isEmpty() || args.front().compare(QStringLiteral("/dde"), Qt::CaseInsensitive) != 0)
        CSplashWindow::Show(this);

    // Must come before LoadToolBar, which loads one of the ids registered here.
    RegisterDefaultToolBars();
    // Application mode 16 loads the enterprise toolbar; every other mode loads the standard one.
    if (!m_wndToolBar->CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar->LoadToolBar(ApplicationMode() == 16 ? kEnterpriseToolBar : kStandardResource))
        return -1;
    m_wndToolBar->SetBarStyle(m_wndToolBar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);

    // The five fixed indicators are set first; SetIndicators then replaces them with six panes.
    if (!m_wndStatusBar->Create(this, WS_CHILD | WS_VISIBLE, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar->SetIndicators(kIndicators, kIndicatorCount))
        return -1;
    SetIndicators();

    if (QDBusConnection::sessionBus().isConnected()) {
        // The server hands each command to OnShellCommand and returns its result to the caller.
        m_pShellChannel = std::make_unique<qs::app::ShellOpenServer>(
            [this](const QString& command) { return OnShellCommand(command); });
        // A channel that fails to start is dropped, so IsShellChannelStarted reports false.
        if (!m_pShellChannel->Start()) m_pShellChannel.reset();
    }
    // Set last, so the free functions find only a frame whose creation got this far.
    gMainFrame = this;
    return 0;
}

void CMainFrame::SetIndicators() {
    // Five fixed ids plus ID_INDICATOR_DATE at index 5.
    UINT indicators[kIndicatorCount + 1];
    std::copy(std::begin(kIndicators), std::end(kIndicators), indicators);
    indicators[kIndicatorCount] = ID_INDICATOR_DATE;
    // Records the fixed count, 5, without the date pane.
    m_nIndicators = kIndicatorCount;
    m_wndStatusBar->SetIndicators(indicators, kIndicatorCount + 1);
    // FindIndicatorIndex gives 4 for the free pane; a single space is its initial text.
    m_wndStatusBar->SetPaneText(FindIndicatorIndex(ID_INDICATOR_FREE), QStringLiteral(" "));
    // The panes (and the date) refresh at least once a minute without input.
    m_pPaneTimer = new QTimer(this);
    m_pPaneTimer->setInterval(kPaneTimerMs);
    // UpdatePanes runs the panes' update handlers, OnUpdatePane112 among them.
    connect(m_pPaneTimer, &QTimer::timeout, this, [this] { m_wndStatusBar->UpdatePanes(this); });
    m_pPaneTimer->start();
}

// Searches only kIndicators, so ID_INDICATOR_DATE gives -1 although it is pane 5; the date pane is
// looked up with CommandToIndex instead.
int CMainFrame::FindIndicatorIndex(UINT nID) {
    for (int i = 0; i < kIndicatorCount; ++i)
        if (kIndicators[i] == nID) return i;
    return -1;
}

// False when there is no channel or it is not started.
bool CMainFrame::IsShellChannelStarted() const { return m_pShellChannel && m_pShellChannel->IsStarted(); }

// The handlers are statics shared by all frames; an empty function makes WM_USER+5 or +6 do
// nothing.
void CMainFrame::SetBatchHandlers(std::function<void()> onContinue, std::function<void()> onExit) {
    BatchContinue() = std::move(onContinue);
    BatchExit() = std::move(onExit);
}

// ---------------------------------------------------------------- messages

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The private messages are handled here and return 0 without reaching the base class.
    switch (message) {
    case WM_USER:
        OnIdleFlush();
        return 0;
    case WM_USER + 2:
        OnStep();
        return 0;
    case WM_USER + 3:
        SetProgressRange(static_cast<unsigned>(wParam));
        return 0;
    case WM_USER + 4:
        // A zero wParam is ignored; the text is read during the call, so the sender must keep it
        // alive until SendMessage returns.
        if (wParam != 0) StatusWindowWrite(QString::fromUtf8(reinterpret_cast<const char*>(wParam)));
        return 0;
    case WM_USER + 5:
        if (BatchContinue()) BatchContinue()();
        return 0;
    case WM_USER + 6:
        if (BatchExit()) BatchExit()();
        return 0;
    case WM_CLOSE:
        // Returning 1 swallows WM_CLOSE and the frame stays open; otherwise the base class handles
        // the close.
        if (OnCloseRequest()) return 1;
        break;
    case WM_MENUSELECT:
        // Both menu messages are noted here and then still passed to the base class.
        OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<void*>(lParam));
        break;
    case WM_INITMENUPOPUP:
        OnInitMenuPopup();
        break;
    default:
        break;
    }
    return CMDIFrameWnd::WindowProc(message, wParam, lParam);
}

bool CMainFrame::OnCloseRequest() {
    // Returns true, meaning the close is refused, only after the message box has told the user.
    if (!IsTailFactorProgramOpen()) return false;
    AfxMessageBox(ShellString(61484), MB_OK | MB_SETFOREGROUND);
    return true;
}

BOOL CMainFrame::DestroyWindow() {
    // Stops the pane timer and releases the busy dialog and shell channel before the base class
    // destroys the window.
    if (m_pPaneTimer) m_pPaneTimer->stop();
    delete m_pOwnBusyDialog;
    m_pOwnBusyDialog = nullptr;
    m_pShellChannel.reset();
    return CMDIFrameWnd::DestroyWindow();
}

// ---------------------------------------------------------------- progress protocol

void CMainFrame::SetProgressCtrl(QProgressBar* progress) {
    // A new control starts with zero remaining steps, so OnStep leaves it alone until a range
    // arrives.
    m_pProgressCtrl = progress;
    m_nRemainingSteps = 0;
    if (progress) progress->hide();  // until a range arrives
}

void CMainFrame::ClearProgressCtrl() {
    // Only forgets the control; it is neither hidden nor reset.
    m_pProgressCtrl = nullptr;
    m_nRemainingSteps = 0;
}

// The text waits for the next idle flush or step; a later call replaces text not yet shown.
void CMainFrame::SetStatusMessage(const QString& text) { m_strPendingStatus = text; }

void CMainFrame::SetProgressRange(unsigned steps) {
    QProgressBar* progress = m_pProgressCtrl.data();
    // Does nothing when no control is registered or the registered one has been deleted, since the
    // QPointer then reads null.
    if (!progress) return;
    m_nRemainingSteps = steps;
    // A range of 0 keeps the bar at its start (Qt would show 0..0 as "busy").
    progress->setRange(0, static_cast<int>(std::max(steps, 1u)));
    progress->setValue(0);
    progress->show();
}

void CMainFrame::OnIdleFlush() {
    if (!m_strPendingStatus.isEmpty()) {
        // Pane 0 is the separator pane that also carries menu prompts.
        m_wndStatusBar->SetPaneText(0, m_strPendingStatus);
        m_wndStatusBar->repaint();
        m_strPendingStatus.clear();
    }
    // Only the dialog a step made goes here; an operation's own busy dialog
    // is the operation's to end. Never while a step is still pumping in it.
    if (m_pOwnBusyDialog && m_nPumping == 0) {
        delete m_pOwnBusyDialog;
        m_pOwnBusyDialog = nullptr;
    }
}

void CMainFrame::BeginProgress(const QString& caption) { qs::app::BeginStatusProgress(caption); }

void CMainFrame::EndProgress(const QString& text) { qs::app::EndStatusProgress(text); }

void CMainFrame::WriteStatusLine(const QString& text) { StatusWindowWrite(text); }

void CMainFrame::OnStep() {
    // Steps past the range leave the bar alone: after 40 steps on a range of 40, the remaining
    // count is 0.
    if (QProgressBar* progress = m_pProgressCtrl.data(); progress && m_nRemainingSteps > 0) {
        progress->setValue(progress->value() + 1);
        --m_nRemainingSteps;
    }
    // A dialog made here is remembered as the frame's own for the idle flush to delete; one that
    // is already current belongs to an operation and is left alone.
    if (!CBusyDialog::Current()) {
        auto* busy = new CBusyDialog;
        // When Create fails the dialog is deleted, Current stays null and the step returns below.
        if (busy->Create(this, false)) m_pOwnBusyDialog = busy;
        else delete busy;
    }
    CBusyDialog* busy = CBusyDialog::Current();
    if (!busy) return;
    if (!m_strPendingStatus.isEmpty()) {
        busy->SetMessage(m_strPendingStatus);
        m_strPendingStatus.clear();
    }
    // The counter stops an idle flush arriving during PumpMessages from deleting the dialog that
    // is pumping.
    ++m_nPumping;
    busy->PumpMessages();
    --m_nPumping;
}

// ---------------------------------------------------------------- status panes

void CMainFrame::OnUpdatePane112(CCmdUI* pCmdUI) {
    // Shows the active view's current-cell text when it has one, else the system's short date.
    QString text;
    bool cellShown = false;
    if (CMDIChildWnd* child = MDIGetActive()) {
        // Views without the current-cell interface, or with no active child, fall through to the
        // date.
        if (const auto* cell = dynamic_cast<const IDataViewCurrentCell*>(child->GetActiveView())) {
            QString cellText;
            if (cell->CurrentCellText(&cellText)) {
                text = m_pNumberFormat->InsertThousandsSeparators(cellText.left(kMaxCellText));
                cellShown = true;
            }
        }
    }
    if (!cellShown) {
        text = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
        // While the date shows, the free pane that data views write is cleared.
        m_wndStatusBar->SetPaneText(FindIndicatorIndex(ID_INDICATOR_FREE), QString());
    }
    // Empty text becomes 12 spaces, so the pane keeps some width.
    if (text.isEmpty()) text = QString(12, u' ');

    // The pane's width is set to the text's width in the status bar's font on every update.
    const int index = m_wndStatusBar->CommandToIndex(ID_INDICATOR_DATE);
    if (index >= 0) {
        UINT id = 0, style = 0;
        int width = 0;
        m_wndStatusBar->GetPaneInfo(index, id, style, width);
        m_wndStatusBar->SetPaneInfo(index, id, style, QFontMetrics(m_wndStatusBar->font()).horizontalAdvance(text));
    }
    pCmdUI->SetText(text);
    pCmdUI->Enable(TRUE);
}

void CMainFrame::OnInitMenuPopup() {
    // Saves pane 0 once per menu session: a width of -1 means nothing is saved; m_bMenuActive must
    // already be set by a menu select.
    if (!m_bMenuActive || m_nSavedPaneWidth != -1) return;
    // Keeps pane 0's id, style and width for the close to restore, then stretches it borderless.
    m_wndStatusBar->GetPaneInfo(0, m_nSavedPaneId, m_nSavedPaneStyle, m_nSavedPaneWidth);
    m_wndStatusBar->SetPaneInfo(0, m_nSavedPaneId, SBPS_NOBORDERS | SBPS_STRETCH, kMenuPromptWidth);
}

void CMainFrame::OnMenuSelect(UINT, UINT nFlags, void* hMenu) {
    // The close signal is flags 0xFFFF with no menu; it restores the pane only when a layout was
    // saved.
    if (nFlags == 0xFFFF && hMenu == nullptr && m_nSavedPaneWidth != -1) {
        m_wndStatusBar->SetPaneInfo(0, m_nSavedPaneId, m_nSavedPaneStyle, m_nSavedPaneWidth);
        m_nSavedPaneWidth = -1;
        m_bMenuActive = false;
        return;
    }
    // Any other selection, including a close when nothing was saved, marks the menu as active.
    m_bMenuActive = true;
}

void CMainFrame::HookMenus() {
    // Qt's menus tell of browsing and closing through signals; they reach the
    // frame as the menu messages the prompt pane reacts to.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) {
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            // The select goes first so OnInitMenuPopup sees m_bMenuActive set.
            SendMessage(WM_MENUSELECT, 0, reinterpret_cast<LPARAM>(menu));
            SendMessage(WM_INITMENUPOPUP, 0, reinterpret_cast<LPARAM>(menu));
        });
        connect(menu, &QMenu::hovered, this, [this, menu](QAction* action) {
            const UINT id = action->data().toUInt();
            // Actions without unsigned data give id 0, which gets no prompt text.
            SendMessage(WM_MENUSELECT, id, reinterpret_cast<LPARAM>(menu));
            if (id != 0) SetMessageText(id);
        });
        connect(menu, &QMenu::aboutToHide, this, [this] {
            // Shifting 0xFFFF into the high word makes HIWORD yield nFlags 0xFFFF; with lParam 0
            // this is the close signal.
            SendMessage(WM_MENUSELECT, WPARAM(0xFFFF) << 16, 0);
        });
    }
}

// ---------------------------------------------------------------- shell and drops

int CMainFrame::OnShellCommand(const QString& command) {
    // Refused at once while the program is not interactive.
    if (!qs::app::IsInteractive()) return qs::app::kShellCommandRefused;
    return qs::app::ExecuteShellCommand(command.left(kMaxShellCommand)) ? qs::app::kShellCommandDone
                                                                        : qs::app::kShellCommandFailed;
}

void CMainFrame::DragAcceptFiles(bool accept) { setAcceptDrops(accept); }

void CMainFrame::OnDropFiles(const QStringList& paths) {
    if (!qs::app::IsInteractive()) return;
    // Brings the frame forward before each path opens.
    activateWindow();
    for (const QString& path : paths) qs::app::OpenShellDocument(path);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags carrying URLs are accepted; others are ignored.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    event->acceptProposedAction();
    OnDropFiles(paths);
}

// ---------------------------------------------------------------- MDI client rule

void CMainFrame::OnMDIDestroy(CMDIChildWnd* pChild) {
    // Ignores a null child.
    if (!pChild) return;
    const std::vector<CMDIChildWnd*> children = GetChildFrames();
    // A window that is not one of this frame's children is destroyed directly, without the close
    // rules.
    if (std::find(children.begin(), children.end(), pChild) == children.end()) {
        pChild->DestroyWindow();
        return;
    }
    // A frame without any view closes like any other.
    if (CView* view = ViewOfChild(pChild)) {
        // A view with the close rule can keep its frame open.
        if (auto* rule = dynamic_cast<IMDIChildCloseRule*>(view); rule && rule->KeepOnMDIDestroy()) return;
        // An info view without a document is the status window: it is hidden rather than
        // destroyed, so its text survives.
        if (auto* info = dynamic_cast<CInfoView*>(view); info && info->GetDocument() == nullptr) {
            // The status window: hidden, so it comes back with its text.
            if (MDIGetActive() == pChild) MDINext();
            // The next window is activated first when the status window was active.
            if (QMdiSubWindow* sub = pChild->GetSubWindow()) sub->hide();
            else pChild->ShowWindow(SW_HIDE);
            return;
        }
    }
    // Disabled and hidden before destruction.
    pChild->EnableWindow(FALSE);
    if (QMdiSubWindow* sub = pChild->GetSubWindow()) sub->hide();
    pChild->DestroyWindow();
}

// ---------------------------------------------------------------- free functions

void SetProgressCtrl(QProgressBar* progress) {
    // Each free function does nothing when no frame is found.
    if (CMainFrame* frame = ProtocolFrame()) frame->SetProgressCtrl(progress);
}

void ClearProgressCtrl() {
    if (CMainFrame* frame = ProtocolFrame()) frame->ClearProgressCtrl();
}

void SetStatusMessage(const QString& text) {
    if (CMainFrame* frame = ProtocolFrame()) frame->SetStatusMessage(text);
}

void SetStatusMessageIfNotBusy(const QString& text) {
    // Skipped while any busy dialog is current.
    if (CBusyDialog::Current()) return;
    SetStatusMessage(text);
}

void SetProgressRange(unsigned steps) {
    if (CMainFrame* frame = ProtocolFrame()) frame->SetProgressRange(steps);
}
