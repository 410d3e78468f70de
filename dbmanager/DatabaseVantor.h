/*
 * Bundles the seven record stores of one project behind the CKDVVantor interface. Each getter
 * hands out a pointer to a member, so the stores live exactly as long as this object and no
 * longer.
 */
#pragma once
// The facade of one database project: its record stores, made for the
// project and the manager it is bound to.
#include "CKDVVantor.h"
#include "RecordStores.h"
#include "SharedRecordStores.h"

class CProject;

namespace qs::db {

class DatabaseManager;

class DatabaseVantor : public CKDVVantor {
public:
    // Members are built in declaration order, not list order. m_udo is handed m_template and
    // m_data, and m_graphs is handed m_template, so those two fields must stay declared above the
    // stores that take them.
    DatabaseVantor(DatabaseManager& manager, CProject& project)
        : m_template(manager, project), m_data(manager, project), m_udo(manager, project, m_template, m_data),
          m_exportLists(manager), m_graphs(manager, project, m_template), m_styles(manager), m_printLists(manager) {}
    CKDVData* GetData() override { return &m_data; }
    CKDVTemplate* GetTemplate() override { return &m_template; }
    CKDVUdo* GetUdo() override { return &m_udo; }
    CKDVGraph* GetGraph() override { return &m_graphs; }
    CKDVGraphStyle* GetGraphStyle() override { return &m_styles; }
    CKDVPrintList* GetPrintList() override { return &m_printLists; }
    CKDVSummExportList* GetSummExportList() override { return &m_exportLists; }

    // Typed access to the two stores, for callers that need more than the CKDV interfaces, without
    // a cast.
    TemplateStore& Template() { return m_template; }
    ProfileDataStore& Data() { return m_data; }

private:
    TemplateStore m_template;
    ProfileDataStore m_data;
    UdoStore m_udo;
    SummExportListStore m_exportLists;
    GraphStore m_graphs;
    GraphStyleStore m_styles;
    PrintListStore m_printLists;
};

}  // namespace qs::db
