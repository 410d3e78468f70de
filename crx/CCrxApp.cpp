/*
 * The application object of crx, which is driven by another program over the session bus.
 * InitInstance registers the menus, strings and toolbar, handles the register and unregister
 * switches, starts the automation server and opens the main frame. Calls arriving through the
 * server pass an analysis in as a serialized stream, kept as a saved copy and a working copy, then
 * open the graph and grid child frames and tie the program to the caller's window. The frame
 * pointers and the caller handle are shared by every method. Work on the frames is deferred
 * through crx::Later rather than done inside the call.
 */
#include "CCrxApp.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMdiSubWindow>
#include <QTimer>

#include <vector>

#include "AutomationClient.h"
#include "AutomationObject.h"
#include "CArchive.h"
#include "CGraphFrame.h"
#include "CGridFrame.h"
#include "CMainFrame.h"
#include "COleObjectFactory.h"
#include "CrxMessages.h"
#include "RemoteWindow.h"
#include "MessageBox.h"
#include "QsRegistry.h"
#include "Resources.h"

namespace {

// The code is printed as eight zero-padded hex digits; the cast to quint32 keeps a failing
// (negative) HRESULT from printing with a minus sign. For example, E_FAIL with "not a window"
// gives "0x80004005 not a window".
QString HResultText(HRESULT hr, const QString& text) {
    return QStringLiteral("0x%1 %2").arg(quint32(hr), 8, 16, QLatin1Char('0')).arg(text);
}

}  // namespace

// Null when the running application object is not a CCrxApp, since dynamic_cast is used.
CCrxApp* CrxApp() { return dynamic_cast<CCrxApp*>(AfxGetApp()); }

CCrxApp::CCrxApp() : CWinApp(QStringLiteral("crx")) {}

CCrxApp::~CCrxApp() = default;

// At each '-' or '/', the whole rest of the line is compared, ignoring case. So the switch must be
// the last word: "crx /regserver" matches, but "crx /RegServer /Embedding" does not, because the
// rest is then "RegServer /Embedding".
CCrxApp::ServerCommand CCrxApp::FindServerCommand(const QString& commandLine) {
    for (int at = 0; at < commandLine.size(); ++at) {
        if (commandLine[at] != '-' && commandLine[at] != '/') continue;
        const QString rest = commandLine.mid(at + 1);
        if (rest.compare(QLatin1String("UnregServer"), Qt::CaseInsensitive) == 0) return ServerCommand::Unregister;
        if (rest.compare(QLatin1String("RegServer"), Qt::CaseInsensitive) == 0) return ServerCommand::Register;
    }
    return ServerCommand::None;
}

// Every write sits on the left of its "&& ok", so each one still runs after an earlier one fails,
// and the result is false if any failed. Unregistering removes only the versioned ProgID tree
// besides what the factory removes.
bool CCrxApp::UpdateRegistration(bool enrol, const QString& program) {
    COleObjectFactory factory(QString::fromLatin1(kClassId), QString::fromLatin1(kProgId),
                              QStringLiteral("CRX_App Class"), true);
    // Must be set before UpdateRegistry so the entries written name `program`.
    COleObjectFactory::SetServerProgram(program);
    bool ok = factory.UpdateRegistry(enrol);
    const std::string versioned = std::string(kProgId) + ".1";
    const std::string classKey = std::string("CLSID\\") + kClassId;
    if (!enrol) return qs::registry::DeleteTree(HKEY_CLASSES_ROOT, versioned) && ok;
    ok = qs::registry::WriteString(HKEY_CLASSES_ROOT, versioned, "", "CRX_App Class") && ok;
    ok = qs::registry::WriteString(HKEY_CLASSES_ROOT, versioned + "\\CLSID", "", kClassId) && ok;
    ok = qs::registry::WriteString(HKEY_CLASSES_ROOT, std::string(kProgId) + "\\CurVer", "", versioned) && ok;
    ok = qs::registry::WriteString(HKEY_CLASSES_ROOT, classKey + "\\ProgID", "", versioned) && ok;
    ok = qs::registry::WriteString(HKEY_CLASSES_ROOT, classKey + "\\VersionIndependentProgID", "", kProgId) && ok;
    return ok;
}

