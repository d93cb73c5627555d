#include "engine/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace Engine
