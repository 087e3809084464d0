// SPDX-License-Identifier: MIT
#include "lists/dirlistbox.h"

#include <algorithm>
#include <utility>

#include <QKeyEvent>
#include <QPalette>
#include <QStyle>
#include <QStyledItemDelegate>

#include "errors/runtimeerror.h"
#include "files/folderentries.h"
#include "files/names.h"
#include "files/posixfiles.h"
#include "lists/sortkeys.h"

namespace forms {

namespace {

/** Below this many subfolders, sorting them all takes less than painting the window (a few milliseconds). */
constexpr qsizetype kManySubfolders = 10000;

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
        return index.data(DirListModel::LevelRole).toInt() * option.fontMetrics.averageCharWidth();
    }
};

/** The visible subfolders of folder, ready to be sorted. */
FileNameSorter visibleSubfolders(const QString& folder)
{
    FileNameSorter names;
    // Names are keyed as they arrive, while the rest of a large folder is still being read.
    forEachEntryName(folder, EntryKind::Folders, [&names](const QByteArray& bytes) {
        if (bytes.front() != '.') // names are never empty
            names.add(decodeName(bytes));
    });
    return names;
}

/** A style's folder picture drawn once at the list's icon size, so no row makes or scales one again. */
QIcon iconAtSize(const QStyle* style, QStyle::StandardPixmap which, const QWidget* widget, int side)
{
    return QIcon(style->standardIcon(which, nullptr, widget).pixmap(QSize(side, side)));
}

} // namespace

DirListBox::DirListBox(QWidget* parent)
    : Control<QListView>(parent)
    , m_entries(new DirListModel(this))
{
    setModel(m_entries);
    // Every row has the same height, so the view lays out any number of rows without asking each one.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new IndentDelegate(this));
    // The open and closed folder pictures come in different sizes; the entries should not.
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    setIconSize(QSize(side, side));
    m_entries->setIcons(
        iconAtSize(style(), QStyle::SP_DirOpenIcon, this, side), iconAtSize(style(), QStyle::SP_DirIcon, this, side));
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
    // The file list that Change points at the folder takes its files from this same read.
    const SharedFolderRead share(folder);
    FileNameSorter subfolders = visibleSubfolders(folder);
    const bool changed = folder != m_path;
    fill(folder, std::move(subfolders));
    // Called directly, not dispatched: the code that set Path traps the errors of its Change.
    if (changed && onChange)
        onChange();
}

void DirListBox::Refresh()
{
    fill(m_path, visibleSubfolders(m_path));
}

void DirListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    Control<QListView>::mouseDoubleClickEvent(event);
    const QModelIndex entry = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && entry.isValid())
        open(entry.row());
}

void DirListBox::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0) {
        open(currentRow());
        event->accept();
        return;
    }
    Control<QListView>::keyPressEvent(event);
}

void DirListBox::open(int index)
{
    const QString folder = List(index);
    dispatch([this, folder] { setPath(folder); });
}

void DirListBox::fill(const QString& folder, FileNameSorter subfolders)
{
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList path { QStringLiteral("/") };
    QStringList texts { QStringLiteral("/") };
    for (qsizetype level = 1; level <= parts.size(); ++level) {
        // The open folder's entry keeps Path exactly as it was set, doubled separators and all.
        path << (level == parts.size() ? folder : childFolder(path.last(), parts.at(level - 1)));
        texts << parts.at(level - 1);
    }
    m_path = folder;
    // Painting costs a frame of the whole window: only many subfolders are worth showing before they are all sorted.
    const int onScreen = std::max(0, rowsOnScreen() - static_cast<int>(path.size()));
    const bool showEarly = isVisible() && subfolders.size() > kManySubfolders;
    m_entries->setFolders(
        std::move(path), std::move(texts), showEarly ? subfolders.firstSorted(onScreen) : subfolders.sorted());
    setCurrentIndex(m_entries->index(m_entries->openRow()));
    if (showEarly) {
        viewport()->repaint();
        m_entries->reorderSubfoldersFrom(onScreen, subfolders.sorted());
    }
}

int DirListBox::rowsOnScreen() const
{
    // No row is lower than a line of text, so this is never too few.
    return viewport()->height() / std::max(1, fontMetrics().height()) + 1;
}

} // namespace forms
