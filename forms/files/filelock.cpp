// SPDX-License-Identifier: MIT
#include "files/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "errors/runtimeerror.h"
#include "files/posixfiles.h"

namespace forms {

namespace {

/** The longest pause between two tries: short against a save of a few milliseconds. */
constexpr std::chrono::microseconds kLongestPause { 2000 };

/** Opens the lock file without following a link to it and without blocking on anything but a regular file. */
int openLockFile(const QString& path)
{
    const QByteArray bytes = systemPath(path);
    int fd = -1;
    do
        fd = ::open(bytes.constData(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw RuntimeError(PermissionDenied, path);
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw RuntimeError(PermissionDenied, path);
    }
    return fd;
}

} // namespace

FileLock::FileLock(const QString& path, std::chrono::milliseconds wait)
    : m_fd(openLockFile(path))
{
    // Tried without blocking, so a lock held too long ends in an error rather than a window that never answers.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::chrono::microseconds pause { 50 };
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            ::close(m_fd);
            throw RuntimeError(PermissionDenied, path);
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, kLongestPause);
    }
}

FileLock::~FileLock()
{
    // Closing the only descriptor of the open file releases its lock.
    ::close(m_fd);
}

} // namespace forms
