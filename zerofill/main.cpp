#include <cstdio>
#include <cstring>
#include <memory>

#include "AfxWinMain.h"
#include "CZerofillApp.h"
#include "KernelVersion.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zerofill %s (kernel %s)\n", QS_VERSION_TEXT, QsKernelVersion());
            return 0;
        }
    }
    // The one application object, made after the QApplication and destroyed
    // before it (AfxWinMain).
    return AfxWinMain(argc, argv, [] { return std::make_unique<CZerofillApp>(); });
}
