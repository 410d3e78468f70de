#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "CCmdUI.h"
#include "CommandIds.h"
#include "FrameworkFixture.h"
#include "MessageBox.h"
#include "ModalScript.h"
#include "RecordingStatus.h"
#include "StatusSink.h"
#include "TestEnvironment.h"

namespace {

using namespace fwtest;

TEST(Documents, NewDocumentGetsFrameViewTitleAndInitialUpdate) {
    TestProgram program;
    CDocument* doc = program.tpl->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"new"}));
    EXPECT_EQ(doc->GetTitle(), "Table1");
    EXPECT_TRUE(doc->GetPathName().isEmpty());
    EXPECT_EQ(doc->GetDocTemplate(), program.tpl);
    TestView* view = TestProgram::FirstView(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument(), doc);
    EXPECT_EQ(view->m_initialUpdates, 1);
    auto* frame = dynamic_cast<TestChildFrame*>(view->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_EQ(program.main->MDIGetActive(), frame);
    EXPECT_EQ(program.main->GetActiveDocument(), doc);
    EXPECT_TRUE(frame->GetSubWindow()->isVisibleTo(program.main));

    EXPECT_EQ(program.tpl->OpenDocumentFile(nullptr)->GetTitle(), "Table2");
    POSITION pos = program.tpl->GetFirstDocPosition();
    std::vector<CDocument*> docs;
    while (pos) docs.push_back(program.tpl->GetNextDoc(pos));
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0], doc);
}

TEST(Documents, OpenSetsPathAndRecentListFailureLeavesNothing) {
    TestProgram program;
    program.app.LoadStdProfileSettings(4);
    const QString path = QFileInfo("claims.tbl").absoluteFilePath();
    CDocument* doc = program.tpl->OpenDocumentFile(path, FALSE);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_EQ(doc->GetTitle(), "claims.tbl");
    EXPECT_EQ(program.app.RecentFiles(), QStringList{path});
    // Not made visible.
    auto* frame = dynamic_cast<CMDIChildWnd*>(TestProgram::FirstView(doc)->GetParentFrame());
    EXPECT_FALSE(frame->GetSubWindow()->isVisibleTo(program.main));

    TestDoc::s_failOpen = true;
    const int alive = TestDoc::s_alive;
    EXPECT_EQ(program.tpl->OpenDocumentFile("broken.tbl"), nullptr);
    FlushDeletes();
    EXPECT_EQ(TestDoc::s_alive, alive);
    EXPECT_EQ(program.tpl->Documents().size(), 1u);
    EXPECT_EQ(program.main->GetChildFrames().size(), 1u);
}

// A frame whose views write their own captions, as the program's table windows.
class OwnCaptionFrame : public CMDIChildWnd {
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        cs.style &= ~DWORD(FWS_ADDTOTITLE);
        return CMDIChildWnd::PreCreateWindow(cs);
    }
};

// The main caption names the active window's document: a new title of the
// document reaches it also through a frame that writes no title of its own.
TEST(Documents, TheMainCaptionFollowsTheActiveDocumentsNewTitle) {
    TestProgram program;
    auto* tpl = new CMultiDocTemplate(129, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(OwnCaptionFrame),
                                      RUNTIME_CLASS(TestView));
    program.app.AddDocTemplate(tpl);
    CDocument* doc = tpl->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(dynamic_cast<OwnCaptionFrame*>(program.main->MDIGetActive()), nullptr);
    for (bool shown : {false, true}) {
        if (shown) program.main->show();
        const QString title = shown ? QStringLiteral("Auto/West ( 12/31/2024 )") : QStringLiteral("Auto/East");
        doc->SetTitle(title);
        EXPECT_TRUE(program.main->windowTitle().endsWith(" - " + title)) << program.main->windowTitle().toStdString();
    }
}

TEST(Documents, UpdateAllViewsSkipsSenderAndKeepsOrder) {
    TestProgram program;
    CDocument* doc = program.tpl->OpenDocumentFile(nullptr);
    TestView* first = TestProgram::FirstView(doc);
    // A second window on the same document.
    CFrameWnd* second = program.tpl->CreateNewFrame(doc, nullptr);
    ASSERT_NE(second, nullptr);
    program.tpl->InitialUpdateFrame(second, doc);
    ASSERT_EQ(doc->Views().size(), 2u);
    auto* other = dynamic_cast<TestView*>(doc->Views()[1]);

    doc->UpdateAllViews(first, 7);
    doc->UpdateAllViews(nullptr, 8);
    EXPECT_EQ(first->m_hints, (std::vector<LPARAM>{0, 8}));  // 0 from the initial update
    EXPECT_EQ(other->m_hints, (std::vector<LPARAM>{0, 7, 8}));
}

