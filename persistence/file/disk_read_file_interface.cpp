/*
 * Reads and writes whole save files through POSIX calls. A write goes through a fixed order: fill
 * the temporary file, flush it, close it, rename it over the target, then flush the directory. A
 * failure before the rename succeeds removes the temporary file and leaves the target untouched.
 * Interrupted system calls are repeated in the write, flush and read loops, and FileDescriptor
 * closes the handle on every way out.
 */
#include "persistence/file/disk_read_file_interface.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/log.h"

namespace Template::Scripts::Savable {
namespace {

// Sole owner of one descriptor, hence not copyable: two owners would close the same number twice.
// It may hold the -1 of a failed open, which IsOpen reports and Close ignores.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : _fd(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return _fd; }
    bool IsOpen() const { return _fd >= 0; }
    // close() can report a deferred write error, so its result matters.
    bool Close() {
        if (_fd < 0) return true;
        const int result = ::close(_fd);
        // Cleared even when close() failed, so the destructor cannot close a number that the
        // system may have handed out again.
        _fd = -1;
        return result == 0;
    }

private:
    int _fd;
};

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write() may take fewer bytes than asked for, so the next round goes on from where this
        // one stopped.
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool FlushToDisk(int fd) {
    while (::fsync(fd) != 0)
        if (errno != EINTR) return false;
    return true;
}

// Makes the rename itself durable. Some file systems refuse fsync on a directory; the
// content is already safe then, so that is not treated as a failed write.
void FlushDirectory(const std::string& filePath) {
    std::filesystem::path dir = std::filesystem::path(filePath).parent_path();
    if (dir.empty()) dir = ".";
    FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsOpen()) FlushToDisk(fd.Get());
}

}  // namespace

// The suffix keeps the temporary file in the target's own directory and so on the same file
// system, which rename() needs to replace the target in one step.
std::string DiskReadFileInterface::TemporaryPath(const std::string& filePath) { return filePath + ".tmp"; }

bool DiskReadFileInterface::WriteBytes(const std::string& filePath, std::span<const std::uint8_t> bytes) {
    const std::string temporary = TemporaryPath(filePath);
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.IsOpen()) return false;
    const bool written = WriteAll(fd.Get(), bytes) && FlushToDisk(fd.Get());
    // Close comes first in the test so that it runs even after a failed write, before the file is
    // unlinked.
    if (!fd.Close() || !written) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), filePath.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    FlushDirectory(filePath);
    return true;
}

std::vector<std::uint8_t> DiskReadFileInterface::ReadBytes(const std::string& filePath) {
    std::vector<std::uint8_t> bytes;
    FileDescriptor fd(::open(filePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        // A file that does not exist is the normal state before the first save, so it gives no
        // warning.
        if (errno != ENOENT)
            Platform::Log::Warning("Could not open the save file '" + filePath + "': " + std::strerror(errno));
        return bytes;
    }
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            Platform::Log::Warning("Could not read the save file '" + filePath + "': " + std::strerror(errno));
            // Drops the chunks already read, since half a file would otherwise be decoded as if it
            // were the whole one.
            bytes.clear();
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

}  // namespace Template::Scripts::Savable
