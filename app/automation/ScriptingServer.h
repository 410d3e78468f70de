#pragma once
// The scripting server's place in the program: its typed bus interface
// (ScriptingAdaptor) on the template server of "Quillstone.QSEE", and the
// one server document the first call makes (it lives until the program ends: a shell script's
// every call comes from a new bus connection, so no client's leaving ends
// it).
#include <memory>

#include "CView.h"
#include "automation/CQuillstoneAutomationDoc.h"
#include "automation/ScriptingHost.h"

class COleObjectFactory;
class CDocTemplate;

// The server's view: it shows nothing of its own.
class CQuillstoneAutomationView : public CView {
public:
    void OnDraw(QPainter*) override {}
};

namespace qs::app {

// Its owner destroys it before the template it was bound to: the server
// document leaves that template as the server goes.
class ScriptingServer {
public:
    explicit ScriptingServer(ScriptingHost host) : m_host(std::move(host)) {}
    ~ScriptingServer();
    ScriptingServer(const ScriptingServer&) = delete;
    ScriptingServer& operator=(const ScriptingServer&) = delete;

    // Gives the registered factory's server object the typed interface;
    // the server document belongs to the template tmpl (may be null).
    void Bind(COleObjectFactory& factory, CDocTemplate* tmpl);

    // The server document, made on first use.
    CQuillstoneAutomationDoc* Document();
    bool HasDocument() const { return m_doc != nullptr; }
    ScriptingHost& Host() { return m_host; }

private:
    ScriptingHost m_host;
    CDocTemplate* m_template = nullptr;
    std::unique_ptr<CQuillstoneAutomationDoc> m_doc;
    // The typed interface stays on the bus object as long as another server
    // shares that object; once this server is gone its calls find no document.
    std::shared_ptr<ScriptingServer*> m_self = std::make_shared<ScriptingServer*>(this);
};

}  // namespace qs::app
