// SPDX-License-Identifier: MIT
#include "lists/filelistbox.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <utility>

#include <QKeyEvent>
#include <QPalette>

#include "errors/runtimeerror.h"
#include "files/folderentries.h"
#include "files/names.h"
#include "files/posixfiles.h"
#include "lists/pattern.h"
#include "lists/sortkeys.h"

namespace forms {

namespace {

/** The visible files in folder that match pattern, ready to be sorted. */
FileNameSorter matchingFiles(const QString& folder, const QString& pattern)
{
    const FilePattern filter(pattern);
    FileNameSorter files;
    // Names are keyed as they arrive, while the rest of a large folder is still being read.
    forEachEntryName(folder, EntryKind::Files, [&](const QByteArray& bytes) {
        if (bytes.front() == '.') // names are never empty
            return;
        QString name = decodeName(bytes);
        if (filter.matches(name))
            files.add(std::move(name));
    });
    return files;
}

} // namespace

FileListBox::FileListBox(QWidget* parent)
    : Control<QListView>(parent)
    , m_entries(new FileListModel(this))
{
    setModel(m_entries);
    // Every row has the same height, so the view lays out any number of rows without asking each one.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);
    const QString start = currentFolder();
    if (start.isEmpty())
        return;
    try {
        relist(normalisedFolder(start), m_pattern);
    } catch (const RuntimeError&) {
        // A form still opens when its current folder cannot be read; the list just starts empty.
        m_path = normalisedFolder(start);
    }
}

void FileListBox::setPath(const QString& path)
{
    // Empty would otherwise resolve to the current folder, which nobody chose.
    if (path.isEmpty())
        throw RuntimeError(PathNotFound);
    relist(normalisedFolder(path), m_pattern);
}

void FileListBox::setPattern(const QString& pattern)
{
    try {
        relist(m_path, pattern);
    } catch (const RuntimeError&) {
        // A filter change must not fail for a folder that vanished: callers go on to set a
        // new Path, which is where the folder's error belongs.
        m_pattern = pattern;
        m_entries->setNames({});
        selectNothing();
    }
}

void FileListBox::Refresh()
{
    relist(m_path, m_pattern);
}

QString FileListBox::FileName() const
{
    return List(ListIndex());
}

void FileListBox::setListIndex(int index)
{
    if (index >= 0 && index < ListCount())
        setCurrentIndex(m_entries->index(index));
    else
        selectNothing();
}

void FileListBox::mouseReleaseEvent(QMouseEvent* event)
{
    m_releaseOverEntry = indexAt(event->position().toPoint()).isValid();
    Control<QListView>::mouseReleaseEvent(event);
}

void FileListBox::keyPressEvent(QKeyEvent* event)
{
    const int before = ListIndex();
    Control<QListView>::keyPressEvent(event);
    if (ListIndex() != before && ListIndex() >= 0)
        dispatch(onClick);
}

bool FileListBox::raisesClickOnRelease() const
{
    // The press already selected the entry; Click comes from the release alone, also for an entry selected before.
    return m_releaseOverEntry;
}

void FileListBox::relist(const QString& path, const QString& pattern)
{
    // Read first: a folder that cannot be read must leave the list as it was.
    FileNameSorter sorter = matchingFiles(path, pattern);
    m_path = path;
    m_pattern = pattern;
    // A shown list paints the rows on screen as soon as they are in place and sorts the rest after
    // that; freeing the previous entries waits until the end as well.
    const int onScreen = rowsOnScreen();
    const bool showEarly = isVisible();
    const QStringList previous = m_entries->setNames(showEarly ? sorter.firstSorted(onScreen) : sorter.sorted());
    selectNothing();
    scrollToTop();
    if (showEarly) {
        viewport()->repaint();
        m_entries->reorderFrom(onScreen, sorter.sorted());
    }
}

int FileListBox::rowsOnScreen() const
{
    // No row is lower than a line of text, so this is never too few.
    return viewport()->height() / std::max(1, fontMetrics().height()) + 1;
}

void FileListBox::selectNothing()
{
    clearSelection();
    // Set through the view, so that getting the focus does not make the first entry current.
    setCurrentIndex(QModelIndex());
}

} // namespace forms
