// SPDX-License-Identifier: MIT
#include "files/folderentries.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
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

/** Names read from a folder, packed one after another. */
struct Batch {
    QByteArray bytes;
    std::vector<qsizetype> ends;
    bool last = false; ///< nothing follows it
    int error = 0; ///< the errno that ended the reading, if any
};

/** Reads up to count more names of type wanted into a new batch. */
Batch readBatch(DIR* dir, mode_t wanted, std::size_t count)
{
    Batch batch;
    batch.ends.reserve(count);
    while (batch.ends.size() < count) {
        // readdir reports an error only through errno, and leaves it alone at the end.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            batch.error = errno;
            batch.last = true;
            break;
        }
        if (!isDotEntry(entry->d_name) && entryType(dir, entry) == wanted) {
            batch.bytes.append(entry->d_name);
            batch.ends.push_back(batch.bytes.size());
        }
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

/** Hands the batch's names on; raises the error that ended it. */
void deliver(const Batch& batch, const std::function<void(const QByteArray&)>& onName, const QString& folder)
{
    qsizetype start = 0;
    for (const qsizetype end : batch.ends) {
        onName(QByteArray::fromRawData(batch.bytes.constData() + start, end - start));
        start = end;
    }
    if (batch.error != 0)
        raiseForErrno(batch.error, folder);
}

} // namespace

void forEachEntryName(const QString& folder, EntryKind kind, const std::function<void(const QByteArray&)>& onName)
{
    requireReadyVolume(folder);
    const DirHandle dir = openFolder(folder);
    const mode_t wanted = kind == EntryKind::Files ? S_IFREG : S_IFDIR;
    const Batch first = readBatch(dir.get(), wanted, kFirstBatchNames);
    if (first.last) {
        deliver(first, onName, folder);
        return;
    }
    // A large folder: the rest is read on a second thread while this one handles the names already read.
    BatchQueue queue;
    const std::jthread reader([&queue, &dir, wanted](const std::stop_token& stop) {
        for (bool last = false; !last;) {
            Batch batch = readBatch(dir.get(), wanted, kBatchNames);
            // Asked to stop when onName failed: no one takes the rest.
            last = batch.last || stop.stop_requested();
            batch.last = last;
            queue.push(std::move(batch));
        }
    });
    deliver(first, onName, folder);
    for (Batch batch = queue.take();; batch = queue.take()) {
        deliver(batch, onName, folder);
        if (batch.last)
            return;
    }
}

QStringList listFolder(const QString& folder, EntryKind kind)
{
    QStringList names;
    forEachEntryName(folder, kind, [&names](const QByteArray& name) { names.append(decodeName(name)); });
    return names;
}

} // namespace forms
