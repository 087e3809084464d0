// SPDX-License-Identifier: MIT
#include "files/recentfolders.h"

#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <array>
#include <utility>

namespace forms {

namespace {

/**
 * Local file systems that keep a folder's times in the inode, to the
 * nanosecond, and move them with every change of its names.
 */
constexpr std::array<decltype(statfs::f_type), 5> kStampedFileSystems {
    0xEF53, // ext2, ext3, ext4
    0x58465342, // XFS
    static_cast<decltype(statfs::f_type)>(0x9123683E), // Btrfs
    0x01021994, // tmpfs
    static_cast<decltype(statfs::f_type)>(0xF2F52010), // F2FS
};

/**
 * A change within this long before a read may share its times with the next
 * change: the kernel's clock for file times moves in ticks, and some file
 * systems keep whole seconds.
 */
constexpr std::chrono::seconds kSettleTime { 2 };

std::chrono::system_clock::time_point timeOf(const timespec& time)
{
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool FolderStamp::operator==(const FolderStamp& other) const
{
    return device == other.device && inode == other.inode && sameTime(modified, other.modified)
        && sameTime(changed, other.changed) && size == other.size && links == other.links;
}

std::optional<FolderStamp> settledStamp(int fd, std::chrono::system_clock::time_point now)
{
    struct statfs volume { };
    if (::fstatfs(fd, &volume) != 0
        || std::find(kStampedFileSystems.begin(), kStampedFileSystems.end(), volume.f_type)
            == kStampedFileSystems.end())
        return std::nullopt;
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    const auto settled = now - kSettleTime;
    if (timeOf(info.st_ctim) > settled || timeOf(info.st_mtim) > settled)
        return std::nullopt;
    return FolderStamp { info.st_dev, info.st_ino, info.st_mtim, info.st_ctim, info.st_size, info.st_nlink };
}

RecentFolders& RecentFolders::instance()
{
    static RecentFolders folders;
    return folders;
}

std::shared_ptr<const FolderNames> RecentFolders::find(const QString& folder, const FolderStamp& stamp)
{
    const std::lock_guard lock(m_mutex);
    const auto entry = std::find_if(
        m_entries.begin(), m_entries.end(), [&folder](const Entry& each) { return each.folder == folder; });
    if (entry == m_entries.end())
        return nullptr;
    if (!(entry->stamp == stamp)) {
        drop(entry);
        return nullptr;
    }
    m_entries.splice(m_entries.begin(), m_entries, entry);
    return entry->names;
}

void RecentFolders::keep(const QString& folder, const FolderStamp& stamp, std::shared_ptr<const FolderNames> names)
{
    const std::lock_guard lock(m_mutex);
    const auto old = std::find_if(
        m_entries.begin(), m_entries.end(), [&folder](const Entry& each) { return each.folder == folder; });
    if (old != m_entries.end())
        drop(old);
    const std::size_t bytes = names->bytes();
    if (bytes > kMaxBytes)
        return;
    m_entries.push_front({ folder, stamp, std::move(names) });
    m_bytes += bytes;
    while (m_entries.size() > kMaxFolders || m_bytes > kMaxBytes)
        drop(std::prev(m_entries.end()));
}

void RecentFolders::clear()
{
    const std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_bytes = 0;
}

void RecentFolders::drop(std::list<Entry>::iterator entry)
{
    m_bytes -= entry->names->bytes();
    m_entries.erase(entry);
}

} // namespace forms
