// SPDX-License-Identifier: MIT
#include "text/rowindex.h"

#include <algorithm>
#include <atomic>

#include "errors/runtimeerror.h"
#include "text/rowscanner.h"
#include "text/textfile.h"

namespace forms {

namespace {

std::atomic<int> g_running { 0 };

} // namespace

RowIndex::RowIndex(std::shared_ptr<const TextFile> file)
    : m_file(std::move(file))
{
    m_blockStarts.push_back(m_file->textStart());
    m_progress.indexedBytes = m_file->textStart();
    resume();
}

void RowIndex::pause()
{
    m_thread = std::jthread();
}

void RowIndex::resume()
{
    const Progress from = progress();
    if (m_thread.joinable() || from.complete)
        return;
    ++g_running;
    m_thread = std::jthread([this, from](const std::stop_token& stop) {
        run(stop, from);
        --g_running;
    });
}

void RowIndex::forgetFrom(qint64 end)
{
    const bool running = m_thread.joinable();
    m_thread = std::jthread();
    {
        const std::scoped_lock lock(m_mutex);
        // The first block, where the text starts, always stays.
        const auto after = std::lower_bound(m_blockStarts.begin() + 1, m_blockStarts.end(), end);
        m_blockStarts.erase(after, m_blockStarts.end());
        m_progress = Progress { m_blockStarts.back(), static_cast<qint64>(m_blockStarts.size() - 1) * blockRows };
    }
    if (running)
        resume();
}

RowIndex::~RowIndex() = default;

int RowIndex::runningThreads()
{
    return g_running.load();
}

void RowIndex::run(const std::stop_token& stop, Progress from)
{
    // Every row before from.indexedBytes is counted, and the blocks they begin are kept.
    RowScanner scanner(m_file->encoding(), from.indexedBytes);
    std::vector<RowEnd> ends;
    std::vector<qint64> blocks;
    qint64 rows = from.rows;
    bool complete = false;
    // One buffer for every piece: a fresh allocation of this size is a fresh mapping, its pages faulted in anew.
    std::vector<char> buffer(static_cast<size_t>(pieceBytes));
    while (!complete && !stop.stop_requested()) {
        const qint64 at = scanner.position();
        qsizetype got = 0;
        try {
            got = m_file->readInto(at, buffer.data(), pieceBytes);
        } catch (const RuntimeError& error) {
            // What is indexed stays; the view reports the error.
            const std::scoped_lock lock(m_mutex);
            m_progress.readError = error.number();
            return;
        }
        // A short read is the end: the file may have shrunk since it was opened.
        complete = got < pieceBytes || at + got >= m_file->size();
        ends.clear();
        scanner.feed(QByteArrayView(buffer.data(), got), ends, SIZE_MAX, complete);
        blocks.clear();
        for (const RowEnd& end : ends) {
            if (++rows % blockRows == 0)
                blocks.push_back(end.next);
        }
        const std::scoped_lock lock(m_mutex);
        m_blockStarts.insert(m_blockStarts.end(), blocks.begin(), blocks.end());
        m_progress = Progress { scanner.rowStart(), rows, complete };
    }
}

RowIndex::Progress RowIndex::progress() const
{
    const std::scoped_lock lock(m_mutex);
    return m_progress;
}

std::optional<std::pair<qint64, qint64>> RowIndex::blockAt(qint64 offset) const
{
    const std::scoped_lock lock(m_mutex);
    if (offset >= m_progress.indexedBytes && !m_progress.complete)
        return std::nullopt;
    const auto after = std::upper_bound(m_blockStarts.begin(), m_blockStarts.end(), offset);
    const auto block = after == m_blockStarts.begin() ? after : after - 1;
    return std::make_pair(static_cast<qint64>(block - m_blockStarts.begin()) * blockRows, *block);
}

std::optional<std::pair<qint64, qint64>> RowIndex::blockOfRow(qint64 row) const
{
    const std::scoped_lock lock(m_mutex);
    const qint64 block = std::max<qint64>(0, row) / blockRows;
    if (block >= static_cast<qint64>(m_blockStarts.size()))
        return std::nullopt;
    return std::make_pair(block * blockRows, m_blockStarts[static_cast<size_t>(block)]);
}

} // namespace forms
