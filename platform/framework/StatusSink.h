#pragma once
// What long work tells the person watching: the status text, a progress bar
// with its steps, the busy window around it and the status window's lines.
// The program's main window offers it; documents get it from the template
// that made them (CDocument::Status), and work without a window reports to
// NoStatus(), which drops everything.
#include <QString>

namespace qs::fw {

class StatusSink {
public:
    virtual ~StatusSink() = default;
    // The pending status text: the busy window's message at the next step,
    // the status bar's first pane when the work ends.
    virtual void SetStatusText(const QString& text) = 0;
    // The progress bar's number of steps (when one is registered).
    virtual void SetProgressSteps(unsigned steps) = 0;
    // One step of the work: the progress bar moves, a busy window comes up
    // when none is, and the interface is kept alive.
    virtual void Step() = 0;
    // The work has ended: the pending text goes to the status bar and the
    // busy window a step brought up goes.
    virtual void EndBusy() = 0;
    // A progress bar of its own for an operation, with a caption as the
    // pending text (a null caption leaves the text), and its end with a
    // closing text (null: none). Without a bar only the texts are kept.
    virtual void BeginProgress(const QString& caption) {
        if (!caption.isNull()) SetStatusText(caption);
    }
    virtual void EndProgress(const QString& text) {
        if (!text.isNull()) SetStatusText(text);
    }
    // A line for the status window (dropped where there is none).
    virtual void WriteStatusLine(const QString&) {}
};

// The sink that drops everything.
StatusSink& NoStatus();

}  // namespace qs::fw
