// Save As and Save run against the one table of cases of every writer
// (WriterCases.h). The answer is what the user hears: the save's result and
// its box, which must name the file and the cause of a failure.
#include <gtest/gtest.h>

#include <QWidget>

#include "CDataObject.h"
#include "CProject.h"
#include "CProjectDoc.h"
#include "CompoundFile.h"
#include "MessageBox.h"
#include "TestDocumentServices.h"
#include "TestEnvironment.h"
#include "WriterCases.h"

namespace {

using namespace qs::test;

constexpr QSID kPaidLoss = 101000001;

// A project of 40 periods, so a save is large enough for a tmpfs to be
// filled part way under it.
bool MakeProject(CProject& p) {
    std::uint16_t gen = 5, n = 40, firstYear = 1981, interval = 1, firstAge = 12;
    PRDLENGTH len = PRD_YEAR;
    LAYERNAMES c1 = GROSS, c2 = ASSUMED;
    if (p.Create(gen, n, len, firstYear, interval, n, len, firstAge, c1, c2) != 0) return false;
    // The triangle's 820 cells are told once: a recalculation after each
    // cell made the sanitizer build's 40 saves of a case take minutes.
    CDataObject* paid = p.FindDataObject(kPaidLoss, NET);
    std::vector<std::uint32_t> cells;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n - r; ++c) {
            if (paid->SetAt(r, c, 1000.5 * (r + 1) + c, 0) != 0) return false;
            cells.push_back(CellKey{r, c}.Packed());
        }
    paid->CellsChanged(cells);
    return true;
}

double Cell(CProjectDoc& doc, int row, int col) {
    double value = 0;
    std::uint8_t flags = 0;
    doc.GetProject()->FindDataObject(kPaidLoss, NET)->GetAt(row, col, value, flags);
    return value;
}

// A whole project file holding the value the save wrote.
bool IsProjectWith(const std::string& bytes, double value) {
    const std::string path = MakeTempDir("whole") + "/check.qs5";
    WriteFile(path, bytes);
    CProjectDoc doc;
    return CompoundFile::HasCompoundSignature(bytes.data(), bytes.size()) &&
           doc.OnOpenDocument(QString::fromStdString(path)) && Cell(doc, 0, 0) == value;
}

class SaveCases : public WriterCaseTest {
protected:
    void SetUp() override {
        m_main.show();
        qs::fw::SetMainWindow(&m_main);
    }
    void TearDown() override { qs::fw::SetMainWindow(nullptr); }

    QWidget m_main;
};

class SaveAs : public SaveCases {
protected:
    WriterRow Row() override {
        WriterRow row;
        row.fileName = "quarter.qs5";
        row.write = [](const std::string& path) {
            qs::fw::MessageBoxScript boxes;
            CProjectDoc doc;
            EXPECT_TRUE(MakeProject(*doc.GetProject()));
            doc.GetProject()->FindDataObject(kPaidLoss, NET)->SetAt(0, 0, 77.0);
            const bool ok = doc.OnSaveDocument(QString::fromStdString(path));
            doc.SetModifiedFlag(FALSE);
            return WriterAnswer{ok, boxes.Texts().join(u'\n').toStdString()};
        };
        row.isWhole = [](const std::string& bytes) { return IsProjectWith(bytes, 77.0); };
        return row;
    }
};
QS_WRITER_CASES(SaveAs);

// Save writes the project back under the name it was opened by: a name that
// opens no project (a pipe, a device, a loop of links, a link to nothing)
// never reaches a save, and a project in a read-only folder, or one the user
// may not write, opens read-only and says so at its save (the document's own
// words).
class Save : public SaveCases {
protected:
    WriterRow Row() override {
        WriterRow row;
        row.fileName = "quarter.qs5";
        row.makeOld = [](const std::string& path) {
            CProjectDoc doc;
            EXPECT_TRUE(MakeProject(*doc.GetProject()));
            EXPECT_TRUE(doc.OnSaveDocument(QString::fromStdString(path)));
            doc.SetModifiedFlag(FALSE);
        };
        row.write = [](const std::string& path) {
            qs::fw::MessageBoxScript boxes;
            CProjectDoc doc;
            const QString name = QString::fromStdString(path);
            if (!doc.OnOpenDocument(name)) return WriterAnswer{false, "the project did not open"};
            doc.SetPathName(name, FALSE);
            doc.GetProject()->FindDataObject(kPaidLoss, NET)->SetAt(0, 0, 88.0);
            const bool ok = doc.OnSaveDocument(name);
            doc.SetModifiedFlag(FALSE);
            return WriterAnswer{ok, boxes.Texts().join(u'\n').toStdString()};
        };
        row.isWhole = [](const std::string& bytes) { return IsProjectWith(bytes, 88.0); };
        row.skip = {"Fifo", "LinkToFifo", "LinkToCharacterDevice", "LinkLoop", "ChainOf45Links", "DanglingLink",
                    "ReadOnlyFolder", "ReadOnlyFile", "ColleaguesFile0644"};
        return row;
    }
};
QS_WRITER_CASES(Save);

}  // namespace
