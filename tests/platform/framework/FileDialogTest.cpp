/*
 * Checks the file dialog wrapper and a form view. Filter strings in the pipe-separated form are
 * turned into name-filter lists. A scripted modal types several quoted names to test multiple
 * selection and the name-buffer limit, and another reads the detail column widths. A form view's
 * data exchange is checked as well. Each DoModal takes the next handler queued on the ModalScript,
 * in order, so the handlers must be queued before the dialog runs.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "CCtrlView.h"
#include "CFileDialog.h"
#include "ModalScript.h"
#include "TestEnvironment.h"

namespace {

// In the expected lists, semicolons between patterns become spaces and "*.*" becomes "*". A
// description whose pattern part is empty, as in "Odd|", yields no filter at all.
TEST(FileDialog, FiltersInTheClassLibrarysFormBecomeNameFilters) {
    struct Case {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"", {}},
        {"Text Files (*.txt)|*.txt||", {"Text Files (*.txt)"}},  // patterns already shown, not twice
        {"Text Files|*.txt||", {"Text Files (*.txt)"}},
        {"Projects (*.qs1;*.qs2)|*.qs1;*.qs2||", {"Projects (*.qs1 *.qs2)"}},
        {"Projects|*.qs1;*.qs2|All Files|*.*||", {"Projects (*.qs1 *.qs2)", "All Files (*)"}},
        {"Odd|", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(CFileDialog::ConvertFilter(c.filter), c.expected) << c.filter;
}

TEST(FileDialog, ChoosesSeveralFilesWithinTheNameBuffer) {
    const QString dir = QString::fromStdString(qs::test::MakeTempDir("files"));
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("batch%1.qs5").arg(i);
        QFile file(dir + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        names << name;
    }
    // Points the dialog at the temporary folder, types the three quoted names into its name field
    // and accepts. It is queued twice, so the first two DoModal calls select files and the third
    // meets the rejecting handler.
    auto choose = [&](QDialog& d) {
        auto& dialog = dynamic_cast<QFileDialog&>(d);
        dialog.setDirectory(dir);
        dialog.findChild<QLineEdit*>("fileNameEdit")->setText("\"batch0.qs5\" \"batch1.qs5\" \"batch2.qs5\"");
        d.accept();
    };
    qs::fw::ModalScript script;
    script.Then(choose).Then(choose).Then([](QDialog& d) { d.reject(); });

    CFileDialog dialog(TRUE, "qs5", "", OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, "Projects|*.qs5||");
    // 2048 characters leave ample room for the folder followed by the three names and their
    // terminating NULs.
    dialog.m_ofn.nMaxFile = 2048;
    dialog.SetOkCaption("Import");
    ASSERT_EQ(dialog.DoModal(), IDOK);
    QStringList chosen;
    // GetNextPathName advances the position, and a null position ends the walk.
    for (POSITION pos = dialog.GetStartPosition(); pos != nullptr;) chosen << dialog.GetNextPathName(pos);
    EXPECT_EQ(chosen.size(), 3);
    EXPECT_EQ(QFileInfo(chosen.front()).fileName(), "batch0.qs5");
    EXPECT_EQ(dialog.GetFileExt(), "qs5");
    EXPECT_EQ(dialog.GetFileTitle(), "batch0");

    // Folder + names + NULs no longer fit: cancelled with the buffer error.
    dialog.m_ofn.nMaxFile = UINT(dir.size() + 20);
    // The limit is the folder length plus 20, but the three names need 3 × 10 characters plus
    // separators and terminators beyond the folder, so the buffer is short.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    EXPECT_EQ(dialog.GetStartPosition(), nullptr);

    // The third queued handler rejects, and a plain cancel leaves the extended error at 0 rather
    // than keeping the previous buffer error.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST(FileDialog, DetailColumnsShowSizesAndDatesWhole) {
    const QString dir = QString::fromStdString(qs::test::MakeTempDir("details"));
    QFile file(dir + "/sample.qs5");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 107008 bytes is 104.5 × 1024, which matches the "104.5 KiB" text the size column must fit
    // whole.
    file.write(QByteArray(107008, '\0'));
    file.close();
    const QString modified =
        QLocale::system().toString(QFileInfo(file.fileName()).lastModified(), QLocale::ShortFormat);

    bool checked = false;
    qs::fw::ModalScript script;
    script.Then([&](QDialog& d) {
        auto* view = d.findChild<QTreeView*>("treeView");
        ASSERT_NE(view, nullptr);
        const QFontMetrics fm(view->font());
        QHeaderView* header = view->header();
        EXPECT_GT(header->sectionSize(1), fm.horizontalAdvance("104.5 KiB"));
        // Column 3 holds the modification date in the system locale's short format, computed above
        // from the same file.
        EXPECT_GT(header->sectionSize(3), fm.horizontalAdvance(modified));
        // Every column fits the view without scrolling sideways.
        EXPECT_LE(header->length(), view->viewport()->width());
        checked = true;
        d.reject();
    });
    CFileDialog dialog(TRUE, "qs5", "", OFN_FILEMUSTEXIST, "Projects|*.qs5||");
    dialog.m_ofn.lpstrInitialDir = dir;
    dialog.setViewMode(QFileDialog::Detail);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(checked);
}

class NameForm : public CFormView {
public:
    NameForm() : CFormView(198) {
        auto* edit = new QLineEdit(this);
        SetControlId(edit, 1001);
    }
    int m_years = 10;
    // DDX_Text stores the field into m_years before DDV_MinMaxInt checks the range 1 to 99.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, 1001, m_years);
        DDV_MinMaxInt(pDX, m_years, 1, 99);
    }
};

TEST(FormView, ExchangesDataLikeADialog) {
    qs::fw::MessageBoxScript boxes;
    NameForm form;
    form.OnInitialUpdate();
    EXPECT_EQ(form.GetDlgItemText(1001), "10");
    form.SetDlgItemText(1001, "120");
    // "120" is above 99, so the exchange fails and a message box is recorded.
    EXPECT_FALSE(form.UpdateData(TRUE));
    EXPECT_EQ(form.m_years, 120);  // stored, then refused by the range check
    EXPECT_EQ(boxes.Count(), 1u);
    form.SetDlgItemText(1001, "25");
    EXPECT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(form.m_years, 25);
}

}  // namespace