// The frame strings hold newline-separated fields; DressChild later takes the second field as a
// child window's title.
void CCrxApp::RegisterResources() {
    using qs::fw::MenuItem;
    qs::fw::RegisterString(IDR_MAINFRAME, QStringLiteral("Duvi Rozire Vididaze"));
    qs::fw::RegisterString(IDR_GRAPHFRAME, QStringLiteral("\nDuvi Rozire Vididaze - Graph View\nDuvi Rozire Vididaze"));
    qs::fw::RegisterString(IDR_GRIDFRAME, QStringLiteral("\nDuvi Rozire Vididaze - Grid View\nDuvi Rozire Vididaze"));
    qs::fw::RegisterString(ID_CRX_APPLY, QStringLiteral("Save the Duvi Rozire Vididaze and return to Quillstone\nApply Analysis"));
    qs::fw::RegisterString(ID_CRX_CANCEL, QStringLiteral("Cancel the Duvi Rozire Vididaze and return to Quillstone\nCancel Analysis"));
    qs::fw::RegisterString(ID_CRX_RESET, QStringLiteral("Reset the Duvi Rozire Vididaze to the original values.\nReset Analysis"));
    qs::fw::RegisterString(ID_VIEW_GRAPH, QStringLiteral("Show the graph\nGraph"));
    qs::fw::RegisterString(ID_VIEW_GRID, QStringLiteral("Show the grid\nGrid"));
    const MenuItem help(QStringLiteral("&Help"), {MenuItem(QStringLiteral("&About Duvi Rozire Vididaze..."), ID_APP_ABOUT)});
    qs::fw::RegisterMenu(IDR_MAINFRAME,
                         {MenuItem(QStringLiteral("&File"),
                                   {MenuItem(QStringLiteral("&Reset Duvi Rozire Vididaze"), ID_CRX_RESET),
                                    MenuItem(QStringLiteral("&Cancel Duvi Rozire Vididaze"), ID_CRX_CANCEL),
                                    MenuItem(QStringLiteral("&Apply Duvi Rozire Vididaze"), ID_CRX_APPLY),
                                    MenuItem::Separator(), MenuItem(QStringLiteral("E&xit"), ID_APP_EXIT)}),
                          MenuItem(QStringLiteral("&View"), {MenuItem(QStringLiteral("&Grid"), ID_VIEW_GRID),
                                                            MenuItem(QStringLiteral("G&raph"), ID_VIEW_GRAPH)}),
                          help});
    qs::fw::RegisterMenu(IDR_CRXTYPE,
                         {MenuItem(QStringLiteral("&File"),
                                   {MenuItem(QStringLiteral("&Apply Analysis..."), ID_CRX_APPLY),
                                    MenuItem(QStringLiteral("Canc&el Analysis"), ID_CRX_CANCEL),
                                    MenuItem(QStringLiteral("&Reset Analysis"), ID_CRX_RESET), MenuItem::Separator(),
                                    MenuItem(QStringLiteral("E&xit"), ID_APP_EXIT)}),
                          MenuItem(QStringLiteral("&Edit"), {MenuItem(QStringLiteral("&Copy\tCtrl+C"), ID_EDIT_COPY),
                                                            MenuItem(QStringLiteral("&Paste\tCtrl+V"), ID_EDIT_PASTE)}),
                          MenuItem(QStringLiteral("&View"), {MenuItem(QStringLiteral("&Grid"), ID_VIEW_GRID),
                                                            MenuItem(QStringLiteral("G&raph"), ID_VIEW_GRAPH)}),
                          help});
    // The ID_SEPARATOR entries, with empty texts, split the bar into groups.
    qs::fw::RegisterToolBar(IDR_MAINFRAME, {{ID_VIEW_GRID, QStringLiteral("Grid"), {}},
                                            {ID_VIEW_GRAPH, QStringLiteral("Graph"), {}},
                                            {ID_SEPARATOR, {}, {}},
                                            {ID_EDIT_CUT, QStringLiteral("Cut"), {}},
                                            {ID_EDIT_COPY, QStringLiteral("Copy"), {}},
                                            {ID_EDIT_PASTE, QStringLiteral("Paste"), {}},
                                            {ID_SEPARATOR, {}, {}},
                                            {ID_CRX_RESET, QStringLiteral("Reset"), {}},
                                            {ID_CRX_CANCEL, QStringLiteral("Cancel"), {}},
                                            {ID_CRX_APPLY, QStringLiteral("Apply"), {}}});
}

