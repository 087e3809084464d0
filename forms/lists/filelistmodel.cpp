// SPDX-License-Identifier: MIT
#include "lists/filelistmodel.h"

#include <utility>

#include "files/names.h"

namespace forms {

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_names.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return displayName(m_names.at(index.row()));
}

QString FileListModel::name(int row) const
{
    return row >= 0 && row < m_names.size() ? m_names.at(row) : QString();
}

QStringList FileListModel::setNames(QStringList names)
{
    beginResetModel();
    std::swap(m_names, names);
    endResetModel();
    return names;
}

void FileListModel::reorderFrom(int row, QStringList names)
{
    Q_ASSERT(names.size() == m_names.size());
    m_names = std::move(names);
    if (row < rowCount())
        emit dataChanged(index(row), index(rowCount() - 1), { Qt::DisplayRole });
}

} // namespace forms
