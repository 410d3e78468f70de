// A network installation's per-user start: the copies a user gets of the
// shared files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SavesInPlace.h"
#include "SystemInfo.h"
#include "TestEnvironment.h"
#include "startup/CNetworkEnvironment.h"

// A shared file an administrator's program saves again and again in its
// place (it is another user's file) while a user's start copies it: each
// copy is one whole save, never the head of one and the rest of another.
TEST(NetworkEnvironment, AUsersCopyOfASharedFileIsOneWholeSave) {
    const std::string dir = qs::test::MakeTempDir("network");
    const std::string shared = dir + "/network.ini", copy = dir + "/copy.ini";
    const std::vector<std::string> saves = {std::string(300000, 'a'), std::string(200000, 'b')};
    std::vector<std::string> shown;
    qs::sysinfo::SetMessageSink([&](const std::string& text, const std::string&, qs::sysinfo::MessageIcon) {
        shown.push_back(text);
    });
    const auto copied = qs::test::ReadInALoopBesideSavesInPlace(shared, saves, [&] {
        std::remove(copy.c_str());
        if (!CNetworkEnvironment::CopyFileRaw(shared, copy)) return false;
        const std::string got = qs::test::ReadFile(copy);
        return got == saves[0] || got == saves[1];
    });
    qs::sysinfo::SetMessageSink({});
    EXPECT_TRUE(copied.savedAll);
    EXPECT_GT(copied.reads, 0);
    EXPECT_EQ(copied.notWhole, 0) << "of " << copied.reads << " copies";
    EXPECT_TRUE(shown.empty()) << shown.front();
}
