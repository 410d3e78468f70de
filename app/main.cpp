#include <cstdio>
#include <cstring>
#include <memory>

#include "AfxWinMain.h"
#include "CQuillstoneApp.h"
#include "KernelVersion.h"
#include "frames/FullServerWaitWindow.h"

int main(int argc, char** argv) {
    // The window of a wait for a full database server, started by the
    // program for itself: a process of its own, no application object.
    if (argc > 1 && std::strcmp(argv[1], qs::app::kFullServerWaitMode) == 0)
        return qs::app::RunFullServerWaitWindow(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Qstone %s (kernel %s)\n", QS_VERSION_TEXT, QsKernelVersion());
            return 0;
        }
    }
    // The one application object, made after the QApplication and destroyed
    // before it (AfxWinMain).
    return AfxWinMain(argc, argv, [] {
        auto app = std::make_unique<CQuillstoneApp>();
        app->m_bQuitOnSignals = true;
        return app;
    });
}
