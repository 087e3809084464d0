// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

#include <QString>

namespace forms {

/**
 * An advisory lock on a file, held while the object lives, that other
 * processes taking the same lock wait for: what they read, change and write
 * under it never crosses. The file is made when missing and never removed
 * (removing it would let two processes lock two different files).
 * @note A lock held by a process that ended is released by the system.
 */
class FileLock {
public:
    /**
     * Waits up to wait for the lock.
     * @throws RuntimeError 70 when the lock file cannot be opened (not a
     * regular file, no access) or the lock is not had in time.
     */
    FileLock(const QString& path, std::chrono::milliseconds wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace forms
