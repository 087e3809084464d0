// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cerrno>
#include <limits>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace forms {

/**
 * The runtime error number for an errno value met while reaching path:
 * ENOENT is 53 when the file's folder exists and 76 when it does not,
 * ENOTDIR 76, EACCES and EPERM 70, no medium, an unreadable volume or a lost
 * connection 68,
 * ENOMEM 7, anything else 75.
 */
int errorNumberForErrno(int error, const QString& path);

/** Throws the RuntimeError for errno value error met while reaching path. */
[[noreturn]] void raiseForErrno(int error, const QString& path);

/**
 * The bytes handed to the system for path.
 * @throws RuntimeError 75 for a path with a NUL, which would silently cut
 * it short and reach another file.
 */
QByteArray systemPath(const QString& path);

/** The process's current folder, byte-exact; empty when the system cannot tell it. */
QString currentFolder();

/**
 * A folder as a list's Path reports it: made absolute against the current
 * folder, without a separator at the end unless it is the root.
 */
QString normalisedFolder(const QString& path);

/** True when path names an existing folder (following links). */
bool isFolder(const QString& path);

/**
 * True when path names something that exists but is no regular file (a
 * FIFO, a device, a socket, a folder), following links. Asked with stat,
 * which never opens it, so a FIFO cannot block the caller.
 */
bool isNoRegularFile(const QString& path);

/**
 * A read failure made on purpose, for tests: reads of the file at path
 * (of every file when path is empty) fail with errno value error in the
 * bytes from offset from up to to, and a read that begins before them stops
 * there, as a disk's read stops at a bad block.
 */
struct ReadFault {
    QString path;
    qint64 from = 0;
    int error = EIO;
    qint64 to = std::numeric_limits<qint64>::max();
};

/** Makes every OpenFile read fail as fault says from now on; nullopt ends it. For tests only. */
void setReadFault(const std::optional<ReadFault>& fault);

/**
 * An open regular file, closed with the object.
 * @note Opened with O_NONBLOCK and O_CLOEXEC, so a FIFO or a device never
 * blocks the caller: anything but a regular file is refused with 75.
 */
class OpenFile {
public:
    /** @throws RuntimeError 53, 76, 70, 75, 68 as errorNumberForErrno says. */
    explicit OpenFile(const QString& path);
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int descriptor() const { return m_fd; }
    /** The size found at the open, or at the last updateSize(). */
    qint64 size() const { return m_size; }
    /**
     * Looks at the file's size as it is now, for a file that may shrink or
     * grow while it is read. @throws RuntimeError when the system cannot tell it.
     */
    qint64 updateSize();
    /**
     * Reads the whole file as it was when opened, at most maxBytes of it:
     * what another program appends meanwhile is not read.
     * @throws RuntimeError for a read error.
     */
    QByteArray readAll(qint64 maxBytes = -1);
    /**
     * Reads up to count bytes at offset, never past size(); 0 at that end,
     * -1 with errno set for a read error. Other threads may read at the same time.
     */
    qint64 readAt(char* buffer, qint64 count, qint64 offset) const;
    /**
     * The errno value of the first read that failed, 0 while none has: a
     * reader that ends quietly on a failed read (a decoding library) is
     * still caught out by its caller.
     */
    int readError() const { return m_readError; }

private:
    int m_fd = -1;
    std::atomic<qint64> m_size = 0;
    mutable std::atomic<int> m_readError = 0;
    QString m_path;
};

} // namespace forms
