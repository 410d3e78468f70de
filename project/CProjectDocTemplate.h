#pragma once
// The template of the project documents and of their object windows: it
// hands each document it makes the program's services by role
// (DocumentServices), so a document reaches the program only through what
// it was given.
#include "CDocTemplate.h"
#include "DocumentServices.h"

class CProjectDocTemplate : public CMultiDocTemplate {
public:
    using CMultiDocTemplate::CMultiDocTemplate;

    void SetServices(const qs::project::DocumentServices& services) { m_services = services; }
    const qs::project::DocumentServices& Services() const { return m_services; }

    // A project document joining the template takes the program's commands.
    void AddDocument(CDocument* pDoc) override;

    using CMultiDocTemplate::OpenDocumentFile;
    CDocument* OpenDocumentFile(const QString& path, BOOL bMakeVisible = TRUE) override;
    // Why the file the last OpenDocumentFile named was refused, in a sentence
    // ("The file holds no project."); empty when it opened or no reason was
    // given. For callers that tell someone other than a box (a script's log).
    const QString& LastOpenRefusal() const { return m_lastOpenRefusal; }
    // The document being opened tells why it refuses its file.
    void NoteOpenRefusal(const QString& why) { m_lastOpenRefusal = why; }

private:
    qs::project::DocumentServices m_services;
    QString m_lastOpenRefusal;
};
