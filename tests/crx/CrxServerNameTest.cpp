// crx takes its name on the bus only with its methods on its object: the
// exhibit whose call started crx through the bus calls at once.
#include <gtest/gtest.h>

#include "AutomationServer.h"
#include "CCrxApp.h"

namespace {

using qs::automation::AutomationServer;

// The methods were added after the name was taken: a call in between found none.
TEST(CrxServerName, IsTakenWithTheMethodsInPlace) {
    QStringList methods;
    bool taken = false;
    AutomationServer::SetNameTakenHook([&](AutomationServer& server) {
        if (server.ProgId() != QLatin1String("Crx.CRX_App")) return;
        taken = true;
        methods = server.Object().MethodNames();
    });
    CCrxApp::RegisterResources();
    CCrxApp app;
    QString error;
    const bool started = app.StartServer(false, &error);
    AutomationServer::SetNameTakenHook(nullptr);
    ASSERT_TRUE(started) << error.toStdString();
    ASSERT_TRUE(taken);
    for (const char* m : {"Test", "get_Data", "put_Data", "RunAnalysis", "RegisterCallback", "Display", "IsDataDirty",
                          "Release"})
        EXPECT_TRUE(methods.contains(QLatin1String(m))) << m;
}

}  // namespace
