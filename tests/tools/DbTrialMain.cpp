// Qstone as the scripting server leaves it: each project file named on the
// command line is opened and bound to the enterprise database the profile
// names, under a template of the file's name (stored on first use, loaded
// afterwards). For trying the database project's screens by hand.
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

#include "AfxWinMain.h"
#include "CFSLib.h"
#include "CFactorSet.h"
#include "CKDVVantor.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CQuillstoneApp.h"
#include "ConnectionSettings.h"
#include "DatabaseManager.h"
#include "DatabaseVantor.h"
#include "FactorLibraryStore.h"
#include "KernelIds.h"
#include "MethodTemplates.h"
#include "ViewSettings.h"
#include "frames/FullServerWaitWindow.h"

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
        // The scripting server's database mode: projects and lists live in the database.
        qs::views::Settings().fileMode = 0;  // printing takes its list storage from this too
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
                // QS_TRIAL_EXHIBIT names a user-defined development exhibit (a copy of the
                // first standard one) that the new template keeps in the database.
                const QString exhibit = qEnvironmentVariable("QS_TRIAL_EXHIBIT");
                CFormula* copy = nullptr;
                QSID exhibitId = 0;
                if (!exhibit.isEmpty() &&
                    (doc->GetProject()->DuplicateObject(qsmethods::StandardExhibitID(1), exhibit.toStdString(), "",
                                                        copy) != 0 ||
                     doc->GetProject()->AddNewFormulaObject(*copy, 4, 1, qsk::kCatExhibit, true, exhibitId) != 0))
                    std::fprintf(stderr, "qs-dbtrial: the exhibit %s was not added\n", qPrintable(exhibit));
                delete copy;
                vantor->Template().SetName(name);
                if (!vantor->Template().SaveAs(true)) std::fprintf(stderr, "qs-dbtrial: %s\n", vantor->Template().GetLastError().c_str());
            }
            vantor->GetUdo()->LoadAllUdos();
            // QS_TRIAL_LIBRARY names a factor library to keep in the database, two empty sets in it.
            const QString library = qEnvironmentVariable("QS_TRIAL_LIBRARY");
            long libraryId = 0;
            if (!library.isEmpty() && !manager->GetDevFactLibrary()->FindLibrary(library.toStdString(), libraryId)) {
                CFSLib lib;
                lib.SetName(library.toStdString());
                lib.SetDescription("Trial factors");
                lib.AddFactorSet(CFactorSet("Paid 2024", "", 10, PRD_YEAR, 12));
                lib.AddFactorSet(CFactorSet("Incurred 2024", "", 10, PRD_YEAR, 12));
                auto* store = static_cast<qs::db::FactorLibraryStore*>(manager->GetDevFactLibrary());
                if (!store->SaveLibrary(lib, libraryId)) std::fprintf(stderr, "qs-dbtrial: the library was not stored\n");
            }
            doc->ReloadGraphs();
            m_nApplicationMode = 3;
            doc->UpdateTitle();
            doc->UpdateAllViews(nullptr);
            Navigator().RefreshNavigator();
            std::fprintf(stderr, "qs-dbtrial: %s bound to %s as template \"%s\"\n", qPrintable(path),
                         qPrintable(manager->Settings().Describe()), name.c_str());
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The program starts itself in this mode for the window of a wait for a
    // full server, as qstone does.
    if (argc > 1 && std::strcmp(argv[1], qs::app::kFullServerWaitMode) == 0)
        return qs::app::RunFullServerWaitWindow(argc, argv);
    QStringList files;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-') files << QString::fromLocal8Bit(argv[i]);
    return AfxWinMain(1, argv, [&files] {
        auto app = std::make_unique<TrialApp>();
        app->files = files;
        app->m_bQuitOnSignals = true;
        return app;
    });
}
