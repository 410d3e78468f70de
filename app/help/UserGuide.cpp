#include "help/UserGuide.h"

#include <algorithm>

#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "CExhibitView.h"
#include "CMDIFrameWnd.h"
#include "MessageBox.h"
#include "CMethodView.h"
#include "CObjectView.h"
#include "CTriangView.h"
#include "KernelIds.h"
#include "navigator/CPrjListView.h"
#include "navigator/CPrjTreeView.h"

namespace qs::app {

namespace {

QPointer<QWidget> g_window;
QPointer<QTextBrowser> g_browser;

void MakeWindow() {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Quillstone User Guide"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* browser = new QTextBrowser(window);
    browser->setOpenLinks(true);
    browser->setOpenExternalLinks(false);
    layout->addWidget(browser);
    // Escape closes the guide as it closes a dialog.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(close, &QShortcut::activated, window, &QWidget::close);
    // Room for a page of the guide: about 100 characters by 45 lines.
    const QFontMetrics metrics = window->fontMetrics();
    window->resize(std::max(640, metrics.averageCharWidth() * 100), std::max(480, metrics.lineSpacing() * 45));
    g_window = window;
    g_browser = browser;
}

}  // namespace

QString UserGuideTopicOf(const CView* view) {
    if (view == nullptr) return QStringLiteral("start");
    if (dynamic_cast<const CPrjTreeView*>(view) != nullptr || dynamic_cast<const CPrjListView*>(view) != nullptr)
        return QStringLiteral("navigator");
    if (dynamic_cast<const CTriangView*>(view) != nullptr) return QStringLiteral("tables");
    if (dynamic_cast<const CExhibitView*>(view) != nullptr) return QStringLiteral("exhibits");
    if (const auto* method = dynamic_cast<const CMethodView*>(view)) {
        const QSID id = method->GetObjectID();
        return GetIDDataType(id) == 3 ? QStringLiteral("reports") : QStringLiteral("methods");
    }
    if (dynamic_cast<const CObjectView*>(view) != nullptr) return QStringLiteral("tables");
    return QStringLiteral("start");
}

void ShowUserGuide(const QString& topic) {
    if (g_window.isNull() || g_browser.isNull()) MakeWindow();
    QUrl url(QStringLiteral("qrc:/help/UserGuide.html"));
    if (!topic.isEmpty()) url.setFragment(topic);
    g_browser->setSource(url);
    if (!topic.isEmpty()) g_browser->scrollToAnchor(topic);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
}

QWidget* UserGuideWindow() { return g_window.data(); }
QTextBrowser* UserGuideBrowser() { return g_browser.data(); }

void ShowHelpTopic(const QString& topic) {
    // The desktop's handler opens the help file at its contents: it cannot be
    // sent to one topic. Without the file the program's own guide serves: at
    // its support topic for a topic inside the file (technical support), else
    // at the topic of the active window.
    const QString path = topic.section(QStringLiteral("::/"), 0, 0);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        QString guideTopic = QStringLiteral("support");
        if (!topic.contains(QStringLiteral("::/"))) {
            const CView* active = nullptr;
            if (auto* main = dynamic_cast<CMDIFrameWnd*>(qs::fw::MainWindow())) active = main->GetActiveView();
            guideTopic = UserGuideTopicOf(active);
        }
        ShowUserGuide(guideTopic);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace qs::app
