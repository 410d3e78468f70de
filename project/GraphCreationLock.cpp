#include "GraphCreationLock.h"

#include <QEventLoop>
#include <QTimer>

#include "CKDVVantor.h"
#include "MessageBox.h"

namespace qs::project {

bool TakeGraphCreationLock(CKDVGraph& graphs) {
    for (;;) {
        const int lock = graphs.CreateLock();
        if (lock == 0) return true;
        if (lock < 0) return false;
        const int answer = AfxMessageBox(QStringLiteral("Another user is the process of creation, Do you want to retry?  "),
                                         MB_YESNO | MB_ICONQUESTION);
        // The other user's lock may need a moment; the windows stay alive meanwhile.
        QEventLoop wait;
        QTimer::singleShot(1500, &wait, &QEventLoop::quit);
        wait.exec();
        if (answer != IDYES) return false;
    }
}

}  // namespace qs::project
