/*
 * Builds the lines of the program's log files and appends them to a file. ShortenLogText counts
 * each line's length in UTF-8 characters, not bytes, and cuts any line that is too long.
 * StampedLogLine puts line feeds or blanks and the local time in front of the shortened text.
 * AppendToLogFile follows links to the target, refuses anything but a regular file both before and
 * after opening it, then writes every byte in append mode. On failure it sets errno and, when
 * asked, a message.
 */
#include "LogText.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileReplacement.h"
#include "QsFileLinks.h"

namespace qs {

namespace {

// How many characters are kept from a line longer than kLongestLogLine.
constexpr std::size_t kKeptCharacters = 256;

// Every byte except a continuation byte (10xxxxxx) starts a character, so counting these bytes
// counts the characters of valid UTF-8.
bool StartsCharacter(unsigned char byte) { return (byte & 0xC0) != 0x80; }

}  // namespace

std::string ShortenLogText(const std::string& utf8) {
    // A text of at most 1024 bytes cannot hold a line of more than 1024 characters, so it is
    // returned untouched.
    if (utf8.size() <= kLongestLogLine) return utf8;
    std::string out;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = utf8.find('\n', begin);
        const std::size_t stop = end == std::string::npos ? utf8.size() : end;
        // The cut falls where the 257th character starts, never inside one.
        std::size_t characters = 0, keptBytes = 0;
        // keptBytes is set once, at the start of the 257th character. For a line of 1500 ASCII
        // bytes, characters ends at 1500 and keptBytes at 256.
        for (std::size_t i = begin; i < stop; ++i)
            if (StartsCharacter(static_cast<unsigned char>(utf8[i])) && ++characters == kKeptCharacters + 1)
                keptBytes = i - begin;
        // A line of 1024 characters or fewer stays whole, even when the text as a whole was over
        // the byte limit.
        if (characters > kLongestLogLine) {
            out.append(utf8, begin, keptBytes);
            out += "... (" + std::to_string(characters) + " characters in all)";
        } else {
            out.append(utf8, begin, stop - begin);
        }
        // The part after the last '\n' is handled before the loop stops, so a trailing line feed
        // is kept, followed by an empty last line.
        if (end == std::string::npos) break;
        out += '\n';
        begin = end + 1;
    }
    return out;
}

std::string StampedLogLine(const std::string& utf8, int lineFeeds) {
    // A negative count gives blanks instead: -2 gives two spaces, and 0 gives nothing.
    std::string line(std::size_t(lineFeeds > 0 ? lineFeeds : -lineFeeds), lineFeeds > 0 ? '\n' : ' ');
    char stamp[64] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%X  ", &local);
    return line + stamp + ShortenLogText(utf8);
}

bool AppendToLogFile(const std::string& path, const std::string& bytes, std::string* why) {
    const auto fail = [&](int err) {
        if (why) *why = qs::storage::WriteFailureMessage(path, err);
        errno = err;
        return false;
    };
    int err = 0;
    const std::string target = qs::env::FollowLinks(path, &err);
    // An empty target means the links could not be followed; ENOENT stands in when no cause was
    // given.
    if (target.empty()) return fail(err ? err : ENOENT);
    // Looked at before it is opened: opening a pipe for writing waits for a
    // reader, and opening a device may act on it.
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    // A missing file passes this test, and O_CREAT makes it below.
    if (exists && !S_ISREG(st.st_mode)) return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    // Without blocking and never through a link, should the name have
    // changed since.
    const int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int openError = errno;
        // Opening a FIFO with O_NONBLOCK for writing fails with ENXIO when it has no reader.
        if (openError == ENXIO) return fail(EINVAL);  // a pipe nobody reads
        return fail(openError);
    }
    // Checks what was actually opened, in case the name was replaced after the stat above.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(EINVAL);
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes is reported as EIO, so the loop cannot spin without making
        // progress.
        if (n <= 0) {
            const int writeError = n < 0 ? errno : EIO;
            ::close(fd);
            return fail(writeError);
        }
        done += static_cast<std::size_t>(n);
    }
    // A failing close is reported too, since delayed write errors can surface there.
    if (::close(fd) != 0) return fail(errno);
    return true;
}

}  // namespace qs
