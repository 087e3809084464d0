// SPDX-License-Identifier: MIT
#pragma once

#include <QListView>

#include "controls/control.h"
#include "lists/filelistmodel.h"

namespace forms {

/**
 * The file list box: the regular files of one folder that match its
 * Pattern, hidden (dot) files left out, sorted in Slovak order without
 * regard to case. Setting Path or Pattern re-lists at once and starts
 * again at the top. List and FileName give the exact names; the rows show
 * them as displayName makes them readable.
 * @note Click comes for a mouse click on an entry, also one already
 * selected, and for each change of selection by the keyboard.
 */
class FileListBox : public Control<QListView> {
public:
    /** Starts on the process's current folder with the pattern "*.*". */
    explicit FileListBox(QWidget* parent);

    /** The listed folder: a root keeps its separator, other folders have none at the end. */
    QString Path() const { return m_path; }
    /**
     * Lists another folder; a relative path is taken from the process's current folder.
     * @throws RuntimeError 76 for a missing folder or an empty path (which names
     * no folder), 68 for a volume not ready, 70 when it cannot be read; the list
     * keeps its previous folder then.
     */
    void setPath(const QString& path);
    QString Pattern() const { return m_pattern; }
    /**
     * Filters anew. Never fails: when the folder can no longer be read (it went
     * away, the medium was taken out), the list keeps the new pattern and its
     * Path and shows no entries.
     * @note Errors about the folder come from setPath and Refresh.
     */
    void setPattern(const QString& pattern);
    /** Lists the folder again. @throws RuntimeError as setPath. */
    void Refresh();

    /** The selected entry's exact name without its folder; empty when none is selected. */
    QString FileName() const;
    int ListCount() const { return m_entries->rowCount(); }
    /** The exact name of an entry, which the list shows readably; empty for an index out of range. */
    QString List(int index) const { return m_entries->name(index); }
    /** The selected entry, -1 for none. */
    int ListIndex() const { return currentIndex().row(); }
    void setListIndex(int index);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dataChanged(
        const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles = QList<int>()) override;

private:
    bool raisesClickOnRelease() const override;
    void relist(const QString& path, const QString& pattern);
    int rowsOnScreen() const;
    void selectNothing();

    FileListModel* m_entries;
    QString m_path;
    QString m_pattern = QStringLiteral("*.*");
    bool m_releaseOverEntry = false;
};

} // namespace forms
