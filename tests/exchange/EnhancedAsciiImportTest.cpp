// Enhanced ASCII files split into their projects: by the bytes of their
// lines, whatever the line ends and the header option; what does not parse
// is refused with its reason and the projects around it still arrive.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

#include <sys/resource.h>
#include <unistd.h>

#include "BatchContexts.h"
#include "ExchangeFixture.h"

using qs::fw::MessageBoxScript;
using qs::fw::ModalScript;
using namespace qs::test;

namespace {

std::string Fixture() { return ReadFile(DataDir() + "/exchange/raa.dat"); }

class EnhancedAsciiImportTest : public ExchangeFixture {
protected:
    // Imports the named files of the test folder with a header and a footer option.
    void Import(const QStringList& names, int headerOption = 0, int footerOption = 0) {
        ModalScript script;
        script
            .Then([headerOption, footerOption](QDialog& d) {
                auto& dialog = static_cast<CDialog&>(d);
                dialog.SetDlgItemText(qs::exchange::IDC_HEADER_LENGTH, QString::number(headerOption));
                dialog.SetDlgItemText(qs::exchange::IDC_FOOTER_LENGTH, QString::number(footerOption));
                dialog.OnOK();
            })
            .Then([&](QDialog& d) {
                auto& dialog = dynamic_cast<QFileDialog&>(d);
                dialog.setDirectory(m_dir);
                QStringList quoted;
                for (const QString& n : names) quoted << "\"" + n + "\"";
                dialog.findChild<QLineEdit*>("fileNameEdit")->setText(names.size() == 1 ? names[0] : quoted.join(' '));
                d.accept();
            });
        CEnhancedAsciiBatchContext ctx(m_host);
        ctx.BatchImportEnhancedAscii();
        EXPECT_TRUE(script.AllHandled());
    }

