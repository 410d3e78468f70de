#pragma once
// The console trace log: "console.txt", in which traced functions record
// their entry and exit, nested by indentation, one number per scope. Off
// unless the machine's configuration turns it on; while off every call
// returns after one test of a flag.
#include <cstdarg>
#include <string>

namespace qs::trace {

// Reads "IsEnable" and "Directory" from the machine key
// "SOFTWARE\Corvinet\Quillstone Workstation\5.0\Console" and makes the file
// anew. A file that cannot be made (not a plain file, one the user may not
// write, a folder that takes none) leaves tracing on and its lines dropped;
// the writers' sentence naming the file and the cause comes back (empty when
// the file is made or tracing is off).
std::string InitConsoleTrace();
// The same with the two settings given: enable is the "IsEnable" value, 0 when
// missing; directory null when "Directory" is missing.
std::string InitConsoleTrace(unsigned long enable, const std::string* directory);
void CloseConsoleTrace();
bool IsConsoleTraceEnabled();

// <directory>/console.txt; "/console.txt" when the directory value is missing.
std::string ConsoleTraceFilePath(const std::string* directory);

}  // namespace qs::trace

// One traced call: writes the entry line now and the exit line when it ends.
class CTraceScope {
public:
    explicit CTraceScope(const char* format, ...) __attribute__((format(printf, 2, 3)));
    ~CTraceScope();
    CTraceScope(const CTraceScope&) = delete;
    CTraceScope& operator=(const CTraceScope&) = delete;

    const std::string& Text() const { return m_text; }
    int Number() const { return m_number; }

private:
    std::string m_text;
    int m_number = 0;
};

// One more line under an open scope.
void ConsoleTrace(const CTraceScope& scope, const char* format, ...) __attribute__((format(printf, 2, 3)));

namespace qs::trace {
// A line of its own, under a number of its own (what a library reports, such
// as a database driver's words about a failure).
void ConsoleTraceLine(const std::string& text);
}  // namespace qs::trace
