// SPDX-License-Identifier: MIT
#include "lists/filelistmodel.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <new>
#include <utility>

#include <QPromise>
#include <QThreadPool>

#include "files/names.h"
#include "lists/sortkeys.h"

namespace forms {

namespace {

/** One thread for the sorts: a sort given up ends at its next comparison, before the next sort starts. */
class SortingThread : public QThreadPool {
public:
    SortingThread() { setMaxThreadCount(1); }
};

/** At the end of the program it waits for a sort still running, which its list told to stop. */
QThreadPool& sortingThread()
{
    static SortingThread thread;
    return thread;
}

} // namespace

/**
 * What this thread and the second one share of one sort. The results go
 * through a promise (result 0 the first rows, 1 all of them), whose watcher
 * brings them to this thread; a caller that must have a row waits here.
 */
struct FileListModel::Sorting {
    std::atomic<bool> stop { false };
    QPromise<QStringList> promise;
    std::mutex mutex;
    std::condition_variable changed;
    bool firstKnown = false;
    bool done = false;

    void tell(bool& what)
    {
        const std::lock_guard lock(mutex);
        what = true;
        changed.notify_all();
    }
    void waitFor(const bool& what)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return what || done; });
    }
};

FileListModel::FileListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

FileListModel::~FileListModel()
{
    stopSorting();
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_count);
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const std::optional<QString> name = knownName(index.row());
    if (name)
        return displayName(*name);
    // Painted empty until the sort brings it, rather than holding the window meanwhile.
    auto* self = const_cast<FileListModel*>(this);
    self->m_shownEmpty = { std::min(m_shownEmpty.first, index.row()), std::max(m_shownEmpty.second, index.row()) };
    self->completeSoon();
    return {};
}

QString FileListModel::name(int row) const
{
    if (row < 0 || row >= m_count)
        return {};
    if (std::optional<QString> name = knownName(row))
        return *std::move(name);
    waitForRow(row);
    return knownName(row).value_or(QString());
}

QStringList FileListModel::setNames(QStringList names)
{
    const qsizetype count = names.size();
    return setNames(std::move(names), {}, count, nullptr);
}

QStringList FileListModel::setNames(
    QStringList first, QString last, qsizetype count, std::shared_ptr<const PendingNames> pending)
{
    Q_ASSERT(first.size() <= count && (pending || first.size() == count));
    stopSorting();
    beginResetModel();
    std::swap(m_names, first);
    m_count = count;
    m_pending = m_names.size() < count ? std::move(pending) : nullptr;
    m_last = m_pending ? std::move(last) : QString();
    m_shownEmpty = kNoneShownEmpty;
    endResetModel();
    return first;
}

void FileListModel::completeSoon()
{
    if (!m_pending || m_sorting)
        return;
    m_sorting = std::make_shared<Sorting>();
    m_watcher = new QFutureWatcher<QStringList>(this);
    connect(m_watcher, &QFutureWatcherBase::resultReadyAt, this, [this](int index) {
        if (index == 0)
            takeFirst();
    });
    connect(m_watcher, &QFutureWatcherBase::finished, this, &FileListModel::takeSorted);
    m_watcher->setFuture(m_sorting->promise.future());
    m_sorting->promise.start();
    // The names as read go with the sort and are freed on its thread, not this one.
    sortingThread().start([sorting = m_sorting, pending = std::move(m_pending)] {
        try {
            QStringList all = pending->sorted(sorting->stop, kFirstRows, [&sorting](QStringList first) {
                sorting->promise.addResult(std::move(first), 0);
                sorting->tell(sorting->firstKnown);
            });
            sorting->promise.addResult(std::move(all), 1);
        } catch (const SortStopped&) {
            // Nobody waits for these entries any more.
        } catch (const std::bad_alloc&) {
            // No more results: the list keeps the rows it has.
        }
        sorting->promise.finish();
        sorting->tell(sorting->done);
    });
}

std::optional<QString> FileListModel::knownName(int row) const
{
    if (row < m_names.size())
        return m_names.at(row);
    if (!isComplete() && row == m_count - 1)
        return m_last;
    return std::nullopt;
}

void FileListModel::takeFirst()
{
    if (!m_sorting || !m_sorting->promise.future().isResultReadyAt(0))
        return;
    const QStringList first = m_sorting->promise.future().resultAt(0);
    if (first.size() <= m_names.size())
        return;
    m_names = first;
    announceShownEmpty(static_cast<int>(m_names.size()) - 1);
}

void FileListModel::announceShownEmpty(int lastKnown)
{
    // Only the rows a view painted empty: telling it of thousands of others costs it a frame's time.
    const int to = std::min(m_shownEmpty.second, lastKnown);
    if (m_shownEmpty.first <= to)
        emit dataChanged(index(m_shownEmpty.first), index(to), { Qt::DisplayRole });
}

void FileListModel::takeSorted()
{
    if (!m_sorting || !m_sorting->promise.future().isFinished())
        return;
    takeFirst();
    const QFuture<QStringList> future = m_sorting->promise.future();
    stopSorting();
    m_last.clear();
    // Out of memory on the second thread: the rows it brought stay, the others show empty.
    if (!future.isResultReadyAt(1))
        return;
    m_names = future.resultAt(1);
    Q_ASSERT(m_names.size() == m_count);
    announceShownEmpty(static_cast<int>(m_count) - 1);
    m_shownEmpty = kNoneShownEmpty;
    emit completed();
}

void FileListModel::waitForRow(int row) const
{
    auto* self = const_cast<FileListModel*>(this);
    self->completeSoon();
    if (!m_sorting)
        return;
    if (row < kFirstRows) {
        m_sorting->waitFor(m_sorting->firstKnown);
        self->takeFirst();
        if (knownName(row))
            return;
    }
    m_sorting->waitFor(m_sorting->done);
    self->takeSorted();
}

void FileListModel::stopSorting()
{
    if (!m_sorting)
        return;
    m_sorting->stop = true;
    m_sorting.reset();
    m_watcher->disconnect(this);
    // Possibly inside its own signal: deleted once that has returned.
    m_watcher->deleteLater();
    m_watcher = nullptr;
}

} // namespace forms