    double Paid00(const QString& target) {
        auto doc = Load(target);
        double v = 0;
        if (!doc || !Cell(*doc->GetProject(), kPaid, NET, 0, 0, v)) return -1;
        return v;
    }
};

TEST_F(EnhancedAsciiImportTest, ScanFindsProjectsByTheirBytes) {
    std::string lf = Fixture();
    for (std::size_t p = 0; (p = lf.find("\r\n", p)) != std::string::npos;) lf.erase(p, 1);
    // A header and a footer of the file's own: a title where the export
    // wrote zero bytes, a Ctrl-Z or a trailer line after the last project.
    std::string titled = Fixture();
    titled.replace(0, 16, "ACME RESERVES 26");
    const std::string ctrlZ = Fixture() + "\x1A", trailer = titled + "14 PROJECTS\r\n";
    const struct {
        const char* label;
        std::string bytes;
        std::uint64_t header, footer;
        std::size_t projects;
        std::string refused;
    } cases[] = {
        {"CR LF", Fixture(), 0, 0, 2, ""},
        {"LF alone", lf, 0, 0, 2, ""},
        {"the export's header given", Fixture(), 16, 0, 2, ""},
        {"a header of its own", titled, 16, 0, 2, ""},
        {"a Ctrl-Z footer", ctrlZ, 0, 1, 2, ""},
        {"a header and a trailer line", trailer, 16, 14, 2, ""},
        {"empty", "", 0, 0, 0, ""},
        {"nameless", "\r\nQSPROJ  00        0|x|\r\nEND     09|0|0|0\r\n", 0, 0, 0,
         "the project record at byte 2 has no name"},
        // A file of another kind, or a header the options do not give, is
        // refused from its first record.
        {"no project record first", "STRUCT  01|1\r\n", 0, 0, 0,
         "its first record (at byte 0) is no project record: it is not an enhanced ASCII file, or it has a file "
         "header"},
        {"a header not given", titled, 0, 0, 0,
         "its first record (at byte 0) is no project record: it is not an enhanced ASCII file, or it has a file "
         "header"},
        {"a wrong header length", Fixture(), 99, 0, 0,
         "its first record after the file header (at byte 99) is no project record: it is not an enhanced ASCII "
         "file, or the file header and footer lengths given (99 and 0 bytes) are not the file's"},
        {"shorter than header and footer", "QSPROJ  00", 8, 4, 0,
         "it is shorter (10 bytes) than the file header and footer lengths given (8 and 4 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(Path("scan.dat").toStdString(), c.bytes);
        qs::exchange::DatScan scan;
        ASSERT_TRUE(qs::exchange::ScanEnhancedAsciiFile(Path("scan.dat"), scan, nullptr, c.header, c.footer));
        EXPECT_EQ(scan.projects.size(), c.projects);
        EXPECT_EQ(scan.refused.join('|').toStdString(), c.refused);
        if (c.projects == 2) {
            EXPECT_EQ(scan.projects[0].name, "RAA");
            EXPECT_EQ(scan.projects[1].name, "RAADBL");
            EXPECT_EQ(c.bytes.compare(scan.projects[1].start, 10, "QSPROJ  00"), 0);
            EXPECT_EQ(scan.projects[0].end, scan.projects[1].start);
            EXPECT_EQ(scan.projects[1].end, c.bytes.size() - c.footer);
        }
    }
    // A file of another kind is refused without being read whole: one of
    // 5 GiB (sparse) was refused as too large to read.
    const std::string big = Path("big.dat").toStdString();
    WriteFile(big, "\x7F" "ELF\x02\x01\x01");
    ASSERT_EQ(truncate(big.c_str(), 5LL << 30), 0);
    qs::exchange::DatScan bigScan;
    ASSERT_TRUE(qs::exchange::ScanEnhancedAsciiFile(Path("big.dat"), bigScan, nullptr));
    EXPECT_TRUE(bigScan.projects.empty());
    ASSERT_EQ(bigScan.refused.size(), 1);
    EXPECT_TRUE(bigScan.refused[0].startsWith("its first record (at byte 0) is no project record"));
    EXPECT_TRUE(bigScan.content.empty());
    // Nor is one whose first bytes are zero bytes or blanks: 300 MiB of them
    // (sparse) were read whole, padding saying nothing yet.
    const std::string zeros = Path("zeros.dat").toStdString();
    WriteFile(zeros, "");
    ASSERT_EQ(truncate(zeros.c_str(), 300LL << 20), 0);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    qs::exchange::DatScan zeroScan;
    ASSERT_TRUE(qs::exchange::ScanEnhancedAsciiFile(Path("zeros.dat"), zeroScan, nullptr));
    getrusage(RUSAGE_SELF, &after);
    EXPECT_TRUE(zeroScan.projects.empty());
    EXPECT_EQ(zeroScan.refused.join('|').toStdString(),
              "its first 64 KiB hold no record, only blank lines or zero bytes: it is not an enhanced ASCII file");
    EXPECT_TRUE(zeroScan.content.empty());
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "peak memory grew by KiB";
    QString error;
    qs::exchange::DatScan scan;
    EXPECT_FALSE(qs::exchange::ScanEnhancedAsciiFile(Path("missing.dat"), scan, &error));
    EXPECT_FALSE(error.isEmpty());
}

// A pipe chosen as the file is refused at once with the reason, and
// nothing is imported: the scan waited for a writer.
TEST_F(EnhancedAsciiImportTest, APipeChosenIsRefusedAtOnceWithTheReason) {
    MessageBoxScript boxes{IDOK};
    EXPECT_TRUE(ReturnsBesideAPipe(Path("pipe.dat").toStdString(), [&] { Import({"pipe.dat"}); }));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, Path("pipe.dat") + " could not be accessed: it is not a regular file.");
    EXPECT_TRUE(m_log.isEmpty()) << LogText().toStdString();
}

// The header and footer options are the file's: a title before the first
// project and a trailer line after the last import (the footer was refused
// as damage, whatever the options said). Options that are not the files'
// refuse them by their first record, naming the options, and mix nothing.
TEST_F(EnhancedAsciiImportTest, HeaderAndFooterOptionsAreTheFilesOwn) {
    std::string a = Fixture();
    a.replace(0, 16, "ACME RESERVES 26");
    WriteFile(Path("a.dat").toStdString(), a + "\x1A" "TRAILER 2 OK\r\n");
    std::string second = Fixture();
    // The second file's projects under other names, with zero bytes for header and footer.
    for (auto [from, to] : {std::pair{"RAA     0", "SEC     0"}, std::pair{"RAADBL  0", "SECDBL  0"}})
        for (std::size_t p = 0; (p = second.find(from, p)) != std::string::npos;) second.replace(p, 9, to);
    second.append(7, '\0');
    WriteFile(Path("b.dat").toStdString(), second);

    Import({"a.dat", "b.dat"}, 99, 15);
    const QString log = LogText();
    EXPECT_TRUE(log.contains("a.dat: its first record after the file header (at byte 99) is no project record: it is "
                             "not an enhanced ASCII file, or the file header and footer lengths given (99 and 15 "
                             "bytes) are not the file's; it is not imported."))
        << log.toStdString();
    EXPECT_EQ(m_log.back(), QStringLiteral("\r\n One or more files failed to be imported!"));
    for (const char* name : {"RAA.qs5", "RAADBL.qs5", "SEC.qs5", "SECDBL.qs5"}) EXPECT_FALSE(QFileInfo::exists(Path(name)));

    m_log.clear();
    Import({"a.dat", "b.dat"}, 16, 15);
    EXPECT_EQ(m_log.back(), QStringLiteral("\r\n File(s) successfully imported!")) << LogText().toStdString();
    const double raa = Raa().At(0, 0);
    EXPECT_DOUBLE_EQ(Paid00(Path("RAA.qs5")), raa);
    EXPECT_DOUBLE_EQ(Paid00(Path("RAADBL.qs5")), 2 * raa);
    EXPECT_DOUBLE_EQ(Paid00(Path("SEC.qs5")), raa);
    EXPECT_DOUBLE_EQ(Paid00(Path("SECDBL.qs5")), 2 * raa);
    EXPECT_TRUE(m_openedForEditing.isEmpty());
}

// A file without projects fails the run and says so; a nameless project
// is refused; a damaged project with a long name is reported as such and
// the next project still arrives.
TEST_F(EnhancedAsciiImportTest, WhatDoesNotParseIsRefusedWithItsReason) {
    WriteFile(Path("empty.dat").toStdString(), "");
    Import({"empty.dat"});
    EXPECT_TRUE(m_log.contains(QStringLiteral("\r\n empty.dat holds no project.")));
    EXPECT_EQ(m_log.back(), QStringLiteral("\r\n One or more files failed to be imported!"));

    m_log.clear();
    std::string bytes = Fixture();
    // The first project: marked as having a longer name, and cut before its end record.
    const std::size_t first = bytes.find("QSPROJ  00");
    bytes[first + 18] = '1';
    const std::size_t second = bytes.find("QSPROJ  00", first + 1);
    const std::size_t end = bytes.rfind("END     09", second);
    bytes.erase(end, second - end - 2);
    bytes.insert(0, "\r\nQSPROJ  00        0|nameless|\r\n");
    WriteFile(Path("mixed.dat").toStdString(), bytes);
    Import({"mixed.dat"});
    const QString log = LogText();
    EXPECT_TRUE(log.contains("has no name; it is not imported.")) << log.toStdString();
    EXPECT_TRUE(m_log.contains(QStringLiteral("\tImport to RAA---.qs5 failed as enhanced ascii import does not support "
                                              "long names for qs files.")))
        << log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("RAA.qs5")));
    EXPECT_DOUBLE_EQ(Paid00(Path("RAADBL.qs5")), 2 * Raa().At(0, 0));
    EXPECT_EQ(m_log.back(), QStringLiteral("\r\n One or more files failed to be imported!"));
}

