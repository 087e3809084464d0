// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QAbstractListModel>
#include <QStringList>
#include <QTimer>

namespace forms {

/**
 * A file list's entries: exact names, shown through displayName.
 * @note The entries may come in two steps: the first rows at once, the
 * rest in order when a row of them is first asked for or soon after, so a
 * list paints its first rows before it has sorted a large folder.
 */
class FileListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit FileListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    /** The exact name in row; empty for a row that does not exist. */
    QString name(int row) const;
    /** Shows other entries; returns the ones shown before. */
    QStringList setNames(QStringList names);
    /**
     * Shows count entries of which first are the first and last the last (the
     * row a view of uniform rows measures); all() gives all count of them in
     * order when another row is asked for, or after completeSoon. Returns the
     * entries shown before.
     */
    QStringList setNames(QStringList first, QString last, qsizetype count, std::function<QStringList()> all);
    /** Takes the entries still to come on the next turn of the event loop. */
    void completeSoon();

private:
    /** Takes all entries in place of the first ones, if they are still to come. */
    void complete() const;

    mutable QStringList m_names;
    QString m_last;
    qsizetype m_count = 0;
    mutable std::function<QStringList()> m_all;
    QTimer m_completion;
};

} // namespace forms
