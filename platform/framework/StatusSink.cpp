/*
 * Gives NoStatus(): one shared sink that does nothing with the texts, steps or ends it is told.
 */
#include "StatusSink.h"

namespace qs::fw {

namespace {

class DroppingStatusSink final : public StatusSink {
public:
    void SetStatusText(const QString&) override {}
    void SetProgressSteps(unsigned) override {}
    void Step() override {}
    void EndBusy() override {}
    void BeginProgress(const QString&) override {}
    void EndProgress(const QString&) override {}
};

}  // namespace

StatusSink& NoStatus() {
    // Made on first use and kept until the program ends.
    static DroppingStatusSink sink;
    return sink;
}

}  // namespace qs::fw
