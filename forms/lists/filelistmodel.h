// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace forms {

/** A file list's entries: exact names, shown through displayName. */
class FileListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    /** The exact name in row; empty for a row that does not exist. */
    QString name(int row) const;
    /** Shows other entries; returns the ones shown before. */
    QStringList setNames(QStringList names);
    /** Takes the same entries in another order from row on; the rows before it keep theirs. */
    void reorderFrom(int row, QStringList names);

private:
    QStringList m_names;
};

} // namespace forms
