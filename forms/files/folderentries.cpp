// SPDX-License-Identifier: MIT
#include "files/folderentries.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "errors/runtimeerror.h"
#include "files/names.h"
#include "files/posixfiles.h"
#include "files/recentfolders.h"
#include "files/volumes.h"

namespace forms {

namespace {

/** A folder of no more names than this is read on the calling thread alone. */
constexpr std::size_t kFirstBatchNames = 1024;
constexpr std::size_t kBatchNames = 4096;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

DirHandle openFolder(const QString& folder)
{
    const QByteArray bytes = systemPath(folder);
    DirHandle dir(::opendir(bytes.constData()));
    if (!dir) {
        const int error = errno;
        // A folder that is missing is a missing path, whether or not its parent exists.
        if (error == ENOENT)
            throw RuntimeError(PathNotFound, folder);
        raiseForErrno(error, folder);
    }
    return dir;
}

/** What a directory entry is, following links; 0 for a dangling link or anything that cannot be examined. */
mode_t entryType(DIR* dir, const dirent* entry)
{
    switch (entry->d_type) {
    case DT_REG:
        return S_IFREG;
    case DT_DIR:
        return S_IFDIR;
    case DT_LNK:
    case DT_UNKNOWN:
        break;
    default:
        return 0;
    }
    struct stat info { };
    if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0)
        return 0;
    return info.st_mode & S_IFMT;
}

bool isDotEntry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

/** A batch of a folder's names: those of the kind asked for, and those of the other kind when kept. */
struct Batch {
    PackedNames wanted;
    PackedNames other;
    bool last = false; ///< nothing follows it
    bool followedLinks = false; ///< some entry's type was looked up, so it may change without the folder changing
    int error = 0; ///< the errno that ended the reading, if any
};

/** Reads up to count more names of type wanted (and of the other type into other, when keepOther) into a new batch. */
Batch readBatch(DIR* dir, mode_t wanted, bool keepOther, std::size_t count)
{
    Batch batch;
    const mode_t other = wanted == S_IFREG ? S_IFDIR : S_IFREG;
    while (static_cast<std::size_t>(batch.wanted.size() + batch.other.size()) < count) {
        // readdir reports an error only through errno, and leaves it alone at the end.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            batch.error = errno;
            batch.last = true;
            break;
        }
        if (isDotEntry(entry->d_name))
            continue;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            batch.followedLinks = true;
        const mode_t type = entryType(dir, entry);
        if (type == wanted)
            batch.wanted.add(entry->d_name, static_cast<qsizetype>(std::strlen(entry->d_name)));
        else if (keepOther && type == other)
            batch.other.add(entry->d_name, static_cast<qsizetype>(std::strlen(entry->d_name)));
    }
    return batch;
}

/** Batches handed from the thread that reads them to the one that uses them. */
class BatchQueue {
public:
    void push(Batch batch)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_batches.push_back(std::move(batch));
        }
        m_ready.notify_one();
    }

    Batch take()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_batches.empty(); });
        Batch batch = std::move(m_batches.front());
        m_batches.pop_front();
        return batch;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Batch> m_batches;
};

EntryKind otherKind(EntryKind kind)
{
    return kind == EntryKind::Files ? EntryKind::Folders : EntryKind::Files;
}

/** Where a shared read keeps the names of the kind not asked for, for the list that asks next. */
struct Kept {
    PackedNames names;
    EntryKind kind;
};

/** Where a read of a large folder collects both kinds for the recent folders, while nothing rules that out. */
struct Collected {
    FolderNames names;
    bool wholly = true; ///< no entry's type was looked up
};

/** Hands the batch's names on and keeps the other kind's; raises the error that ended it. */
void deliver(const Batch& batch, EntryKind kind, const std::function<void(const QByteArray&)>& onName,
    const QString& folder, Kept* kept, Collected* collected)
{
    if (kept)
        kept->names.append(batch.other);
    if (collected) {
        collected->names.of(kind).append(batch.wanted);
        collected->names.of(otherKind(kind)).append(batch.other);
        collected->wholly = collected->wholly && !batch.followedLinks;
    }
    batch.wanted.forEach(onName);
    if (batch.error != 0)
        raiseForErrno(batch.error, folder);
}

/** Hands on the names of kind from a recent read, keeping the other kind's when kept is given. */
void deliverRecent(
    const FolderNames& names, EntryKind kind, const std::function<void(const QByteArray&)>& onName, Kept* kept)
{
    if (kept)
        kept->names = names.of(kept->kind);
    names.of(kind).forEach(onName);
}

