// Names in the exchange files, over the one table of names
// (NamesInFiles.h): a name field of an enhanced ASCII file never leads the
// import's new project out of the file's folder, and a name longer than a
// format holds is cut where a letter ends, said once in the export's log,
// and read back as the UTF-8 it was written in.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>

#include "BatchContexts.h"
#include "ExchangeFixture.h"
#include "NameText.h"
#include "NamesInFiles.h"
#include "ProjectExchange.h"

using qs::fw::ModalScript;
using namespace qs::test;

namespace {

constexpr QSID kUserTable = 201000501;

QString Q(const std::string& s) { return QString::fromStdString(s); }

class NamesInFilesTest : public ExchangeFixture {
protected:
    void SetUp() override {
        ExchangeFixture::SetUp();
        m_host.activeDocument = [this] { return m_active; };
    }

    // A folder of its own for one row, so that what a run writes shows.
    QString Folder(std::size_t row) {
        const QString folder = Path(QStringLiteral("row%1").arg(row));
        QDir().mkpath(folder);
        return folder;
    }

    // The import of one file of a folder, its options accepted.
    template <class Context>
    void Import(const QString& folder, const QString& name, bool enhanced) {
        ModalScript script;
        script.Then([](QDialog& d) { static_cast<CDialog&>(d).OnOK(); }).Then([&](QDialog& d) {
            auto& dialog = dynamic_cast<QFileDialog&>(d);
            dialog.setDirectory(folder);
            dialog.findChild<QLineEdit*>("fileNameEdit")->setText(name);
            d.accept();
        });
        Context ctx(m_host);
        if (enhanced)
            ctx.BatchImportEnhancedAscii();
        else
            ctx.BatchImport();
        EXPECT_TRUE(script.AllHandled());
    }

    // The export of the open project into its own file beside it.
    template <class Context>
    void ExportActive(const QString& project) {
        m_active = OpenDocument(project);
        ASSERT_NE(m_active, nullptr);
        ModalScript script;
        script.Then([](QDialog& d) {
            auto& dialog = static_cast<CDialog&>(d);
            dialog.CheckDlgButton(qs::exchange::IDC_EXPORT_ACTIVE, 1);
            dialog.CheckDlgButton(qs::exchange::IDC_BATCH_MODE, 0);
            dialog.OnOK();
        });
        Context ctx(m_host);
        ctx.BatchExport();
        EXPECT_TRUE(script.AllHandled());
        m_active->OnCloseDocument();
        m_active = nullptr;
    }

    // Every project file the run saved is in the folder.
    void ExpectSavedOnlyIn(const QString& folder) {
        for (const QString& line : m_log)
            if (line.startsWith(QStringLiteral("\tSaved ")))
                EXPECT_EQ(QFileInfo(line.mid(7)).absolutePath().toStdString(), folder.toStdString());
    }

    CProjectDoc* m_active = nullptr;
};

// The enhanced ASCII import names each project's file after its 8-byte
// name field, in the file's folder whatever the field holds: made a file
// name and said so, or refused naming the field.
TEST_F(NamesInFilesTest, ANameFieldNamesAProjectFileInTheImportFolder) {
    const std::string fixture = ReadFile(DataDir() + "/exchange/raa.dat");
    const std::string record = "QSPROJ  00RAA     ";
    const std::size_t at = fixture.find(record);
    ASSERT_NE(at, std::string::npos);
    const auto& rows = NamesInFiles();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const NameInFiles& row = rows[i];
        SCOPED_TRACE(row.label);
        m_log.clear();
        // The field holds the name's first 8 bytes as they are.
        std::string field = row.name.substr(0, 8);
        field.resize(8, ' ');
        std::string bytes = fixture;
        bytes.replace(at + 10, 8, field);
        const QString folder = Folder(i);
        WriteFile((folder + "/names.dat").toStdString(), bytes);
        Import<CEnhancedAsciiBatchContext>(folder, "names.dat", true);

        QStringList expected{"RAADBL.qs5", "names.dat"};
        if (!row.datStem.empty()) expected << Q(row.datStem) + ".qs5";
        expected.sort();
        QStringList written = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        written.sort();
        EXPECT_EQ(written.join(" | ").toStdString(), expected.join(" | ").toStdString()) << LogText().toStdString();
        EXPECT_EQ(QDir(m_dir).entryList(QDir::Files | QDir::Hidden).join(" | ").toStdString(), "");
        EXPECT_FALSE(QFileInfo::exists(folder + "/../../ab.qs5"));
        QFile::remove(folder + "/../../ab.qs5");
        ExpectSavedOnlyIn(folder);
        const QString shown = Q(qs::ShownName(qs::Utf8FromFile(row.name.substr(0, 8), 8)));
        if (row.datStem.empty()) {
            EXPECT_TRUE(LogText().contains("; it is not imported.")) << LogText().toStdString();
            if (!shown.isEmpty()) EXPECT_TRUE(LogText().contains("\"" + shown + "\"")) << LogText().toStdString();
            continue;
        }
        auto doc = Load(folder + "/" + Q(row.datStem) + ".qs5");
        if (doc == nullptr) {
            ADD_FAILURE() << "no " << row.datStem << ".qs5: " << LogText().toStdString();
            continue;
        }
        double v = 0;
        EXPECT_TRUE(Cell(*doc->GetProject(), kPaid, NET, 0, 0, v));
        EXPECT_DOUBLE_EQ(v, Raa().At(0, 0));
        // A field changed into a file name is said, naming the field.
        if (shown != Q(row.datStem))
            EXPECT_TRUE(LogText().contains("the name field \"" + shown + "\"")) << LogText().toStdString();
    }
}

