#include "shell/AutomationClasses.h"

#include <QLineEdit>

#include "CDocTemplate.h"
#include "COleObjectFactory.h"
#include "CWnd.h"
#include "Resources.h"

namespace {

// Class ids of the project document and of the two automation servers.
constexpr char kProjectClassId[] = "{82EB6738-F964-11D1-AE57-0020AF398A1D}";
constexpr char kScriptingClassId[] = "{0A57B38A-5192-46D5-9A8D-793D43DBD437}";
constexpr char kImportClassId[] = "{71FAD140-9614-11D3-B745-00105A9A6256}";

// The document strings: window title, document name, new-file name, filter
// name, extension, registered type id and its readable name.
struct DocumentStrings {
    UINT id;
    const char* text;
};
constexpr DocumentStrings kDocumentStrings[] = {
    {224, "\nQuillstone\nQuillstone File\nQuillstone Files (*.qs5)\n.qs5\nQuillstone.Document\nQuillstone Document"},
    {326, "\nQuillstone\nQuillstone File\nQuillstone Files (*.qs5)\n.qs5\nQuillstone.Document\nQuillstone Document"},
    {130, "\nFactor Library\nFactor Library\nFactor Library (*.dfl)\n.dfl\nDFL.Document\nFactor Library"},
    {327, "\nFactor Library\nFactor Library\nFactor Library (*.dfl)\n.dfl\nDFL.Document\nFactor Library"},
    {300, "\nQSEE\n\n\n\nQuillstone.QSEE\nQuillstone Scripting Server"},
    {301, "\nQuillstone Automation\nQuillstone Automation\n\n\nQuillstone.Automation\nQuillstone Automation"},
};

// The batch control window: an invisible, disabled edit without parent.
class BatchControlWindow : public QLineEdit, public CWnd {
public:
    BatchControlWindow() {
        AttachWidget(this);
        SetAutoDelete(true);
        setEnabled(false);
        setFixedSize(0, 0);
        hide();
    }
    ~BatchControlWindow() override { DetachWidget(); }
};

QString TemplateString(UINT id, CDocTemplate::DocStringIndex index) {
    return qs::fw::LoadResourceString(id).section(u'\n', int(index), int(index));
}

}  // namespace

namespace qs::app {

void RegisterDocumentStrings() {
    // A string some other part already registered (a test, a translation) stays.
    for (const DocumentStrings& s : kDocumentStrings)
        if (!qs::fw::HasResourceString(s.id)) qs::fw::RegisterString(s.id, QString::fromUtf8(s.text));
}

void ConnectServerTemplates(const TemplateServers& servers, bool startedForAutomation) {
    // A program started for a client ends with the bus; one a person started does not.
    COleObjectFactory::SetQuitWithBus(startedForAutomation);
    auto connect = [](COleTemplateServer& server, const char* clsid, UINT resource) {
        server.ConnectTemplate(QString::fromLatin1(clsid), TemplateString(resource, CDocTemplate::regFileTypeId),
                               TemplateString(resource, CDocTemplate::regFileTypeName), false);
    };
    if (servers.offerProject) connect(servers.project, kProjectClassId, servers.standardResources ? 224 : 326);
    if (servers.offerScripting) connect(servers.scripting, kScriptingClassId, 300);
    if (servers.offerImport) connect(servers.import, kImportClassId, 301);
}

HWND CreateBatchControlWindow() {
    auto* window = new BatchControlWindow;
    return window->GetSafeHwnd();
}

void DestroyBatchControlWindow(HWND window) {
    // Destroying delivers WM_DESTROY to the window and frees it.
    if (window != nullptr && ::IsWindow(window))
        if (CWnd* wnd = CWnd::FromHandle(window)) wnd->DestroyWindow();
}

}  // namespace qs::app
