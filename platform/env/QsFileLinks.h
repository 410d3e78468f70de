#pragma once
// Writers that replace a file whole (a new file written beside the target
// and renamed over it) must rename over the file a symbolic link points to,
// not over the link: a rename takes the name it is given, so renaming over a
// link turns the link into a plain file and leaves the file it pointed to as
// it was.
#include <string>

namespace qs::env {

// The name a write to `path` should replace: `path` with every symbolic link
// on its last component followed (a relative link against the folder that
// holds it), until a name that is no link. That name need not exist yet: a
// link to a file not yet made names the file to make.
//
// A chain the system itself would refuse (a loop, or more than its 40 links)
// or a link that cannot be read gives an empty name, with *osError (when
// given) ELOOP or the read's errno: such a name must be refused, never
// written over, as its first link is not the file meant.
std::string FollowLinks(const std::string& path, int* osError = nullptr);

}  // namespace qs::env