// A name longer than a Lotus label or the enhanced ASCII name field: cut
// where a letter ends, said once in the export's log, and read back as
// written; a table without an abbreviated name gets one of whole letters.
TEST_F(NamesInFilesTest, NamesLongerThanAFormatHoldsAreCutAtALetterAndSaid) {
    const auto& rows = NamesInFiles();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const NameInFiles& row = rows[i];
        if (!row.typed) continue;
        SCOPED_TRACE(row.label);
        const QString folder = Folder(i);
        // The project is named after the name where a file can be.
        const bool named = row.name.find('/') == std::string::npos && row.name[0] != '.' && row.name[0] != '-';
        const QString title = named ? Q(row.name) : QStringLiteral("names");
        const QString project = folder + "/" + title + ".qs5";
        {
            CProjectDoc doc;
            doc.m_bAutoDelete = FALSE;
            CProject& p = *doc.GetProject();
            FillRaa(p);
            p.SetCompanyName(row.name);
            CDataObject proto;
            proto.SetIDLongName(row.name);
            proto.SetVectorType(CDataObject::VT_TRIANGLE);
            proto.SetCumulable(true);
            QSID id = 501;
            ASSERT_EQ(p.AddNewObject(proto, id, 1), 0);
            ASSERT_EQ(p.FindDataObject(kUserTable, NET)->SetAt(0, 0, 7.25), 0);
            ASSERT_TRUE(doc.OnSaveDocument(project));
            doc.SetModifiedFlag(FALSE);
            doc.OnCloseDocument();
        }
        const bool cut = row.lotusBytes < row.name.size();

        // Lotus: each label whole letters, each cut name said once.
        m_log.clear();
        ExportActive<CLotusBatchContext>(project);
        const QString wk1 = folder + "/" + title + ".wk1";
        EXPECT_EQ(m_log.back(), "\r\n File(s) successfully exported!") << LogText().toStdString();
        const std::string sheet = ReadFile(wk1.toStdString());
        qsexchange::ExchangeData data;
        EXPECT_EQ(qsexchange::ReadWk1(reinterpret_cast<const std::uint8_t*>(sheet.data()), sheet.size(), data), 0);
        EXPECT_EQ(data.company, row.name.substr(0, row.lotusBytes));
        for (const std::string& what : {std::string("the company"), std::string("the table name")})
            EXPECT_EQ(LogText().count(Q("Note: " + what + " \"" + row.name + "\"")), cut ? 1 : 0) << what;
        if (cut)
            EXPECT_TRUE(LogText().contains(QStringLiteral("the file holds its first %1 bytes: \"%2\".")
                                               .arg(row.lotusBytes)
                                               .arg(Q(row.name.substr(0, row.lotusBytes)))))
                << LogText().toStdString();
        // Read back into a new project: the names as the file holds them.
        QDir().mkpath(folder + "/lotus");
        ASSERT_TRUE(QFile::copy(wk1, folder + "/lotus/back.wk1"));
        m_log.clear();
        Import<CLotusBatchContext>(folder + "/lotus", "back.wk1", false);
        if (auto back = Load(folder + "/lotus/back.qs5")) {
            EXPECT_EQ(back->GetProject()->GetCompanyName(), row.name.substr(0, row.lotusBytes));
            const CDataObject* table = back->GetProject()->FindDataObject(kUserTable, NET);
            EXPECT_TRUE(table && table->GetIDLongName() == row.name.substr(0, row.lotusBytes));
            EXPECT_TRUE(table && table->GetIDShortName() == row.abbreviation);
        } else {
            ADD_FAILURE() << "no back.qs5: " << LogText().toStdString();
        }

        // Enhanced ASCII: the name field of whole letters, and the file
        // read back names its project's file after it.
        m_log.clear();
        ExportActive<CEnhancedAsciiBatchContext>(project);
        const std::string dat = ReadFile((folder + "/" + title + ".dat").toStdString());
        EXPECT_TRUE(qs::IsValidUtf8(dat));
        const bool fieldCut = named && row.name.size() > 8;
        EXPECT_EQ(LogText().count("is longer than the 8-byte name field"), fieldCut ? 1 : 0) << LogText().toStdString();
        const QString stem = named ? Q(row.datStem) : title;
        if (fieldCut)
            EXPECT_TRUE(LogText().contains("names the project's file \"" + stem + ".qs5\"")) << LogText().toStdString();
        QDir().mkpath(folder + "/dat");
        ASSERT_TRUE(QFile::copy(folder + "/" + title + ".dat", folder + "/dat/back.dat"));
        m_log.clear();
        Import<CEnhancedAsciiBatchContext>(folder + "/dat", "back.dat", true);
        if (auto whole = Load(folder + "/dat/" + stem + ".qs5")) {
            EXPECT_EQ(whole->GetProject()->GetCompanyName(), row.name);
            const CDataObject* table = whole->GetProject()->FindDataObject(kUserTable, NET);
            EXPECT_TRUE(table && table->GetIDLongName() == row.name);
        } else {
            ADD_FAILURE() << "no " << stem.toStdString() << ".qs5: " << LogText().toStdString();
        }
    }
}

