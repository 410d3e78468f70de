// The enterprise edition's installation: a working database by default.
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>

#include <filesystem>

#include "ConnectionSettings.h"
#include "DatabaseManager.h"
#include "QsProfile.h"
#include "TestEnvironment.h"
#include "startup/Installation.h"

namespace {

// Points the three directories the installer uses into a fresh temporary root, so each test starts
// with no profile and an empty data directory.
class EnterpriseInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = qs::test::MakeTempDir("enterprise");
        qs::test::SetEnv("QS_WINDOWS_DIR", m_root + "/windows");
        qs::test::SetEnv("QS_DATA_DIR", m_root + "/data");
        qs::test::SetEnv("QS_MACHINE_DIR", m_root + "/machine");
    }
    // Installs with mode 2 and the test binaries' directory as the system directory. Warnings are
    // discarded, only success is reported, and the resulting paths come back in layout.
    bool Install(qs::install::Layout& layout) {
        qs::install::Options o;
        o.mode = 2;
        o.systemDirectory = qs::test::BinDir();
        std::vector<std::string> warnings;
        return qs::install::Install(o, layout, warnings);
    }
    std::string m_root;
};

TEST_F(EnterpriseInstallTest, NewUserGetsAnSQLiteDatabaseWithThemselvesInIt) {
    qs::install::Layout layout;
    ASSERT_TRUE(Install(layout));
    // The database is expected in the data directory that SetUp set.
    const std::string file = m_root + "/data/enterprise.qsdb";
    EXPECT_EQ(layout.database, file);
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto settings = qs::db::ConnectionSettings::FromProfile(layout.profile);
    EXPECT_EQ(settings.engine, qs::db::Engine::SQLite);
    EXPECT_EQ(settings.file.toStdString(), file);

    QString error;
    auto db = qs::db::DatabaseManager::Open(settings, false, &error);
    ASSERT_TRUE(db) << error.toStdString();
    ASSERT_TRUE(db->Login(&error)) << error.toStdString();
    // The fresh database's own user logs in with Analysts as the active group, number 1.
    EXPECT_EQ(db->Login().groupName, "Analysts");
    EXPECT_EQ(db->Login().activeGroup, 1);
    std::uint16_t word = 0;
    // PermissionWord returns a status and fills word; the installed user must hold the update bit
    // for templates.
    ASSERT_EQ(db->PermissionWord(qs::db::kKindTemplates, 1, db->Login().userId, word), qs::db::kOk);
    EXPECT_TRUE(word & qs::db::kPermissionUpdate);
}

TEST_F(EnterpriseInstallTest, AServerNamedInTheProfileIsKept) {
    // The profile is written before Install at the path it reads under the windows directory, so
    // the installer finds a server already named.
    const std::string profile = m_root + "/windows/qstoneee.ini";
    std::filesystem::create_directories(m_root + "/windows");
    ASSERT_TRUE(qs::db::ConnectionSettings::Server("db.example", 5433, "quillstone", "ann").WriteToProfile(profile));
    qs::install::Layout layout;
    ASSERT_TRUE(Install(layout));
    const auto settings = qs::db::ConnectionSettings::FromProfile(layout.profile);
    EXPECT_EQ(settings.engine, qs::db::Engine::PostgreSQL);
    EXPECT_EQ(settings.host, "db.example");
    EXPECT_EQ(settings.port, 5433);
    // With a server named, no SQLite file is created.
    EXPECT_FALSE(std::filesystem::exists(m_root + "/data/enterprise.qsdb"));
}

// The README's profile section for a PostgreSQL server, written as it is
// printed, names the server with the account's own login name as the role.
TEST_F(EnterpriseInstallTest, TheReadmesServerSectionReadsAsPrinted) {
    QFile readme(QString::fromStdString(qs::test::DataDir()) + "/../../README.md");
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // at + 1 skips the leading newline, so the section starts at its header line.
    const qsizetype at = text.indexOf(QStringLiteral("\n    [Enterprise Database]\n"));
    ASSERT_GE(at, 0);
    QString section;
    // Collects the consecutive four-space-indented lines with the indent removed; for example, "
    // [Enterprise Database]" becomes "[Enterprise Database]". The first unindented line ends the
    // section.
    for (const QString& line : text.mid(at + 1).split(u'\n')) {
        if (!line.startsWith(QStringLiteral("    "))) break;
        section += line.mid(4) + u'\n';
    }
    const std::string profile = m_root + "/qstoneee.ini";
    qs::test::WriteFile(profile, section.toStdString());
    const auto settings = qs::db::ConnectionSettings::FromProfile(profile);
    EXPECT_EQ(settings.engine, qs::db::Engine::PostgreSQL);
    EXPECT_EQ(settings.host.toStdString(), "db.example");
    EXPECT_EQ(settings.port, 5432);
    EXPECT_EQ(settings.database.toStdString(), "quillstone");
    // An empty user is what makes the role the login name.
    EXPECT_EQ(settings.user.toStdString(), "") << "the role is the login name";
    EXPECT_EQ(settings.options.toStdString(), "sslmode=require");
}

}  // namespace
