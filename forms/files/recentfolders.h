// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

#include <sys/types.h>

#include <QString>

#include "files/folderentries.h"

namespace forms {

/** What a folder's own entry says of it; the kernel moves its change time with every name added, removed or renamed. */
struct FolderStamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified {};
    timespec changed {};
    off_t size = 0;
    nlink_t links = 0;

    bool operator==(const FolderStamp& other) const;
};

/**
 * The stamp of the open folder fd, or none when it cannot vouch for the
 * names in it: on a file system whose folder times the kernel does not keep
 * (network and user-space file systems, FAT), or when the folder changed so
 * lately before now that the next change could leave the same times.
 */
std::optional<FolderStamp> settledStamp(int fd, std::chrono::system_clock::time_point now);

/** Both kinds of names of one complete read of a folder, in the system's order. */
struct FolderNames {
    PackedNames files;
    PackedNames folders;

    std::size_t bytes() const { return files.bytes() + folders.bytes(); }
    PackedNames& of(EntryKind kind) { return kind == EntryKind::Files ? files : folders; }
    const PackedNames& of(EntryKind kind) const { return kind == EntryKind::Files ? files : folders; }
};

/**
 * The last few large folders read whole, each with the stamp it had when its
 * read began: entering one again whose stamp is unchanged needs no read.
 */
class RecentFolders {
public:
    static constexpr std::size_t kMaxFolders = 8;
    static constexpr std::size_t kMaxBytes = std::size_t { 16 } << 20;

    static RecentFolders& instance();

    /** The names kept for folder if its stamp is still the one they were read under; a stale entry is dropped. */
    std::shared_ptr<const FolderNames> find(const QString& folder, const FolderStamp& stamp);
    /** Keeps names as folder's, read under stamp, dropping the least recently used past the limits. */
    void keep(const QString& folder, const FolderStamp& stamp, std::shared_ptr<const FolderNames> names);
    void clear();

private:
    struct Entry {
        QString folder;
        FolderStamp stamp;
        std::shared_ptr<const FolderNames> names;
    };

    void drop(std::list<Entry>::iterator entry);

    std::mutex m_mutex;
    std::list<Entry> m_entries; ///< the most recently used first
    std::size_t m_bytes = 0;
};

} // namespace forms
