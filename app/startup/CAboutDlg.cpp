/*
 * Builds the About box's labels and fills them when the dialog initializes. The constructor
 * creates one plain-text label per version row that holds its lookup key. OnInitDialog reads each
 * key back by control id and replaces it with the text from VersionValue, so the labels must still
 * hold their keys when it runs. It then adds the database version (only for non-interactive runs
 * with a provider) and the kernel version. The API row shows the version suffix of the library's
 * resolved file name.
 */
#include "startup/CAboutDlg.h"

#include "KernelVersion.h"
#include "shell/ShellReport.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A function-local static, so the provider exists before any caller needs it and stays empty until
// SetDatabaseProvider assigns one.
std::function<std::shared_ptr<IAboutDatabase>()>& DatabaseProvider() {
    static std::function<std::shared_ptr<IAboutDatabase>()> provider;
    return provider;
}

constexpr const char* kWhatsNewUrl = "https://www.corvinet.example/quillstone/whats_new_qs.htm";

}  // namespace

void CAboutDlg::SetDatabaseProvider(std::function<std::shared_ptr<IAboutDatabase>()> provider) {
    DatabaseProvider() = std::move(provider);
}

// Both version keys give the same compiled-in text. An unknown key, such as the API row's, gives
// an empty string.
QString CAboutDlg::VersionValue(const QString& key) {
    static const QString version = QStringLiteral(QS_VERSION_TEXT);
    if (key == QLatin1String("CompanyName")) return QStringLiteral("Corvinet");
    if (key == QLatin1String("FileDescription")) return QStringLiteral("Quillstone Workstation");
    if (key == QLatin1String("FileVersion")) return version;
    if (key == QLatin1String("LegalCopyright")) return QStringLiteral("Copyright (C) Corvinet");
    if (key == QLatin1String("ProductVersion")) return version;
    return {};
}

QString CAboutDlg::ApiLibraryVersion() {
    // The library's versioned file name (libQuillstoneAPI.so.5.0.1) tells its version.
    const QDir folder(QCoreApplication::applicationDirPath());
    const QFileInfo library(folder.filePath(QStringLiteral("libQuillstoneAPI.so")));
    if (!library.exists()) return QStringLiteral("Unknown");
    // canonicalFilePath follows symbolic links, so a plain name linked to a versioned file yields
    // that file's suffix. A library that is not a link keeps the plain name, which lacks the
    // dotted prefix, and gives Unknown.
    const QString target = QFileInfo(library.canonicalFilePath()).fileName();
    const QString prefix = QStringLiteral("libQuillstoneAPI.so.");
    return target.startsWith(prefix) ? target.mid(prefix.size()) : QStringLiteral("Unknown");
}

CAboutDlg::CAboutDlg() : CDialog(kTemplateId) {
    setWindowTitle(QStringLiteral("About Quillstone..."));
    auto* form = new QFormLayout;
    const struct {
        int id;
        const char* key;
    } fields[] = {{IDC_COMPANY, "CompanyName"},
                  {IDC_DESCRIPTION, "FileDescription"},
                  {IDC_FILEVERSION, "FileVersion"},
                  {IDC_COPYRIGHT, "LegalCopyright"},
                  {IDC_PRODUCTVERSION, "ProductVersion"},
                  {IDC_APIVERSION, "API version"}};
    for (const auto& f : fields) {
        // Each label starts out holding its version key, which OnInitDialog reads back; the API
        // row has no key and shows Unknown until it is filled.
        auto* label = new QLabel(f.id == IDC_APIVERSION ? QStringLiteral("Unknown") : QString::fromUtf8(f.key), this);
        label->setTextFormat(Qt::PlainText);  // an "&" in a value shows as itself
        SetControlId(label, f.id);
        form->addRow(label);
    }
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">What's new</a>").arg(QString::fromUtf8(kWhatsNewUrl)), this);
    SetControlId(link, IDC_WHATSNEW);
    link->setOpenExternalLinks(false);
    // With automatic opening turned off, this handler is what opens the address.
    connect(link, &QLabel::linkActivated, this, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
    form->addRow(link);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(AddButton(IDOK, QStringLiteral("OK")), 0, Qt::AlignRight);
    // The version lines alone make a narrow box whose title bar would cut the
    // caption short; leave room for the caption (in the bolder title font) and
    // the title bar's buttons.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) * 3 / 2 + fontMetrics().height() * 8);
}

QString CAboutDlg::FieldText(int id) const { return GetDlgItemText(id); }

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    // Only while automation drives the program is a database involved.
    m_database.reset();
    // The reset means a repeated initialization never keeps an earlier database. The provider is
    // called only when one was set.
    if (!qs::app::IsInteractive() && DatabaseProvider()) m_database = DatabaseProvider()();

    // The version texts, the database's version beside the file version.
    QString databaseVersion;
    // False when there is no database or the query fails; the file version then stands alone.
    const bool haveDatabaseVersion =
        m_database && m_database->QuerySingleValue(QString::fromUtf8(kDatabaseVersionQuery), &databaseVersion);
    // Walks every id from IDC_COMPANY to IDC_PRODUCTVERSION, so each id in that range is treated
    // as a version row whose text is a key.
    for (int id = IDC_COMPANY; id <= IDC_PRODUCTVERSION; ++id) {
        const QString key = GetDlgItemText(id);
        QString value = VersionValue(key);
        if (id == IDC_FILEVERSION && haveDatabaseVersion)
            value += QStringLiteral("              DB Version:      ") + databaseVersion;
        SetDlgItemText(id, value);
    }

    // The product version line also names the kernel's version.
    const QString kernel = QString::fromUtf8(QsKernelVersion());
    // For example, a product version of 1.2 and an empty kernel version give 1.2 - 0000.
    SetDlgItemText(IDC_PRODUCTVERSION, GetDlgItemText(IDC_PRODUCTVERSION) + QStringLiteral(" - ") +
                                           (kernel.isEmpty() ? QStringLiteral("0000") : kernel));

    // The API library's version.
    SetDlgItemText(IDC_APIVERSION, ApiLibraryVersion());
    return TRUE;
}

void OnAppAbout() {
    CAboutDlg dialog;
    dialog.DoModal();
}