TEST(Documents, ClosingFramesAndDocuments) {
    TestProgram program;
    CDocument* doc = program.tpl->OpenDocumentFile(nullptr);
    CFrameWnd* first = TestProgram::FirstView(doc)->GetParentFrame();
    CFrameWnd* second = program.tpl->CreateNewFrame(doc, nullptr);
    program.tpl->InitialUpdateFrame(second, doc);
    doc->SetModifiedFlag();

    qs::fw::MessageBoxScript boxes;
    // Closing one of two frames asks nothing and keeps the document.
    second->SendMessage(WM_CLOSE);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(doc->Views().size(), 1u);
    FlushDeletes();

    // The last frame asks to save: Cancel keeps everything.
    boxes.Answer(IDCANCEL);
    first->SendMessage(WM_CLOSE);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Save changes to Table1?");
    EXPECT_EQ(boxes.Last().buttons, (std::vector<int>{IDYES, IDNO, IDCANCEL}));
    EXPECT_EQ(program.tpl->Documents().size(), 1u);

    // No: the document closes without saving and deletes itself.
    boxes.Answer(IDNO);
    first->SendMessage(WM_CLOSE);
    FlushDeletes();
    EXPECT_TRUE(program.tpl->Documents().empty());
    EXPECT_EQ(Log().back(), "doc deleted");
    EXPECT_EQ(std::count(Log().begin(), Log().end(), std::string("save Table1")), 0);
    EXPECT_TRUE(program.main->GetChildFrames().empty());
}

TEST(Documents, SaveOnCloseAsksForNameAndStopsOnFailure) {
    TestProgram program;
    CDocument* doc = program.tpl->OpenDocumentFile(nullptr);
    doc->SetModifiedFlag();
    qs::fw::MessageBoxScript boxes{IDYES, IDYES};
    qs::fw::ModalScript dialogs;
    const QString target = QFileInfo("saved.tbl").absoluteFilePath();
    // The file chooser is a dialog like any other.
    dialogs.Then([](QDialog& d) { d.reject(); });
    EXPECT_FALSE(doc->SaveModified());  // the name was not given
    dialogs.Then([&target](QDialog& d) {
        d.setProperty("chosen", target);
        dynamic_cast<QFileDialog&>(d).selectFile(target);
        d.accept();
    });
    TestDoc::s_failSave = false;
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_EQ(doc->GetPathName(), target);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Log().back(), "save " + target.toStdString());

    // A failing save keeps the document open and modified.
    doc->SetModifiedFlag();
    TestDoc::s_failSave = true;
    boxes.Answer(IDYES);
    TestProgram::FirstView(doc)->GetParentFrame()->SendMessage(WM_CLOSE);
    EXPECT_EQ(program.tpl->Documents().size(), 1u);
    EXPECT_TRUE(doc->IsModified());
}

TEST(Documents, FileCloseCommandAndCloseAll) {
    TestProgram program;
    CDocument* a = program.tpl->OpenDocumentFile(nullptr);
    program.tpl->OpenDocumentFile(nullptr);
    program.main->MDIActivate(TestProgram::FirstView(a)->GetParentFrame());
    EXPECT_TRUE(program.main->RouteCommand(ID_FILE_CLOSE));
    FlushDeletes();
    ASSERT_EQ(program.tpl->Documents().size(), 1u);
    EXPECT_EQ(program.tpl->Documents().front()->GetTitle(), "Table2");
    program.app.CloseAllDocuments(FALSE);
    FlushDeletes();
    EXPECT_TRUE(program.tpl->Documents().empty());
    EXPECT_TRUE(program.main->GetChildFrames().empty());
}