/** Reads the folder once, handing on the names of kind and keeping those of the other kind when kept is given. */
void readFolder(const QString& folder, EntryKind kind, const std::function<void(const QByteArray&)>& onName, Kept* kept)
{
    requireReadyVolume(folder);
    const auto now = std::chrono::system_clock::now();
    const DirHandle dir = openFolder(folder);
    // A large folder read whole lately, unchanged since, is not read again.
    const std::optional<FolderStamp> stamp = settledStamp(::dirfd(dir.get()), now);
    if (stamp) {
        if (const std::shared_ptr<const FolderNames> recent = RecentFolders::instance().find(folder, *stamp)) {
            deliverRecent(*recent, kind, onName, kept);
            return;
        }
    }
    const mode_t wanted = kind == EntryKind::Files ? S_IFREG : S_IFDIR;
    const bool keepOther = kept != nullptr || stamp.has_value();
    const Batch first = readBatch(dir.get(), wanted, keepOther, kFirstBatchNames);
    if (first.last) {
        deliver(first, kind, onName, folder, kept, nullptr);
        return;
    }
    // A large folder: the rest is read on a second thread while this one handles the names already read.
    BatchQueue queue;
    const std::jthread reader([&queue, &dir, wanted, keepOther](const std::stop_token& stop) {
        for (bool last = false; !last;) {
            Batch batch = readBatch(dir.get(), wanted, keepOther, kBatchNames);
            // Asked to stop when onName failed: no one takes the rest.
            last = batch.last || stop.stop_requested();
            batch.last = last;
            queue.push(std::move(batch));
        }
    });
    std::optional<Collected> collected;
    if (stamp)
        collected.emplace();
    Collected* const collecting = collected ? &*collected : nullptr;
    deliver(first, kind, onName, folder, kept, collecting);
    for (bool last = false; !last;) {
        const Batch batch = queue.take();
        deliver(batch, kind, onName, folder, kept, collecting);
        last = batch.last;
    }
    if (collected && collected->wholly)
        RecentFolders::instance().keep(folder, *stamp, std::make_shared<FolderNames>(std::move(collected->names)));
}

/** The innermost shared read of the calling thread. */
thread_local SharedFolderRead* t_sharedRead = nullptr;

} // namespace

void PackedNames::append(const PackedNames& more)
{
    const auto offset = static_cast<qsizetype>(m_bytes.size());
    m_bytes.insert(m_bytes.end(), more.m_bytes.begin(), more.m_bytes.end());
    for (const qsizetype end : more.m_ends)
        m_ends.push_back(offset + end);
}

struct SharedFolderRead::State {
    QString folder;
    SharedFolderRead* outer = nullptr;
    bool reading = false; ///< the one read has begun
    std::optional<Kept> kept; ///< the other kind's names, once the read went through whole
};

SharedFolderRead::SharedFolderRead(const QString& folder)
    : m_state(std::make_unique<State>())
{
    m_state->folder = folder;
    m_state->outer = t_sharedRead;
    t_sharedRead = this;
}

SharedFolderRead::~SharedFolderRead()
{
    t_sharedRead = m_state->outer;
}

namespace {

/** The names of kind the shared read of folder kept, handed out once: a later read, a Refresh, goes to the disk. */
std::optional<PackedNames> takeKeptNames(SharedFolderRead::State* share, const QString& folder, EntryKind kind)
{
    if (!share || share->folder != folder || !share->kept || share->kept->kind != kind)
        return std::nullopt;
    PackedNames names = std::move(share->kept->names);
    share->kept.reset();
    return names;
}

} // namespace

void forEachEntryName(const QString& folder, EntryKind kind, const std::function<void(const QByteArray&)>& onName)
{
    SharedFolderRead::State* share = t_sharedRead ? t_sharedRead->m_state.get() : nullptr;
    if (const std::optional<PackedNames> kept = takeKeptNames(share, folder, kind)) {
        kept->forEach(onName);
        return;
    }
    // Only the first read of the shared folder keeps the other kind's names.
    if (!share || share->folder != folder || share->reading) {
        readFolder(folder, kind, onName, nullptr);
        return;
    }
    share->reading = true;
    Kept kept { {}, otherKind(kind) };
    readFolder(folder, kind, onName, &kept);
    // Only a read that went through whole serves the other list; after a failure that list reads for itself.
    share->kept = std::move(kept);
}

PackedNames entryNamesWhere(const QString& folder, EntryKind kind, const std::function<bool(const QByteArray&)>& keep)
{
    std::optional<PackedNames> kept = takeKeptNames(t_sharedRead ? t_sharedRead->m_state.get() : nullptr, folder, kind);
    if (kept) {
        kept->keepIf(keep);
        return std::move(*kept);
    }
    PackedNames names;
    forEachEntryName(folder, kind, [&](const QByteArray& bytes) {
        if (keep(bytes))
            names.add(bytes.constData(), bytes.size());
    });
    return names;
}

QStringList listFolder(const QString& folder, EntryKind kind)
{
    QStringList names;
    forEachEntryName(folder, kind, [&names](const QByteArray& name) { names.append(decodeName(name)); });
    return names;
}

} // namespace forms
