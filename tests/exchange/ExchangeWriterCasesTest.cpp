// The exports of whole projects run against the one table of cases of every
// writer (WriterCases.h): the Lotus and ASCII batch exports, the enhanced
// ASCII export of the active project and the Excel export, each run as its
// command runs it, with the target named after a source project beside it;
// and the ASCII record layout file. The answer is what the run tells: the
// status window's lines and any box, which must name the file and the cause
// of a failure.
#include <gtest/gtest.h>

#include <QRadioButton>

#include <cstdint>
#include <vector>

#include "AsciiRecordLayout.h"
#include "CDataObject.h"
#include "BatchContexts.h"
#include "CQSExportTableInfo.h"
#include "CTableExporter.h"
#include "ExcelWorkbookExport.h"
#include "ExchangeFixture.h"
#include "ExchangeOptionDialogs.h"
#include "PrintFields.h"
#include "TableDialogs.h"
#include "TestEnvironment.h"
#include "WriterCases.h"
#include "ZipMember.h"

using qs::fw::MessageBoxScript;
using qs::fw::ModalScript;
using namespace qs::test;

namespace {

class ExportCases : public ExchangeFixture, public ::testing::WithParamInterface<WriterCase> {
protected:
    void SetUp() override {
        ExchangeFixture::SetUp();
        m_host.chooseExportSources = [this](QStringList& paths) {
            paths = m_sources;
            return !m_sources.isEmpty();
        };
        m_host.activeDocument = [this] { return m_active; };
    }

    // The row of one batch format: the source project "quarter.qs5" beside
    // the target, exported in batch mode (or, for enhanced ASCII, as the
    // active project), an existing target replaced when the run asks.
    WriterRow BatchRow(const QString& ext) {
        WriterRow row;
        row.fileName = "quarter." + ext.toStdString();
        // The source is named after the target (a case may give a name of its own).
        row.prepare = [ext](const std::string& folder, const std::string& name) {
            const QString target = QString::fromStdString(folder + "/" + name);
            WriteProject(target.left(target.size() - ext.size()) + QStringLiteral("qs5"));
        };
        row.write = [this, ext](const std::string& path) {
            const QString target = QString::fromStdString(path);
            const QString source = target.left(target.size() - ext.size()) + QStringLiteral("qs5");
            m_sources = {source};
            m_log.clear();
            const bool active = ext == QLatin1String("dat");
            MessageBoxScript boxes;
            ModalScript script;
            script.Then(Options(!active)).Then([](QDialog& d) {
                if (auto* exists = dynamic_cast<CExportFileExistsDlg*>(&d)) exists->Answer(CExportFileExistsDlg::kReplace);
            });
            if (active) m_active = OpenDocument(source);
            if (ext == QLatin1String("wk1")) {
                CLotusBatchContext ctx(m_host);
                ctx.BatchExport();
            } else if (active) {
                CEnhancedAsciiBatchContext ctx(m_host);
                ctx.BatchExport();
            } else {
                CAsciiBatchContext ctx(m_host);
                ctx.BatchExport();
            }
            if (m_active) m_active->OnCloseDocument();
            m_active = nullptr;
            const bool ok = m_log.contains(QStringLiteral("\tExported ") + target) &&
                            m_log.back() == QStringLiteral("\r\n File(s) successfully exported!");
            return WriterAnswer{ok, (LogText() + QLatin1Char('\n') + boxes.Texts().join(QLatin1Char('\n'))).toStdString()};
        };
        return row;
    }

    // The options dialog, accepted in batch mode or for the active file.
    static ModalScript::Handler Options(bool batch) {
        return [batch](QDialog& d) {
            auto& dialog = static_cast<CDialog&>(d);
            dialog.CheckDlgButton(qs::exchange::IDC_EXPORT_ACTIVE, batch ? 0 : 1);
            dialog.CheckDlgButton(qs::exchange::IDC_BATCH_MODE, batch ? 1 : 0);
            dialog.OnOK();
        };
    }

