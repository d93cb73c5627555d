#pragma once
// Opening a file the game reads or appends to without ever blocking on it:
// a FIFO, a device or a symlink to one named like a data or content file
// would otherwise stop the game before its first frame.
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

// Opens path with flags (O_RDONLY, or O_WRONLY | O_APPEND | O_CREAT, ...)
// plus O_NONBLOCK and O_CLOEXEC, and keeps it only when it is a regular file;
// O_NONBLOCK is then cleared again. Returns the descriptor, or -1 with errno
// set and why holding a short reason ("not a regular file (a FIFO)", or the
// system's own text).
int OpenRegularFile(const std::string& path, int flags, std::string& why, unsigned mode = 0644);

// Writes bytes to path through a temporary file beside it ("<path>.tmp-" and
// six random characters), fsync and a rename, so that readers (and a crash)
// see either the old or the new content, never a mix. A full disk or any
// other failure leaves the old file as it was. Error text on failure, naming
// the file that failed.
std::optional<std::string> WriteAtomically(const std::string& path, std::string_view bytes);

// The folder of a path ("." when it has none).
std::string DirectoryOf(const std::string& path);

}  // namespace Engine