// A document or template may outlive the sink it reports to (a document
// closed after the main window went): from the sink's end its reports go to
// the template's sink, then nowhere, never to the memory the sink had.
TEST(Documents, ReportsOfADocumentWhoseSinkIsGoneAreDropped) {
    TestProgram program;
    CDocument* doc = program.tpl->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    auto own = std::make_unique<RecordingStatus>();
    auto shared = std::make_unique<RecordingStatus>();
    doc->SetStatusSink(own.get());
    program.tpl->SetStatusSink(shared.get());
    doc->Status().SetStatusText(QStringLiteral("one"));
    EXPECT_EQ(own->log, QStringList{"text one"});

    own.reset();
    EXPECT_EQ(&doc->Status(), shared.get());
    doc->Status().SetStatusText(QStringLiteral("two"));
    EXPECT_EQ(shared->log, QStringList{"text two"});

    shared.reset();
    EXPECT_EQ(&program.tpl->Status(), &qs::fw::NoStatus());
    EXPECT_EQ(&doc->Status(), &qs::fw::NoStatus());
    doc->Status().BeginProgress(QStringLiteral("three"));

    // A copy of a sink is one of its own: the original's holders keep it.
    RecordingStatus first;
    doc->SetStatusSink(&first);
    { RecordingStatus copy(first); }
    EXPECT_EQ(&doc->Status(), &first);
}

TEST(Documents, TilingKeepsTheMainWindowsSize) {
    TestProgram program;
    program.main->resize(800, 600);
    program.main->show();
    for (int i = 0; i < 4; ++i) {
        CDocument* doc = program.tpl->OpenDocumentFile(nullptr);
        ASSERT_NE(doc, nullptr);
        // Windows whose smallest width is more than half the client area.
        dynamic_cast<CMDIChildWnd*>(TestProgram::FirstView(doc)->GetParentFrame())->GetSubWindow()->setMinimumSize(500, 200);
    }
    const QSize before = program.main->size();
    EXPECT_TRUE(program.main->RouteCommand(ID_WINDOW_TILE_HORZ));
    EXPECT_EQ(program.main->size(), before);
    EXPECT_EQ(program.main->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    for (CMDIChildWnd* child : program.main->GetChildFrames()) EXPECT_GE(child->GetSubWindow()->width(), 500);
}

}  // namespace

namespace {

using namespace fwtest;

// Send Mail hands the saved file to the desktop's mail program. A stand-in
// "xdg-email" on the PATH writes the arguments it was given into a file;
// the test waits for that file (with a deadline) and reads the command
// line back.
TEST(Documents, SendMailHandsTheSavedFileToTheMailProgram) {
    TestProgram program;
    const QString folder = QString::fromStdString(qs::test::MakeTempDir("mail"));
    const QString args = folder + "/args.txt";
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray());
    CDocument* doc = program.tpl->OpenDocumentFile(folder + "/claims review.tbl", FALSE);
    ASSERT_NE(doc, nullptr);
    CCmdUI ui;
    ui.m_nID = ID_FILE_SEND_MAIL;
    ui.DoUpdate(doc, TRUE);
    EXPECT_FALSE(ui.m_enabled) << "no mail program: disabled";

    QFile standIn(folder + "/xdg-email");
    ASSERT_TRUE(standIn.open(QIODevice::WriteOnly));
    standIn.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.part'\nmv '%1.part' '%1'\n")
                      .arg(args)
                      .toUtf8());
    standIn.close();
    standIn.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", folder.toUtf8() + ":" + oldPath);
    CCmdUI again;
    again.m_nID = ID_FILE_SEND_MAIL;
    again.DoUpdate(doc, TRUE);
    EXPECT_TRUE(again.m_enabled);

    // Unsaved changes: the user is asked to save first; Cancel sends nothing.
    doc->SetModifiedFlag(TRUE);
    {
        qs::fw::MessageBoxScript boxes{IDCANCEL};
        doc->OnFileSendMail();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_TRUE(boxes.Last().text.contains("not saved"));
    }
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(args));
    EXPECT_TRUE(doc->IsModified());

    qs::fw::MessageBoxScript boxes{IDOK};
    Log().clear();
    doc->OnFileSendMail();
    EXPECT_EQ(Log(), (std::vector<std::string>{"save " + (folder + "/claims review.tbl").toStdString()}));
    EXPECT_FALSE(doc->IsModified());
    QDeadlineTimer deadline(10000);
    while (!QFile::exists(args) && !deadline.hasExpired()) QTest::qWait(20);
    QFile written(args);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the stand-in was not run";
    EXPECT_EQ(QString::fromUtf8(written.readAll()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"--subject", "claims review.tbl", "--attach", folder + "/claims review.tbl"}));
    qputenv("PATH", oldPath);
}

}  // namespace