    // A project of 40 periods, so the exports are large enough for a tmpfs
    // to be filled part way under them.
    static void WriteProject(const QString& path) {
        CProjectDoc doc;
        doc.m_bAutoDelete = FALSE;
        std::uint16_t gen = 5, n = 40, year = 1981, interval = 1, age = 12;
        PRDLENGTH len = PRD_YEAR;
        LAYERNAMES c1 = GROSS, c2 = ASSUMED;
        ASSERT_EQ(doc.GetProject()->Create(gen, n, len, year, interval, n, len, age, c1, c2), 0);
        // The triangle's 820 cells are told once: a recalculation after each
        // cell, in every case and every writer it starts, took the sanitizer
        // build's cases a minute and more each.
        CDataObject* paid = doc.GetProject()->FindDataObject(kPaid, NET);
        std::vector<std::uint32_t> cells;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n - r; ++c) {
                ASSERT_EQ(paid->SetAt(r, c, 1000.25 * (r + 1) + c, 0), 0);
                cells.push_back(CellKey{r, c}.Packed());
            }
        paid->CellsChanged(cells);
        ASSERT_TRUE(doc.OnSaveDocument(path));
        doc.SetModifiedFlag(FALSE);
        doc.OnCloseDocument();
    }

    QStringList m_sources;
    CProjectDoc* m_active = nullptr;
};

class LotusExport : public ExportCases {
protected:
    WriterRow Row() { return BatchRow(QStringLiteral("wk1")); }
};
QS_WRITER_CASES(LotusExport);

class AsciiExport : public ExportCases {
protected:
    WriterRow Row() { return BatchRow(QStringLiteral("asc")); }
};
QS_WRITER_CASES(AsciiExport);

class EnhancedAsciiExport : public ExportCases {
protected:
    WriterRow Row() { return BatchRow(QStringLiteral("dat")); }
};
QS_WRITER_CASES(EnhancedAsciiExport);

// The workbook of a project named after it, with the print fields and the
// boxes of a person's export. Its footer names the project's file: a name
// Save As takes must export too.
class ExcelExport : public ExportCases {
protected:
    WriterRow Row() {
        WriterRow row;
        row.fileName = "quarter.xlsx";
        row.prepare = [](const std::string& folder, const std::string& name) {
            const QString target = QString::fromStdString(folder + "/" + name);
            WriteProject(target.left(target.size() - 4) + QStringLiteral("qs5"));
        };
        row.write = [this](const std::string& path) {
            const QString target = QString::fromStdString(path);
            std::unique_ptr<CProjectDoc> doc = Load(target.left(target.size() - 4) + QStringLiteral("qs5"));
            if (!doc) return WriterAnswer{false, "the project did not open"};
            ExportSelection selection;
            QSID paid = kPaid;
            SetIDLayer(paid, NET);
            selection.push_back(std::make_unique<CQSExportTableInfo>(paid, "Paid Loss"));
            QStringList shown;
            qs::exchange::WorkbookExportHooks hooks;
            hooks.expandField = [&doc](const QString& field) {
                return qs::print::ExpandPrintFields(field, nullptr, doc.get(), nullptr, true);
            };
            hooks.showMessage = [&shown](const QString& text, unsigned) { shown << text; };
            const auto result = qs::exchange::ExportTablesToWorkbook(*doc->GetProject(), target,
                                                                     CTableExporter::kCumulative, selection, {}, {}, hooks);
            return WriterAnswer{result.ok, (result.reason + u'\n' + shown.join(u'\n')).toStdString()};
        };
        // A workbook's parts carry the time it was made: whole is a book
        // that reads back with the project's first value.
        row.isWhole = [](const std::string& bytes) {
            const std::string path = MakeTempDir("wholebook") + "/check.xlsx";
            WriteFile(path, bytes);
            bool ok = false;
            const std::string sheet = ReadZipMember(path, "xl/worksheets/sheet1.xml", &ok);
            return ok && sheet.find("<v>1000.25</v>") != std::string::npos;
        };
        return row;
    }
};
QS_WRITER_CASES(ExcelExport);

class AsciiRecordLayoutFile : public WriterCaseTest {
protected:
    WriterRow Row() override {
        WriterRow row;
        row.fileName = "ascrec.dat";
        row.write = [](const std::string& path) {
            std::string error;
            const bool ok = qs::exchange::SaveAsciiRecordLayout(path, qs::exchange::AsciiRecordLayout::Defaults(), &error);
            return WriterAnswer{ok, error};
        };
        return row;
    }
};
QS_WRITER_CASES(AsciiRecordLayoutFile);

}  // namespace