// RegisterResources must come first: the application name is read from the IDR_MAINFRAME string it
// registers.
BOOL CCrxApp::InitInstance() {
    RegisterResources();
    // Boxes carry the program's title, as its windows do.
    qs::fw::SetApplicationName(qs::fw::LoadResourceString(IDR_MAINFRAME));
    // The arguments are joined with spaces, so FindServerCommand sees the switch only as the last
    // word of the line.
    const QString line = m_arguments.join(QLatin1Char(' '));
    switch (FindServerCommand(line)) {
    // Registering and unregistering return FALSE, so the program ends without opening a window.
    case ServerCommand::Register: UpdateRegistration(true, QCoreApplication::applicationFilePath()); return FALSE;
    case ServerCommand::Unregister: UpdateRegistration(false, QCoreApplication::applicationFilePath()); return FALSE;
    case ServerCommand::None: break;
    }
    bool automated = false;
    // Any automation or embedding switch makes the server quit along with the bus.
    for (const QString& a : m_arguments)
        automated |= qs::automation::IsAutomationSwitch(a) || qs::automation::IsEmbeddingSwitch(a);
    QString error;
    if (!StartServer(automated, &error)) {
        qWarning("crx: %s", qPrintable(error));
        return FALSE;
    }
    auto* frame = new CMainFrame(*this);
    if (!frame->LoadFrame(IDR_MAINFRAME)) {
        delete frame;
        return FALSE;
    }
    m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOWMAXIMIZED);
    frame->UpdateWindow();
    return TRUE;
}

int CCrxApp::ExitInstance() {
    // The server is released before the base class tears the application down.
    m_factory.reset();
    return CWinApp::ExitInstance();
}

// On failure the factory is dropped, leaving m_factory null, and `error`, when given, names the
// ProgID.
bool CCrxApp::StartServer(bool quitWithBus, QString* error) {
    COleObjectFactory::SetQuitWithBus(quitWithBus);
    m_factory = std::make_unique<COleObjectFactory>(QString::fromLatin1(kClassId), QString::fromLatin1(kProgId),
                                                    QStringLiteral("CRX_App Class"), true);
    // The methods go on the object before the name is taken: the client the
    // bus started crx for calls as soon as the name is there.
    bool served = m_factory->Prepare();
    if (served) {
        AddServerMethods();
        served = m_factory->Register();
    }
    if (!served) {
        if (error) *error = QStringLiteral("cannot serve %1 on the session bus").arg(kProgId);
        m_factory.reset();
        return false;
    }
    return true;
}

// Each method wraps a member function. A void member returns an empty QVariant, and a failing
// HRESULT becomes call.Fail with HResultText. The Extension hook, when set, may add more methods
// to the same object.
void CCrxApp::AddServerMethods() {
    using qs::automation::AutomationCall;
    auto& object = m_factory->Server()->Object();
    object.AddMethod("Test", [this](AutomationCall&) {
        Test();
        return QVariant();
    });
    object.AddMethod("get_Data", [this](AutomationCall&) { return QVariant(GetData()); });
    // With no arguments, value(0) is an invalid QVariant, which PutData refuses with E_INVALIDARG.
    object.AddMethod("put_Data", [this](AutomationCall& call) {
        QString error;
        const HRESULT hr = PutData(call.args.value(0), &error);
        if (FAILED(hr)) call.Fail(HResultText(hr, error));
        return QVariant();
    });
    object.AddMethod("RunAnalysis", [this](AutomationCall& call) {
        if (FAILED(RunAnalysis())) call.Fail(HResultText(E_FAIL, QStringLiteral("the windows could not be opened")));
        return QVariant();
    });
    object.AddMethod("RegisterCallback", [this](AutomationCall& call) {
        if (FAILED(RegisterCallback(call.args.value(0).toString())))
            call.Fail(HResultText(E_FAIL, QStringLiteral("not a window")));
        return QVariant();
    });
    object.AddMethod("Display", [this](AutomationCall&) {
        Display();
        return QVariant();
    });
    object.AddMethod("IsDataDirty", [this](AutomationCall&) { return QVariant(IsDataDirty()); });
    object.AddMethod("Release", [this](AutomationCall&) {
        ReleaseClient();
        return QVariant();
    });
    if (Extension()) Extension()(object);
}

CCrxApp::AutomationExtension& CCrxApp::Extension() {
    // A function-local static gives one hook per process; it is empty until something assigns it.
    static AutomationExtension extension;
    return extension;
}

