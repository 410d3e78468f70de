/*
 * SetUp runs in a fixed order. It makes a fresh temp folder, resets the print context and the
 * global view settings, builds one view template per view kind, installs the printing and field
 * hooks, and only then opens a copy of the sample project as m_doc. Tests share the context, the
 * documents, the recorded PDF paths and the message box script through protected members. TearDown
 * closes m_doc's object views before releasing any document and resets the settings and the
 * context again, so installed hooks do not carry into the next test.
 */
#pragma once
// A project document on a copy of the sample project (the RAA paid-loss
// triangle), with the view templates the print list opens its objects in,
// and a printing host that prints to PDF files in the test's folder.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "CDocTemplate.h"
#include "CExhibitView.h"
#include "CFrameWnd.h"
#include "CInfoView.h"
#include "CMethodView.h"
#include "CPrintInfo.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CScalarView.h"
#include "CTriangView.h"
#include "MessageBox.h"
#include "PrintFields.h"
#include "PrintContext.h"
#include "PrintTestSupport.h"
#include "TestDocumentServices.h"
#include "TestEnvironment.h"
#include "ViewSettings.h"

namespace qs::test {

// This is the sample's paid-loss table id without a layer. Tests add one with SetIDLayer.
inline constexpr QSID kPaid = 101000001;

class PrintListFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = MakeTempDir("printlist");
        ResetPrintContext(m_context, m_dir);
        qs::views::Settings() = qs::views::ViewSettings{};
        m_table = Template(RUNTIME_CLASS(CTriangView));
        m_exhibit = Template(RUNTIME_CLASS(CExhibitView));
        m_method = Template(RUNTIME_CLASS(CMethodView));
        m_scalar = Template(RUNTIME_CLASS(CScalarView));
        m_info = Template(RUNTIME_CLASS(CInfoView));
        // Each object kind the project opens is mapped to its template. An unknown kind gets
        // nullptr.
        m_services.viewTemplate = [this](qs::project::ObjectViewKind kind) -> CDocTemplate* {
            switch (kind) {
            case qs::project::ObjectViewKind::Table: return m_table.get();
            case qs::project::ObjectViewKind::Exhibit: return m_exhibit.get();
            case qs::project::ObjectViewKind::Method: return m_method.get();
            case qs::project::ObjectViewKind::Scalar: return m_scalar.get();
            case qs::project::ObjectViewKind::Info: return m_info.get();
            default: return nullptr;
            }
        };
        auto& host = m_context;
        // Each print job gets the next numbered file, job1.pdf, job2.pdf and so on, on Letter
        // pages. Its path is kept in m_pdfs so tests can count and read the jobs.
        host.preparePrinter = [this](QPrinter& printer, CProjectDoc*, const QString&) {
            const QString path = QString::fromStdString(m_dir) + QStringLiteral("/job%1.pdf").arg(++m_jobs);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            printer.setPageSize(QPageSize(QPageSize::Letter));
            m_pdfs.push_back(path);
            return true;
        };
        // Field expansion through the context always runs in interactive mode.
        host.expandPrintFields = [](const QString& text, CPrintInfo* info, CProjectDoc* doc, CFormula* object) {
            return qs::print::ExpandPrintFields(text, info, doc, object, true);
        };
        qs::views::Settings().expandPrintFields = [](const QString& text, CPrintInfo* info, CObjectView* view) {
            // Views reach the document through GetDocument, and the dynamic_cast gives null for a
            // document that is not a CProjectDoc.
            auto* doc = dynamic_cast<CProjectDoc*>(view->GetDocument());
            return qs::print::ExpandPrintFields(text, info, doc, view->GetObject(), true);
        };
        // The document is opened last, after the templates and hooks it may use are in place.
        m_doc = OpenSample("sample.qs5");
        ASSERT_TRUE(m_doc);
    }
    void TearDown() override {
        // The object views are closed first, while the document they belong to still exists.
        if (m_doc) m_doc->CloseObjectViews(TRUE);
        m_docs.clear();
        m_doc.reset();
        qs::views::Settings() = qs::views::ViewSettings{};
        // The context is cleared along with its hooks, which capture this fixture.
        m_context = qs::test::TestPrintContext{};
    }

    std::unique_ptr<CMultiDocTemplate> Template(const CRuntimeClass* view) {
        return std::make_unique<CMultiDocTemplate>(0, RUNTIME_CLASS(CProjectDoc), RUNTIME_CLASS(CFrameWnd), view);
    }

    // A copy of the sample project under name, opened.
    std::unique_ptr<CProjectDoc> OpenSample(const std::string& name) {
        const std::string copy = m_dir + "/" + name;
        // The project file is copied into the temp folder, so a test that saves or edits it leaves
        // the data folder's file unchanged.
        WriteFile(copy, ReadFile(DataDir() + "/projects/gen.qs5"));
        auto doc = std::make_unique<CProjectDoc>();
        m_services.Hand(*doc);
        // With auto-delete off, the unique_ptr is the only owner and the document is freed only
        // when it is reset.
        doc->m_bAutoDelete = FALSE;
        // A failed open gives nullptr, which SetUp's assertion turns into a failed test.
        if (!doc->OnOpenDocument(QString::fromStdString(copy))) return nullptr;
        // Setting the path after opening is what makes &[File Name] expand to the copy's name, as
        // in "sample.qs5".
        doc->SetPathName(QString::fromStdString(copy), FALSE);
        return doc;
    }

    QString Path(const std::string& name) const { return QString::fromStdString(m_dir + "/" + name); }

    std::string m_dir;
    qs::test::TestPrintContext m_context;
    // The documents' roles: the object windows open from the templates below.
    qs::test::TestDocumentServices m_services;
    std::unique_ptr<CMultiDocTemplate> m_table, m_exhibit, m_method, m_scalar, m_info;
    std::unique_ptr<CProjectDoc> m_doc;
    // These are extra documents a test opens. They are released before m_doc in TearDown.
    std::vector<std::unique_ptr<CProjectDoc>> m_docs;
    std::vector<QString> m_pdfs;
    int m_jobs = 0;
    qs::fw::MessageBoxScript m_boxes;
};

}  // namespace qs::test
