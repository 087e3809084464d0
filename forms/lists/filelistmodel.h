// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QAbstractListModel>
#include <QFutureWatcher>
#include <QStringList>

namespace forms {

/** The entries of a large list that are still to be put in order. */
class PendingNames {
public:
    virtual ~PendingNames() = default;
    /**
     * All entries in order. Runs on a second thread, and hands the first
     * firstCount of them in order to first as soon as it has them, well before
     * the rest; once stop turns true it may give up by throwing SortStopped.
     */
    virtual QStringList sorted(
        const std::atomic<bool>& stop, qsizetype firstCount, const std::function<void(QStringList)>& first) const = 0;
};

/**
 * A file list's entries: exact names, shown through displayName.
 * @note The entries may come in steps: the first rows and the last at once,
 * the rest put in order on a second thread, which brings the first few
 * thousand rows well before the others. So a list paints its first rows and
 * goes on answering the user before it has sorted a large folder: a row not
 * known yet paints empty until the sort brings it, and name() waits for it.
 */
class FileListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit FileListModel(QObject* parent = nullptr);
    ~FileListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    /** The exact name in row; empty for a row that does not exist. */
    QString name(int row) const;
    /** Shows other entries; returns the ones shown before. */
    QStringList setNames(QStringList names);
    /**
     * Shows count entries of which first are the first and last the last (the
     * row a view of uniform rows measures); pending gives all count of them in
     * order, on a second thread started by completeSoon or by a row asked for.
     * Returns the entries shown before.
     */
    QStringList setNames(QStringList first, QString last, qsizetype count, std::shared_ptr<const PendingNames> pending);
    /** Starts putting the entries still to come in order on a second thread. */
    void completeSoon();
    /** How many rows the second thread brings first, before the others. */
    static constexpr qsizetype kFirstRows = 10000;
    /** Whether every entry is known in its place. */
    bool isComplete() const { return !m_pending && !m_sorting; }

signals:
    /** All entries are known in order, after they came in two steps. */
    void completed();

private:
    struct Sorting;

    /** The name in row if it is known. */
    std::optional<QString> knownName(int row) const;
    /** Takes the first rows from the second thread, if they are still to come and it has them. */
    void takeFirst();
    /** Takes the sorted entries, if they are still to come and the second thread has them. */
    void takeSorted();
    /** Tells views of the rows they painted empty that are known now, up to lastKnown. */
    void announceShownEmpty(int lastKnown);
    /** Waits until the second thread knows row. */
    void waitForRow(int row) const;
    void stopSorting();

    QStringList m_names; ///< all of them, or the first ones while others are pending
    QString m_last; ///< the last one while others are pending
    static constexpr std::pair<int, int> kNoneShownEmpty { INT_MAX, -1 };
    /** The first and the last row painted empty, before the sort brought them. */
    std::pair<int, int> m_shownEmpty = kNoneShownEmpty;
    qsizetype m_count = 0;
    /** The entries still to be sorted, until their sort starts. */
    std::shared_ptr<const PendingNames> m_pending;
    /** The sort on the second thread; null while none runs. */
    std::shared_ptr<Sorting> m_sorting;
    /** Brings that sort's steps to this thread. */
    QFutureWatcher<QStringList>* m_watcher = nullptr;
};

} // namespace forms