// A project takes the name inside the file: when a project of that name is
// open from another folder, the import is saved under the name but not
// opened beside it, and the log says why (two open projects never share a
// name).
TEST_F(EnhancedAsciiImportTest, ATargetNamedLikeAnOpenProjectIsSavedButNotOpened) {
    QDir(m_dir).mkdir("open");
    CProjectDoc* namesake = OpenDocument(WriteSampleProject("open/raa.qs5", 3.0));
    ASSERT_NE(namesake, nullptr);
    std::string one = Fixture();
    one.erase(one.find("QSPROJ  00", one.find("QSPROJ  00") + 1));  // the first project alone
    WriteFile(Path("rt_dat.dat").toStdString(), one);
    Import({"rt_dat.dat"});
    EXPECT_DOUBLE_EQ(Paid00(Path("RAA.qs5")), Raa().At(0, 0));
    EXPECT_TRUE(m_openedForEditing.isEmpty());
    EXPECT_TRUE(m_log.contains(QStringLiteral("\r\n RAA.qs5 is not opened for editing: the open project ") +
                               namesake->GetPathName() + QStringLiteral(" has the same name. Close that project to open ") +
                               Path("RAA.qs5") + QLatin1Char('.')))
        << LogText().toStdString();
    EXPECT_EQ(m_log.back(), QStringLiteral("\r\n File(s) successfully imported!"));
}

}  // namespace
