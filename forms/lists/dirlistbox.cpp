// SPDX-License-Identifier: MIT
#include "lists/dirlistbox.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include <QKeyEvent>
#include <QPalette>
#include <QStyle>
#include <QStyledItemDelegate>

#include "errors/runtimeerror.h"
#include "files/folderentries.h"
#include "files/names.h"
#include "files/posixfiles.h"

namespace forms {

namespace {

constexpr int kLevelRole = Qt::UserRole;

/** Draws each entry shifted right by its level, so the folders read as a path from the root down. */
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem shifted = option;
        shifted.rect.setLeft(option.rect.left() + indent(option, index));
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(option, index), 0);
    }

private:
    static int indent(const QStyleOptionViewItem& option, const QModelIndex& index)
    {
        return index.data(kLevelRole).toInt() * option.fontMetrics.averageCharWidth();
    }
};

QString childFolder(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool lessIgnoringCase(const QString& left, const QString& right)
{
    const int order = QString::compare(left, right, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : left < right;
}

QStringList visibleSubfolders(const QString& folder)
{
    QStringList names = listFolder(folder, EntryKind::Folders);
    names.removeIf([](const QString& name) { return name.startsWith(QLatin1Char('.')); });
    std::sort(names.begin(), names.end(), lessIgnoringCase);
    return names;
}

} // namespace

DirListBox::DirListBox(QWidget* parent)
    : Control<QListWidget>(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new IndentDelegate(this));
    // The open and closed folder pictures come in different sizes; the entries should not.
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    setIconSize(QSize(side, side));
    // Names are cut at the edge, as in the classic list: a scroll bar would eat a narrow list.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);
    // A form still opens when its current folder cannot be read: it shows the root instead, or nothing.
    for (const QString& start : { currentFolder(), QStringLiteral("/") }) {
        if (start.isEmpty())
            continue;
        const QString folder = normalisedFolder(start);
        try {
            fill(folder, visibleSubfolders(folder));
            return;
        } catch (const RuntimeError&) {
            continue;
        }
    }
}

void DirListBox::setPath(const QString& path)
{
    const QString folder = normalisedFolder(path);
    const QStringList subfolders = visibleSubfolders(folder);
    const bool changed = folder != m_path;
    fill(folder, subfolders);
    // Called directly, not dispatched: the code that set Path traps the errors of its Change.
    if (changed && onChange)
        onChange();
}

void DirListBox::Refresh()
{
    fill(m_path, visibleSubfolders(m_path));
}

QString DirListBox::List(int index) const
{
    return index >= 0 && index < m_folders.size() ? m_folders.at(index) : QString();
}

void DirListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    Control<QListWidget>::mouseDoubleClickEvent(event);
    const QListWidgetItem* entry = itemAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && entry)
        open(row(entry));
}

void DirListBox::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0) {
        open(currentRow());
        event->accept();
        return;
    }
    Control<QListWidget>::keyPressEvent(event);
}

void DirListBox::open(int index)
{
    const QString folder = List(index);
    dispatch([this, folder] { setPath(folder); });
}

void DirListBox::fill(const QString& folder, const QStringList& subfolders)
{
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    m_path = folder;
    m_folders.clear();
    clear();
    QString ancestor = QStringLiteral("/");
    addEntry(ancestor, QStringLiteral("/"), 0, QStyle::SP_DirOpenIcon);
    for (qsizetype level = 1; level <= parts.size(); ++level) {
        ancestor = childFolder(ancestor, parts.at(level - 1));
        // The open folder's entry keeps Path exactly as it was set, doubled separators and all.
        const QString shown = level == parts.size() ? folder : ancestor;
        addEntry(shown, parts.at(level - 1), static_cast<int>(level), QStyle::SP_DirOpenIcon);
    }
    const int pathRow = count() - 1;
    for (const QString& name : subfolders)
        addEntry(childFolder(folder, name), name, static_cast<int>(parts.size()) + 1, QStyle::SP_DirIcon);
    setCurrentRow(pathRow);
}

void DirListBox::addEntry(const QString& folder, const QString& text, int level, QStyle::StandardPixmap icon)
{
    auto* entry = new QListWidgetItem(style()->standardIcon(icon), text);
    entry->setData(kLevelRole, level);
    addItem(entry);
    m_folders.append(folder);
}

} // namespace forms
