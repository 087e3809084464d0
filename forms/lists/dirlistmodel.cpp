// SPDX-License-Identifier: MIT
#include "lists/dirlistmodel.h"

#include <utility>

#include "files/names.h"

namespace forms {

// Adds a separator only when folder lacks one at its end, so "/" and "bin" give "/bin" rather than
// "//bin", and "/usr" and "lib" give "/usr/lib".
QString childFolder(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

void DirListModel::setIcons(const QIcon& open, const QIcon& closed)
{
    m_open = open;
    m_closed = closed;
}

int DirListModel::rowCount(const QModelIndex& parent) const
{
    // Rows exist only under the invisible root: the path entries, then the subfolders; a path of
    // root, usr and lib with 10 subfolders gives 13 rows.
    return parent.isValid() ? 0 : static_cast<int>(m_path.size() + m_subfolders.size());
}

QVariant DirListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int row = index.row();
    const bool onPath = row < m_path.size();
    switch (role) {
    case Qt::DisplayRole:
        return displayName(onPath ? m_texts.at(row) : m_subfolders.at(row - m_path.size()));
    case Qt::DecorationRole:
        return onPath ? m_open : m_closed;
    case LevelRole:
        // A path row's level is its row, the root being 0; every subfolder sits one level below
        // the open folder at row m_path.size() - 1, so it gets m_path.size().
        return onPath ? row : static_cast<int>(m_path.size());
    default:
        return {};
    }
}

QString DirListModel::folder(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    if (row < m_path.size())
        return m_path.at(row);
    // Subfolders keep only their names; the full path is built from the open folder, which
    // setFolders guarantees exists.
    return childFolder(m_path.last(), m_subfolders.at(row - m_path.size()));
}

void DirListModel::setFolders(QStringList path, QStringList texts, QStringList subfolders)
{
    // At least the root must be present, since openRow and folder rely on m_path.last().
    Q_ASSERT(path.size() == texts.size() && !path.isEmpty());
    beginResetModel();
    m_path = std::move(path);
    m_texts = std::move(texts);
    // Swapped out and freed after the reset, when the view no longer refers to the old rows.
    std::swap(m_subfolders, subfolders);
    endResetModel();
}

void DirListModel::reorderSubfoldersFrom(int index, QStringList subfolders)
{
    Q_ASSERT(subfolders.size() == m_subfolders.size());
    m_subfolders = std::move(subfolders);
    // index counts subfolders, not rows: with 3 path rows and index 20, rows 23 to the end are
    // announced, and the earlier rows keep their names.
    const int first = static_cast<int>(m_path.size()) + index;
    if (first < rowCount())
        emit dataChanged(this->index(first), this->index(rowCount() - 1), { Qt::DisplayRole });
}

} // namespace forms
