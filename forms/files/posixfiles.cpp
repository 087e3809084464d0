// SPDX-License-Identifier: MIT
#include "files/posixfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

#include "errors/runtimeerror.h"
#include "files/names.h"
#include "files/volumes.h"

namespace forms {

namespace {

QString parentFolder(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

[[noreturn]] void closeAndRaise(int fd, int error, const QString& path)
{
    ::close(fd);
    raiseForErrno(error, path);
}

struct InjectedFault {
    std::atomic<bool> set = false;
    std::mutex mutex;
    ReadFault fault;
};

InjectedFault& injectedFault()
{
    static InjectedFault injected;
    return injected;
}

/** How many of count bytes at offset of path a read may return, or -1 with errno set when it fails. */
qint64 allowedByFault(const QString& path, qint64 count, qint64 offset)
{
    InjectedFault& injected = injectedFault();
    if (!injected.set.load(std::memory_order_relaxed))
        return count;
    const std::scoped_lock lock(injected.mutex);
    const ReadFault& fault = injected.fault;
    if (!injected.set || (!fault.path.isEmpty() && fault.path != path) || offset + count <= fault.from
        || offset >= fault.to || count == 0)
        return count;
    if (offset < fault.from)
        return fault.from - offset;
    errno = fault.error;
    return -1;
}

int openNonBlocking(const QByteArray& bytes)
{
    int fd = -1;
    do
        fd = ::open(bytes.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

int errorNumberForErrno(int error, const QString& path)
{
    switch (error) {
    case ENOENT:
        return isFolder(parentFolder(path)) ? FileNotFound : PathNotFound;
    case ENOTDIR:
        return PathNotFound;
    case EACCES:
    case EPERM:
        return PermissionDenied;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
    case EIO:
    case ENOTCONN: // a network or user-space volume whose server went away
        return DeviceUnavailable;
    case ENOMEM:
        return OutOfMemory;
    default:
        return PathFileAccessError;
    }
}

void raiseForErrno(int error, const QString& path)
{
    throw RuntimeError(errorNumberForErrno(error, path), path);
}

QByteArray systemPath(const QString& path)
{
    QByteArray bytes = encodeName(path);
    if (bytes.contains('\0'))
        raiseForErrno(EINVAL, path);
    return bytes;
}

namespace {

/** The mode of what path names, following links; nothing when it cannot be asked. */
std::optional<mode_t> modeOf(const QString& path)
{
    const QByteArray bytes = encodeName(path);
    struct stat info { };
    if (bytes.contains('\0') || ::stat(bytes.constData(), &info) != 0)
        return std::nullopt;
    return info.st_mode;
}

} // namespace

bool isFolder(const QString& path)
{
    const std::optional<mode_t> mode = modeOf(path);
    return mode && S_ISDIR(*mode);
}

bool isNoRegularFile(const QString& path)
{
    const std::optional<mode_t> mode = modeOf(path);
    return mode && !S_ISREG(*mode);
}

OpenFile::OpenFile(const QString& path)
    : m_path(path)
{
    requireReadyVolume(path);
    const QByteArray bytes = systemPath(path);
    const int fd = openNonBlocking(bytes);
    if (fd < 0) {
        const int error = errno;
        // A socket or a device without medium fails to open at all; it is still no regular file.
        struct stat info { };
        if (::stat(bytes.constData(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
            throw RuntimeError(PathFileAccessError, path);
        raiseForErrno(error, path);
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        closeAndRaise(fd, errno, path);
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw RuntimeError(PathFileAccessError, path);
    }
    // Non-blocking was only for the open itself; reads of a regular file should simply wait.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
        closeAndRaise(fd, errno, path);
    m_fd = fd;
    m_size = info.st_size;
}

OpenFile::~OpenFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray OpenFile::readAll(qint64 maxBytes)
{
    // The size found at the open is the end: a file another program is still writing would never end.
    const qint64 size = m_size;
    const qint64 end = maxBytes >= 0 ? std::min(maxBytes, size) : size;
    QByteArray data(end, Qt::Uninitialized);
    qint64 done = 0;
    while (done < end) {
        const qint64 got = readAt(data.data() + done, end - done, done);
        if (got < 0)
            raiseForErrno(errno, m_path);
        if (got == 0)
            break; // shortened meanwhile: what is there
        done += got;
    }
    data.resize(done);
    return data;
}

qint64 OpenFile::readAt(char* buffer, qint64 count, qint64 offset) const
{
    const qint64 wanted = allowedByFault(m_path, std::clamp<qint64>(m_size - offset, 0, count), offset);
    ssize_t got = -1;
    if (wanted >= 0) {
        do
            got = ::pread(m_fd, buffer, static_cast<size_t>(wanted), static_cast<off_t>(offset));
        while (got < 0 && errno == EINTR);
    }
    if (got < 0) {
        int none = 0;
        m_readError.compare_exchange_strong(none, errno);
    }
    return got;
}

qint64 OpenFile::updateSize()
{
    struct stat info { };
    if (::fstat(m_fd, &info) != 0)
        raiseForErrno(errno, m_path);
    m_size = info.st_size;
    return info.st_size;
}

void setReadFault(const std::optional<ReadFault>& fault)
{
    InjectedFault& injected = injectedFault();
    const std::scoped_lock lock(injected.mutex);
    injected.fault = fault.value_or(ReadFault {});
    injected.set = fault.has_value();
}

QString currentFolder()
{
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer))
        return {};
    return decodeName(QByteArray(buffer));
}

namespace {

QString absoluteFolder(const QString& path)
{
    QString base = currentFolder();
    // Without a known current folder a relative path goes to the system as it is.
    if (path.startsWith(QLatin1Char('/')) || base.isEmpty())
        return path;
    if (path.isEmpty())
        return base;
    return base.endsWith(QLatin1Char('/')) ? base + path : base + QLatin1Char('/') + path;
}

} // namespace

QString normalisedFolder(const QString& path)
{
    QString folder = absoluteFolder(path);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

} // namespace forms
