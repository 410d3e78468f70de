#pragma once
// A status sink that writes down what long work reported, one entry a call:
// "text T", "steps N", "step", "flush", "begin C", "end T", "line L".
// Hand it to a document (SetStatusSink) or a template in place of the main
// window.
#include <QStringList>

#include "StatusSink.h"

class RecordingStatus : public qs::fw::StatusSink {
public:
    void SetStatusText(const QString& text) override {
        log << "text " + text;
        lastText = text;
    }
    void SetProgressSteps(unsigned steps) override { log << "steps " + QString::number(steps); }
    void Step() override { log << QStringLiteral("step"); }
    void EndBusy() override { log << QStringLiteral("flush"); }
    void BeginProgress(const QString& caption) override { log << "begin " + caption; }
    void EndProgress(const QString& text) override { log << "end " + text; }
    void WriteStatusLine(const QString& text) override { log << "line " + text; }
    // The progress bars' entries ("begin C", "end T"), in order.
    QStringList Progress() const {
        QStringList kept;
        for (const QString& entry : log)
            if (entry.startsWith(QLatin1String("begin ")) || entry.startsWith(QLatin1String("end "))) kept << entry;
        return kept;
    }
    // The entries that start with prefix, in order.
    QStringList Only(const QString& prefix) const {
        QStringList kept;
        for (const QString& entry : log)
            if (entry.startsWith(prefix)) kept << entry;
        return kept;
    }

    QStringList log;
    QString lastText;  // the latest status text
};
