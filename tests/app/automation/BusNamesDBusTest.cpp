// The program's names on the session bus are taken only once everything it
// serves is on its object: a script whose first call starts the program
// through the bus calls as soon as a name is there.
#include <gtest/gtest.h>

#include <QDBusAbstractAdaptor>
#include <QMetaClassInfo>

#include <vector>

#include "AutomationServer.h"
#include "InstalledWorkstation.h"
#include "MessageBox.h"

namespace {

using qs::automation::AutomationServer;

// What a client found behind a name at the moment the program took it.
struct Seen {
    QString progId;
    QStringList methods;     // the late-bound interface's
    QStringList interfaces;  // the typed ones
};

class BusNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        AutomationServer::SetNameTakenHook([this](AutomationServer& server) {
            Seen s{server.ProgId(), server.Object().MethodNames(), {}};
            for (const QDBusAbstractAdaptor* a :
                 server.Object().findChildren<QDBusAbstractAdaptor*>(Qt::FindDirectChildrenOnly)) {
                const QMetaObject* meta = a->metaObject();
                s.interfaces << QString::fromLatin1(meta->classInfo(meta->indexOfClassInfo("D-Bus Interface")).value());
            }
            seen.push_back(s);
        });
    }
    void TearDown() override { AutomationServer::SetNameTakenHook(nullptr); }
    std::vector<Seen> seen;
};

// The import server's methods and its typed interface (standard edition), the
// scripting server's typed interface (enterprise) were put on the object
// after the names were taken: a call in between got "No such method
// 'OpenFile' in interface 'org.quillstone.Quillstone_Automation'".
TEST_F(BusNamesTest, EachNameIsTakenWithEverythingBehindItInPlace) {
    const struct {
        unsigned long mode;
        const char* progId;
        QStringList methods;
        const char* interface;
    } editions[] = {
        {1, "Quillstone.Automation",
         {"ShowServerWindow", "OpenFile", "PutData", "SaveDocument", "QsImport_ResetQsImportAskDlg",
          "CloseProjectDocument"},
         "org.quillstone.Quillstone_Automation"},
        {2, "Quillstone.QSEE", {}, "org.quillstone.Quillstone_QSEE"},
    };
    for (const auto& e : editions) {
        SCOPED_TRACE(e.progId);
        seen.clear();
        std::string root;
        qs::install::Layout layout;
        qs::test::InstallFreshWorkstation(e.mode == 1 ? "names" : "namesee", root, layout, e.mode);
        qs::fw::MessageBoxScript boxes;
        CQuillstoneApp app;
        ASSERT_TRUE(app.InitInstance());
        bool served = false;
        // Every name leads to the one application object: each must find it whole.
        for (const Seen& s : seen) {
            served |= s.progId == QLatin1String(e.progId);
            for (const QString& m : e.methods) EXPECT_TRUE(s.methods.contains(m)) << s.progId.toStdString() << ": " << m.toStdString();
            EXPECT_TRUE(s.interfaces.contains(QLatin1String(e.interface))) << s.progId.toStdString();
        }
        EXPECT_TRUE(served);
        app.ExitInstance();
    }
}

}  // namespace
