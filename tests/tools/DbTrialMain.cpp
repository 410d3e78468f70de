// Qstone as the scripting server leaves it: each project file named on the
// command line is opened and bound to the enterprise database the profile
// names, under a template of the file's name (stored on first use, loaded
// afterwards). For trying the database project's screens by hand.
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

#include "CKDVVantor.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CQuillstoneApp.h"
#include "ConnectionSettings.h"
#include "DatabaseManager.h"
#include "DatabaseVantor.h"

namespace {

class TrialApp : public CQuillstoneApp {
public:
    QStringList files;
    BOOL InitInstance() override {
        if (!CQuillstoneApp::InitInstance()) return FALSE;
        QTimer::singleShot(0, [this] { BindAll(); });
        return TRUE;
    }

private:
    void BindAll() {
        for (const QString& path : files) {
            auto* doc = dynamic_cast<CProjectDoc*>(OpenDocumentFile(path));
            if (doc == nullptr) {
                std::fprintf(stderr, "qs-dbtrial: cannot open %s\n", qPrintable(path));
                continue;
            }
            QString error;
            auto manager = qs::db::DatabaseManager::Open(qs::db::ConnectionSettings::FromProfile(ProfilePath()), false,
                                                         &error);
            if (!manager) {
                std::fprintf(stderr, "qs-dbtrial: %s\n", qPrintable(error));
                continue;
            }
            std::shared_ptr<IKDVDatabaseManager> shared = manager;
            if (doc->InitWithDatabaseManager(&shared) < 0) {
                std::fprintf(stderr, "qs-dbtrial: the binding failed\n");
                continue;
            }
            auto* vantor = dynamic_cast<qs::db::DatabaseVantor*>(doc->GetProject()->GetCKDVVantor());
            const std::string name = QFileInfo(path).completeBaseName().toStdString();
            long id = 0;
            if (vantor->Template().CheckForTemplateNameInUse(name, id)) {
                vantor->Template().SetID(id);
                if (!vantor->Template().Load()) std::fprintf(stderr, "qs-dbtrial: %s\n", vantor->Template().GetLastError().c_str());
            } else {
                vantor->Template().SetName(name);
                if (!vantor->Template().SaveAs(true)) std::fprintf(stderr, "qs-dbtrial: %s\n", vantor->Template().GetLastError().c_str());
            }
            vantor->GetUdo()->LoadAllUdos();
            doc->ReloadGraphs();
            m_nApplicationMode = 3;
            doc->UpdateTitle();
            doc->UpdateAllViews(nullptr);
            RefreshNavigator();
            std::fprintf(stderr, "qs-dbtrial: %s bound to %s as template \"%s\"\n", qPrintable(path),
                         qPrintable(manager->Settings().Describe()), name.c_str());
        }
    }
};

TrialApp theApp;

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-') theApp.files << QString::fromLocal8Bit(argv[i]);
    theApp.m_bQuitOnSignals = true;
    return AfxWinMain(1, argv);
}
