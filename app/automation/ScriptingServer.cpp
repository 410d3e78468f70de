/*
 * Makes the one server document on its first call, adds it to the bound template and removes it
 * again when the server is destroyed. Bind gives the factory's server object an adaptor whose
 * callback reaches that document only while this server is alive.
 */
#include "automation/ScriptingServer.h"

#include "AutomationServer.h"
#include "CDocTemplate.h"
#include "COleObjectFactory.h"
#include "automation/ScriptingAdaptor.h"

namespace qs::app {

ScriptingServer::~ScriptingServer() {
    if (m_doc && m_template) m_template->RemoveDocument(m_doc.get());
    m_doc.reset();
}

void ScriptingServer::Bind(COleObjectFactory& factory, CDocTemplate* tmpl) {
    m_template = tmpl;
    // The typed interface sits beside the late-bound one on the server's
    // object; the object owns it.
    if (qs::automation::AutomationServer* server = factory.Server())
        new ScriptingAdaptor(&server->Object(), [self = std::weak_ptr<ScriptingServer*>(m_self)]() -> CQuillstoneAutomationDoc* {
            // Locking fails once the server and its m_self are gone, so the adaptor's later calls
            // get null rather than a pointer to a destroyed server.
            const std::shared_ptr<ScriptingServer*> server = self.lock();
            return server ? (*server)->Document() : nullptr;
        });
}

CQuillstoneAutomationDoc* ScriptingServer::Document() {
    if (!m_doc) {
        m_doc = std::make_unique<CQuillstoneAutomationDoc>(&m_host);
        // Off, so closing the document's views does not delete it; m_doc owns the document and
        // frees it in the destructor.
        m_doc->m_bAutoDelete = FALSE;
        if (m_template) m_template->AddDocument(m_doc.get());
    }
    return m_doc.get();
}

}  // namespace qs::app
