// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <functional>

#include <QByteArray>
#include <QString>

namespace forms {

/**
 * Replaces the file at path with bytes, all or nothing: the bytes go to a new
 * file beside it, which is written whole, synced to the disk and closed, each
 * step checked, and only then renamed over the old one. The new file keeps
 * the old one's permissions.
 * @throws RuntimeError 70 when any step fails (a full disk, a quota, an I/O
 * error, a short write, no access): the old file is left exactly as it was
 * and the new one is removed.
 */
void replaceFile(const QString& path, const QByteArray& bytes);

/** The system calls replaceFile makes, in the order it makes them; each returns as the system's does. */
struct ReplaceCalls {
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<int(int fd, mode_t mode)> fchmod;
    std::function<ssize_t(int fd, const char* data, size_t count)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
    std::function<int(const char* from, const char* to)> rename;
};

/** The real system calls. */
ReplaceCalls systemReplaceCalls();

/**
 * Replaces the system calls of replaceFile (tests, to make any step fail as
 * a full or failing disk does); calls without a function set are the
 * system's. An empty ReplaceCalls restores them all.
 */
void setReplaceCallsSeam(const ReplaceCalls& calls);

} // namespace forms
