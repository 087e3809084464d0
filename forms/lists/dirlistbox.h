// SPDX-License-Identifier: MIT
#pragma once

#include <QListView>

#include "controls/control.h"
#include "lists/dirlistmodel.h"

namespace forms {

class FileNameSorter;

/**
 * The folder list box: the folders from the root down to Path, each
 * indented under the one before, then the subfolders of Path (hidden ones
 * left out, sorted as a file list sorts its names). List gives the exact
 * folders; the rows show their names as displayName makes them readable.
 * @note A double-click or Enter on an entry opens it: Path changes and Change
 * is raised. Setting Path from code raises Change too, before setPath returns.
 */
class DirListBox : public Control<QListView> {
public:
    /** Starts on the process's current folder. */
    explicit DirListBox(QWidget* parent);

    /** The open folder: a root keeps its separator, other folders have none at the end. */
    QString Path() const { return m_path; }
    /**
     * Opens another folder and raises Change when it differs from the current one;
     * a relative path is taken from the process's current folder.
     * @throws RuntimeError 76 for a missing folder, 68 for a volume not ready, 70 when
     * unreadable; Path and the entries stay as they were then.
     */
    void setPath(const QString& path);
    /** Reads the open folder again, without Change. @throws RuntimeError as setPath. */
    void Refresh();

    /** The folder shown at an entry (ancestors first, then subfolders). */
    QString List(int index) const { return m_entries->folder(index); }
    int ListCount() const { return m_entries->rowCount(); }
    /** The current entry, -1 for none. */
    int currentRow() const { return currentIndex().row(); }

    /** The Change event: Path has changed. */
    Handler onChange;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void open(int index);
    /** Replaces Path and the entries at once, after the folder was read. */
    void fill(const QString& folder, FileNameSorter subfolders);
    int rowsOnScreen() const;

    DirListModel* m_entries;
    QString m_path;
};

} // namespace forms