void CCrxApp::Test() { AfxMessageBox(QStringLiteral("Test succeeded"), MB_OK); }

// Returns the saved copy, not the working one, so edits not yet applied are left out.
QByteArray CCrxApp::GetData() const { return StreamOf(m_saved); }

// The analysis is taken by value, so the serialized copy is this function's own. The inner scope
// closes the archive before its bytes are copied out.
QByteArray CCrxApp::StreamOf(CTailFactorAnalysis copy) {
    std::vector<uint8_t> bytes;
    {
        CArchive ar(bytes, CArchive::store);
        copy.Serialize(ar);
        ar.Close();
    }
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The stream is read into a fresh object, so a refused or unreadable stream leaves both m_saved
// and m_working unchanged.
HRESULT CCrxApp::PutData(const QVariant& stream, QString* error) {
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return E_INVALIDARG;
    };
    if (!stream.isValid() || stream.metaType().id() != QMetaType::QByteArray)
        return fail(QStringLiteral("the argument is not an analysis stream"));
    const QByteArray raw = stream.toByteArray();
    std::vector<uint8_t> bytes(raw.begin(), raw.end());
    CTailFactorAnalysis in;
    try {
        CArchive ar(bytes, CArchive::load);
        in.Serialize(ar);
    } catch (const CException&) {
        return fail(QStringLiteral("the analysis cannot be read"));
    }
    // Rows are laid out by stepping the age: a step that is not positive
    // would never reach the cutoff.
    if (!(in.GetAgeIncrement() > 0)) return fail(QStringLiteral("the age step of the analysis is not positive"));
    // Every point of every curve whose effective value fails IsValueValid is marked excluded
    // before the analysis is kept.
    for (int c = 0; c < kCurveCount; ++c)
        for (int i = 0; i < in.GetNumPoints(); ++i)
            if (!in.IsValueValid(in.GetEffectiveValue(c, i))) in.SetExclude(c, i, true);
    m_saved = in;
    m_working = in;
    return S_OK;
}

// E_FAIL only when there is no main frame. Otherwise, an existing child frame is activated rather
// than opened again, and the recalculation is deferred.
HRESULT CCrxApp::RunAnalysis() {
    CMainFrame* frame = MainFrame();
    if (!frame) return E_FAIL;
    OpenGraphFrame();
    OpenGridFrame();
    frame->TileVertically();
    Recalculate();
    return S_OK;
}

// The handle is kept only while its window answers. The watch is started later on the main frame,
// after this call returns.
HRESULT CCrxApp::RegisterCallback(const QString& window) {
    const auto handle = qs::automation::WindowHandle::FromString(window);
    if (!IsWindowAlive(handle)) return E_FAIL;
    m_caller = handle;
    crx::Later(MainFrame(), [](CMainFrame* frame) { frame->StartWatch(); });
    return S_OK;
}

HRESULT CCrxApp::Display() {
    if (CMainFrame* frame = MainFrame()) frame->BringForward();
    return S_OK;
}

void CCrxApp::ReleaseClient() {
    // The caller let go of the object: after Apply or Cancel, after a failed
    // hand-over, or because its window closed. Nobody is left to answer, so
    // the program ends.
    m_caller = {};
    if (CMainFrame* frame = MainFrame()) {
        frame->KillTimer(CMainFrame::kWatchTimer);
        frame->hide();
    }
    // A zero-delay single shot lets the current automation call return before the event loop ends.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

bool CCrxApp::IsCallerAlive() const { return IsWindowAlive(m_caller); }

// False for a null handle, a window that is gone, or one whose exported object has no
// "PostMessage" method.
bool CCrxApp::IsWindowAlive(const qs::automation::WindowHandle& window) {
    // The caller's connection may outlive its window: the window is alive
    // while the object it exported still answers.
    return !window.IsNull() && qs::automation::IsWindow(window) &&
           qs::automation::AutomationClient(window).GetDispatchId(QStringLiteral("PostMessage")) >= 0;
}

CMainFrame* CCrxApp::MainFrame() const { return dynamic_cast<CMainFrame*>(m_pMainWnd); }

namespace {

// A child frame carries its resource's title and cannot be closed by itself.
void DressChild(CMDIChildWnd* frame, UINT resource) {
    // Field 1 is the second newline-separated part: for a string "\nA\nB" the title is "A".
    const QString title = qs::fw::LoadResourceString(resource).section(QLatin1Char('\n'), 1, 1);
    frame->setWindowTitle(title);
    if (QMdiSubWindow* sub = frame->GetSubWindow()) {
        sub->setWindowTitle(title);
        // The flags leave out the close button hint, and the system menu is removed, so the frame
        // keeps only its title and the min/max buttons.
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowMinMaxButtonsHint);
        sub->setSystemMenu(nullptr);
        sub->setWindowIcon(QIcon());
    }
}

}  // namespace

