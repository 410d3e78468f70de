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

private:
    qs::project::DocumentServices m_services;
};
