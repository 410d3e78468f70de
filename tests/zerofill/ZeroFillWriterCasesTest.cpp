// The blanks-to-zeros utility run against the one table of cases of every
// writer (WriterCases.h), on the project it converts in place (a .qs5): its
// backup, its converted project and its log all go through the one writer,
// and each failure is told in its box with the file and the cause. A name
// that is no project (a link to nothing) cannot be converted.
#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <set>
#include <string>

#include "MessageBox.h"
#include "ZeroFill.h"
#include "ZeroFillFixture.h"
#include "WriterCases.h"

namespace {

using namespace qs::test;

bool EndsWith(const std::string& name, const char* tail) {
    const std::string t = tail;
    return name.size() >= t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
}

class ZeroFill : public WriterCaseTest {
protected:
    WriterRow Row() override {
        WriterRow row;
        row.fileName = "sample.qs5";
        row.makeOld = [](const std::string& path) {
            const zftest::Fixture f = zftest::MakeProject();
            ASSERT_NE(f.project, nullptr);
            zftest::WriteCompound(path, *f.project);
        };
        // A write repeated on the same file (a watched private file) finds
        // nothing left to fill after the first: it writes nothing, and that
        // is no failure. Every first write of a file must convert it.
        auto converted = std::make_shared<std::set<std::string>>();
        row.write = [converted](const std::string& path) {
            qs::fw::MessageBoxScript boxes;
            const auto result = qs::zerofill::ProcessProjectFile(QString::fromStdString(path), {});
            const bool ok = result.converted || (result.unchanged && converted->count(path) != 0);
            if (result.converted) converted->insert(path);
            return WriterAnswer{ok && boxes.Count() == 0, boxes.Texts().join(u'\n').toStdString()};
        };
        // A converted project: a compound file whose project loads.
        row.isWhole = [](const std::string& bytes) {
            const std::string path = MakeTempDir("whole") + "/check.qs5";
            WriteFile(path, bytes);
            return zftest::Load(path) != nullptr;
        };
        // The backup of the input and the log sit beside the given name.
        row.mayLeave = [](const std::string& name) { return EndsWith(name, ".BK5") || EndsWith(name, ".log"); };
        row.skip = {"DanglingLink"};
        return row;
    }
};
QS_WRITER_CASES(ZeroFill);

}  // namespace
