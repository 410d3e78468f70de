/*
 * Keeps a process-wide list of the factories alive and runs the class-wide steps over it. Each
 * factory makes its own AutomationServer in Prepare, which exports the shared application object.
 * Register then takes the ProgID's bus name. Revoke stops and drops the server. UpdateRegistry
 * writes or removes the registry keys and the bus activation entry. A factory joins the list when
 * its class is set and leaves it when destroyed. A template server does none of this until
 * ConnectTemplate gives it a class id.
 */
#include "COleObjectFactory.h"

#include <QFileInfo>

#include <algorithm>
#include <string>

#include "Automation.h"
#include "QsEnvironment.h"
#include "QsRegistry.h"

namespace {

// Never destroyed: a factory may be a member of an object made before the
// list (the application object) and so be destroyed after the list's own
// static destructor would have run.
std::vector<COleObjectFactory*>& FactoryList() {
    static auto* factories = new std::vector<COleObjectFactory*>;
    return *factories;
}

// Empty means the default: "qstone" beside this executable.
QString& FactoryServerProgram() {
    static QString program;
    return program;
}

// Read only when Prepare makes a server, so changing it later leaves existing servers as they
// were.
bool g_factoryQuitWithBus = false;

std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

COleObjectFactory::COleObjectFactory(const QString& clsid, const QString& progId, const QString& typeName,
                                     bool multiInstance) {
    // Setting the class is what puts this factory in the list; the protected default constructor
    // leaves that to ConnectTemplate.
    SetClass(clsid, progId, typeName, multiInstance);
}

void COleObjectFactory::SetClass(const QString& clsid, const QString& progId, const QString& typeName,
                                 bool multiInstance) {
    m_clsid = clsid;
    m_progId = progId;
    m_typeName = typeName;
    m_multiInstance = multiInstance;
    auto& list = FactoryList();
    // Setting the class again updates the strings but keeps a single entry at its first position.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

COleObjectFactory::~COleObjectFactory() {
    // Revoked before leaving the list, so the ProgID's name goes off the bus; the last server also
    // takes the object off.
    Revoke();
    auto& list = FactoryList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::vector<COleObjectFactory*> COleObjectFactory::Factories() { return FactoryList(); }

void COleObjectFactory::SetServerProgram(const QString& program) { FactoryServerProgram() = program; }

QString COleObjectFactory::ServerProgram() {
    if (!FactoryServerProgram().isEmpty()) return FactoryServerProgram();
    return QString::fromStdString(qs::env::ExecutableDirectory()) + QStringLiteral("/qstone");
}

void COleObjectFactory::SetQuitWithBus(bool on) { g_factoryQuitWithBus = on; }

bool COleObjectFactory::PrepareAll() {
    bool all = true;
    // The call comes before "&& all", so every factory is tried even after one fails. With three
    // factories and the second failing, all three are tried and the result is false.
    for (COleObjectFactory* factory : Factories()) all = factory->Prepare() && all;
    return all;
}

bool COleObjectFactory::RegisterAll() {
    bool all = true;
    for (COleObjectFactory* factory : Factories())
        if (!factory->IsRegistered()) all = factory->Register() && all;
    return all;
}

void COleObjectFactory::RevokeAll() {
    for (COleObjectFactory* factory : Factories()) factory->Revoke();
}

bool COleObjectFactory::UpdateRegistryAll(bool bRegister) {
    bool all = true;
    for (COleObjectFactory* factory : Factories()) all = factory->UpdateRegistry(bRegister) && all;
    return all;
}

bool COleObjectFactory::Prepare() {
    // Without a ProgID there is no bus name to serve.
    if (m_progId.isEmpty()) return false;
    if (m_server) return true;
    auto server = std::make_unique<qs::automation::AutomationServer>(m_progId);
    server->SetQuitOnDisconnect(g_factoryQuitWithBus);
    // The server is kept only once its object is on the bus, so a non-null m_server always means
    // prepared.
    if (!server->Export()) return false;
    m_server = std::move(server);
    return true;
}

bool COleObjectFactory::Register() {
    if (!Prepare()) return false;
    if (m_server->Start()) return true;
    // A failed name keeps nothing, even a server prepared earlier.
    Revoke();
    return false;
}

void COleObjectFactory::Revoke() {
    if (!m_server) return;
    m_server->Stop();
    m_server.reset();
}

bool COleObjectFactory::UpdateRegistry(bool bRegister) {
    if (m_progId.isEmpty() || m_clsid.isEmpty()) return false;
    const HKEY root = HKEY_CLASSES_ROOT;
    const std::string progKey = Utf8(m_progId);
    const std::string classKey = "CLSID\\" + Utf8(m_clsid);
    if (!bRegister) {
        // All three removals are attempted whatever the earlier ones returned.
        const bool a = qs::registry::DeleteTree(root, progKey);
        const bool b = qs::registry::DeleteTree(root, classKey);
        const bool c = qs::automation::UnregisterServer(m_progId);
        return a && b && c;
    }
    // Made absolute so the written entries do not depend on the working directory.
    const QString program = QFileInfo(ServerProgram()).absoluteFilePath();
    // Each later write is attempted even after one fails; ok records whether all succeeded.
    bool ok = qs::registry::WriteString(root, progKey, "", Utf8(m_typeName));
    ok = qs::registry::WriteString(root, progKey + "\\CLSID", "", Utf8(m_clsid)) && ok;
    ok = qs::registry::WriteString(root, classKey, "", Utf8(m_typeName)) && ok;
    ok = qs::registry::WriteString(root, classKey + "\\ProgID", "", progKey) && ok;
    ok = qs::registry::WriteString(root, classKey + "\\LocalServer32", "", Utf8(program) + " /Automation") && ok;
    ok = qs::automation::RegisterServer(m_progId, program) && ok;
    return ok;
}

COleTemplateServer::COleTemplateServer() = default;

void COleTemplateServer::ConnectTemplate(const QString& clsid, const QString& progId, const QString& typeName,
                                         bool bMultiInstance) {
    SetClass(clsid, progId, typeName, bMultiInstance);
}

bool COleTemplateServer::UpdateRegistry(bool bRegister) {
    // An unconnected template server refuses here, and in Prepare and Register, without touching
    // the registry or the bus.
    return IsConnected() && COleObjectFactory::UpdateRegistry(bRegister);
}

bool COleTemplateServer::Prepare() { return IsConnected() && COleObjectFactory::Prepare(); }

bool COleTemplateServer::Register() { return IsConnected() && COleObjectFactory::Register(); }
