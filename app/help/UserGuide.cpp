#include "help/UserGuide.h"

#include <algorithm>

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QScreen>
#include <QFileInfo>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "CDialog.h"
#include "CExhibitView.h"
#include "CMDIFrameWnd.h"
#include "CPropertySheet.h"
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

namespace {

// Dialogs by template id and the guide's topic that tells of them.
struct DialogTopic {
    UINT templateId;
    const char* topic;
};
constexpr DialogTopic kDialogTopics[] = {
    // structure: new evaluation, compress columns and rows, remove periods
    {139, "structure"}, {145, "structure"}, {165, "structure"}, {275, "structure"}, {1555, "structure"},
    // table wizard, formulas, table math, table dialogs
    {131, "tables"}, {133, "tables"}, {140, "methods"}, {166, "tables"}, {167, "methods"}, {191, "tables"},
    {183, "tables"}, {184, "tables"}, {200, "tables"}, {201, "tables"}, {171, "tables"}, {382, "tables"},
    {383, "tables"}, {1542, "tables"},
    // exhibit options and interpolation
    {116, "exhibits"}, {117, "exhibits"}, {399, "exhibits"}, {1539, "exhibits"}, {1554, "exhibits"}, {400, "exhibits"},
    // copying factors and flood fills
    {246, "selections"}, {1553, "selections"}, {317, "flood-fill"}, {319, "flood-fill"}, {320, "flood-fill"},
    {404, "flood-fill"}, {322, "tail"}, {323, "tail"},
    // summary reports and their weights
    {218, "reports"}, {311, "reports"}, {339, "reports"},
    // files: conversion, import and export options, export selections
    {292, "files"}, {216, "files"}, {1540, "files"}, {1541, "files"}, {1544, "files"}, {1545, "files"},
    {1546, "files"}, {1547, "files"}, {1548, "files"}, {285, "files"}, {289, "files"}, {290, "files"}, {296, "files"},
};

// Topics of dialogs that have no template of their own here: the project
// set-up sheet (its pages) and the file choosers.
QString TopicBesidesTemplates(const QWidget* dialog, UINT templateId) {
    if (templateId == 186 || templateId == 187 || templateId == 188) return QStringLiteral("new-project");
    if (qobject_cast<const QFileDialog*>(dialog) != nullptr) return QStringLiteral("files");
    return QString();
}

UINT TemplateOf(const QWidget* dialog) {
    if (const auto* sheet = dynamic_cast<const CPropertySheet*>(dialog))
        if (const CPropertyPage* page = sheet->GetActivePage(); page && page->GetTemplateId()) return page->GetTemplateId();
    if (const auto* d = dynamic_cast<const CDialog*>(dialog)) return d->GetTemplateId();
    return 0;
}

// Gives the guide back its own top-level window when the dialog it was
// shown over goes away (it would otherwise go with the dialog).
class GuideReleaser : public QObject {
public:
    explicit GuideReleaser(QWidget* dialog) : QObject(dialog) { dialog->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched == parent()) {
            if (!g_window.isNull() && g_window->parentWidget() == parent()) {
                const QRect where = g_window->geometry();
                const bool shown = g_window->isVisible();
                g_window->setParent(nullptr, Qt::Window);
                g_window->setGeometry(where);
                if (shown) g_window->show();
            }
            deleteLater();
        }
        return false;
    }
};

}  // namespace

void PlaceBeside(QWidget& guide, const QWidget& dialog) {
    const QScreen* screen = dialog.screen();
    if (screen == nullptr) return;
    const QRect room = screen->availableGeometry();
    const QRect box = dialog.frameGeometry();
    // The window manager's title bar and borders around the guide: known once
    // a window is on screen, else what a title bar usually takes.
    const QMargins frame = dialog.isVisible() && dialog.frameGeometry() != dialog.geometry()
                               ? QMargins(dialog.geometry().left() - box.left(), dialog.geometry().top() - box.top(),
                                          box.right() - dialog.geometry().right(), box.bottom() - dialog.geometry().bottom())
                               : QMargins(4, 30, 4, 4);
    const int gap = 8, narrowest = 300;
    const int left = box.left() - room.left() - gap, right = room.right() - box.right() - gap;
    const QSize wanted = guide.size();
    const int height = std::min(wanted.height(), room.height() - frame.top() - frame.bottom());
    const int beside = std::max(left, right);
    int width = std::min(wanted.width(), room.width() - frame.left() - frame.right());
    int x = 0;
    if (beside - frame.left() - frame.right() >= narrowest) {
        // On the side with more room, as wide as that side allows.
        width = std::min(width, beside - frame.left() - frame.right());
        x = right >= left ? box.right() + 1 + gap + frame.left() : box.left() - gap - frame.right() - width;
    } else {
        // No side has room: over the dialog, at the screen's wider side.
        x = right >= left ? room.right() - frame.right() - width + 1 : room.left() + frame.left();
    }
    const int top = room.top() + frame.top(), bottom = room.bottom() - frame.bottom() - height + 1;
    const int y = std::clamp(box.top() + frame.top(), top, std::max(top, bottom));
    guide.setGeometry(x, y, width, height);
}

namespace {

class DialogHelpKey : public QObject {
public:
    explicit DialogHelpKey(std::function<QString()> helpFilePath, QObject* parent)
        : QObject(parent), m_helpFilePath(std::move(helpFilePath)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || key->isAutoRepeat()) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* modal = QApplication::activeModalWidget();
        if (widget == nullptr || modal == nullptr || widget->window() != modal) return false;
        const QString path = m_helpFilePath ? m_helpFilePath() : QString();
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
            return true;
        }
        // Shown as a window of the dialog, the guide takes input while the
        // dialog is open.
        if (g_window.isNull() || g_browser.isNull()) MakeWindow();
        if (g_window->parentWidget() != modal) {
            const bool shown = g_window->isVisible();
            const QRect where = g_window->geometry();
            g_window->setParent(modal, Qt::Window);
            // A guide already open stays where the user has it; a new one
            // goes beside the dialog.
            if (shown) g_window->setGeometry(where);
            else PlaceBeside(*g_window, *modal);
            new GuideReleaser(modal);
        } else if (!g_window->isVisible()) {
            PlaceBeside(*g_window, *modal);
        }
        ShowUserGuide(UserGuideTopicOfDialog(modal));
        return true;
    }

    void SetHelpFilePath(std::function<QString()> helpFilePath) { m_helpFilePath = std::move(helpFilePath); }

private:
    std::function<QString()> m_helpFilePath;
};

}  // namespace

QString UserGuideTopicOfDialog(const QWidget* dialog) {
    const UINT id = TemplateOf(dialog);
    for (const DialogTopic& t : kDialogTopics)
        if (t.templateId == id && id != 0) return QString::fromLatin1(t.topic);
    if (const QString topic = TopicBesidesTemplates(dialog, id); !topic.isEmpty()) return topic;
    const CView* active = nullptr;
    if (auto* main = dynamic_cast<CMDIFrameWnd*>(qs::fw::MainWindow())) active = main->GetActiveView();
    return UserGuideTopicOf(active);
}

void InstallDialogHelpKey(std::function<QString()> helpFilePath) {
    static QPointer<DialogHelpKey> installed;
    if (qApp == nullptr) return;
    // Installed once; a later call (another application object in the same
    // process) brings its own help file, never the first one's.
    if (!installed.isNull()) {
        installed->SetHelpFilePath(std::move(helpFilePath));
        return;
    }
    installed = new DialogHelpKey(std::move(helpFilePath), qApp);
    qApp->installEventFilter(installed);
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