// Names an older program wrote in Latin-1 into a Lotus sheet, each ending
// in a byte that would start a UTF-8 letter: shorter than a label holds, so
// nothing was cut, and every letter comes back.
TEST_F(NamesInFilesTest, Latin1NamesInALotusSheetKeepTheirLastLetter) {
    const QString folder = Folder(90);
    const std::string company = "Geb\xfchr f\xfcr Caf\xe9";  // Latin-1 "Gebühr für Café"
    const std::string table = "Schadenma\xdf";                // Latin-1 "Schadenmaß"
    const QString project = folder + "/latin.qs5";
    {
        CProjectDoc doc;
        doc.m_bAutoDelete = FALSE;
        CProject& p = *doc.GetProject();
        FillRaa(p);
        p.SetCompanyName(company);
        CDataObject proto;
        proto.SetIDLongName(table);
        proto.SetIDShortName("Mass");
        proto.SetVectorType(CDataObject::VT_TRIANGLE);
        proto.SetCumulable(true);
        QSID id = 501;
        ASSERT_EQ(p.AddNewObject(proto, id, 1), 0);
        ASSERT_EQ(p.FindDataObject(kUserTable, NET)->SetAt(0, 0, 7.25), 0);
        ASSERT_TRUE(doc.OnSaveDocument(project));
        doc.SetModifiedFlag(FALSE);
        doc.OnCloseDocument();
    }
    m_log.clear();
    ExportActive<CLotusBatchContext>(project);
    QDir().mkpath(folder + "/lotus");
    ASSERT_TRUE(QFile::copy(folder + "/latin.wk1", folder + "/lotus/back.wk1"));
    m_log.clear();
    Import<CLotusBatchContext>(folder + "/lotus", "back.wk1", false);
    auto back = Load(folder + "/lotus/back.qs5");
    ASSERT_NE(back, nullptr) << LogText().toStdString();
    EXPECT_EQ(back->GetProject()->GetCompanyName(), "Geb\u00fchr f\u00fcr Caf\u00e9");
    const CDataObject* t = back->GetProject()->FindDataObject(kUserTable, NET);
    EXPECT_TRUE(t && t->GetIDLongName() == "Schadenma\u00df") << (t ? t->GetIDLongName() : std::string("no table"));
}

}  // namespace
