#pragma once
// The import server on the session bus: the typed interface
// "org.quillstone.Quillstone_Automation" of the ProgID
// "Quillstone.Automation", one method per dispatch method in dispatch-id
// order, beside the late-bound interface of the same object. The server
// document behind it is made on the first call and lives as long as the
// program, so the answer to the import action question (and its
// apply-to-all) holds for every call of every client.
#include <QDBusVariant>
#include <QPointer>
#include <QTimer>
#include <QString>

#include <functional>
#include <memory>

#include "DispatchAdaptor.h"

class CQuillstoneStandaloneDoc;

namespace qs::app {

class ImportAutomationHost;

class ImportAutomationAdaptor : public qs::automation::DispatchAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillstone.Quillstone_Automation")

public:
    ImportAutomationAdaptor(qs::automation::AutomationObject* object,
                            std::function<CQuillstoneStandaloneDoc&()> server);

public slots:
    bool ShowServerWindow(bool show);
    int OpenFile(short exposureCount, short exposureLength, short firstYear, short firstInterval,
                 short developmentCount, short developmentLength, short firstAge, short allPrior,
                 short calculatedLayer1, short calculatedLayer2, const QString& path, const QDBusVariant& structure,
                 bool append, QDBusVariant& structureOut, int& outcome);
    int PutData(int document, const QString& source, const QString& layer, const QString& table,
                const QDBusVariant& data, bool flag);
    bool SaveDocument(int document, const QString& path);
    void QsImport_ResetQsImportAskDlg();
    bool CloseProjectDocument(int document);

private:
    std::function<CQuillstoneStandaloneDoc&()> m_server;
};

class ImportAutomationServer {
public:
    explicit ImportAutomationServer(ImportAutomationHost& host);
    ~ImportAutomationServer();
    ImportAutomationServer(const ImportAutomationServer&) = delete;
    ImportAutomationServer& operator=(const ImportAutomationServer&) = delete;

    // Gives the exported object of the import server's ProgID its typed interface.
    void Attach(qs::automation::AutomationObject& object);
    // A program the bus started for a client ends once the client is done:
    // no call for a while (QS_AUTOMATION_IDLE_MS, default a minute), no
    // project the server holds, the main window hidden and no question
    // open. Otherwise a hidden program would stay behind and keep the user
    // from starting Qstone.
    void EndWhenIdle(bool on);
    // The server document (made on first use).
    CQuillstoneStandaloneDoc& Document();
    bool HasDocument() const { return m_document != nullptr; }

private:
    void OnIdle();

    std::unique_ptr<CQuillstoneStandaloneDoc> m_document;
    std::unique_ptr<QTimer> m_idle;
    // The typed interface; the late-bound methods answer only while it lives.
    QPointer<ImportAutomationAdaptor> m_adaptor;
};

}  // namespace qs::app
