// SPDX-License-Identifier: MIT
#include "lists/filelistmodel.h"

#include <new>
#include <utility>

#include "files/names.h"

namespace forms {

FileListModel::FileListModel(QObject* parent)
    : QAbstractListModel(parent)
{
    m_completion.setSingleShot(true);
    m_completion.setInterval(0);
    connect(&m_completion, &QTimer::timeout, this, [this] {
        const auto first = static_cast<int>(m_names.size());
        complete();
        if (first < rowCount())
            emit dataChanged(index(first), index(rowCount() - 1), { Qt::DisplayRole });
    });
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_count);
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return displayName(name(index.row()));
}

QString FileListModel::name(int row) const
{
    if (row < 0 || row >= m_count)
        return {};
    if (row < m_names.size())
        return m_names.at(row);
    if (m_all && row == m_count - 1)
        return m_last;
    complete();
    return m_names.value(row);
}

QStringList FileListModel::setNames(QStringList names)
{
    const qsizetype count = names.size();
    return setNames(std::move(names), {}, count, nullptr);
}

QStringList FileListModel::setNames(QStringList first, QString last, qsizetype count, std::function<QStringList()> all)
{
    Q_ASSERT(first.size() <= count && (all || first.size() == count));
    beginResetModel();
    std::swap(m_names, first);
    m_last = std::move(last);
    m_count = count;
    m_all = std::move(all);
    endResetModel();
    m_completion.stop();
    return first;
}

void FileListModel::completeSoon()
{
    if (m_all && !m_completion.isActive())
        m_completion.start();
}

void FileListModel::complete() const
{
    if (!m_all)
        return;
    const std::function<QStringList()> all = std::move(m_all);
    m_all = nullptr;
    try {
        m_names = all();
    } catch (const std::bad_alloc&) {
        // Asked for while painting or by a timer, where nothing could report it: the first rows stay.
        return;
    }
    Q_ASSERT(m_names.size() == m_count);
}

} // namespace forms
