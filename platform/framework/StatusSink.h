#pragma once
// What long work tells the person watching: the status text, a progress bar
// with its steps, the busy window around it and the status window's lines.
// The program's main window offers it; documents get it from the template
// that made them (CDocument::Status), and work without a window reports to
// NoStatus(), which drops everything.
#include <QString>

#include <memory>

namespace qs::fw {

class StatusSink {
public:
    StatusSink() : m_self(std::make_shared<StatusSink*>(this)) {}
    // A copy is a sink of its own: those who hold the original keep it.
    StatusSink(const StatusSink&) : StatusSink() {}
    StatusSink& operator=(const StatusSink&) { return *this; }
    virtual ~StatusSink() { *m_self = nullptr; }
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

private:
    friend class StatusSinkPtr;
    // This sink while it lives, null from its end on; shared with every
    // StatusSinkPtr to it.
    std::shared_ptr<StatusSink*> m_self;
};

// A pointer to a sink kept by what may outlive it (a document, a template,
// a library's instance): null once the sink is gone. A sink is gone from the
// start of StatusSink's own destructor, so a class that is a window first
// and a sink second (the main frame) is no longer reached while its windows
// are taken down.
class StatusSinkPtr {
public:
    StatusSinkPtr() = default;
    StatusSinkPtr(StatusSink* sink) : m_self(sink != nullptr ? sink->m_self : nullptr) {}
    StatusSink* get() const { return m_self ? *m_self : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    StatusSink* operator->() const { return get(); }

private:
    std::shared_ptr<StatusSink*> m_self;
};

// The sink that drops everything.
StatusSink& NoStatus();

}  // namespace qs::fw
