// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include <QtGlobal>

namespace forms {

class TextFile;

/**
 * Where the rows of a text file start, found on a second thread while the
 * file is already shown. Only the start of every blockRows-th row is kept,
 * so the index costs a few bytes per thousand rows however short they are.
 * @note Destroying or pausing the index stops its thread at once (within
 * one piece read) and waits for it.
 */
class RowIndex {
public:
    static constexpr qint64 blockRows = 1024;
    /** The bytes read and scanned at a time. */
    static constexpr qint64 pieceBytes = qint64 { 128 } << 10;

    struct Progress {
        /** Every row that starts before this offset is counted. */
        qint64 indexedBytes = 0;
        qint64 rows = 0;
        bool complete = false;
        /** The runtime error number of a read that failed and stopped the indexing; 0 while none has. */
        int readError = 0;
    };

    /** Starts indexing; the file's encoding must be known. */
    explicit RowIndex(std::shared_ptr<const TextFile> file);
    ~RowIndex();
    RowIndex(const RowIndex&) = delete;
    RowIndex& operator=(const RowIndex&) = delete;

    Progress progress() const;
    /** Stops indexing, keeping what is indexed; resume() goes on from there. */
    void pause();
    void resume();
    /**
     * Forgets what is indexed from end on, for a file that changed its size:
     * the rows that start before end stay, found by the bytes before them,
     * and the indexing goes on from the last block kept unless it is paused.
     */
    void forgetFrom(qint64 end);
    /**
     * The indexed block that holds the row at offset: its first row's number
     * and start. Nothing when offset lies beyond what is indexed.
     */
    std::optional<std::pair<qint64, qint64>> blockAt(qint64 offset) const;
    /** The start of a row whose block is indexed: its block's first row and start. */
    std::optional<std::pair<qint64, qint64>> blockOfRow(qint64 row) const;

    /** Index threads running in this process, for tests that check none is left behind. */
    static int runningThreads();

private:
    void run(const std::stop_token& stop, Progress from);

    std::shared_ptr<const TextFile> m_file;
    mutable std::mutex m_mutex;
    std::vector<qint64> m_blockStarts;
    Progress m_progress;
    // Last: started once everything above exists, and stopped and joined first.
    std::jthread m_thread;
};

} // namespace forms
