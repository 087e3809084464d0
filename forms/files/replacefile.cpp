// SPDX-License-Identifier: MIT
#include "files/replacefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QRandomGenerator>

#include "errors/runtimeerror.h"
#include "files/posixfiles.h"

namespace forms {

namespace {

/** Enough fresh names to get past any leftovers of earlier crashes, few enough to end the search. */
constexpr int kNameTries = 16;

ReplaceCalls& currentCalls()
{
    static ReplaceCalls calls = systemReplaceCalls();
    return calls;
}

/** A failed step: the reason goes with the path, the number stays the one a failed write has always had. */
[[noreturn]] void raiseWriteError(const QString& path, int error)
{
    throw RuntimeError(PermissionDenied, path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
}

/** The new file beside the old one while it is written; removed unless it took the old one's place. */
class NewFile {
public:
    NewFile(const QByteArray& target, const QString& path)
        : m_path(path)
    {
        const ReplaceCalls& calls = currentCalls();
        for (int attempt = 0; attempt < kNameTries && m_fd < 0; ++attempt) {
            m_name = target + ".new-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
            do
                m_fd = calls.open(m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            while (m_fd < 0 && errno == EINTR);
            if (m_fd < 0 && errno != EEXIST)
                raiseWriteError(path, errno);
        }
        if (m_fd < 0)
            raiseWriteError(path, EEXIST);
    }
    ~NewFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_renamed)
            ::unlink(m_name.constData());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    /** Gives the new file the old one's permissions, where there is an old one. */
    void keepModeOf(const QByteArray& target)
    {
        struct stat old { };
        if (::stat(target.constData(), &old) != 0)
            return;
        check(currentCalls().fchmod(m_fd, old.st_mode & 07777));
    }

    void write(const QByteArray& bytes)
    {
        const ReplaceCalls& calls = currentCalls();
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t wrote = calls.write(m_fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (wrote < 0 && errno == EINTR)
                continue;
            // Nothing written and no reason given: a disk that takes no more, which asking again would not change.
            if (wrote == 0)
                errno = ENOSPC;
            check(wrote > 0 ? 0 : -1);
            done += wrote;
        }
    }

    void syncAndClose()
    {
        const ReplaceCalls& calls = currentCalls();
        // A file system that cannot sync at all says EINVAL; its writes were still checked.
        if (calls.fsync(m_fd) != 0 && errno != EINVAL)
            raiseWriteError(m_path, errno);
        const int fd = m_fd;
        m_fd = -1;
        // A network volume may report a failed write only here; the descriptor is gone either way.
        if (calls.close(fd) != 0 && errno != EINTR)
            raiseWriteError(m_path, errno);
    }

    void renameTo(const QByteArray& target)
    {
        check(currentCalls().rename(m_name.constData(), target.constData()));
        m_renamed = true;
    }

private:
    void check(int result) const
    {
        if (result != 0)
            raiseWriteError(m_path, errno);
    }

    QString m_path;
    QByteArray m_name;
    int m_fd = -1;
    bool m_renamed = false;
};

/** Makes the rename itself last across a power cut; a folder that cannot be synced loses nothing else. */
void syncFolderOf(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : (slash == 0 ? QByteArray("/") : target.left(slash));
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

ReplaceCalls systemReplaceCalls()
{
    return {
        [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
        [](int fd, const char* data, size_t count) { return ::write(fd, data, count); },
        [](int fd) { return ::fsync(fd); },
        [](int fd) { return ::close(fd); },
        [](const char* from, const char* to) { return ::rename(from, to); },
    };
}

void setReplaceCallsSeam(const ReplaceCalls& calls)
{
    const ReplaceCalls system = systemReplaceCalls();
    ReplaceCalls& current = currentCalls();
    current.open = calls.open ? calls.open : system.open;
    current.fchmod = calls.fchmod ? calls.fchmod : system.fchmod;
    current.write = calls.write ? calls.write : system.write;
    current.fsync = calls.fsync ? calls.fsync : system.fsync;
    current.close = calls.close ? calls.close : system.close;
    current.rename = calls.rename ? calls.rename : system.rename;
}

void replaceFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = systemPath(path);
    NewFile file(target, path);
    file.keepModeOf(target);
    file.write(bytes);
    file.syncAndClose();
    file.renameTo(target);
    syncFolderOf(target);
}

} // namespace forms
