#pragma once
// Opening a file the game reads or appends to without ever blocking on it:
// a FIFO, a device or a symlink to one named like a data or content file
// would otherwise stop the game before its first frame.
#include <string>

namespace Engine {

// Opens path with flags (O_RDONLY, or O_WRONLY | O_APPEND | O_CREAT, ...)
// plus O_NONBLOCK and O_CLOEXEC, and keeps it only when it is a regular file;
// O_NONBLOCK is then cleared again. Returns the descriptor, or -1 with errno
// set and why holding a short reason ("not a regular file (a FIFO)", or the
// system's own text).
int OpenRegularFile(const std::string& path, int flags, std::string& why, unsigned mode = 0644);

}  // namespace Engine
