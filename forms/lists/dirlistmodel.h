// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractListModel>
#include <QIcon>
#include <QStringList>

namespace forms {

/** The path of name inside folder. */
QString childFolder(const QString& folder, const QString& name);

/**
 * A folder list's entries: the folders from the root down to the open one,
 * then its subfolders. Only names are kept; each row's text, icon and level
 * are made when the view asks for them, so a folder of 100,000 subfolders
 * costs about what its names do.
 */
class DirListModel : public QAbstractListModel {
    Q_OBJECT

public:
    /** How far an entry is indented: the root is 0, each folder below it one more. */
    static constexpr int LevelRole = Qt::UserRole;

    using QAbstractListModel::QAbstractListModel;

    /** The pictures of an open folder (the path down) and of a closed one (the subfolders). */
    void setIcons(const QIcon& open, const QIcon& closed);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    /** The folder of row: its ancestors as they were set, the open folder exactly as Path. */
    QString folder(int row) const;
    /** The row of the open folder. */
    int openRow() const { return static_cast<int>(m_path.size()) - 1; }

    /**
     * Shows another folder: path lists the folders from the root down to it
     * (the last one is the open folder), texts what each row shows, and
     * subfolders the names inside it.
     */
    void setFolders(QStringList path, QStringList texts, QStringList subfolders);
    /** Takes the same subfolders in another order from subfolder index on; those before it keep theirs. */
    void reorderSubfoldersFrom(int index, QStringList subfolders);

private:
    QStringList m_path;
    QStringList m_texts;
    QStringList m_subfolders;
    QIcon m_open;
    QIcon m_closed;
};

} // namespace forms
