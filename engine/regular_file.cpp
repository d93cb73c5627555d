#include "engine/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace Engine {

namespace {

const char* Kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a file";
}

std::string ErrnoText() { return std::strerror(errno); }

bool WriteAll(int fd, std::string_view text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void SyncDirectoryOf(const std::string& path) {
    int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

int OpenRegularFile(const std::string& path, int flags, std::string& why, unsigned mode) {
    // Opening a FIFO without O_NONBLOCK waits for its other end; with it, the
    // open returns at once (or fails with ENXIO for writing) and fstat says
    // what it is.
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) {
        int saved = errno;
        why = errno == ENXIO ? "not a regular file" : std::strerror(errno);
        errno = saved;
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int saved = errno;
        why = std::strerror(errno);
        ::close(fd);
        errno = saved;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        why = std::string("not a regular file (") + Kind(st.st_mode) + ")";
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// Writes text to path through a temporary file beside it, so that readers
// (and a crash) see either the old or the new content. The temporary name is
// unique (mkstemp), so nothing else in the folder, another process included,
// can be written, renamed or deleted through it. Error text on failure,
// naming the file that failed.
std::optional<std::string> WriteAtomically(const std::string& path, std::string_view text) {
    std::string temp = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return "cannot create a temporary file in \"" + DirectoryOf(path) + "\": " + ErrnoText();
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::optional<std::string> error;
    if (!WriteAll(fd, text) || ::fsync(fd) != 0) error = "cannot write \"" + temp + "\": " + ErrnoText();
    if (::close(fd) != 0 && !error) error = "cannot write \"" + temp + "\": " + ErrnoText();
    if (!error && ::rename(temp.c_str(), path.c_str()) != 0) error = "cannot replace \"" + path + "\": " + ErrnoText();
    if (error) {
        ::unlink(temp.c_str());
        return error;
    }
    SyncDirectoryOf(path);
    return std::nullopt;
}

}  // namespace Engine
