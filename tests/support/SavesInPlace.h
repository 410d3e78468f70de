#pragma once
// A colleague saving a file in its place, in a process of his own, beside a
// reader of the test's: what the program's readers meet when the file they
// read is another user's that a save may not rename over (FileReplacement.h).
// The saves go through the tests' failing disk ("road:inplace"), which also
// holds a save half way or makes it dwell there, so that a reader that does
// not wait for it reads half of one save and half of another.
#include <functional>
#include <string>
#include <vector>

namespace qs::test {

struct ReadsBesideSaves {
    int reads = 0;         // reads made while the colleague saved
    int notWhole = 0;      // of them, those that gave no single whole save
    bool savedAll = false;  // every save of the colleague went through
};

// Puts versions[0] at path, then has a colleague save the versions in turn,
// `saves` times, each dwelling a few milliseconds half way, while readWhole
// runs here in a loop; readWhole reads the file as the program does and
// answers whether it got one of the versions whole (a failed read is not).
ReadsBesideSaves ReadInALoopBesideSavesInPlace(const std::string& path, const std::vector<std::string>& versions,
                                               const std::function<bool()>& readWhole, int saves = 40);

// A colleague's save of bytes to path, in its place, held half way until
// Release(): the file is then half new, half old, and being saved. Killed
// if still held when the object goes.
class SaveHeldHalfWay {
public:
    SaveHeldHalfWay(const std::string& path, const std::string& bytes);
    ~SaveHeldHalfWay();
    SaveHeldHalfWay(const SaveHeldHalfWay&) = delete;
    SaveHeldHalfWay& operator=(const SaveHeldHalfWay&) = delete;

    // Whether the save reached half way (within a few seconds).
    bool Held() const { return m_held; }
    void Release();
    // The save's end: true when it went through.
    bool Saved();

private:
    std::string m_marker;
    int m_pid = -1;
    bool m_held = false;
};

}  // namespace qs::test
