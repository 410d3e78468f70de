#pragma once
// One table of cases run against every writer that replaces a file: a full
// disk (at no byte free and part way, through QS_TEST_WRITE_FAULT and, where
// the test may mount one, on a small tmpfs), a pipe given and through a link,
// a character device through a link, a link loop, a chain of 45 links, a
// read-only folder, a link to a plain file and a dangling link; names of 255
// bytes and of long non-Latin text; and, where the test may change user (as
// root), files of a team that shares a group folder, written as one of its
// ordinary users: a private file another member watches while it is
// replaced, a file its owner made read-only, a colleague's file the writer
// may only read and one it may write (in a plain and in a sticky folder, and
// there on a full disk), a file with an extended attribute and an ACL entry
// (written by its owner and by root); a colleague's write of the owner's
// file (written in its place) stopped inside it: killed where the tests'
// hook holds it (before a byte changed, half way, all written) or on a disk
// that fails half way, the writing back too; a writer in another pid
// namespace beside a live writer's temporary, and one run as pid 1 beside
// old leftovers of a pid 1.
//
// A writer is a row: a call that writes a given name as its command does and
// answers as the command answers (ok, and the text it shows or hands to a
// script). For each case the table checks that the call returns within a few
// seconds, that the old file is byte for byte as it was or the whole new file
// is there, that its owner, group, mode, attributes and ACL are as they
// were, that links, pipes and devices stay what they were, that a failure is
// answered as one with a message naming the file and the cause, and that
// nothing is left beside the target. A stopped write is checked by what
// comes after it: the writer's own next sweep leaves its journal, and the
// owner's read (qs::storage::ReadWholeFile) gets the old file or the whole
// new one and leaves the file itself whole and nothing beside it.
//
// A case run as another user or in another pid namespace runs the row in a
// child: this test program again, started for this one test, which gives up
// root (or is pid 1 of a namespace of its own) before its main builds
// anything, so the writer is that user through and through, windows and all,
// as a user who starts the program is. The row is the same: its fixture is
// set up in the child as it is here.
//
//   class AsciiExportCases : public qs::test::WriterCaseTest {
//   protected:
//       qs::test::WriterRow Row() override
//       {
//           qs::test::WriterRow row;
//           row.fileName = "quarter.asc";
//           row.write = [](const std::string& path) { ...; return qs::test::WriterAnswer{ok, text}; };
//           return row;
//       }
//   };
//   QS_WRITER_CASES(AsciiExportCases);
//
// Each case becomes a test of its own ("Cases/AsciiExportCases.Case/LinkLoop").
// A fixture with a set-up of its own joins the table by deriving from
// ::testing::WithParamInterface<qs::test::WriterCase> as well and giving a
// Row() of the same shape.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qs::test {

struct WriterAnswer {
    bool ok = false;
    std::string message;  // what the command shows or answers on failure
};

struct WriterRow {
    // The name the cases give the file (an extension the writer expects).
    std::string fileName = "target.out";
    // Writes `path` as the writer's command does.
    std::function<WriterAnswer(const std::string& path)> write;
    // Puts an old file at `path` that the writer may replace (for Save, the
    // project it saves). Default: a few lines of text.
    std::function<void(const std::string& path)> makeOld;
    // Puts what the writer needs beside the file (named `fileName`: a case
    // may give a name of its own) into its folder before the case is laid
    // out (an export's source project): it counts as the case's own.
    std::function<void(const std::string& folder, const std::string& fileName)> prepare;
    // Whether the bytes are a whole new file. Default: equal to what the
    // writer writes to a plain new name in a folder of its own.
    std::function<bool(const std::string& bytes)> isWhole;
    // Names the writer leaves beside the target by design (a lock file).
    std::function<bool(const std::string& name)> mayLeave;
    // Cases that do not apply to this writer (Save cannot open a pipe), by
    // name; each is reported as skipped.
    std::set<std::string> skip;
    // Words the message holds in place of the case's, for a writer whose
    // answer can carry no more (by case name).
    std::map<std::string, std::string> causes;
};

struct WriterCase {
    const char* name;
    bool succeeds;       // the whole new file is written (a link to a file, a dangling link)
    const char* cause;   // on failure, words the message must hold ("a|b": either)
};

inline void PrintTo(const WriterCase& c, std::ostream* os)
{
    *os << c.name;
}

// Every case of the table.
const std::vector<WriterCase>& WriterCases();
std::string WriterCaseName(const ::testing::TestParamInfo<WriterCase>& info);

// Runs one case against a row; failures are reported through Google Test.
// In the child a case starts, it only writes.
void RunWriterCase(const WriterCase& c, const WriterRow& row);

// For tests of their own beside the table.
// The team of the group-folder cases: two colleagues, ordinary users with
// no name on the machine, and the group they share.
inline constexpr unsigned kTeamOwner = 4242;
inline constexpr unsigned kTeamColleague = 4243;
inline constexpr unsigned kTeamGroup = 4300;
// Runs body in a child that has given up root for uid (its groups: its own
// and the team's) and returns its exit code (100: the ids could not be
// changed; 101: the child did not exit or was not made). As AsUser, it forks
// only where no other thread runs and waits at most kChildWaitSeconds.
int AsTeamMember(unsigned uid, const std::function<int()>& body);
// A small tmpfs mounted at a folder (as root), unmounted when it goes.
struct TmpfsMount {
    std::string dir;
    bool mounted = false;
    bool Make(const std::string& at, long bytes);
    bool MakeReadOnly();
    ~TmpfsMount();
};
// Fills the file system of dir with "filler" until no byte is left, then
// gives back `freeBytes` (rounded down to whole pages).
bool FillDisk(const std::string& dir, long freeBytes);

class WriterCaseTest : public ::testing::TestWithParam<WriterCase> {
protected:
    virtual WriterRow Row() = 0;
};

}  // namespace qs::test

#define QS_WRITER_CASES(Fixture)                                                                        \
    TEST_P(Fixture, Case) { ::qs::test::RunWriterCase(GetParam(), Row()); }                            \
    INSTANTIATE_TEST_SUITE_P(Cases, Fixture, ::testing::ValuesIn(::qs::test::WriterCases()),            \
                             ::qs::test::WriterCaseName)
