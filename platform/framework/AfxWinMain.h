#pragma once
// The program's entry: makes the QApplication, then the application object
// that makeApp makes, runs InitInstance and Run / ExitInstance, and destroys
// the application object while the QApplication still exists. A program
// keeps no application object of its own beyond this: one destroyed after
// main has returned would outlive the QApplication, and everything it still
// owns (windows, documents and their templates, bus objects, database
// connections) would go in whatever order static destruction takes.
#include <functional>
#include <memory>

class CWinApp;

int AfxWinMain(int argc, char** argv, const std::function<std::unique_ptr<CWinApp>()>& makeApp);