void CCrxApp::OpenGraphFrame() {
    // A second call only activates the existing frame. If LoadFrame fails, the frame is deleted
    // and the pointer stays null, so a later call tries again.
    if (m_pGraphFrame) {
        m_pGraphFrame->MDIActivate();
        return;
    }
    auto* frame = new CGraphFrame(*this);
    if (!frame->LoadFrame(IDR_GRAPHFRAME, WS_OVERLAPPEDWINDOW, m_pMainWnd)) {
        delete frame;
        return;
    }
    m_pGraphFrame = frame;
    DressChild(frame, IDR_GRAPHFRAME);
    frame->ActivateFrame();
}

void CCrxApp::OpenGridFrame() {
    // As with the graph frame: reuse an existing frame, or leave the pointer null if loading
    // fails.
    if (m_pGridFrame) {
        m_pGridFrame->MDIActivate();
        return;
    }
    auto* frame = new CGridFrame(*this);
    if (!frame->LoadFrame(IDR_GRIDFRAME, WS_OVERLAPPEDWINDOW, m_pMainWnd)) {
        delete frame;
        return;
    }
    m_pGridFrame = frame;
    DressChild(frame, IDR_GRIDFRAME);
    frame->ActivateFrame();
}

// Asks the caller's window for the number of decimals. Without a caller, a failed send, or an
// answer outside 0 to 15, the result is 0.
int CCrxApp::Precision() const {
    if (m_caller.IsNull()) return 0;
    bool ok = false;
    const auto result = qs::automation::SendWindowMessage(m_caller, TfGetPrecisionMessage(), 0, 0, &ok);
    // A caller that does not answer sensibly gets the program's own default.
    return ok && result >= 0 && result <= 15 ? int(result) : 0;
}

// -1 when the grid frame is not open.
int CCrxApp::CurveShown() const { return m_pGridFrame ? m_pGridFrame->CurveShown() : -1; }

// With no graph frame open, every curve counts as drawn.
bool CCrxApp::IsCurveDrawn(int curve) const { return !m_pGraphFrame || m_pGraphFrame->IsCurveShown(curve); }

void CCrxApp::Recalculate() {
    crx::Later(MainFrame(), [](CMainFrame* frame) { frame->Recalculate(); });
}

void CCrxApp::RefreshWindows() {
    crx::Later(m_pGridFrame, [](CGridFrame* frame) { frame->Refresh(); });
    crx::Later(m_pGraphFrame, [](CGraphFrame* frame) { frame->Refresh(); });
}

// The argument is ignored.
void CCrxApp::CurveChosen(int) {
    // The grid reads the chosen curve from the bar's tab when it refreshes.
    crx::Later(m_pGridFrame, [](CGridFrame* frame) { frame->ShowChosenCurve(); });
    crx::Later(m_pGraphFrame, [](CGraphFrame* frame) { frame->Refresh(); });
}

void CCrxApp::ToggleCurve(int curve) {
    crx::Later(m_pGraphFrame, [curve](CGraphFrame* frame) { frame->ToggleCurve(curve); });
}

void CCrxApp::ResetZoom() {
    crx::Later(m_pGraphFrame, [](CGraphFrame* frame) { frame->ResetZoom(); });
}

void CCrxApp::Apply() {
    crx::Later(MainFrame(), [](CMainFrame* frame) { frame->OnApply(); });
}

void CCrxApp::Reset() {
    crx::Later(MainFrame(), [](CMainFrame* frame) { frame->OnReset(); });
}

void CCrxApp::Cancel() {
    crx::Later(MainFrame(), [](CMainFrame* frame) { frame->OnCancel(); });
}

// Both pointers are checked, and whichever matches is cleared, so Open*Frame builds a new frame
// the next time.
void CCrxApp::Forget(const CMDIChildWnd* frame) {
    if (m_pGraphFrame == frame) m_pGraphFrame = nullptr;
    if (m_pGridFrame == frame) m_pGridFrame = nullptr;
}
