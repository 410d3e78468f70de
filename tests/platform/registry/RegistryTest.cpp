/*
 * Tests the registry layer, where Win32-style Reg* calls and the qs::registry helpers keep each
 * root's keys and values in a file under the directories named by QS_MACHINE_DIR and QS_USER_DIR.
 * Each test writes through one interface and reads back through the other. It checks that key and
 * value names match regardless of case but keep the case they were stored with. It also checks the
 * error codes for missing keys, short buffers, read-only and deleted handles, the order of
 * enumeration, the rules for deletion, and that writers in separate processes or acting as
 * separate users lose no value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "QsEnvironment.h"
#include "QsRegistry.h"
#include "TestEnvironment.h"

namespace {

// Several tests reopen this path in a different case to show that lookups ignore case.
const char* kSettings = "SOFTWARE\\Corvinet\\Quillstone Workstation\\5.0\\Settings";

// Every test starts with empty roots, also when all run in one process.
class RegistryTest : public ::testing::Test {
protected:
    // The variables must be set before any registry call, since the hive paths come from them
    // (HiveFile is checked against MachineConfigDirectory() + "/hklm.reg" below).
    void SetUp() override {
        qs::test::SetEnv("QS_MACHINE_DIR", qs::test::MakeTempDir("machine"));
        qs::test::SetEnv("QS_USER_DIR", qs::test::MakeTempDir("user"));
    }
};

// The size returned counts the terminating NUL, so "abc" comes back with size 4 and the string is
// the first 3 bytes. Any failure, including a value longer than the 256-byte buffer, yields
// "<error>", which makes the comparison fail visibly.
std::string QueryString(HKEY key, const char* name) {
    char buf[256];
    DWORD size = sizeof buf, type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS)
        return "<error>";
    EXPECT_EQ(type, REG_SZ);
    EXPECT_GT(size, 0u);
    EXPECT_EQ(buf[size - 1], '\0') << "strings come back terminated";
    return std::string(buf, size - 1);
}

TEST_F(RegistryTest, RoundTripsThroughEachRootsOwnFile) {
    struct Case {
        HKEY root;
        std::string file;
    };
    const Case cases[] = {
        {HKEY_LOCAL_MACHINE, qs::env::MachineConfigDirectory() + "/hklm.reg"},
        {HKEY_CLASSES_ROOT, qs::env::MachineConfigDirectory() + "/hkcr.reg"},
        {HKEY_CURRENT_USER, qs::env::UserConfigDirectory() + "/hkcu.reg"},
    };
    // Text that would break a naive format: quotes, backslashes, a line
    // break, "=" and "[" and non-ASCII bytes.
    const std::string tricky = "C:\\Program Files\\\"x\"\n[y]=z \xC3\xA9";
    for (const auto& c : cases) {
        EXPECT_EQ(qs::registry::HiveFile(c.root), c.file);
        ASSERT_TRUE(qs::registry::WriteDword(c.root, kSettings, "Mode", 2));
        ASSERT_TRUE(qs::registry::WriteString(c.root, kSettings, "Odd Name", tricky));
        // An empty value name stands for the key's default value, read back below with ReadString
        // and the name "".
        ASSERT_TRUE(qs::registry::WriteString(c.root, ".qs1", "", "Quillstone.Document"));

        HKEY key = nullptr;
        // The same path in other letter cases opens the key the helpers just created.
        ASSERT_EQ(RegOpenKeyEx(c.root, "software\\CORVINET\\quillstone workstation\\5.0\\settings", 0, KEY_READ, &key),
                  ERROR_SUCCESS);
        DWORD mode = 0, size = sizeof mode, type = 0;
        EXPECT_EQ(RegQueryValueEx(key, "MODE", nullptr, &type, reinterpret_cast<BYTE*>(&mode), &size), ERROR_SUCCESS);
        EXPECT_EQ(type, REG_DWORD);
        EXPECT_EQ(mode, 2u);
        EXPECT_EQ(QueryString(key, "odd name"), tricky);
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        std::string def;
        EXPECT_TRUE(qs::registry::ReadString(c.root, ".QS1", "", &def));
        EXPECT_EQ(def, "Quillstone.Document");

        // The other direction, with Win32 calls writing and the file read back fresh.
        DWORD disposition = 0;
        // The key is new in this root, so the disposition must be REG_CREATED_NEW_KEY; reopening
        // it below in another case must report REG_OPENED_EXISTING_KEY.
        ASSERT_EQ(RegCreateKeyEx(c.root, "SOFTWARE\\Corvinet\\Quillstone", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_ALL_ACCESS, nullptr, &key, &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
        DWORD job = 41;
        ASSERT_EQ(RegSetValueEx(key, "Print Job Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&job), 4),
                  ERROR_SUCCESS);
        // The literal ends with its own NUL after the explicit one, so sizeof multi counts
        // 15+1+5+1+1 = 23 bytes, the double-NUL ending of a multi-string.
        const BYTE multi[] = "Terminal Server\0Other\0";
        ASSERT_EQ(RegSetValueEx(key, "ProductSuite", 0, REG_MULTI_SZ, multi, sizeof multi), ERROR_SUCCESS);
        // The length 3 leaves out the NUL, yet QueryString later expects a terminated string, so
        // the store adds it.
        ASSERT_EQ(RegSetValueEx(key, "NoNul", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);
        RegCloseKey(key);
        ASSERT_EQ(RegCreateKeyEx(c.root, "software\\corvinet\\quillstone", 0, nullptr, 0, KEY_READ, nullptr, &key,
                                 &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
        EXPECT_EQ(QueryString(key, "NoNul"), "abc");   // stored with its NUL
        BYTE buf[64];
        size = sizeof buf;
        EXPECT_EQ(RegQueryValueEx(key, "productsuite", nullptr, &type, buf, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, REG_MULTI_SZ);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), std::string(reinterpret_cast<const char*>(multi), sizeof multi));
        RegCloseKey(key);
        DWORD n = 0;
        EXPECT_TRUE(qs::registry::ReadDword(c.root, "SOFTWARE\\Corvinet\\Quillstone", "print job number", &n));
        EXPECT_EQ(n, 41u);
        // The value name showing up in the hive file's text shows the write reached that root's
        // file on disk.
        EXPECT_NE(qs::test::ReadFile(c.file).find("Print Job Number"), std::string::npos);
    }
    // Roots are separate.
    EXPECT_TRUE(qs::registry::DeleteTree(HKEY_CURRENT_USER, "SOFTWARE"));
    EXPECT_FALSE(qs::registry::KeyExists(HKEY_CURRENT_USER, kSettings));
    EXPECT_TRUE(qs::registry::KeyExists(HKEY_LOCAL_MACHINE, kSettings));
}

TEST_F(RegistryTest, ReportsMissingKeysValuesAndShortBuffers) {
    // The handle starts non-null so the test can see that a failed open clears it.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSettings, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    // A failed read must leave the output untouched, so 7 is expected afterwards.
    DWORD out = 7;
    EXPECT_FALSE(qs::registry::ReadDword(HKEY_LOCAL_MACHINE, kSettings, "Mode", &out));
    EXPECT_EQ(out, 7u);
    EXPECT_EQ(RegQueryValueEx(HKEY_LOCAL_MACHINE, "Mode", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);

    ASSERT_TRUE(qs::registry::WriteString(HKEY_LOCAL_MACHINE, kSettings, "Path", "abcdef"));
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSettings, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(key, "Mode", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(qs::registry::ReadDword(HKEY_LOCAL_MACHINE, kSettings, "Path", &out));   // wrong type
    DWORD size = 0, type = 0;
    // A null data buffer with a size pointer asks only for the size: "abcdef" plus its NUL is 7.
    EXPECT_EQ(RegQueryValueEx(key, "Path", nullptr, &type, nullptr, &size), ERROR_SUCCESS);   // size query
    EXPECT_EQ(size, 7u);
    char small[4];
    size = sizeof small;
    // A 4-byte buffer is too small, so the call fails with ERROR_MORE_DATA but still reports the 7
    // bytes needed.
    EXPECT_EQ(RegQueryValueEx(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(RegQueryValueEx(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(small), nullptr),
              ERROR_INVALID_PARAMETER);
    // A read-only handle cannot write.
    DWORD one = 1;
    EXPECT_EQ(RegSetValueEx(key, "Mode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValue(key, "Path"), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    // A path that starts with a backslash is refused rather than treated as relative.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "\\SOFTWARE", 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, EnumeratesKeysAndValues) {
    // Creating "Gamma\\Deep" also creates "Gamma" on the way.
    for (const char* sub : {"Beta", "alpha", "Gamma\\Deep"}) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, (std::string("Software\\Q\\") + sub).c_str(), 0, nullptr, 0,
                                 KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
    qs::registry::WriteString(HKEY_CURRENT_USER, "Software\\Q", "zeta", "1");
    qs::registry::WriteDword(HKEY_CURRENT_USER, "Software\\Q", "Alpha", 2);
    qs::registry::WriteString(HKEY_CURRENT_USER, "Software\\Q", "ZETA", "3");   // same value, replaced in place

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Q", 0, KEY_READ, &key), ERROR_SUCCESS);
    std::vector<std::string> keys;
    char name[32];
    DWORD size = sizeof name;
    // Each call overwrites size with the name length (without its NUL), so size is reset to the
    // buffer size before the next index.
    for (DWORD i = 0; RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS; ++i) {
        EXPECT_EQ(size, std::strlen(name));
        keys.push_back(name);
        size = sizeof name;
    }
    // Only direct children are listed, ordered without regard to case, so "Deep" is absent and
    // "alpha" comes before "Beta".
    EXPECT_EQ(keys, (std::vector<std::string>{"alpha", "Beta", "Gamma"}));
    size = 3;
    // A size of 3 cannot hold "alpha" and its NUL.
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    size = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(key, 3, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    std::vector<std::string> values;
    std::vector<DWORD> types;
    // Values come back in the order they were first written. "zeta" keeps its first spelling even
    // though writing "ZETA" replaced its data.
    for (DWORD i = 0;; ++i) {
        DWORD type = 0;
        size = sizeof name;
        BYTE data[16];
        DWORD dataSize = sizeof data;
        LONG rc = RegEnumValue(key, i, name, &size, nullptr, &type, data, &dataSize);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        values.push_back(name);
        types.push_back(type);
    }
    EXPECT_EQ(values, (std::vector<std::string>{"zeta", "Alpha"}));
    EXPECT_EQ(types, (std::vector<DWORD>{REG_SZ, REG_DWORD}));
    std::string zeta;
    EXPECT_TRUE(qs::registry::ReadString(HKEY_CURRENT_USER, "Software\\Q", "Zeta", &zeta));
    EXPECT_EQ(zeta, "3");
    RegCloseKey(key);
    EXPECT_EQ(qs::registry::SubKeys(HKEY_CURRENT_USER, "software\\q\\gamma"), (std::vector<std::string>{"Deep"}));
}

TEST_F(RegistryTest, DeletesValuesAndKeys) {
    ASSERT_TRUE(qs::registry::WriteDword(HKEY_LOCAL_MACHINE, "A\\B\\C", "v", 1));
    ASSERT_TRUE(qs::registry::WriteDword(HKEY_LOCAL_MACHINE, "A\\B", "w", 2));
    HKEY b = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "a\\b", 0, KEY_ALL_ACCESS, &b), ERROR_SUCCESS);
    // Deletion matches the name regardless of case, so the second attempt finds nothing.
    EXPECT_EQ(RegDeleteValue(b, "W"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(b, "w"), ERROR_FILE_NOT_FOUND);
    // A key that still has subkeys cannot be deleted with RegDeleteKey.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "A\\B"), ERROR_ACCESS_DENIED);   // still has C
    EXPECT_EQ(RegDeleteKey(b, "c"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(b, "c"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "A\\B"), ERROR_SUCCESS);
    // The handle names a key that is gone now.
    DWORD v = 1;
    // The handle b stays open after its key is removed, and every use of it then reports
    // ERROR_KEY_DELETED.
    EXPECT_EQ(RegQueryValueEx(b, "w", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueEx(b, "w", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_KEY_DELETED);
    RegCloseKey(b);
    EXPECT_TRUE(qs::registry::KeyExists(HKEY_LOCAL_MACHINE, "A"));
    EXPECT_FALSE(qs::registry::KeyExists(HKEY_LOCAL_MACHINE, "A\\B"));

    ASSERT_TRUE(qs::registry::WriteDword(HKEY_LOCAL_MACHINE, "A\\X\\Y", "v", 1));
    ASSERT_TRUE(qs::registry::WriteDword(HKEY_LOCAL_MACHINE, "AB", "v", 1));
    // DeleteTree takes the key with all its descendants, matched by whole path components.
    EXPECT_TRUE(qs::registry::DeleteTree(HKEY_LOCAL_MACHINE, "a"));
    EXPECT_FALSE(qs::registry::KeyExists(HKEY_LOCAL_MACHINE, "A\\X\\Y"));
    EXPECT_TRUE(qs::registry::KeyExists(HKEY_LOCAL_MACHINE, "AB"));   // a sibling with the same prefix stays
    // An empty path would name the root itself, which both DeleteTree and RegDeleteKey refuse.
    EXPECT_FALSE(qs::registry::DeleteTree(HKEY_LOCAL_MACHINE, ""));   // never the whole root
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, ConcurrentWritersInProcessesLoseNothing) {
    const int kProcesses = 4, kValues = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // Each child writes its own 25 names into one shared key. It leaves through _exit so the
        // parent's test framework does not run again in the child.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < kValues; ++i)
                failures += !qs::registry::WriteDword(HKEY_CURRENT_USER, "Software\\Shared",
                                                      "v" + std::to_string(p) + "_" + std::to_string(i), i);
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    // One deadline covers the waits for all children, so a hung writer cannot stall the test for
    // each child in turn.
    const qs::test::ChildDeadline end = qs::test::ChildWaitDeadline();
    for (pid_t pid : children) {
        int status = 0;
        EXPECT_TRUE(qs::test::WaitForChild(pid, status, "a writing process", end) && WIFEXITED(status) &&
                    WEXITSTATUS(status) == 0);
    }
    // 4 processes × 25 values = 100 names; fewer would mean one writer overwrote another's file.
    EXPECT_EQ(qs::registry::ValueNames(HKEY_CURRENT_USER, "Software\\Shared").size(), size_t(kProcesses * kValues));
}

// The machine-wide registry in a folder a team shares takes the writes of
// every member who may write its file, at once, whoever made the lock beside
// it, and also when the lock was left by someone who let the team only read
// it; no value is lost between them.
TEST_F(RegistryTest, EveryMemberWhoMayWriteTheMachineRegistryWritesIt) {
    if (!qs::test::CanChangeUser()) GTEST_SKIP() << "acting as two users needs root";
    // kTeam is the group id, and kFirst and kSecond are the user ids the writes run as.
    const unsigned kTeam = 4300, kFirst = 4242, kSecond = 4243;
    const int kValues = 15;
    for (const bool leftLock : {false, true}) {
        SCOPED_TRACE(leftLock ? "a lock left read-only by another user" : "no lock yet");
        const std::string dir = qs::test::PublicTempDir("machine");
        ASSERT_EQ(chown(dir.c_str(), kFirst, kTeam), 0);
        // The setgid bit makes files created in the directory take the team group, and group write
        // lets either member create the lock there.
        ASSERT_EQ(chmod(dir.c_str(), 02775), 0);
        qs::test::SetEnv("QS_MACHINE_DIR", dir);
        const std::string hive = qs::registry::HiveFile(HKEY_LOCAL_MACHINE);
        // The hive is made first as root, then handed to the first member and made writable by the
        // group.
        ASSERT_TRUE(qs::registry::WriteString(HKEY_LOCAL_MACHINE, kSettings, "Made", "by root"));
        ASSERT_EQ(chown(hive.c_str(), kFirst, kTeam), 0);
        ASSERT_EQ(chmod(hive.c_str(), 0664), 0);
        const std::string lock = dir + "/.hklm.reg.lock";
        // In one pass the lock is owned by a user outside the team and readable only; in the other
        // it is removed, so a member has to create it.
        if (leftLock) {
            ASSERT_EQ(chown(lock.c_str(), 4244, 4244), 0);
            ASSERT_EQ(chmod(lock.c_str(), 0644), 0);
        } else {
            ASSERT_EQ(unlink(lock.c_str()), 0);
        }
        // Both members write at the same moment, each as itself in the team group, and each
        // answers 0 only if all its writes succeeded.
        const std::vector<int> answers = qs::test::AsUsersAtOnce({kFirst, kSecond}, kTeam, [&](unsigned user) {
            for (int v = 0; v < kValues; ++v)
                if (!qs::registry::WriteDword(HKEY_LOCAL_MACHINE, kSettings,
                                              "u" + std::to_string(user) + "_" + std::to_string(v), v))
                    return 1;
            return 0;
        });
        EXPECT_EQ(answers, (std::vector<int>{0, 0}));
        // 2 × 15 values plus the "Made" value written by root gives 31.
        EXPECT_EQ(qs::registry::ValueNames(HKEY_LOCAL_MACHINE, kSettings).size(), size_t(2 * kValues + 1));
        // The next pass makes a fresh shared directory, so nothing from this pass remains.
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
