/*
 * Follows links on the last component with lstat and readlink, stopping at the first name that is
 * not a link or cannot be examined.
 */
#include "QsFileLinks.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qs::env {

std::string FollowLinks(const std::string& path, int* osError) {
    // As many links as the system itself follows in one name (MAXSYMLINKS).
    constexpr int kMaxLinks = 40;
    const auto refuse = [osError](int err) {
        if (osError) *osError = err;
        return std::string();
    };
    if (osError) *osError = 0;
    std::string current = path;
    for (int followed = 0;; ++followed) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        // Forty links are followed; a forty-first gives ELOOP.
        if (followed == kMaxLinks) return refuse(ELOOP);
        std::vector<char> buffer(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n;
        // A full buffer may hold a truncated target, so it doubles until readlink leaves room.
        // Some links report size 0, hence the 255 start.
        while ((n = ::readlink(current.c_str(), buffer.data(), buffer.size())) >= ssize_t(buffer.size()))
            buffer.resize(buffer.size() * 2);
        if (n < 0) return refuse(errno);
        if (n == 0) return refuse(ENOENT);
        std::string target(buffer.data(), std::size_t(n));
        // Relative targets resolve against the link's folder: "a/b" linking to "c" gives "a/c".
        if (target.front() != '/') {
            const std::size_t slash = current.rfind('/');
            if (slash != std::string::npos) target = current.substr(0, slash + 1) + target;
        }
        current = target;
    }
}

}  // namespace qs::env
