// SPDX-License-Identifier: MIT
#include "lists/filelistbox.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <utility>

#include <QKeyEvent>
#include <QPalette>

#include "errors/runtimeerror.h"
#include "files/folderentries.h"
#include "files/names.h"
#include "files/posixfiles.h"
#include "lists/pattern.h"
#include "lists/sortkeys.h"
#include "runtime/background.h"

namespace forms {

namespace {

/** The visible files of a folder that match a pattern: all of them as read, the first ones and the last. */
struct MatchingFiles {
    PackedNames all;
    EndFileNames first;
    EndFileNames last;
};

MatchingFiles matchingFiles(const QString& folder, const QString& pattern, int firstCount)
{
    const FilePattern filter(pattern);
    EndFileNames first(EndFileNames::End::First, firstCount);
    EndFileNames last(EndFileNames::End::Last, 1);
    QString name;
    PackedNames all = entryNamesWhere(folder, EntryKind::Files, [&](const QByteArray& bytes) {
        if (bytes.front() == '.' || !filter.matchesBytes(bytes)) // names are never empty
            return false;
        // Most names are told apart from the ends by their bytes alone, and never decoded here.
        bool decoded = false;
        for (EndFileNames* end : { &first, &last }) {
            if (end->surelyOutside(bytes))
                continue;
            if (!decoded)
                decodeNameInto(bytes, name);
            decoded = true;
            end->add(name);
        }
        return true;
    });
    return { std::move(all), std::move(first), std::move(last) };
}

/** How often the decoding of a large folder's names looks whether its sort was given up. */
constexpr int kNamesBetweenStopChecks = 4096;

/** The names of a large folder as read, still to be put in order. */
class PendingFiles : public PendingNames {
public:
    explicit PendingFiles(PackedNames names)
        : m_names(std::move(names))
    {
    }

    QStringList sorted(const std::atomic<bool>& stop, qsizetype firstCount,
        const std::function<void(QStringList)>& first) const override
    {
        FileNameSorter sorter;
        sorter.stopWhen(stop);
        int untilCheck = kNamesBetweenStopChecks;
        m_names.forEach([&](const QByteArray& bytes) {
            if (--untilCheck == 0) {
                untilCheck = kNamesBetweenStopChecks;
                if (stop.load(std::memory_order_relaxed))
                    throw SortStopped();
            }
            sorter.add(decodeName(bytes));
        });
        // The first rows cost one pass over the keys; the full sort then goes on from them.
        QStringList firstRows = sorter.firstSorted(firstCount);
        firstRows.resize(std::min(firstCount, firstRows.size()));
        first(std::move(firstRows));
        return sorter.sorted();
    }

private:
    const PackedNames m_names;
};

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
        releaseInBackground(m_entries->setNames({}));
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

void FileListBox::paintEvent(QPaintEvent* event)
{
    Control<QListView>::paintEvent(event);
    // The rows on screen are painted: the rest of a large folder is sorted on the second thread now.
    m_entries->completeSoon();
}

bool FileListBox::raisesClickOnRelease() const
{
    // The press already selected the entry; Click comes from the release alone, also for an entry selected before.
    return m_releaseOverEntry;
}

void FileListBox::relist(const QString& path, const QString& pattern)
{
    // Read first: a folder that cannot be read must leave the list as it was.
    MatchingFiles files = matchingFiles(path, pattern, rowsOnScreen());
    m_path = path;
    m_pattern = pattern;
    // Only the rows on screen are sorted now; the rest on a second thread, started once the window
    // has painted them. The previous entries are freed on a thread of their own.
    const qsizetype count = files.all.size();
    releaseInBackground(m_entries->setNames(files.first.sorted(), files.last.sorted().value(0), count,
        std::make_shared<PendingFiles>(std::move(files.all))));
    selectNothing();
    scrollToTop();
    // A list that is not shown has nothing to paint first.
    if (!isVisible()) {
        m_entries->completeSoon();
        return;
    }
    // Laid out now rather than on a timer, so the window's next paint, with the folder list's, shows the rows.
    executeDelayedItemsLayout();
}

void FileListBox::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // Every row takes the first row's size, so names brought by the sort change no row's place; the list
    // view would lay all its rows out again for any change, tens of milliseconds for a million rows.
    if (uniformItemSizes() && topLeft.row() > 0) {
        // NOLINTNEXTLINE(bugprone-parent-virtual-call): the list view's own override is the layout skipped here
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    QListView::dataChanged(topLeft, bottomRight, roles);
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
