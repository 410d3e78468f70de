#pragma once

#include <QString>

#include "CQSExpSelectionSheet.h"
#include "frames/CBusyDialog.h"

namespace qs::app {

// The Excel export's busy window: the file and table at hand, Cancel
// between tables and while the workbook is written. The export benchmark times the command with this same
// window, so what it measures is what the user waits for.
class ExportBusyWindow : public qs::exchange::ExportBusy {
public:
    ~ExportBusyWindow() override { m_dialog.DestroyWindow(); }
    bool Create(CWnd* owner, const QString& caption) {
        if (!m_dialog.Create(owner, true)) return false;
        m_dialog.setWindowTitle(caption);
        return true;
    }
    void Show(const QString& message, int percent) override {
        m_dialog.SetMessage(message);
        m_dialog.SetPos(percent);
        m_dialog.PumpMessages();
    }
    bool CheckCancel() override {
        m_dialog.PumpMessages();
        return m_dialog.CheckCancel();
    }

private:
    CBusyDialog m_dialog;
};

}  // namespace qs::app
